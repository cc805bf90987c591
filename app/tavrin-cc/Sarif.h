// The results of a run as SARIF 2.1.0, the format code-scanning services read: one run, one rule
// per message number met, one result per shown message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/tavrin-cc/ProjectRun.h"
#include "app/tavrin-cc/Spool.h"
#include "host/MessageFile.h"

struct TSarifTool {
  std::string Version;          // tavrin-cc's
  std::string CompilerVersion;  // Free Pascal's, "3.2.2"; empty when unknown
  // The compiler's message file, for the rules' texts; null when it cannot be had.
  std::shared_ptr<const TMessageFile> Messages;
};

// One project's results, made as its compiler prints the messages and kept until the log's head
// (the rules met by every project) is known. Results are the shown messages; hidden and accepted
// ones too only when WithHidden, marked as suppressed. Run's folder, switches and baseline are
// those of its compile, set before the first message.
class TSarifResults {
public:
  TSarifResults(const TProjectRun& Run, bool WithHidden);
  void Add(const TCompilerMessage& M);
  const std::set<int>& Numbers() const noexcept { return FNumbers; }
  bool Empty() const noexcept { return FFirst; }
  TSpool& Spool() noexcept { return FSpool; }

private:
  const std::string FBase, FFolder;
  const std::vector<std::string> FSwitches;
  const std::string FAcceptedBy;
  const bool FWithHidden;
  // Each key's occurrences so far, by its digest: two equal warnings in one file differ, and
  // each keeps its fingerprint when lines move.
  std::unordered_map<std::uint64_t, int> FSeen;
  std::set<int> FNumbers;
  TSpool FSpool;
  bool FFirst = true;
};

// Replaces FileName, whole or not at all, with the log of Runs: each one's results are Run.Sarif's,
// else made from the lines Run.Log kept. Each project's files are relative to its own base,
// Run.SarifBase.
void WriteSarifLog(const std::string& FileName, const std::vector<const TProjectRun*>& Runs, const TSarifTool& Tool,
                   bool WithHidden);
