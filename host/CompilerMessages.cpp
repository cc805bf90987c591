/*
 * Turns the output lines of a compile into numbered messages and gives each a verdict: shown,
 * hidden by the project's settings, or accepted. Add parses a line and stores it, and Verdict
 * settles how it shows and then adds it to the running counts. The view functions read only those
 * results, so they decide nothing themselves. Each verdict can depend on the lines before it, so
 * filtering anew resets every count and goes through the messages from the first.
 * RunCompilerLogged drives the whole path: settings, Start, one Add for each line, then Finish.
 */
#include "host/CompilerMessages.h"

#include <algorithm>
#include <cctype>

#include "host/CompilerTrust.h"
#include "host/MessageFile.h"
#include "host/MessageSettings.h"
#include "host/WarningTable.h"

namespace {

// The compiler's own count line, "(1021) 6 warning(s) issued".
constexpr int WarningCountMessage = 1021;
// "(1022) 2 hint(s) issued", "(1023) 1 note(s) issued".
constexpr int HintCountMessage = 1022;
constexpr int NoteCountMessage = 1023;
// The compiler's lines that only report that it stops: "There were 1 errors compiling module",
// "Compilation aborted".
constexpr int ErrorsInUnit = 10026, CompilationAborted = 1018;

// The number in "(5065)" at Pos, or 0.
int NumberAt(std::string_view Line, std::size_t Pos) {
  // 0 doubles as "no number", so "(0)" counts as unnumbered too.
  if (Pos >= Line.size() || Line[Pos] != '(') return 0;
  int Number = 0;
  std::size_t I = Pos + 1;
  // At most six digits are read, which keeps Number well inside an int. In "(1234567)" the loop
  // stops on the 7, which is not a closing bracket, so the result is 0.
  for (; I < Line.size() && I < Pos + 7 && std::isdigit(static_cast<unsigned char>(Line[I])); ++I)
    Number = Number * 10 + (Line[I] - '0');
  return I > Pos + 1 && I < Line.size() && Line[I] == ')' ? Number : 0;
}

// Where the number of a numbered line starts, or npos.
std::size_t NumberPos(std::string_view Line) {
  // Lines such as "(3104) Compiling ..." have no place or kind in front.
  if (NumberAt(Line, 0) != 0) return 0;
  // After the kind: "Warning: (". The place before it may hold brackets of its own.
  for (std::size_t At = Line.find(": ("); At != std::string_view::npos; At = Line.find(": (", At + 1))
    if (NumberAt(Line, At + 2) != 0) return At + 2;
  return std::string_view::npos;
}

// "Error: (" or "Fatal: (" before the number: the compiler's message file made it so, or a
// directive or switch turned a warning into an error. Such a line is the compiler's verdict and
// is shown whatever its number.
bool IsErrorOrFatal(const TMessageView& M) { return M.Kind == lkError || M.Kind == lkFatal; }

// 0 for a hint, 1 for a note, -1 for any other line.
int MinorKind(const TMessageView& M) { return M.Kind == lkHint ? 0 : M.Kind == lkNote ? 1 : -1; }

bool Holds(const std::vector<int>& Sorted, int Number) {
  // Needs ascending order, which SetNumbers gives both lists.
  return std::binary_search(Sorted.begin(), Sorted.end(), Number);
}

// The compiler's words for a hidden number: "Parameter not used"; the number where its message
// file cannot be had.
std::string NumberName(int Number) {
  if (const auto File = CompilerMessageFile())
    if (const TMessageEntry* E = File->Find(Number)) {
      // An entry whose text yields no short name falls through to the plain number below.
      std::string Name = MessageShortName(E->Text);
      if (!Name.empty()) return Name;
    }
  return "message " + std::to_string(Number);
}

std::string Plural(int N, const char* One, const char* Many) {
  return N == 1 ? "1 " + std::string(One) : std::to_string(N) + " " + Many;
}

// "Library symbol 1, Platform unit 1" with the names Name gives.
template <class TName>
std::string CountList(const std::array<int, CompilerWarningCount>& Counts, TName Name) {
  std::string List;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    // Zero counts are left out, so the list is empty when only numbers of the project's own were
    // hidden.
    if (Counts[I] == 0) continue;
    if (!List.empty()) List += ", ";
    List += std::string(Name(I)) + " " + std::to_string(Counts[I]);
  }
  return List;
}

}  // namespace

int CompilerMessageNumber(std::string_view Line) {
  const std::size_t Pos = NumberPos(Line);
  return Pos == std::string_view::npos ? 0 : NumberAt(Line, Pos);
}

bool THiddenTally::Empty() const noexcept {
  // Warnings is a fixed array that is always full of entries, so its values are tested; Numbers
  // gains an entry only when a message is counted.
  return Numbers.empty() && std::all_of(Warnings.begin(), Warnings.end(), [](int N) { return N == 0; });
}

namespace {
// Continues a list that CountList began, adding the separator only if something is already there.
// With Prefix "-vm", the list "SYMBOL_LIBRARY 1" and one hidden 5024 give "SYMBOL_LIBRARY 1,
// -vm5024 1"; a null Prefix puts the message's words in place of the number.
std::string WithNumbers(std::string List, const std::map<int, int>& Numbers, const char* Prefix) {
  for (const auto& [Number, Count] : Numbers)
    List += (List.empty() ? "" : ", ") + (Prefix ? Prefix + std::to_string(Number) : NumberName(Number)) + " " +
            std::to_string(Count);
  return List;
}
}  // namespace

std::string ProjectSettingsNote(const THiddenTally& Counts) {
  if (Counts.Empty()) return "the project's settings";
  return "the project's settings (" + WithNumbers(CountList(Counts.Warnings, WarningCaption), Counts.Numbers, nullptr) +
         ")";
}

THiddenNote ConfigFileNote(const std::string& ConfigFileName) {
  // The name is captured by copy, as the returned function may be called after the caller's string
  // is gone.
  return [ConfigFileName](const THiddenTally& Counts) {
    if (Counts.Empty()) return ConfigFileName;
    return ConfigFileName + ": " + WithNumbers(CountList(Counts.Warnings, WarningDirectiveName), Counts.Numbers, "-vm");
  };
}

void TCompilerMessageLog::Start(const std::array<bool, CompilerWarningCount>& Switches, const std::string& NotCounted) {
  FMessages.Clear();
  FSwitches = Switches;
  FNotCounted = NotCounted;
  FFinished = false;
  // Also restarts the acceptor. The hidden and error numbers and the acceptor itself stay as they
  // were set.
  ResetCounts();
}

bool TCompilerMessageLog::HidesMessage(const TMessageView& M) const {
  // Comes before the tests by number, so an error stays visible even if its number is on the
  // hidden list. Lines without a number are never hidden either.
  if (!FNotCounted.empty() || M.Number == 0 || IsErrorOrFatal(M)) return false;
  if (M.Warning >= 0 && !FSwitches[static_cast<std::size_t>(M.Warning)]) return true;
  return Holds(FHiddenNumbers, M.Number) || IsNoiseMessage(M.Number);
}

// Works from the hints and notes counted so far, so it is right only for a count line that comes
// after the messages it counts.
bool TCompilerMessageLog::Recount(std::size_t Index) {
  const TMessageView M = FMessages[Index];
  const int Kind = M.Number == HintCountMessage ? 0 : M.Number == NoteCountMessage ? 1 : -1;
  // With none of that kind hidden, the compiler's own figure is already right.
  if (Kind < 0 || FHiddenMinor[static_cast<std::size_t>(Kind)] == 0) return false;
  const int Shown = FShownMinor[static_cast<std::size_t>(Kind)];
  const bool Hidden = Shown == 0;  // the compiler prints no count of none
  FMessages.SetVerdict(Index, Hidden, M.Accepted);
  if (!Hidden) {
    // The search starts at the closing bracket so that the message number is not taken for the
    // count. With one of two hints hidden, "(1022) 2 hint(s) issued" becomes "(1022) 1 hint(s)
    // issued".
    const std::size_t Digits = M.Text.find_first_of("0123456789", M.Text.find(')'));
    const std::size_t DigitsEnd = M.Text.find_first_not_of("0123456789", Digits);
    FRecounted[Index] =
        Digits == std::string_view::npos
            ? std::string(M.Text)
            : std::string(M.Text.substr(0, Digits)) + std::to_string(Shown) + std::string(M.Text.substr(DigitsEnd));
  }
  return true;
}

bool TCompilerMessageLog::Accepts(const TMessageView& M) const {
  // The acceptor is asked last because it may count off what it accepts: a hidden warning or
  // another kind of line must not use up one of its places.
  return FAcceptor && !M.Hidden && M.Kind == lkWarning && FAcceptor->Accept(M);
}

// Must run once for each message in a filtering, after its verdict is final, since it only ever
// adds.
void TCompilerMessageLog::Count(std::size_t Index) {
  const TMessageView M = FMessages[Index];
  if (M.Number == WarningCountMessage) FHasCompilerCount = true;
  // An accepted warning gets no entry in the shown index and is not among the shown warnings.
  if (M.Accepted) {
    ++FAccepted;
    return;
  }
  const int Minor = MinorKind(M);
  if (M.Hidden) {
    // Counted before the return below, so that a hint hidden as noise is still taken out of the
    // compiler's hint count.
    if (Minor >= 0) ++FHiddenMinor[static_cast<std::size_t>(Minor)];
    // Count lines and noise stay out of the tally: the reader is told only of messages that the
    // settings hid.
    if (M.Number == HintCountMessage || M.Number == NoteCountMessage || IsNoiseMessage(M.Number)) return;
    // A warning that is both switched off and listed by number is counted once, under its switch.
    // Each message adds one to the tally and one to FHidden, so the two agree.
    if (M.Warning >= 0 && !FSwitches[static_cast<std::size_t>(M.Warning)])
      ++FTally.Warnings[static_cast<std::size_t>(M.Warning)];
    else
      ++FTally.Numbers[M.Number];
    ++FHidden;
    return;
  }
  // Without kept lines, an index would point at a message that is soon forgotten.
  if (FKeepLines) FShownIndex.PushBack(static_cast<std::uint32_t>(Index));
  if (M.Number != ErrorsInUnit && M.Number != CompilationAborted &&
      (M.Text.find("Error: (") != std::string_view::npos || M.Text.find("Fatal: (") != std::string_view::npos))
    ++FOwnErrors;
  if (Minor >= 0) ++FShownMinor[static_cast<std::size_t>(Minor)];
  if (M.Kind == lkWarning) ++FShownWarnings;
  // Being on the list is not enough; the compiler must also have reported the message as an error.
  if (M.Kind == lkError && Holds(FErrorNumbers, M.Number)) ++FMadeErrors;
}

std::optional<TShownMessage> TCompilerMessageLog::NotCountedLine(bool WithHidden) const {
  if (FNotCounted.empty()) return std::nullopt;
  std::string Text = std::string(NotCountedLead) + FNotCounted;
  if (WithHidden) Text += "; the compiler hid them, so none are kept to show";
  return TShownMessage{Text, false, -1};
}

TMessageView TCompilerMessageLog::Add(std::string_view Line) {
  if (!FKeepLines) {
    // The recounted texts go too, since they are keyed by message index and a later line could
    // otherwise pick up the text of a forgotten one.
    FMessages.Forget();
    FRecounted.clear();
  }
  const std::size_t Pos = NumberPos(Line);
  const int Number = Pos == std::string_view::npos ? 0 : NumberAt(Line, Pos);
  FMessages.Add(Line, Number, Number == 0 ? -1 : WarningOfMessage(Number), LineKindBefore(Line, Pos));
  const std::size_t Index = FMessages.size() - 1;
  Verdict(Index);
  // Read from the store again, so that the view returned carries the verdict just made.
  return FMessages[Index];
}

// The order matters: Recount may overrule the first verdict on a count line, acceptance looks at
// the resulting Hidden, and Count needs both settled.
void TCompilerMessageLog::Verdict(std::size_t Index) {
  const bool Hidden = HidesMessage(FMessages[Index]);
  FMessages.SetVerdict(Index, Hidden, false);
  Recount(Index);
  FMessages.SetVerdict(Index, FMessages[Index].Hidden, Accepts(FMessages[Index]));
  Count(Index);
}

std::size_t TCompilerMessageLog::Bytes() const noexcept {
  std::size_t Recounted = 0;
  // The four pointers are a rough allowance for what a map node takes beside its key and text.
  for (const auto& [Index, Text] : FRecounted) Recounted += sizeof(Index) + Text.capacity() + 4 * sizeof(void*);
  return FMessages.Bytes() + FShownIndex.Bytes() + Recounted;
}

void TCompilerMessageLog::SetSwitches(const std::array<bool, CompilerWarningCount>& Switches) {
  FSwitches = Switches;
  Refilter();
}

void TCompilerMessageLog::SetNumbers(const std::vector<int>& Hidden, const std::vector<int>& Errors) {
  // Sorted copies are kept, so callers may pass the numbers in any order.
  FHiddenNumbers = Hidden;
  FErrorNumbers = Errors;
  std::sort(FHiddenNumbers.begin(), FHiddenNumbers.end());
  std::sort(FErrorNumbers.begin(), FErrorNumbers.end());
  Refilter();
}

void TCompilerMessageLog::ResetCounts() {
  FShownIndex.Clear();
  FTally = {};
  FHidden = 0;
  FShownWarnings = 0;
  FMadeErrors = 0;
  FAccepted = 0;
  FOwnErrors = 0;
  FHasCompilerCount = false;
  FShownMinor = {};
  FHiddenMinor = {};
  FRecounted.clear();
  // The acceptor's own counting has to begin again with the log's, or a second filtering would go
  // on from where the first one ended.
  if (FAcceptor) FAcceptor->Restart();
}

void TCompilerMessageLog::Refilter() {
  ResetCounts();
  // Runs in order of arrival, as both Recount and the acceptor depend on what came before.
  for (std::size_t I = 0; I < FMessages.size(); ++I) Verdict(I);
}

std::string TCompilerMessageLog::CountLine(const THiddenNote& Note) const {
  // An empty result tells Present to leave the compiler's own count line alone.
  if (FHidden + FAccepted + FMadeErrors == 0) return {};
  std::string Line = FShownWarnings == 0 ? std::string("No warnings") : Plural(FShownWarnings, "warning", "warnings");
  if (FHidden > 0) Line += "; " + std::to_string(FHidden) + " hidden by " + Note(FTally);
  if (FAccepted > 0) Line += "; " + std::to_string(FAccepted) + " accepted by " + FAcceptor->Name();
  if (FMadeErrors > 0) Line += "; " + std::to_string(FMadeErrors) + " made an error by " + Note(THiddenTally{});
  // With 4 shown, 2 hidden and 3 accepted by hello.wbl, the line reads "4 warnings; 2 hidden by
  // ...; 3 accepted by hello.wbl".
  return Line;
}

std::optional<TShownMessage> TCompilerMessageLog::Present(std::size_t Index, bool WithHidden,
                                                          const THiddenNote& Note) const {
  // An index out of range is left to at() to deal with; callers pass the index of a kept message.
  const TMessageView M = FMessages.at(Index);
  const int I = static_cast<int>(Index);
  if (M.Accepted) {
    if (!WithHidden) return std::nullopt;
    return TShownMessage{std::string(AcceptedMarker).append(M.Text), true, I, true};
  }
  if (M.Hidden) {
    if (!WithHidden) return std::nullopt;
    return TShownMessage{std::string(HiddenMarker).append(M.Text), true, I};
  }
  // The text is made from the counts at the time of the call, so the same row can read differently
  // while lines still arrive.
  if (M.Number == WarningCountMessage) {
    const std::string Count = CountLine(Note);
    if (!Count.empty()) return TShownMessage{Count, false, I};
  }
  if (const auto Recounted = FRecounted.find(Index); Recounted != FRecounted.end())
    return TShownMessage{Recounted->second, false, I};
  return TShownMessage{std::string(M.Text), false, I};
}

std::optional<TShownMessage> TCompilerMessageLog::TrailingCountLine(const THiddenNote& Note) const {
  // This condition includes a count above 0, so CountLine is not empty here.
  if (!HasTrailingCount()) return std::nullopt;
  return TShownMessage{CountLine(Note), false, -1};
}

std::size_t TCompilerMessageLog::ShownCount(bool WithHidden) const noexcept {
  // With five messages kept, two of them hidden, and a trailing count line, this gives 3 + 1 = 4
  // rows, or 5 + 1 = 6 in the peek.
  return Leading() + (WithHidden ? FMessages.size() : FShownIndex.Size()) + (HasTrailingCount() ? 1 : 0);
}

TShownMessage TCompilerMessageLog::ShownAt(std::size_t Row, bool WithHidden, const THiddenNote& Note) const {
  const std::size_t Lead = Leading();
  if (Row < Lead) return *NotCountedLine(WithHidden);
  const std::size_t At = Row - Lead;
  const std::size_t Kept = WithHidden ? FMessages.size() : FShownIndex.Size();
  // Present has a value here: the shown index holds no hidden or accepted message, and in the peek
  // every message is presented.
  if (At < Kept) return *Present(WithHidden ? At : FShownIndex[At], WithHidden, Note);
  if (At == Kept && HasTrailingCount()) return *TrailingCountLine(Note);
  throw EListError(Format("Row %d of the compiler's messages is out of range (%d rows)",
                          {static_cast<int>(Row), static_cast<int>(ShownCount(WithHidden))}));
}

int TCompilerMessageLog::RowOf(std::size_t Index, bool WithHidden) const {
  if (Index >= FMessages.size()) return -1;
  const std::size_t Lead = Leading();
  if (WithHidden) return static_cast<int>(Lead + Index);
  // The index is ascending because messages are counted in order. If it holds 0, 3, 4, message 3
  // is found at position 1; message 2 also lands there, but the entry is 3, so it has no row.
  const std::size_t At = FShownIndex.LowerBound(static_cast<std::uint32_t>(Index));
  if (At == FShownIndex.Size() || FShownIndex[At] != Index) return -1;
  return static_cast<int>(Lead + At);
}

std::vector<TShownMessage> TCompilerMessageLog::Shown(bool WithHidden, const THiddenNote& Note) const {
  std::vector<TShownMessage> Lines;
  // Taken once before the loop, as the rows do not change while they are read.
  const std::size_t Count = ShownCount(WithHidden);
  Lines.reserve(Count);
  for (std::size_t Row = 0; Row < Count; ++Row) Lines.push_back(ShownAt(Row, WithHidden, Note));
  return Lines;
}

TCompileRequest StartLoggedCompile(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                   const std::function<void(const TShownMessage&)>& OnShown) {
  // The trust verdict comes first, since both the request for the compiler and the log's start
  // depend on its reason.
  const TCompilerTrust Trust = AssessCompile(Request);
  TCompileRequest Asked = Request;
  // Hiding is done in one place only: the same reason that makes the compiler hide stops
  // HidesMessage from hiding anything.
  Asked.CompilerHides = !Trust.NotCounted.empty();
  Asked.UnknownNumbers = Trust.UnknownNumbers;
  // Filters whatever the log still holds from the last compile; Start then clears that and keeps
  // the numbers.
  Log.SetNumbers(Request.HiddenNumbers, Request.ErrorNumbers);
  Log.Start(Request.WarningSwitches, Trust.NotCounted);
  if (std::optional<TShownMessage> Note = Log.NotCountedLine(WithHidden))
    if (OnShown) OnShown(*Note);
  return Asked;
}

TCompileResult RunCompilerLogged(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                 const THiddenNote& Note, const std::function<void(const TShownMessage&)>& OnShown,
                                 const std::function<void(const TMessageView&)>& OnAdded) {
  const TCompileRequest Asked = StartLoggedCompile(Request, Log, WithHidden, OnShown);
  TCompileResult Result = RunCompiler(Asked, [&](const std::string& Line) {
    const TMessageView Added = Log.Add(Line);
    if (OnAdded) OnAdded(Added);
    // The line just added is the last one in the store, whether or not earlier lines are kept.
    if (std::optional<TShownMessage> Shown = Log.Present(Log.Messages().size() - 1, WithHidden, Note))
      if (OnShown) OnShown(*Shown);
  });
  // Must come before the trailing count line is asked for, as there is none until the log is
  // finished.
  Log.Finish();
  if (std::optional<TShownMessage> Count = Log.TrailingCountLine(Note))
    if (OnShown) OnShown(*Count);
  return Result;
}
