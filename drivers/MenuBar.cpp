/*
 * Turns key and mouse presses into menu navigation, and paints the bar and the open menu. The
 * state is two indices: FOpen counts over every top-level item, hidden ones included, while
 * FSelected counts over the visible entries of the open menu. Bar, Entries and Box work out the
 * geometry afresh for input and for painting alike, so a press lands on what was drawn unless the
 * menu changed in between. An item is handed back through Choose, which closes the menu first.
 */
#include "drivers/MenuBar.h"

#include <algorithm>

#include "drivers/FormPainter.h"
#include "rtl/Hotkeys.h"
#include "rtl/Menus.h"

namespace {

// Only lines are passed over; a disabled entry can be selected and chosen.
bool Selectable(const TMenuItem* Item) { return Item && !Item->IsLine(); }

}  // namespace

void TMenuBar::Close() noexcept {
  FOpen = -1;
  FSelected = -1;
}

const TMenuItem* TMenuBar::Selected() const {
  const std::vector<TMenuItem*> Items = Entries(FOpen);
  // Items may have gone since FSelected was set, and with no menu open Entries returns an empty
  // list; both end in null.
  if (FSelected < 0 || FSelected >= static_cast<int>(Items.size())) return nullptr;
  return Items[static_cast<std::size_t>(FSelected)];
}

// ---------------------------------------------------------------------------------------------
// Keys and the mouse

TMenuBarInput TMenuBar::KeyDown(int Key, TShiftState Shift) {
  if (!IsOpen()) return OpenKey(Key, Shift);
  const std::vector<TEntry> Tops = Bar();
  const auto At = std::find_if(Tops.begin(), Tops.end(), [this](const TEntry& E) { return E.Index == FOpen; });
  // The position among the visible tops differs from FOpen once an earlier top is hidden. 0 stands
  // in when the open one is no longer shown.
  const std::ptrdiff_t Here = At == Tops.end() ? 0 : At - Tops.begin();
  const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(Tops.size());
  const std::vector<TMenuItem*> Items = Entries(FOpen);
  const TMenuBarInput Taken{true, nullptr};
  // Shift makes no difference to navigation, so Shift+Down moves like Down; F10 below tests the
  // full Shift and closes only when pressed bare.
  const TShiftState Mods = Shift & ~scShift;
  if (Mods == 0) {
    switch (Key) {
      case vkEscape:
        Close();
        return Taken;
      case vkLeft:
        // Adding N keeps the remainder from going negative: with 4 tops and Here 0, (0 + 4 - 1) %
        // 4 is 3, the last one.
        if (N > 0) Open(Tops[static_cast<std::size_t>((Here + N - 1) % N)].Index);
        return Taken;
      case vkRight:
        if (N > 0) Open(Tops[static_cast<std::size_t>((Here + 1) % N)].Index);
        return Taken;
      case vkUp:
        Move(-1);
        return Taken;
      case vkDown:
        Move(1);
        return Taken;
      case vkHome:
        FSelected = -1;
        Move(1);
        return Taken;
      case vkEnd:
        // One past the end, so that the step back tries the last entry first. If nothing is
        // selectable the index stays out of range, which Selected and the Return case treat as no
        // selection.
        FSelected = static_cast<int>(Items.size());
        Move(-1);
        return Taken;
      case vkReturn:
      case vkSpace:
        if (FSelected >= 0 && FSelected < static_cast<int>(Items.size()))
          return Choose(Items[static_cast<std::size_t>(FSelected)]);
        return Taken;
      default:
        break;
    }
  }
  if (Key == vkF10 && Shift == 0) {
    Close();
    return Taken;
  }
  if (Mods == scAlt) {
    for (const TEntry& E : Tops)
      if (GetHotkey(FMenu.Items()->Items(E.Index)->Caption()) == Key) {
        Open(E.Index);
        break;
      }
    // Taken even when no letter matched: an open menu lets no key through.
    return Taken;
  }
  // A letter chooses the entry it is the accelerator of.
  if (Mods == 0 && Key > 0 && Key < 0x80)
    for (TMenuItem* Item : Items)
      if (Selectable(Item) && GetHotkey(Item->Caption()) == Key) return Choose(Item);
  return Taken;
}

// An accelerator of the bar wins over an entry's shortcut on the same Alt+letter, as it is tried
// first. A key that matches nothing comes back not taken.
TMenuBarInput TMenuBar::OpenKey(int Key, TShiftState Shift) {
  if (Key == vkF10 && Shift == 0) {
    Open(0);
    return {true, nullptr};
  }
  if ((Shift & ~scShift) == scAlt && Key > 0 && Key < 0x80) {
    for (const TEntry& E : Bar()) {
      if (GetHotkey(FMenu.Items()->Items(E.Index)->Caption()) == Key) {
        Open(E.Index);
        return {true, nullptr};
      }
    }
  }
  // The items' own shortcuts.
  if (Key != 0) {
    const int Pressed = ShortCut(Key, Shift);
    const TMenuItem* Root = FMenu.Items();
    // The first match in menu order wins, disabled entries included. Testing for 0 keeps entries
    // without a shortcut from matching.
    for (int I = 0; I < Root->Count(); ++I)
      for (int J = 0; J < Root->Items(I)->Count(); ++J)
        if (TMenuItem* Item = Root->Items(I)->Items(J); Item->ShortCut() != 0 && Item->ShortCut() == Pressed)
          return Choose(Item);
  }
  return {};
}

// A press on the open menu's own title closes it. Below the bar, a press is left to others while
// no menu is open; with one open it is taken, even if it only closes the menu.
TMenuBarInput TMenuBar::MouseDown(int Row, int Col) {
  if (Row == 0) {
    for (const TEntry& E : Bar())
      if (Col >= E.Col && Col < E.Col + E.Width) {
        if (FOpen == E.Index) {
          Close();
        } else {
          Open(E.Index);
        }
        return {true, nullptr};
      }
    Close();
    return {true, nullptr};
  }
  if (!IsOpen()) return {};
  const TCellRect Menu = Box(FOpen);
  // The box's first row is its border: with Menu.Row 1, a press in row 2 gives entry 0.
  const int Entry = Row - Menu.Row - 1;
  const std::vector<TMenuItem*> Items = Entries(FOpen);
  if (Menu.Contains(Row, Col) && Entry >= 0 && Entry < static_cast<int>(Items.size()) &&
      Selectable(Items[static_cast<std::size_t>(Entry)]))
    return Choose(Items[static_cast<std::size_t>(Entry)]);
  Close();
  return {true, nullptr};
}

void TMenuBar::Open(int TopIndex) {
  if (TopIndex < 0 || TopIndex >= FMenu.Items()->Count()) return;
  FOpen = TopIndex;
  // Move steps on from FSelected, so -1 makes it try entry 0 first.
  FSelected = -1;
  Move(1);
}

void TMenuBar::Move(int Step) {
  const std::vector<TMenuItem*> Items = Entries(FOpen);
  const int N = static_cast<int>(Items.size());
  if (N == 0) return;
  int I = FSelected;
  // At most N tries, so a menu made of lines alone ends the loop with the selection unchanged.
  for (int Tries = 0; Tries < N; ++Tries) {
    // C++ remainders keep the sign, hence the second one: from 0 by -1 with N 4, (-1 + 4) % 4 is
    // 3.
    I = ((I + Step) % N + N) % N;
    if (Selectable(Items[static_cast<std::size_t>(I)])) {
      FSelected = I;
      return;
    }
  }
}

TMenuBarInput TMenuBar::Choose(TMenuItem* Item) {
  Close();
  return {true, Item};
}

// ---------------------------------------------------------------------------------------------
// Drawing

std::vector<TMenuBar::TEntry> TMenuBar::Bar() const {
  std::vector<TEntry> Tops;
  const TMenuItem* Root = FMenu.Items();
  // Column 0 stays blank. Captions 4 and 6 cells wide give titles at columns 1 and 7, widths 6 and
  // 8.
  int Col = 1;
  for (int I = 0; I < Root->Count(); ++I) {
    const TMenuItem* Item = Root->Items(I);
    if (!Item->Visible()) continue;
    const int Width = CellWidth(StripHotkey(Item->Caption())) + 2;
    Tops.push_back({I, Col, Width});
    Col += Width;
  }
  return Tops;
}

std::vector<TMenuItem*> TMenuBar::Entries(int TopIndex) const {
  std::vector<TMenuItem*> Items;
  const TMenuItem* Root = FMenu.Items();
  if (TopIndex < 0 || TopIndex >= Root->Count()) return Items;
  const TMenuItem* Menu = Root->Items(TopIndex);
  for (int I = 0; I < Menu->Count(); ++I)
    if (Menu->Items(I)->Visible()) Items.push_back(Menu->Items(I));
  return Items;
}

TCellRect TMenuBar::Box(int TopIndex) const {
  int Col = 0;
  for (const TEntry& E : Bar())
    if (E.Index == TopIndex) Col = E.Col - 1;
  int Width = 12;
  const std::vector<TMenuItem*> Items = Entries(TopIndex);
  for (const TMenuItem* Item : Items) {
    const std::string Keys = ShortCutToText(Item->ShortCut());
    // The 5 covers two borders, a leading space, the check cell and a trailing space; a shortcut
    // adds its width and a gap of 3. A caption of 4 with a shortcut of 6 needs 4 + 9 + 5 = 18.
    Width = std::max(Width, CellWidth(StripHotkey(Item->Caption())) + (Keys.empty() ? 0 : CellWidth(Keys) + 3) + 5);
  }
  return TCellRect{1, Col, static_cast<int>(Items.size()) + 2, Width};
}

void TMenuBar::Paint(TCellCanvas& Canvas) const {
  PaintBar(Canvas);
  PaintOpenMenu(Canvas);
}

void TMenuBar::PaintBar(TCellCanvas& Canvas) const {
  Canvas.Fill(TCellRect{0, 0, 1, Canvas.Cols()}, TCellAttr{crMenuBar, {}});
  const TMenuItem* Root = FMenu.Items();
  for (const TEntry& E : Bar()) {
    const TMenuItem* Item = Root->Items(E.Index);
    TCellAttr A{E.Index == FOpen ? crMenuSelected : crMenuBar, {}};
    if (!Item->Enabled()) A.Styles.Include(csDim);
    const std::string Caption = StripHotkey(Item->Caption());
    Canvas.Text(0, E.Col, " ", A);
    HotkeyText(Canvas, 0, E.Col + 1, Caption, HotkeyIndex(Item->Caption()), A);
    Canvas.Text(0, E.Col + 1 + CellWidth(Caption), " ", A);
  }
}

void TMenuBar::PaintOpenMenu(TCellCanvas& Canvas) const {
  if (!IsOpen()) return;
  const TCellRect Menu = Box(FOpen);
  const TCellAttr Face{crMenu, {}};
  Canvas.Fill(Menu, Face);
  Canvas.Frame(Menu, Face);
  const std::vector<TMenuItem*> Items = Entries(FOpen);
  for (int I = 0; I < static_cast<int>(Items.size()); ++I) {
    const TMenuItem* Item = Items[static_cast<std::size_t>(I)];
    const int Row = Menu.Row + 1 + I;
    if (Item->IsLine()) {
      // The tees replace the border cells, joining the line to the frame.
      Canvas.Glyph(Row, Menu.Col, glTeeLeft, Face);
      for (int C = Menu.Col + 1; C < Menu.Col + Menu.Cols - 1; ++C) Canvas.Glyph(Row, C, glHLine, Face);
      Canvas.Glyph(Row, Menu.Col + Menu.Cols - 1, glTeeRight, Face);
      continue;
    }
    TCellAttr A{I == FSelected ? crMenuSelected : crMenu, {}};
    if (!Item->Enabled()) A.Styles.Include(csDim);  // greyed: the action cannot run now
    const std::string Caption = StripHotkey(Item->Caption());
    std::string Line = " " + (Item->Checked() ? std::string("*") : std::string(" ")) + Caption;
    const std::string Keys = ShortCutToText(Item->ShortCut());
    const int Inner = Menu.Cols - 2;
    // Puts the shortcut's end one cell before the right border. The max matters because a negative
    // count would turn into a huge size.
    Line.append(static_cast<std::size_t>(std::max(0, Inner - CellWidth(Line) - CellWidth(Keys) - 1)), ' ');
    Line += Keys;
    Line.append(static_cast<std::size_t>(std::max(0, Inner - CellWidth(Line))), ' ');
    Canvas.Text(Row, Menu.Col + 1, Line, A);
    // Draws the caption again over the finished line, now with its accelerator underlined; 3 skips
    // the border, the space and the check cell.
    if (Item->Enabled()) HotkeyText(Canvas, Row, Menu.Col + 3, Caption, HotkeyIndex(Item->Caption()), A);
  }
}
