// tavrin-cc's command line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"

class EUsageError : public Exception {
  using Exception::Exception;
};

enum TOutputFormat { ofText, ofJson };

struct TOptions {
  bool Help = false;
  bool Version = false;
  bool Build = false;
  bool ShowHidden = false;
  bool Check = false;
  bool BaselineWrite = false;
  bool BaselinePrune = false;
  bool FailOnNew = false;
  bool Werror = false;
  bool Recursive = false;
  int Jobs = 0;  // 0: one per processor
  std::chrono::milliseconds LockTimeout = std::chrono::seconds(10);
  TOutputFormat Format = ofText;
  std::string Sarif;  // the file to write SARIF into; empty: none
  std::vector<std::string> Projects;
  // Not an option: set by TAVRIN_CC_KEEP_LINES=1 in the environment, every line is kept and JSON,
  // SARIF and a baseline are made from the kept lines at the end, the reference that what is made
  // as the lines come is compared with.
  bool KeepLines = false;
};

extern const char* const Usage;

// Raises EUsageError naming the argument at fault.
TOptions ParseCommandLine(int Argc, char** Argv);
