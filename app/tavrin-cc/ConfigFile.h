// A project's .cfg as the command-line compiler reads it: one switch per line, "-w-NAME" lines
// switching off the project warnings.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "rtl/SysUtils.h"

// A line of the .cfg that cannot be passed on; the message names the file and the line.
class EConfigError : public Exception {
  using Exception::Exception;
};

struct TCompilerConfig {
  // True: the warning is reported; a "-w-NAME" line makes it false. Catalogue order.
  std::array<bool, CompilerWarningCount> WarningSwitches{true, true, true, true, true, true};
  // The numbers a "-vm5024,5089" line hides, sorted; hidden and counted as "-w-" ones are.
  std::vector<int> HiddenNumbers;
  // The other switches, trimmed, in file order; each becomes one compiler argument.
  std::vector<std::string> Switches;
};

using TConfigWarning = std::function<void(const std::string& Message)>;

// Lines end with CR, LF or CRLF; blank lines and lines starting with "#" or ";" are skipped. A
// line that does not start with "-" raises EConfigError; an unknown "-w-" name goes to OnWarning
// (may be empty) and the line is skipped.
TCompilerConfig ParseCompilerConfig(std::string_view Text, const std::string& FileName,
                                    const TConfigWarning& OnWarning);

// Reads and parses FileName; a file that cannot be read raises EFOpenError or EReadError with the
// system's reason.
TCompilerConfig ReadCompilerConfig(const std::string& FileName, const TConfigWarning& OnWarning);
