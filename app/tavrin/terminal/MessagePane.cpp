#include "app/tavrin/terminal/MessagePane.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "drivers/CellLayout.h"
#include "host/Ide.h"
#include "rtl/SysUtils.h"

namespace {

constexpr int PeekKey = 'H';
constexpr int CommandKey = 'K';
// The rows after a message's first stand this much further in, so that each message's start shows.
constexpr int ContinuationIndent = 2;

bool IsContextMenuKey(const TTerminalEvent& E) {
  return (E.Key == vkApps && E.Shift == 0) || (E.Key == vkF10 && E.Shift == scShift);
}

}  // namespace

void TMessagePane::Place(int Top, int Rows, int Cols) noexcept {
  FTop = Top;
  FRows = std::max(1, Rows);
  FCols = std::max(1, Cols);
}

int TMessagePane::Total() const {
  // How the compile ended closes its messages.
  return static_cast<int>(FIde.ShownMessageCount(FPeek)) + (FIde.CompileOutcome().empty() ? 0 : 1);
}

int TMessagePane::Count() const {
  if (FFilter.empty()) return Total();
  IndexFilter();
  return static_cast<int>(FMatches.size()) + (OutcomeMatches() ? 1 : 0);
}

bool TMessagePane::OutcomeMatches() const {
  return !FIde.CompileOutcome().empty() && LowerCase(FIde.CompileOutcome()).find(FFilter) != std::string::npos;
}

void TMessagePane::SetFilter(const std::string& Text) {
  const std::string Lower = LowerCase(Text);
  if (Lower == FFilter) return;
  // The message chosen stays chosen where it still shows.
  const int Index = ChosenMessage();
  FFilter = Lower;
  FChosen = -1;
  if (Index >= 0) FChosen = RowOfMessage(static_cast<std::size_t>(Index));
  FScroll = FChosen >= 0 ? FChosen : 0;
  FMenuOpen = false;
  Sync();
}

void TMessagePane::IndexFilter() const {
  const unsigned Version = FIde.MessagesVersion();
  const std::size_t Kept = FIde.ShownMessageCount(FPeek);
  const bool SameRows = FIndexVersion == Version && FIndexPeek == FPeek && FIndexed <= Kept;
  if (!SameRows || FIndexFilter != FFilter) {
    if (SameRows && !FIndexFilter.empty() && FFilter.find(FIndexFilter) != std::string::npos) {
      // A longer text matches only rows the shorter one matched: those are looked through again.
      std::erase_if(FMatches, [&](int Row) {
        ++FWork.Searched;
        return LowerCase(FIde.ShownMessageAt(static_cast<std::size_t>(Row), FPeek).Text).find(FFilter) ==
               std::string::npos;
      });
    } else {
      FMatches.clear();
      FIndexed = 0;
    }
    FIndexFilter = FFilter;
    FIndexVersion = Version;
    FIndexPeek = FPeek;
  }
  // Rows that arrived since: only they are looked at.
  for (; FIndexed < Kept; ++FIndexed) {
    ++FWork.Searched;
    if (LowerCase(FIde.ShownMessageAt(FIndexed, FPeek).Text).find(FFilter) != std::string::npos)
      FMatches.push_back(static_cast<int>(FIndexed));
  }
}

int TMessagePane::RowOfMessage(std::size_t Index) const {
  const int Row = FIde.ShownMessageRow(Index, FPeek);
  if (Row < 0 || FFilter.empty()) return Row;
  IndexFilter();
  const auto At = std::lower_bound(FMatches.begin(), FMatches.end(), Row);
  return At != FMatches.end() && *At == Row ? static_cast<int>(At - FMatches.begin()) : -1;
}

TShownMessage TMessagePane::Line(int Row) const {
  ++FWork.Visited;
  const std::size_t Kept = FIde.ShownMessageCount(FPeek);
  std::size_t At = static_cast<std::size_t>(Row);
  if (!FFilter.empty()) {
    IndexFilter();
    At = static_cast<std::size_t>(Row) < FMatches.size()
             ? static_cast<std::size_t>(FMatches[static_cast<std::size_t>(Row)])
             : Kept;
  }
  if (At >= Kept) return TShownMessage{FIde.CompileOutcome(), false, -1};
  return FIde.ShownMessageAt(At, FPeek);
}

std::vector<std::string> TMessagePane::RowsOf(const std::string& Text) const {
  ++FWork.Wrapped;
  // A blank column on either side.
  const int Width = std::max(1, FCols - 2);
  const std::vector<TTextLine> Pieces = WrapCells(Text, Width);
  std::vector<std::string> Rows{Text.substr(Pieces[0].Start, Pieces[0].Length)};
  if (Pieces.size() == 1) return Rows;
  const std::string_view Rest = std::string_view(Text).substr(Pieces[1].Start);
  const std::string Indent(static_cast<std::size_t>(ContinuationIndent), ' ');
  for (const TTextLine& L : WrapCells(Rest, std::max(1, Width - ContinuationIndent)))
    Rows.push_back(Indent + std::string(Rest.substr(L.Start, L.Length)));
  return Rows;
}

int TMessagePane::Height(int Row) const {
  // Kept while the lines stay the same; a line that arrives changes the count, and so the count
  // line's text, and is rare while a person reads: then only what comes into sight is wrapped.
  const unsigned Version = FIde.MessagesVersion();
  const std::size_t Lines = FIde.ShownMessageCount(FPeek);
  if (FHeightsCols != FCols || FHeightsPeek != FPeek || FHeightsVersion != Version || FHeightsCount != Lines ||
      FHeightsFilter != FFilter) {
    FHeights.clear();
    FHeightsFilter = FFilter;
    FHeightsCols = FCols;
    FHeightsPeek = FPeek;
    FHeightsVersion = Version;
    FHeightsCount = Lines;
  }
  const auto [At, New] = FHeights.try_emplace(Row, 0);
  if (New) At->second = static_cast<int>(RowsOf(Line(Row).Text).size());
  return At->second;
}

int TMessagePane::RowsOfLines(int From, int To, int Limit) const {
  int Used = 0;
  for (int I = From; I < To && Used <= Limit; ++I) Used += Height(I);
  return Used;
}

int TMessagePane::InView(int First) const {
  int Used = 0;
  int N = 0;
  for (int I = First; I < Count() && Used < FRows; ++I, ++N) Used += Height(I);
  return N;
}

void TMessagePane::Sync() {
  if (FIde.MessagesVersion() != FVersion) {
    // Another compile, or none: nothing chosen, the top in view, the hidden ones hidden.
    FVersion = FIde.MessagesVersion();
    FChosen = -1;
    FScroll = std::numeric_limits<int>::max();  // the end in view: the newest lines, the summary
    FPeek = false;
    FMenuOpen = false;
  }
  const int N = Count();
  if (FChosen >= N) FChosen = N - 1;
  if (FChosen >= 0) {
    // The chosen message whole in view, or from its first row when the pane is too low for it:
    // the first line from which everything up to the chosen one fits, found from the chosen one
    // back, so that a jump far down looks at no more lines than fit.
    if (FChosen < FScroll) FScroll = FChosen;
    if (RowsOfLines(FScroll, FChosen + 1, FRows) > FRows) {
      int First = FChosen;
      for (int Used = Height(FChosen); First > FScroll && Used + Height(First - 1) <= FRows; --First)
        Used += Height(First - 1);
      FScroll = First;
    }
  }
  // No empty rows at the bottom while messages above are out of view.
  int Last = N;
  for (int Used = 0; Last > 0 && Used + Height(Last - 1) <= FRows; --Last) Used += Height(Last - 1);
  if (Last == N) --Last;
  FScroll = std::clamp(FScroll, 0, std::max(0, Last));
}

void TMessagePane::Choose(int Line) {
  const int N = Count();
  if (N == 0) return;
  FChosen = std::clamp(Line, 0, N - 1);
  Sync();
}

int TMessagePane::ChosenMessage() const {
  if (FChosen < 0 || FChosen >= Count()) return -1;
  return Line(FChosen).Index;
}

std::vector<TMessageCommand> TMessagePane::Commands() const {
  if (FChosen < 0 || FChosen >= Count()) return {};
  const int Index = Line(FChosen).Index;
  if (Index < 0) return {};
  return FIde.MessageCommandsOn(static_cast<std::size_t>(Index));
}

void TMessagePane::OpenMenu() {
  FMenu = Commands();
  FMenuOpen = !FMenu.empty();
  FMenuSelected = 0;
}

void TMessagePane::RunCommand(std::size_t Command) {
  FMenuOpen = false;
  if (FChosen < 0 || FChosen >= Count() || Command >= FMenu.size()) return;
  const int Index = Line(FChosen).Index;
  if (Index < 0) return;
  const TMessageCommand Chosen = FMenu[Command];
  FMenu.clear();
  FIde.RunMessageCommand(Chosen, static_cast<std::size_t>(Index));
  // The same messages filtered anew: the choice stays on its message, or where it was when
  // the message is now hidden.
  FVersion = FIde.MessagesVersion();
  if (const int Row = RowOfMessage(static_cast<std::size_t>(Index)); Row >= 0) FChosen = Row;
  Sync();
}

bool TMessagePane::HandleKey(const TTerminalEvent& Event) {
  Sync();
  if (FMenuOpen) {
    const int N = static_cast<int>(FMenu.size());
    if (Event.Shift == 0 && Event.Key == vkUp)
      FMenuSelected = (FMenuSelected + N - 1) % N;
    else if (Event.Shift == 0 && Event.Key == vkDown)
      FMenuSelected = (FMenuSelected + 1) % N;
    else if (Event.Shift == 0 && (Event.Key == vkReturn || Event.Key == vkSpace))
      RunCommand(static_cast<std::size_t>(FMenuSelected));
    else if ((Event.Shift == 0 && Event.Key == vkEscape) || IsContextMenuKey(Event))
      FMenuOpen = false;
    return true;  // an open menu takes every key
  }
  if (IsContextMenuKey(Event)) {
    OpenMenu();
    return FMenuOpen;
  }
  // H and K are letters: a capital, as Caps Lock types it, is the same key.
  const bool Letter = Event.Key == PeekKey || Event.Key == CommandKey;
  if (Event.Shift != 0 && !(Letter && Event.Shift == scShift)) return false;
  const int N = Count();
  switch (Event.Key) {
    case vkUp:
      Choose(FChosen < 0 ? FScroll : FChosen - 1);
      return true;
    case vkDown:
      Choose(FChosen < 0 ? FScroll : FChosen + 1);
      return true;
    case vkPrior:
      Choose(std::max(0, FChosen) - std::max(1, InView(FScroll) - 1));
      return true;
    case vkNext:
      Choose(std::max(0, FChosen) + std::max(1, InView(FScroll) - 1));
      return true;
    case vkHome:
      Choose(0);
      return true;
    case vkEnd:
      Choose(N - 1);
      return true;
    case PeekKey: {
      // Where the compiler hid them, H shows the note that none are kept.
      if (FIde.MessageLog().HiddenCount() + FIde.MessageLog().AcceptedCount() == 0 &&
          FIde.MessageLog().NotCounted().empty())
        return false;
      const int Index = FChosen >= 0 && FChosen < N ? Line(FChosen).Index : -2;
      FPeek = !FPeek;
      if (Index >= 0) {
        if (const int Row = RowOfMessage(static_cast<std::size_t>(Index)); Row >= 0) FChosen = Row;
      } else if (Index == -1) {
        // The not-counted line first, or the count line last: both show either way.
        FChosen = FIde.MessageLog().NotCounted().empty() ? Count() - 1 : 0;
      }
      Sync();
      return true;
    }
    case CommandKey:
      OpenMenu();
      if (FMenu.empty()) return false;
      // One command runs at once; several are offered in the menu.
      if (FMenu.size() == 1) RunCommand(0);
      return true;
    default:
      return false;
  }
}

TCellRect TMessagePane::MenuBox() const {
  int Width = 0;
  for (const TMessageCommand& C : FMenu) Width = std::max(Width, CellWidth(C.Caption));
  // Below the chosen message's last row in view.
  const int Below = FChosen >= FScroll ? RowsOfLines(FScroll, FChosen + 1, FRows) : 1;
  const int Row = FTop + 1 + std::min(Below, FRows);
  return TCellRect{Row, 4, static_cast<int>(FMenu.size()) + 2, Width + 4};
}

bool TMessagePane::HandleMouse(const TTerminalEvent& Event) {
  Sync();
  if (FMenuOpen) {
    const TCellRect Box = MenuBox();
    const int Entry = Event.Row - Box.Row - 1;
    if (!Event.Secondary && Box.Contains(Event.Row, Event.Col) && Entry >= 0 && Entry < static_cast<int>(FMenu.size()))
      RunCommand(static_cast<std::size_t>(Entry));
    else
      FMenuOpen = false;
    return true;
  }
  if (Event.Row <= FTop || Event.Row > FTop + FRows) return false;
  const int N = Count();
  int Line = FScroll;
  for (int Row = FTop + 1; Line < N && Event.Row >= Row + Height(Line); ++Line) Row += Height(Line);
  if (Line >= N) return false;
  Choose(Line);
  if (Event.Secondary) OpenMenu();
  return true;
}

void TMessagePane::Paint(TCellCanvas& Canvas) const {
  const TCellAttr Plain{crScreen, {}};
  for (int C = 0; C < Canvas.Cols(); ++C) Canvas.Glyph(FTop, C, glHLine, Plain);
  const int N = Count();
  const int First = std::clamp(FScroll, 0, std::max(0, N - 1));
  Canvas.Text(FTop, 2, FPeek ? " Compiler messages, hidden ones shown " : " Compiler messages ",
              TCellAttr{crScreen, {csBold}});
  if (First > 0 || RowsOfLines(0, N, FRows) > FRows) {
    const std::string Where = " " + std::to_string(First + 1) + "-" + std::to_string(First + InView(First)) + " of " +
                              std::to_string(N) + " ";
    Canvas.Text(FTop, Canvas.Cols() - CellWidth(Where) - 2, Where, Plain);
  }
  if (N == 0) {
    Canvas.Text(FTop + 1, 1,
                FFilter.empty() ? "(none: Project > Compile or Build)"
                                : "(no message holds \"" + FFilter + "\": / to change the filter)",
                TCellAttr{crScreen, {csDim}});
    return;
  }
  int Row = FTop + 1;
  for (int I = First; I < N && Row <= FTop + FRows; ++I) {
    const TShownMessage Shown = Line(I);
    const bool Warning =
        Shown.Text.find("Warning:") != std::string::npos || Shown.Text.find("Error:") != std::string::npos;
    TCellAttr A{I == FChosen ? crFocus : crScreen, {}};
    if (Warning) A.Styles.Include(csBold);
    if (Shown.Hidden) A.Styles = TCellStyles{csDim};
    for (const std::string& Piece : RowsOf(Shown.Text)) {
      if (Row > FTop + FRows) break;
      if (I == FChosen) Canvas.Fill(TCellRect{Row, 0, 1, Canvas.Cols()}, A);
      Canvas.Text(Row, 1, Piece, A);
      ++FWork.Drawn;
      ++Row;
    }
  }
}

void TMessagePane::PaintMenu(TCellCanvas& Canvas) const {
  if (!FMenuOpen) return;
  const TCellRect Box = MenuBox();
  const TCellAttr Face{crMenu, {}};
  Canvas.Fill(Box, Face);
  Canvas.Frame(Box, Face);
  for (int I = 0; I < static_cast<int>(FMenu.size()); ++I) {
    const TCellAttr A{I == FMenuSelected ? crMenuSelected : crMenu, {}};
    std::string Text = " " + FMenu[static_cast<std::size_t>(I)].Caption;
    Text.append(static_cast<std::size_t>(std::max(0, Box.Cols - 2 - CellWidth(Text))), ' ');
    Canvas.Text(Box.Row + 1 + I, Box.Col + 1, Text, A);
  }
}

std::string TMessagePane::KeysHint() const {
  if (FMenuOpen) return " Up/Down Choose  Enter Run  Esc Close";
  const int Hidden = FIde.MessageLog().HiddenCount();
  const int Accepted = FIde.MessageLog().AcceptedCount();
  std::string Peek;
  if (Hidden > 0) Peek = std::string("  H ") + (FPeek ? "Hide " : "Show ") + std::to_string(Hidden) + " hidden";
  if (!FIde.MessageLog().NotCounted().empty()) Peek = "  H Hidden: none kept";
  if (Accepted > 0)
    Peek += (Peek.empty() ? std::string("  H ") + (FPeek ? "Hide " : "Show ") : std::string(", ")) +
            std::to_string(Accepted) + " accepted";
  const std::vector<TMessageCommand> Offered = Commands();
  if (Offered.size() == 1) return " K " + Offered[0].Caption + Peek + "  F10 Menu";
  if (Offered.size() > 1) return " K Commands on this message" + Peek + "  F10 Menu";
  if (!Peek.empty()) return " F10 Menu  Alt+F File  Alt+P Project  Up/Down Messages" + Peek;
  return {};
}
