/*
 * Keeps accepted compiler warnings in a text file, counted by file, message number and text, and
 * matches a compile's messages against them. BaselineText and ParseBaseline are the two directions
 * of the format, and ReadBaseline and WriteBaseline take it from and to disk. BaselineKeyOf makes
 * the key both when warnings are collected and when the filter matches them, so both sides must
 * use the same folder. The filter uses up its counts as it accepts messages, so Stale and Pruned
 * give the final answer only after the whole compile has passed through it.
 */
#include "host/Baseline.h"

#include <filesystem>

#include "host/HostErrors.h"
#include "host/ProjectLock.h"
#include "host/SourcePlace.h"
#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view WarningLead = " Warning: (";

// A tab would split a field and a newline would split a line. The backslash is escaped too, so
// that a backslash followed by "t" in a message does not read back as a tab.
std::string Escape(const std::string& S) {
  std::string Out;
  for (const char C : S) {
    if (C == '\\')
      Out += "\\\\";
    else if (C == '\t')
      Out += "\\t";
    else if (C == '\n')
      Out += "\\n";
    else
      Out += C;
  }
  return Out;
}

std::string Unescape(std::string_view S, const std::string& Where) {
  std::string Out;
  for (std::size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '\\') {
      Out += S[I];
      continue;
    }
    // A backslash at the very end gives NUL here, which matches no escape and ends in the error
    // below.
    const char Next = I + 1 < S.size() ? S[I + 1] : '\0';
    if (Next == '\\')
      Out += '\\';
    else if (Next == 't')
      Out += '\t';
    else if (Next == 'n')
      Out += '\n';
    else
      throw EConvertError(Where + ": \"\\" + std::string(1, Next) + "\" is no escape (\\\\, \\t, \\n are)");
    // Skips the escape's second character; the loop's own step skips the backslash.
    ++I;
  }
  return Out;
}

// Empty fields are kept, so two tabs in a row still count as three fields and the check for
// exactly 4 sees them. The views point into Line's text and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view Line) {
  std::vector<std::string_view> Fields;
  for (std::size_t Start = 0;;) {
    const std::size_t Tab = Line.find('\t', Start);
    Fields.push_back(Line.substr(Start, Tab == std::string_view::npos ? std::string_view::npos : Tab - Start));
    if (Tab == std::string_view::npos) return Fields;
    Start = Tab + 1;
  }
}

}  // namespace

std::string BaselineFileName(const std::string& MainFile) { return ChangeFileExt(MainFile, ".wbl"); }

std::string BaselineText(const TBaselineEntries& Entries) {
  std::string Text = std::string(BaselineHeader) + "\n";
  Text += "# Warnings accepted as they were: COUNT, FILE, NUMBER, TEXT, tab-separated. Written by\n";
  Text += "# tavrin-cc --baseline-write; --baseline-prune removes what no longer occurs.\n";
  for (const auto& [Key, Count] : Entries)
    Text += std::to_string(Count) + "\t" + Escape(Key.File) + "\t" + std::to_string(Key.Number) + "\t" +
            Escape(Key.Text) + "\n";
  return Text;
}

TBaselineEntries ParseBaseline(const std::string& Text, const std::string& FileName) {
  TBaselineEntries Entries;
  int LineNo = 0;
  std::size_t Start = 0;
  // A byte-order mark belongs to no line, as in the other project files.
  if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Start = 3;
  bool SawHeader = false;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string_view Line(Text.data() + Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Start = End + 1;
    // Counts comments and empty lines too, so the number in an error is the one an editor shows.
    ++LineNo;
    const std::string Where = FileName + ", line " + std::to_string(LineNo);
    if (LineNo == 1) {
      if (Line != BaselineHeader)
        throw EConvertError(Where + ": not a warnings baseline (the first line must be \"" +
                            std::string(BaselineHeader) + "\")");
      SawHeader = true;
      continue;
    }
    // An entry starts with its count, so a leading "#" cannot hide one.
    if (Line.empty() || Line[0] == '#') continue;
    const std::vector<std::string_view> Fields = SplitTabs(Line);
    if (Fields.size() != 4)
      throw EConvertError(Where + ": " + std::to_string(Fields.size()) +
                          " tab-separated fields, where COUNT, FILE, NUMBER and TEXT are 4");
    int Count = 0, Number = 0;
    // A zero is refused in the file; in the filter, zero means an entry that is used up.
    if (!TryStrToInt(std::string(Fields[0]), Count) || Count <= 0)
      throw EConvertError(Where + ": the count \"" + std::string(Fields[0]) + "\" is no number above 0");
    if (!TryStrToInt(std::string(Fields[2]), Number) || Number <= 0)
      throw EConvertError(Where + ": the message number \"" + std::string(Fields[2]) + "\" is no number above 0");
    TBaselineKey Key{Unescape(Fields[1], Where), Number, Unescape(Fields[3], Where)};
    if (Key.File.empty()) throw EConvertError(Where + ": the file is empty");
    // emplace leaves an existing entry alone, so a repeated key is reported rather than having its
    // counts added or dropped. Keys are compared after unescaping.
    if (!Entries.emplace(std::move(Key), Count).second)
      throw EConvertError(Where + ": the same file, number and text as an earlier line");
  }
  // Reached without a header only when there was no line at all: an empty text or a byte-order
  // mark alone.
  if (!SawHeader) throw EConvertError(FileName + " is empty: not a warnings baseline");
  return Entries;
}

std::optional<TBaselineEntries> ReadBaseline(const std::string& FileName) {
  const TFileContent Content = ReadFileContent(FileName);
  // No file is an ordinary answer, nullopt; a file that exists but is empty is an error from
  // ParseBaseline.
  if (!Content.Exists) return std::nullopt;
  return ParseBaseline(std::string(Content.Data.get(), Content.Size), ExtractFileName(FileName));
}

void WriteBaseline(const std::string& MainFile, const TBaselineEntries& Entries) {
  const std::string FileName = BaselineFileName(MainFile);
  // Taken before the old temporaries are removed and held until the function returns, so the
  // cleaning and the replacing happen under one lock.
  TProjectLock Lock(MainFile, TProjectLock::plExclusive);
  RemoveStaleTemporaries(FileName);
  CheckReplaceable(FileName);
  AtomicWriteFile(FileName, BaselineText(Entries));
}

// For "a.cpp(12): Warning: (34) x" the key is file "a.cpp", number 34 and text "x". The 12 is left
// out, so a warning still matches after its line has moved. A line without this shape gives
// nullopt.
std::optional<TBaselineKey> BaselineKeyOf(const std::string& Line, const std::string& Folder,
                                          const std::vector<std::string>& Switches) {
  const std::size_t Lead = Line.find(WarningLead);
  if (Lead == std::string::npos) return std::nullopt;
  const std::size_t NumberStart = Lead + WarningLead.size();
  const std::size_t Close = Line.find(") ", NumberStart);
  int Number = 0;
  if (Close == std::string::npos || !TryStrToInt(Line.substr(NumberStart, Close - NumberStart), Number))
    return std::nullopt;
  // Searches back from the blank before "Warning", so it finds the bracket that opens the source
  // position, not the one before the message number. At 0 there would be no file name.
  const std::size_t Open = Line.rfind('(', Lead);
  if (Open == std::string::npos || Open == 0) return std::nullopt;
  TBaselineKey Key;
  Key.Number = Number;
  Key.Text = Line.substr(Close + 2);
  if (const std::optional<TSourcePlace> Place = MessagePlace(Line, Folder, Switches)) {
    fs::path Base = fs::path(Folder).lexically_normal();
    // A folder ending in a slash normalizes to a path with an empty last part; "/p/" becomes "/p"
    // here.
    if (!Base.has_filename()) Base = Base.parent_path();
    const fs::path Relative = fs::path(Place->File).lexically_relative(Base);
    // Empty when no relative path exists, as between an absolute and a relative path; the file
    // then stays as found. The generic form writes "/" on every platform, so the baseline's text
    // does not depend on the separator.
    Key.File = Relative.empty() ? Place->File : Relative.generic_string();
  } else {
    Key.File = Line.substr(0, Open);  // as printed: a file the compiler named but that is gone
  }
  return Key;
}

TBaselineEntries ShownWarnings(const TCompilerMessageLog& Log, const std::string& Folder,
                               const std::vector<std::string>& Switches) {
  TBaselineEntries Entries;
  for (const TMessageView M : Log.Messages()) {
    // Messages a filter has accepted are left out, so the counts cover only what is still shown.
    if (M.Hidden || M.Accepted) continue;
    if (std::optional<TBaselineKey> Key = BaselineKeyOf(std::string(M.Text), Folder, Switches)) ++Entries[*Key];
  }
  return Entries;
}

// FLeft is copied from FEntries because Entries has been moved from by then, so FEntries must stay
// declared before FLeft in the class.
TBaselineFilter::TBaselineFilter(TBaselineEntries Entries, std::string Name, std::string Folder,
                                 std::vector<std::string> Switches)
    : FEntries(std::move(Entries)),
      FLeft(FEntries),
      FName(std::move(Name)),
      FFolder(std::move(Folder)),
      FSwitches(std::move(Switches)) {}

// Each match uses up one of the entry's count, so a message must be passed once only. With a count
// of 2, the third equal warning is not accepted.
bool TBaselineFilter::Accept(const TMessageView& Message) {
  const std::optional<TBaselineKey> Key = BaselineKeyOf(std::string(Message.Text), FFolder, FSwitches);
  if (!Key) return false;
  const auto At = FLeft.find(*Key);
  if (At == FLeft.end() || At->second == 0) return false;
  // The entry stays in the map at zero, which Pruned needs for its lookup of every key.
  --At->second;
  return true;
}

// Partly used entries are included with what is left: a count of 3 matched once gives 2.
TBaselineEntries TBaselineFilter::Stale() const {
  TBaselineEntries Stale;
  for (const auto& [Key, Left] : FLeft)
    if (Left > 0) Stale.emplace(Key, Left);
  return Stale;
}

TBaselineEntries TBaselineFilter::Pruned() const {
  TBaselineEntries Kept;
  for (const auto& [Key, Count] : FEntries) {
    // The count less what is left is what matched: 3 with 2 left keeps 1, and an entry that
    // matched nothing is dropped.
    const int Matched = Count - FLeft.at(Key);
    if (Matched > 0) Kept.emplace(Key, Matched);
  }
  return Kept;
}

std::string StaleLine(const TBaselineFilter& Filter, const std::string& Hint) {
  // Counts entries, not warnings: one entry with 3 left is "1 entry".
  const std::size_t Stale = Filter.Stale().size();
  if (Stale == 0) return {};
  return (Stale == 1 ? std::string("1 entry of ") : std::to_string(Stale) + " entries of ") + Filter.Name() +
         " matched nothing: fixed? " + Hint;
}

// Empty unless the compile failed with accepted warnings and no errors of its own. The zero test
// also comes before Acceptor() is used.
std::string AcceptedVerdictLine(const TCompilerMessageLog& Log, bool Succeeded) {
  // An error of its own is what failed.
  if (Succeeded || Log.AcceptedCount() == 0 || Log.OwnErrors() > 0) return {};
  const int N = Log.AcceptedCount();
  return "The compile failed on warnings that the compiler makes errors; " +
         (N == 1 ? std::string("1 of them is") : std::to_string(N) + " of them are") + " accepted by " +
         Log.Acceptor()->Name() + ", which does not change the compiler's verdict";
}

// Returns null when there is no baseline file, so callers must test for it; a malformed file
// throws. The folder comes from MainFile, and the keys' relative paths start there.
std::shared_ptr<TBaselineFilter> BaselineFilterFor(const std::string& MainFile,
                                                   const std::vector<std::string>& Switches) {
  const std::string FileName = BaselineFileName(MainFile);
  std::optional<TBaselineEntries> Entries = ReadBaseline(FileName);
  if (!Entries) return nullptr;
  return std::make_shared<TBaselineFilter>(std::move(*Entries), ExtractFileName(FileName), ExtractFilePath(MainFile),
                                           Switches);
}
