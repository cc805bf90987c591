#include "host/CompilerMessages.h"

#include <algorithm>
#include <cctype>

#include "host/CompilerTrust.h"
#include "host/WarningTable.h"

namespace {

// The compiler's own count line, "(1021) 6 warning(s) issued".
constexpr int WarningCountMessage = 1021;
constexpr std::string_view WarningKind = "Warning: ";

// The number in "(5065)" at Pos, or 0.
int NumberAt(std::string_view Line, std::size_t Pos) {
  if (Pos >= Line.size() || Line[Pos] != '(') return 0;
  int Number = 0;
  std::size_t I = Pos + 1;
  for (; I < Line.size() && I < Pos + 7 && std::isdigit(static_cast<unsigned char>(Line[I])); ++I)
    Number = Number * 10 + (Line[I] - '0');
  return I > Pos + 1 && I < Line.size() && Line[I] == ')' ? Number : 0;
}

// Where the number of a numbered line starts, or npos.
std::size_t NumberPos(std::string_view Line) {
  if (NumberAt(Line, 0) != 0) return 0;
  // After the kind: "Warning: (". The place before it may hold brackets of its own.
  for (std::size_t At = Line.find(": ("); At != std::string_view::npos; At = Line.find(": (", At + 1))
    if (NumberAt(Line, At + 2) != 0) return At + 2;
  return std::string_view::npos;
}

// "Error: (" or "Fatal: (" before the number: the compiler's message file made it so, or a
// directive or switch turned a warning into an error. Such a line is the compiler's verdict and
// is shown whatever its number.
bool IsErrorOrFatal(const TCompilerMessage& M) {
  const std::size_t Pos = NumberPos(M.Text);
  if (Pos == std::string_view::npos) return false;
  const std::string_view Before = std::string_view(M.Text).substr(0, Pos);
  return Before.ends_with("Error: ") || Before.ends_with("Fatal: ");
}

bool IsWarning(const TCompilerMessage& M) {
  const std::size_t Pos = NumberPos(M.Text);
  return Pos != std::string_view::npos && Pos >= WarningKind.size() &&
         std::string_view(M.Text).substr(Pos - WarningKind.size(), WarningKind.size()) == WarningKind;
}

std::string Plural(int N, const char* One, const char* Many) {
  return N == 1 ? "1 " + std::string(One) : std::to_string(N) + " " + Many;
}

// "Library symbol 1, Platform unit 1" with the names Name gives.
template <class TName>
std::string CountList(const std::array<int, CompilerWarningCount>& Counts, TName Name) {
  std::string List;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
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

std::string ProjectSettingsNote(const std::array<int, CompilerWarningCount>& Counts) {
  return "the project's settings (" + CountList(Counts, WarningCaption) + ")";
}

THiddenNote ConfigFileNote(const std::string& ConfigFileName) {
  return [ConfigFileName](const std::array<int, CompilerWarningCount>& Counts) {
    return ConfigFileName + ": " + CountList(Counts, WarningDirectiveName);
  };
}

void TCompilerMessageLog::Start(const std::array<bool, CompilerWarningCount>& Switches, const std::string& NotCounted) {
  FMessages.clear();
  FSwitches = Switches;
  FNotCounted = NotCounted;
  FFinished = false;
  FShownIndex.clear();
  FHiddenCounts = {};
  FHidden = 0;
  FShownWarnings = 0;
  FAccepted = 0;
  FHasCompilerCount = false;
  if (FAcceptor) FAcceptor->Restart();
}

bool TCompilerMessageLog::HidesMessage(const TCompilerMessage& M) const {
  return FNotCounted.empty() && M.Warning >= 0 && !FSwitches[static_cast<std::size_t>(M.Warning)] && !IsErrorOrFatal(M);
}

bool TCompilerMessageLog::Accepts(const TCompilerMessage& M) const {
  return FAcceptor && !M.Hidden && IsWarning(M) && FAcceptor->Accept(M);
}

void TCompilerMessageLog::Count(std::size_t Index) {
  const TCompilerMessage& M = FMessages[Index];
  if (M.Number == WarningCountMessage) FHasCompilerCount = true;
  if (M.Accepted) {
    ++FAccepted;
    return;
  }
  if (M.Hidden) {
    ++FHiddenCounts[static_cast<std::size_t>(M.Warning)];
    ++FHidden;
    return;
  }
  FShownIndex.push_back(Index);
  if (IsWarning(M)) ++FShownWarnings;
}

std::optional<TShownMessage> TCompilerMessageLog::NotCountedLine(bool WithHidden) const {
  if (FNotCounted.empty()) return std::nullopt;
  std::string Text = std::string(NotCountedLead) + FNotCounted;
  if (WithHidden) Text += "; the compiler hid them, so none are kept to show";
  return TShownMessage{Text, false, -1};
}

const TCompilerMessage& TCompilerMessageLog::Add(const std::string& Line) {
  TCompilerMessage M;
  M.Text = Line;
  M.Number = CompilerMessageNumber(Line);
  M.Warning = M.Number == 0 ? -1 : WarningOfMessage(M.Number);
  M.Hidden = HidesMessage(M);
  M.Accepted = Accepts(M);
  FMessages.push_back(std::move(M));
  Count(FMessages.size() - 1);
  return FMessages.back();
}

void TCompilerMessageLog::SetSwitches(const std::array<bool, CompilerWarningCount>& Switches) {
  FSwitches = Switches;
  FShownIndex.clear();
  FHiddenCounts = {};
  FHidden = 0;
  FShownWarnings = 0;
  FAccepted = 0;
  FHasCompilerCount = false;
  if (FAcceptor) FAcceptor->Restart();
  for (std::size_t I = 0; I < FMessages.size(); ++I) {
    FMessages[I].Hidden = HidesMessage(FMessages[I]);
    FMessages[I].Accepted = Accepts(FMessages[I]);
    Count(I);
  }
}

std::string TCompilerMessageLog::CountLine(const THiddenNote& Note) const {
  if (FHidden + FAccepted == 0) return {};
  std::string Line = FShownWarnings == 0 ? std::string("No warnings") : Plural(FShownWarnings, "warning", "warnings");
  if (FHidden > 0) Line += "; " + std::to_string(FHidden) + " hidden by " + Note(FHiddenCounts);
  if (FAccepted > 0) Line += "; " + std::to_string(FAccepted) + " accepted by " + FAcceptor->Name();
  return Line;
}

std::optional<TShownMessage> TCompilerMessageLog::Present(std::size_t Index, bool WithHidden,
                                                          const THiddenNote& Note) const {
  const TCompilerMessage& M = FMessages.at(Index);
  const int I = static_cast<int>(Index);
  if (M.Accepted) {
    if (!WithHidden) return std::nullopt;
    return TShownMessage{std::string(AcceptedMarker) + M.Text, true, I, true};
  }
  if (M.Hidden) {
    if (!WithHidden) return std::nullopt;
    return TShownMessage{std::string(HiddenMarker) + M.Text, true, I};
  }
  if (M.Number == WarningCountMessage) {
    const std::string Count = CountLine(Note);
    if (!Count.empty()) return TShownMessage{Count, false, I};
  }
  return TShownMessage{M.Text, false, I};
}

std::optional<TShownMessage> TCompilerMessageLog::TrailingCountLine(const THiddenNote& Note) const {
  if (!HasTrailingCount()) return std::nullopt;
  return TShownMessage{CountLine(Note), false, -1};
}

std::size_t TCompilerMessageLog::ShownCount(bool WithHidden) const noexcept {
  return Leading() + (WithHidden ? FMessages.size() : FShownIndex.size()) + (HasTrailingCount() ? 1 : 0);
}

TShownMessage TCompilerMessageLog::ShownAt(std::size_t Row, bool WithHidden, const THiddenNote& Note) const {
  const std::size_t Lead = Leading();
  if (Row < Lead) return *NotCountedLine(WithHidden);
  const std::size_t At = Row - Lead;
  const std::size_t Kept = WithHidden ? FMessages.size() : FShownIndex.size();
  if (At < Kept) return *Present(WithHidden ? At : FShownIndex[At], WithHidden, Note);
  if (At == Kept && HasTrailingCount()) return *TrailingCountLine(Note);
  throw EListError(Format("Row %d of the compiler's messages is out of range (%d rows)",
                          {static_cast<int>(Row), static_cast<int>(ShownCount(WithHidden))}));
}

int TCompilerMessageLog::RowOf(std::size_t Index, bool WithHidden) const {
  if (Index >= FMessages.size()) return -1;
  const std::size_t Lead = Leading();
  if (WithHidden) return static_cast<int>(Lead + Index);
  const auto At = std::lower_bound(FShownIndex.begin(), FShownIndex.end(), Index);
  if (At == FShownIndex.end() || *At != Index) return -1;
  return static_cast<int>(Lead + static_cast<std::size_t>(At - FShownIndex.begin()));
}

std::vector<TShownMessage> TCompilerMessageLog::Shown(bool WithHidden, const THiddenNote& Note) const {
  std::vector<TShownMessage> Lines;
  const std::size_t Count = ShownCount(WithHidden);
  Lines.reserve(Count);
  for (std::size_t Row = 0; Row < Count; ++Row) Lines.push_back(ShownAt(Row, WithHidden, Note));
  return Lines;
}

TCompileResult RunCompilerLogged(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                 const THiddenNote& Note, const std::function<void(const TShownMessage&)>& OnShown) {
  const TCompilerTrust Trust = AssessCompile(Request);
  TCompileRequest Asked = Request;
  Asked.CompilerHides = !Trust.NotCounted.empty();
  Asked.UnknownNumbers = Trust.UnknownNumbers;
  Log.Start(Request.WarningSwitches, Trust.NotCounted);
  if (std::optional<TShownMessage> Note = Log.NotCountedLine(WithHidden))
    if (OnShown) OnShown(*Note);
  TCompileResult Result = RunCompiler(Asked, [&](const std::string& Line) {
    Log.Add(Line);
    if (std::optional<TShownMessage> Shown = Log.Present(Log.Messages().size() - 1, WithHidden, Note))
      if (OnShown) OnShown(*Shown);
  });
  Log.Finish();
  if (std::optional<TShownMessage> Count = Log.TrailingCountLine(Note))
    if (OnShown) OnShown(*Count);
  return Result;
}
