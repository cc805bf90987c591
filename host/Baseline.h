// A project's baseline of accepted warnings, <project>.wbl: the warnings it had when the baseline
// was written, so that a compile shows only the new ones. An entry is keyed by the file (relative
// to the project's folder), the message number and the message's text without its position, so
// that lines moving do not break it; its count lets one fixed and one new warning of the same text
// in one file show as one new, never cancel out.
#pragma once

#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/CompilerMessages.h"

// The first line of every baseline; the number is the format's version.
constexpr char BaselineHeader[] = "# tavrin warnings baseline 1";

struct TBaselineKey {
  std::string File;  // relative to the project's folder, with "/"
  int Number = 0;
  std::string Text;  // after "(5044) "
  auto operator<=>(const TBaselineKey&) const = default;
};

// The entries, sorted, with their counts (each above 0).
using TBaselineEntries = std::map<TBaselineKey, int>;

// "hello.wbl" beside "hello.tpr".
std::string BaselineFileName(const std::string& MainFile);

// The text of a baseline: the header, a comment that says how to read it, then one line an
// entry, "COUNT<tab>FILE<tab>NUMBER<tab>TEXT", sorted; a tab, a newline or a backslash in FILE or
// TEXT is written "\t", "\n", "\\".
std::string BaselineText(const TBaselineEntries& Entries);
// Reads that text back; FileName names the file in errors ("hello.wbl, line 4: ..."), which
// raise EConvertError.
TBaselineEntries ParseBaseline(const std::string& Text, const std::string& FileName);
// Reads the baseline file; nothing when there is none. Errors name the file.
std::optional<TBaselineEntries> ReadBaseline(const std::string& FileName);
// Replaces the baseline file as every project file is replaced: in one step, a link followed only
// inside the folder, under the project's exclusive lock.
void WriteBaseline(const std::string& MainFile, const TBaselineEntries& Entries);

// The key of a compiler line whose kind is Warning, with its file looked up as the messages pane
// looks it up (Folder, then the -Fu and -Fi folders of Switches) and made relative to Folder;
// nothing for any other line.
std::optional<TBaselineKey> BaselineKeyOf(const std::string& Line, const std::string& Folder,
                                          const std::vector<std::string>& Switches);

// The entries of the warnings a log shows (neither hidden nor accepted): what a baseline written
// now holds.
TBaselineEntries ShownWarnings(const TCompilerMessageLog& Log, const std::string& Folder,
                               const std::vector<std::string>& Switches);

// The baseline as a filter of the messages log: each warning whose key still has count left takes
// one, in the order they come.
class TBaselineFilter : public IMessageAcceptor {
public:
  TBaselineFilter(TBaselineEntries Entries, std::string Name, std::string Folder, std::vector<std::string> Switches);
  void Restart() override { FLeft = FEntries; }
  bool Accept(const TMessageView& Message) override;
  std::string Name() const override { return FName; }

  const TBaselineEntries& Entries() const noexcept { return FEntries; }
  // The entries that fewer warnings matched than their count, with what is left of it.
  TBaselineEntries Stale() const;
  // The entries lowered to what matched: Stale() taken out. Never more than Entries().
  TBaselineEntries Pruned() const;

private:
  TBaselineEntries FEntries, FLeft;
  std::string FName, FFolder;
  std::vector<std::string> FSwitches;
};

// "2 entries of hello.wbl matched nothing: fixed? " + Hint; empty when none is stale.
std::string StaleLine(const TBaselineFilter& Filter, const std::string& Hint);
// Where the compile failed with accepted warnings and the compiler printed
// no error of its own, it made warnings errors: an accepted warning does not change its
// verdict, and this line says so. Empty otherwise.
std::string AcceptedVerdictLine(const TCompilerMessageLog& Log, bool Succeeded);

// The filter of MainFile's baseline, for a compile with the project's Switches; empty when the
// project has none. Errors in the file name it and the line.
std::shared_ptr<TBaselineFilter> BaselineFilterFor(const std::string& MainFile,
                                                   const std::vector<std::string>& Switches);
