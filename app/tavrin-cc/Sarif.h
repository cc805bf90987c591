// The results of a run as SARIF 2.1.0, the format code-scanning services read: one run, one rule
// per message number met, one result per shown message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/tavrin-cc/ProjectRun.h"
#include "host/MessageFile.h"

struct TSarifTool {
  std::string Version;          // tavrin-cc's
  std::string CompilerVersion;  // Free Pascal's, "3.2.2"; empty when unknown
  // The compiler's message file, for the rules' texts; null when it cannot be had.
  std::shared_ptr<const TMessageFile> Messages;
};

// The log of Runs as SARIF. Results are the shown messages; hidden and accepted ones too only
// when WithHidden, marked as suppressed. Each project's files are relative to its own base,
// "PROJECT" (with several, "PROJECT1", "PROJECT2", ... in the order given).
std::string SarifLog(const std::vector<const TProjectRun*>& Runs, const TSarifTool& Tool, bool WithHidden);
