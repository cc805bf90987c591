#include "app/tavrin/PartLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/tavrin/PackageLocator.h"

namespace {

// What tells one part from another; the rules of finding, loading and checking are the same.
struct TPartKind {
  const char* Name;       // as the errors say it
  const char* File;       // looked for in ProgramLibraryPlaces
  const char* EntryName;  // the one name the part exports
  int Version;            // the table's shape this program was built with
  const char* Needed;     // who needs it, who does not: the end of each error
};

const TPartKind WindowKind{"window part", WindowPartFile, WindowPartEntryName, WindowPartVersion,
                           " (--gui and --screenshots need it; the terminal IDE and --script do not)"};
const TPartKind TerminalKind{"terminal part", TerminalPartFile, TerminalPartEntryName, TerminalPartVersion,
                             " (the IDE on the terminal needs it; --script, --gui and --snapshot do not)"};

std::string FindPart(const TPartKind& Kind) {
  const std::vector<std::string> Places = ProgramLibraryPlaces(Kind.File);
  for (const std::string& P : Places)
    if (access(P.c_str(), F_OK) == 0) return P;
  throw EProgramPart(std::string("Cannot find the ") + Kind.Name + " " + Kind.File + "; looked for \"" + Places[0] +
                     "\" and \"" + Places[1] + "\"" + Kind.Needed);
}

// The part's entry point, from the file found for it.
void* OpenPart(const TPartKind& Kind, const std::string& File) {
  void* Handle = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    // The loader's words start with the file's name, which the message gives already.
    const char* Said = dlerror();
    std::string Why = Said ? Said : "the loader gave no reason";
    if (Why.rfind(File + ": ", 0) == 0) Why.erase(0, File.size() + 2);
    throw EProgramPart(std::string("Cannot load the ") + Kind.Name + " \"" + File + "\": " + Why + Kind.Needed);
  }
  void* Entry = dlsym(Handle, Kind.EntryName);
  if (!Entry)
    throw EProgramPart("\"" + File + "\" is not tavrin's " + Kind.Name + ": it has no " + Kind.EntryName + Kind.Needed);
  return Entry;
}

void CheckVersion(const TPartKind& Kind, const std::string& File, const int* Version) {
  if (Version && *Version == Kind.Version) return;
  throw EProgramPart("\"" + File + "\" is the " + Kind.Name + " of another build of tavrin (its version " +
                     (Version ? std::to_string(*Version) : std::string("none")) + ", this program's " +
                     std::to_string(Kind.Version) + ")" + Kind.Needed);
}

template <class TPart>
const TPart& Load(const TPartKind& Kind) {
  const std::string File = FindPart(Kind);
  using TEntry = const TPart* (*)();
  const TPart* Part = reinterpret_cast<TEntry>(OpenPart(Kind, File))();
  CheckVersion(Kind, File, Part ? &Part->Version : nullptr);
  return *Part;
}

}  // namespace

const TWindowPart& LoadWindowPart() {
  static const TWindowPart& Part = Load<TWindowPart>(WindowKind);
  return Part;
}

const TTerminalPart& LoadTerminalPart() {
  static const TTerminalPart& Part = Load<TTerminalPart>(TerminalKind);
  return Part;
}
