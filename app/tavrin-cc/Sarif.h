// The results of a run as SARIF 2.1.0, the format code-scanning services read: one run, one rule
// per message number met, one result per shown message.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/tavrin-cc/ProjectRun.h"

// The texts of the compiler's message file (its errore.msg) by number: "Symbol \"$1\" is not
// portable" for 5044. Lines that are not "name=NNNNN_K_text" are skipped.
std::map<int, std::string> ReadCompilerMessageFile(const std::string& Text);
// The message file of the compiler on the PATH (beside its back end, "msg/errore.msg"); empty
// where it cannot be found.
std::string CompilerMessageFileName();

struct TSarifTool {
  std::string Version;          // tavrin-cc's
  std::string CompilerVersion;  // Free Pascal's, "3.2.2"; empty when unknown
  std::map<int, std::string> RuleTexts;
};

// The log of Runs as SARIF. Results are the shown messages; hidden and accepted ones too only
// when WithHidden, marked as suppressed. Each project's files are relative to its own base,
// "PROJECT" (with several, "PROJECT1", "PROJECT2", ... in the order given).
std::string SarifLog(const std::vector<const TProjectRun*>& Runs, const TSarifTool& Tool, bool WithHidden);
