// The arguments of the tavrin program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

struct TTavrinOptions {
  std::optional<std::string> Script;     // --script FILE ("-" for standard input)
  std::optional<std::string> HexPrefix;  // --hex-prefix TEXT
  std::optional<std::string> Package;    // --package PATH
  bool NoPackage = false;                // --no-package
  bool NoOptionsItem = false;            // --no-options-item: a Project menu without "Options..."
  std::optional<std::string> Snapshot;   // --snapshot CLASS FILE.svg: the class
  std::string SnapshotFile;
  std::optional<std::string> Pictures;     // --pictures FOLDER: with --script, each dialog as first shown
  bool Gui = false;                        // --gui: the IDE in a desktop window
  std::optional<std::string> Screenshots;  // --screenshots FOLDER: pictures of the window and dialogs
  std::optional<std::string> Project;      // a project to open at start
  bool Help = false;
  bool Version = false;
};

class ECommandLine : public Exception {
  using Exception::Exception;
};

// Raises ECommandLine naming the argument at fault.
TTavrinOptions ParseCommandLine(const std::vector<std::string>& Args);
std::string UsageText();
