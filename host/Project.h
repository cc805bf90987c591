// The IDE's project: its main file, option values and state, and its files on disk.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "host/MessageSettings.h"
#include "host/host.h"
#include "rtl/AtomicFile.h"
#include "rtl/IniFiles.h"

// The old contents of the files a save replaced, kept until the save is through; see RestoreSaved.
using TSaveBackups = std::vector<std::unique_ptr<TFileBackup>>;
// Puts back every file of Backups, the last replaced first. An empty string when all were put
// back, else what could not be, file by file.
std::string RestoreSaved(TSaveBackups& Backups) noexcept;

class TProject final : public IProject {
public:
  // Opens an existing project; its main file must exist and be readable. Elements 0 to 5 of
  // the warning set start clear so the stored choice decides; 6 to 103 come from the .tof.
  static TInterfacePtr<TProject> Open(const std::string& MainFile);
  // A new project whose main file does not exist yet; nothing is written until it is saved. A .tof
  // that is there already keeps its host options (OptionsKept): a new program is no reason to reset them.
  static TInterfacePtr<TProject> New(const std::string& MainFile);

  void AddRef() noexcept override { ++FRefCount; }
  void Release() noexcept override {
    if (--FRefCount == 0) delete this;
  }

  const std::string& FileName() const noexcept { return FFileName; }
  std::string OptionsFileName() const;  // <project>.tof
  std::string ConfigFileName() const;   // <project>.cfg
  std::string DisplayName() const;
  // A new project that took its options from a .tof that was there already.
  bool OptionsKept() const noexcept { return FOptionsKept; }

  TOptionValues& Values() noexcept { return FValues; }
  TInterfacePtr<IProjectOptions> Options();

  // The two adjacent flags behind MarkProjectModified: changed since the last save, and
  // compiled output current with the options.
  struct TState {
    bool Modified = false;
    bool UpToDate = false;
  };
  TState& State() noexcept { return FState; }

  // Checks every file a save writes (the program of a new project, the .tof and the .cfg) as
  // their replacement will, and that they and the main file are apart (no two one file through a
  // link), so that a save that would refuse one writes none. EWriteError or EFCreateError naming
  // the file and the reason, and saying that nothing was written.
  void CheckSaveTargets() const;
  // A new project's first save writes its program first; after that the IDE never writes the
  // main file again.
  void WriteFirstProgram();
  // Writes the IDE's sections of the .tof and the .cfg anew. Both new contents are readied in
  // temporaries first and put in place only when both are, so that a failure up to then leaves both
  // files as they were; a failure at the second replacement puts the first back where the system
  // allows (else the error says so). Returns the old contents, for a later step of the same save
  // (the packages') that fails. The lock, the saved event and the modified flag are the caller's.
  TSaveBackups Save();

  // The packages (by path) that have read the project's choices. A package loaded again must not
  // read them a second time: its reader only adds, and would undo what was changed since.
  // What a save that could not be taken back says: the next open's check of the two files.
  std::string MayDisagree() const;

  bool ReadByPackage(const std::string& PackagePath) const;
  void SetReadByPackage(const std::string& PackagePath);

  // The compiler switches of the IDE's options, one per line of the .cfg.
  std::vector<std::string> ConfigSwitches() const;
  // The project's own hidden messages and warnings made errors ([Messages] of the .tof); their
  // lines follow ConfigSwitches in the .cfg.
  TMessageSettings& MessageSettings() noexcept { return FMessageSettings; }
  const TMessageSettings& MessageSettings() const noexcept { return FMessageSettings; }

private:
  explicit TProject(std::string MainFile);
  ~TProject() = default;
  void ReadHostOptions();
  void WriteHostOptions(TIniFile& Ini) const;

  std::atomic<int> FRefCount{0};
  std::string FFileName;
  TOptionValues FValues;
  TMessageSettings FMessageSettings;
  TState FState;
  bool FNeedsProgram = false;
  bool FOptionsKept = false;
  std::vector<std::string> FReadBy;
};

// Canonical absolute form of a project path (the folder must exist); ".tpr" added when the
// name has no extension.
std::string ProjectPath(const std::string& Path);
