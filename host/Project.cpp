/*
 * Turns a name given by a person into a project, holds its option values in memory and puts them
 * on disk. A name first goes through ProjectPath; Open and New then check the main file and fill
 * FValues through ReadHostOptions. Callers change the same FValues through Values or an options
 * reference. A save has separate steps: CheckSaveTargets tests the targets, WriteFirstProgram
 * creates a new project's program, and Save replaces the .tof and the .cfg. Save hands back the
 * old contents, which RestoreSaved can put in place again if a later step fails.
 */
#include "host/Project.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "host/HostErrors.h"
#include "host/ProjectSource.h"
#include "rtl/AtomicFile.h"
#include "rtl/FileChecks.h"
#include "rtl/FileContext.h"
#include "rtl/IniFiles.h"

namespace {

const char* const CompilerSection = "Compiler";

// What a new project's main file holds.
const char* const MainFileTemplate =
    "program %s;\r\n"
    "\r\n"
    "begin\r\n"
    "  WriteLn('Hello from %s');\r\n"
    "end.\r\n";

// Elements 0 to 5 belong to packages; a project starts with them clear and every host
// element present.
TWarningSet WithoutPackageElements(TWarningSet Set) {
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) Set.Exclude(static_cast<int>(I));
  return Set;
}

std::string HexOf(const TWarningSet& Set) {
  std::string S;
  for (std::uint8_t B : Set.Bytes) S += IntToHex(B, 2);
  return S;
}

// Accepts digits in either case: "a3" gives 10 * 16 + 3 = 163. The length is checked first, which
// keeps the index 2 * I + 1 inside the text. Set is changed byte by byte, so after a false result
// it may be half new and must not be used.
bool SetFromHex(std::string_view Hex, TWarningSet& Set) {
  if (Hex.size() != 2 * Set.Bytes.size()) return false;
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  for (size_t I = 0; I < Set.Bytes.size(); ++I) {
    const int Hi = Nibble(Hex[2 * I]), Lo = Nibble(Hex[2 * I + 1]);
    if (Hi < 0 || Lo < 0) return false;
    Set.Bytes[I] = static_cast<std::uint8_t>(Hi * 16 + Lo);
  }
  return true;
}

TWarningSet DefaultHostWarnings() {
  TWarningSet S;
  S.Bytes.fill(0xFF);
  return WithoutPackageElements(S);
}

// A counted handle on a project's option values. It holds no values itself: Values refers to the
// project's own, so a change through one handle shows in the others.
class TProjectOptionsRef final : public IProjectOptions {
public:
  explicit TProjectOptionsRef(TProject* Project) : FProject(Project) {}
  void AddRef() noexcept override { ++FRefCount; }
  void Release() noexcept override {
    if (--FRefCount == 0) delete this;
  }
  TOptionValues& Values() { return FProject->Values(); }

private:
  // Private, so that the object can be ended only by Release and has to be created with new.
  ~TProjectOptionsRef() = default;
  std::atomic<int> FRefCount{0};
  TInterfacePtr<TProject> FProject;  // the options keep their project alive
};

// The message names the section itself, so this fits keys of that section only.
[[noreturn]] void OptionError(const std::string& File, const std::string& Key, const std::string& Value) {
  throw EProjectError("Invalid value \"" + Value + "\" for " + Key + " in section [" + CompilerSection + "] of \"" +
                      File + "\"");
}

// A folder given where a project file belongs; the error names the project file in it, if any.
EProjectError FolderGivenAsProject(const std::string& Path) {
  std::string Message = "\"" + Path + "\" is a folder, not a project file";
  // With an error code a folder that cannot be opened gives an empty listing instead of an
  // exception, and the message then goes out without a project to open.
  std::error_code Error;
  std::vector<std::string> Projects;
  for (const auto& Entry : std::filesystem::directory_iterator(Path, Error))
    if (Entry.path().extension() == ".tpr") Projects.push_back(Entry.path().string());
  // A directory listing has no fixed order; sorting makes the error name the same project each
  // time.
  std::sort(Projects.begin(), Projects.end());
  if (!Projects.empty())
    Message += ": open \"" + Projects.front() + "\"" + (Projects.size() > 1 ? " or another project in it" : "");
  return EProjectError(Message);
}

}  // namespace

// Only the folder is resolved. The main file need not exist yet, and one that is a link keeps its
// own name. With the folder /work/src, "src/hello" given in /work becomes "/work/src/hello.tpr".
std::string ProjectPath(const std::string& Path) {
  if (Path.empty()) throw EProjectError("No project file name given");
  // The system ends a file name at a zero byte: what would be opened is not what was named.
  if (Path.find('\0') != std::string::npos) throw EProjectError("The project file name holds a zero byte");
  std::string Name = ExtractFileName(Path);
  // Tested before the extension is added: if "hello" is a folder it is refused, even with a
  // hello.tpr beside it. An empty name means that the path ends in a slash. stat follows links, so
  // a link to a folder is refused too.
  if (struct stat St; Name.empty() || (stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)))
    throw FolderGivenAsProject(Path);
  if (ExtractFileExt(Name).empty()) Name += ".tpr";
  // A save writes the options and the configuration file; one of them as the main file would
  // overwrite the program.
  for (const char* Ext : {".tof", ".cfg"})
    if (ChangeFileExt(Name, Ext) == Name)
      throw EProjectError("\"" + Path + "\" cannot be a project's main file: a project keeps its options in \"" +
                          ChangeFileExt(Name, ".tof") + "\" and its compiler switches in \"" +
                          ChangeFileExt(Name, ".cfg") + "\", and saving it would overwrite the program");
  std::string Dir = ExtractFilePath(Path);
  // A bare file name belongs to the current folder; realpath would fail on an empty path.
  if (Dir.empty()) Dir = ".";
  char Resolved[PATH_MAX];
  if (!realpath(Dir.c_str(), Resolved))
    throw EProjectError("Cannot open the folder \"" + Dir + "\" of project \"" + Path + "\". " +
                        SysErrorMessage(errno));
  std::string Full(Resolved);
  // The root folder already ends in a slash; other resolved folders do not.
  if (Full.back() != '/') Full += '/';
  return Full + Name;
}

TProject::TProject(std::string MainFile) : FFileName(std::move(MainFile)) {}

// The checks run from the path to the content, so that the error names the first real obstacle.
// Options are read last. FNeedsProgram stays false, which keeps later saves away from the main
// file.
TInterfacePtr<TProject> TProject::Open(const std::string& MainFile) {
  const std::string Path = ProjectPath(MainFile);
  struct stat St;
  if (stat(Path.c_str(), &St) != 0)
    throw EProjectError("Cannot open project \"" + Path + "\". " + SysErrorMessage(errno));
  // ProjectPath looked at the name as it was given. This catches a folder called "hello.tpr" when
  // the person typed "hello".
  if (S_ISDIR(St.st_mode)) throw EProjectError("Cannot open project \"" + Path + "\". " + SysErrorMessage(EISDIR));
  if (!S_ISREG(St.st_mode))
    throw EProjectError("Cannot open project \"" + Path + "\". " + NotRegularReason(Path, "", St.st_mode));
  if (access(Path.c_str(), R_OK) != 0)
    throw EProjectError("Cannot open project \"" + Path + "\". " + SysErrorMessage(errno));
  // Has to follow the access check: a file that cannot be read passes here without an error.
  CheckNotUnit(Path);
  TInterfacePtr<TProject> P(new TProject(Path));
  // A main file linked to its own options or configuration file would be overwritten by a save.
  for (const std::string& Own : {P->OptionsFileName(), P->ConfigFileName()})
    if (FindSameFile({Path, Own}))
      throw EProjectError("Cannot open project \"" + Path + "\". It is the same file as \"" + Own +
                          "\", which a save would overwrite");
  P->ReadHostOptions();
  P->FState.UpToDate = false;
  return P;
}

TInterfacePtr<TProject> TProject::New(const std::string& MainFile) {
  const std::string Path = ProjectPath(MainFile);
  struct stat St;
  // lstat also finds a link whose target is missing, so such a name counts as taken.
  if (lstat(Path.c_str(), &St) == 0) {
    CheckNotUnit(Path);  // not "open it instead": it cannot be opened either
    throw EProjectError("Cannot create project \"" + Path + "\". The file exists already; open it instead");
  }
  TInterfacePtr<TProject> P(new TProject(Path));
  // Stands when there is no .tof; ReadHostOptions works out the set anew.
  P->FValues.WarningSet = DefaultHostWarnings();
  // The options another program (or an earlier project of this name) left are the person's choice.
  if (struct stat Options; stat(P->OptionsFileName().c_str(), &Options) == 0) {
    try {
      // Assigns the values one by one, so a failure can leave FValues half read; the handler below
      // therefore starts them afresh. The message settings are assigned last and are still
      // untouched then.
      P->ReadHostOptions();
      // Reached only after a complete read, so OptionsKept stays false when the defaults had to be
      // used.
      P->FOptionsKept = true;
    } catch (const EStreamError&) {
      // A file that cannot be read is not written over either: the first save reports it.
      P->FValues = TOptionValues();
      P->FValues.WarningSet = DefaultHostWarnings();
    }
  }
  P->FState.Modified = true;
  // Makes CheckSaveTargets count the main file among the files to write, and WriteFirstProgram
  // create it.
  P->FNeedsProgram = true;
  return P;
}

std::string TProject::OptionsFileName() const { return ChangeFileExt(FFileName, ".tof"); }

// Only the last extension changes on the way: "a.b.tpr" gives "a.b.tof" and then "a.b.cfg".
std::string TProject::ConfigFileName() const { return ChangeFileExt(OptionsFileName(), ".cfg"); }

std::string TProject::DisplayName() const { return ExtractFileName(FFileName); }

// Each call makes a new handle, and all of them lead to the one FValues of this project.
TInterfacePtr<IProjectOptions> TProject::Options() {
  return TInterfacePtr<IProjectOptions>(new TProjectOptionsRef(this));
}

// The present values serve as defaults, so a missing key leaves its value alone. A value that is
// refused raises at once, with the earlier ones already assigned.
void TProject::ReadHostOptions() {
  TIniFile Ini(OptionsFileName());
  const std::string File = OptionsFileName();
  const int Opt = Ini.ReadInteger(CompilerSection, "Optimization", FValues.Optimization);
  if (Opt < 0 || Opt > 3) OptionError(File, "Optimization", std::to_string(Opt));
  FValues.Optimization = Opt;
  FValues.RangeChecks = Ini.ReadBool(CompilerSection, "RangeChecks", FValues.RangeChecks);
  FValues.Assertions = Ini.ReadBool(CompilerSection, "Assertions", FValues.Assertions);
  const std::string Mode = Ini.ReadString(CompilerSection, "SyntaxMode", FValues.SyntaxMode);
  // The mode becomes part of a "-M" line in the .cfg. An identifier holds no blank or line break,
  // so it cannot turn into more than one switch.
  if (!IsValidIdent(Mode)) OptionError(File, "SyntaxMode", Mode);
  FValues.SyntaxMode = Mode;
  TWarningSet Set = DefaultHostWarnings();
  const std::string Hex = Ini.ReadString(CompilerSection, "HostWarnings", "");
  // Without a stored text the default set stays. A text that is there must be complete, as there
  // is no sensible reading of half a set.
  if (!Hex.empty() && !SetFromHex(Hex, Set)) OptionError(File, "HostWarnings", Hex);
  // Clears the package elements even if the file has them set.
  FValues.WarningSet = WithoutPackageElements(Set);
  try {
    FMessageSettings = ReadMessageSettings(Ini);
  } catch (const EConvertError& E) {
    throw EProjectError(E.Message());
  }
}

// The keys and their meaning must match ReadHostOptions; a key changed in one place has to be
// changed in the other.
void TProject::WriteHostOptions(TIniFile& Ini) const {
  Ini.WriteInteger(CompilerSection, "Optimization", FValues.Optimization);
  Ini.WriteBool(CompilerSection, "RangeChecks", FValues.RangeChecks);
  Ini.WriteBool(CompilerSection, "Assertions", FValues.Assertions);
  Ini.WriteString(CompilerSection, "SyntaxMode", FValues.SyntaxMode);
  Ini.WriteString(CompilerSection, "HostWarnings", HexOf(WithoutPackageElements(FValues.WarningSet)));
  WriteMessageSettings(Ini, FMessageSettings);
}

bool TProject::ReadByPackage(const std::string& PackagePath) const {
  return std::find(FReadBy.begin(), FReadBy.end(), PackagePath) != FReadBy.end();
}

// Adds a path once, however often it is called. Paths are compared as plain text, so two spellings
// of one file count as two packages.
void TProject::SetReadByPackage(const std::string& PackagePath) {
  if (!ReadByPackage(PackagePath)) FReadBy.push_back(PackagePath);
}

// A switch that is off gets no line. Mode "objfpc" with optimization 2, range checks on and
// assertions off gives "-Mobjfpc", "-O2" and "-Cr".
std::vector<std::string> TProject::ConfigSwitches() const {
  std::vector<std::string> S;
  S.push_back("-M" + FValues.SyntaxMode);
  S.push_back("-O" + std::to_string(FValues.Optimization));
  if (FValues.RangeChecks) S.push_back("-Cr");
  if (FValues.Assertions) S.push_back("-Sa");
  return S;
}

void TProject::WriteFirstProgram() {
  if (!FNeedsProgram) return;
  // Only the program of a new project; a file that has appeared there meanwhile is the user's.
  if (struct stat St; lstat(FFileName.c_str(), &St) != 0) {
    // The file name becomes a Pascal identifier: "my-app.tpr" gives "my_app", and "2do.tpr" gives
    // "P2do". The underscore put before each character in the test lets digits pass, since they
    // are wrong only at the start.
    std::string Name = ChangeFileExt(DisplayName(), "");
    for (char& C : Name)
      if (!IsValidIdent(std::string("_") + C)) C = '_';
    if (!IsValidIdent(Name)) Name = "P" + Name;
    AtomicWriteFile(FFileName, Format(MainFileTemplate, {Name, Name}));
  }
  // Cleared after the write, so that a failed write leaves the flag set and the next save tries
  // again.
  FNeedsProgram = false;
}

void TProject::CheckSaveTargets() const {
  // Targets will be replaced; Kept is only compared with them. The main file is a target under the
  // same condition as in WriteFirstProgram, and the two conditions must stay alike.
  std::vector<std::string> Targets{OptionsFileName(), ConfigFileName()}, Kept;
  if (struct stat St; FNeedsProgram && lstat(FFileName.c_str(), &St) != 0)
    Targets.insert(Targets.begin(), FFileName);
  else
    Kept.push_back(FFileName);
  try {
    CheckReplaceableApart(Targets, Kept);
  } catch (const EFCreateError& E) {
    // Raised again as the same type with the same error code, so that a caller can still tell the
    // cases apart.
    throw EFCreateError(E.Message() + ". None of the project's files was written", E.ErrorCode());
  } catch (const EWriteError& E) {
    throw EWriteError(E.Message() + ". None of the project's files was written", E.ErrorCode());
  }
}

TSaveBackups TProject::Save() {
  // Starts from the .tof on disk and changes the IDE's own keys in it, whereas the .cfg is built
  // from nothing below.
  TIniFile Ini(OptionsFileName());
  WriteHostOptions(Ini);
  std::string Cfg;
  for (const std::string& Line : ConfigSwitches()) Cfg += Line + "\r\n";
  for (const std::string& Line : MessageConfigLines(FMessageSettings, FFileName)) Cfg += Line + "\r\n";
  // Both new contents ready on disk before either file changes: a read-only file or a full disk
  // stops the save here, with both files as they were.
  const std::unique_ptr<TAtomicFile> Options = Ini.PrepareUpdate();  // null when nothing changed
  std::unique_ptr<TAtomicFile> Config;
  WithFileNamed(ConfigFileName(), faWrite, [&] {
    Config = std::make_unique<TAtomicFile>(ConfigFileName());
    Config->Write(Cfg);
    Config->Prepare();
  });
  // The packages write both files after this, so both are kept even when the IDE changes only one.
  TSaveBackups Backups;
  // Taken before either Commit, while the files still hold their old contents. The order matters:
  // the handler below drops the last entry as the .cfg, and RestoreSaved works from the end.
  Backups.push_back(std::make_unique<TFileBackup>(OptionsFileName()));
  Backups.push_back(std::make_unique<TFileBackup>(ConfigFileName()));
  if (Options) Options->Commit();
  try {
    Config->Commit();
  } catch (const Exception& E) {
    Backups.pop_back();  // the .cfg was not replaced
    // Puts back the .tof and returns an empty text if that worked; the message depends on it.
    const std::string Undone = RestoreSaved(Backups);
    throw EWriteError(E.Message() + (Undone.empty() ? ". \"" + OptionsFileName() + "\" was put back as it was"
                                                    : ". " + Undone + " " + MayDisagree()),
                      0);
  }
  return Backups;
}

std::string TProject::MayDisagree() const {
  return "\"" + OptionsFileName() + "\" and \"" + ConfigFileName() +
         "\" may disagree; the next open compares them and names what differs.";
}

// A failure does not stop the loop, so the remaining files are still tried. Failures "A" and "B"
// come back as "A. B.".
std::string RestoreSaved(TSaveBackups& Backups) noexcept {
  std::string Failures;
  for (auto It = Backups.rbegin(); It != Backups.rend(); ++It) {
    const std::string Failure = (*It)->Restore();
    if (!Failure.empty()) Failures += (Failures.empty() ? "" : " ") + Failure + ".";
  }
  // The list is emptied even after a failure, so a second call has nothing left to restore.
  Backups.clear();
  return Failures;
}

// The cast is not checked at run time: Options must come from TProject::Options. The reference is
// good as long as something keeps the project alive.
TOptionValues& OptionValues(IProjectOptions* Options) {
  if (!Options) throw EProjectError("No project options given");
  return static_cast<TProjectOptionsRef*>(Options)->Values();
}
