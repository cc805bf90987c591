/*
 * Finds the shared library that holds the desktop window, loads it and returns the table its entry
 * function gives out. Each step that fails throws EWindowPart with the reason and a reminder of
 * which modes need the library.
 */
#include "app/tavrin/WindowLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/tavrin/PackageLocator.h"

namespace {

const std::string Needed = " (--gui and --screenshots need it; the terminal IDE and --script do not)";

std::string FindPart() {
  const std::vector<std::string> Places = ProgramLibraryPlaces(WindowPartFile);
  for (const std::string& P : Places)
    if (access(P.c_str(), F_OK) == 0) return P;
  throw EWindowPart(std::string("Cannot find the window part ") + WindowPartFile + "; looked for \"" + Places[0] +
                    "\" and \"" + Places[1] + "\"" + Needed);
}

const TWindowPart& Load() {
  const std::string File = FindPart();
  // RTLD_NOW resolves the functions at once, so a missing one fails here with a message and not in
  // the middle of a session. RTLD_LOCAL keeps the library's names from libraries loaded later.
  void* Handle = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    // The loader's words start with the file's name, which the message gives already.
    const char* Said = dlerror();
    std::string Why = Said ? Said : "the loader gave no reason";
    if (Why.rfind(File + ": ", 0) == 0) Why.erase(0, File.size() + 2);
    throw EWindowPart("Cannot load the window part \"" + File + "\": " + Why + Needed);
  }
  using TEntry = const TWindowPart* (*)();
  const auto Entry = reinterpret_cast<TEntry>(dlsym(Handle, WindowPartEntryName));
  if (!Entry)
    throw EWindowPart("\"" + File + "\" is not tavrin's window part: it has no " + WindowPartEntryName + Needed);
  // The version is compared before the table is handed out, since another build may lay it out
  // differently.
  const TWindowPart* Part = Entry();
  if (!Part || Part->Version != WindowPartVersion)
    throw EWindowPart("\"" + File + "\" is the window part of another build of tavrin (its version " +
                      (Part ? std::to_string(Part->Version) : std::string("none")) + ", this program's " +
                      std::to_string(WindowPartVersion) + ")" + Needed);
  return *Part;
}

}  // namespace

const TWindowPart& LoadWindowPart() {
  // Loaded once, on the first call. If that throws, the static stays unset and the next call tries
  // again.
  static const TWindowPart& Part = Load();
  return Part;
}
