// A main menu on a cell canvas: the bar in the top row and one menu open under it.
//
// F10 or Alt with a menu's letter opens a menu; arrows, Home and End move; Enter, Space, an
// entry's letter or a click chooses; Esc, F10 or a click elsewhere closes. The bar only picks:
// it hands the chosen item back, closed, and its caller decides what running it means.
#pragma once

#include <vector>

#include "drivers/CellCanvas.h"

class TMainMenu;
class TMenuItem;

// What the bar made of one input.
struct TMenuBarInput {
  bool Taken = false;           // the bar used it; nothing else should
  TMenuItem* Chosen = nullptr;  // the item the user chose, enabled or not
};

class TMenuBar {
public:
  // Reads Menu afresh on every call, so items may come, go and change between them.
  explicit TMenuBar(TMainMenu& Menu) : FMenu(Menu) {}

  bool IsOpen() const noexcept { return FOpen >= 0; }
  void Close() noexcept;
  // The entry selected in the open menu, or null.
  const TMenuItem* Selected() const;

  // With no menu open, F10, Alt with a menu's letter and the items' shortcuts; with one open,
  // every key.
  TMenuBarInput KeyDown(int Key, TShiftState Shift);
  // A mouse press at a cell of the canvas.
  TMenuBarInput MouseDown(int Row, int Col);

  void Paint(TCellCanvas& Canvas) const;

private:
  struct TEntry {
    int Index;  // in the menu's top level
    int Col;
    int Width;
  };
  std::vector<TEntry> Bar() const;
  std::vector<TMenuItem*> Entries(int TopIndex) const;
  TCellRect Box(int TopIndex) const;
  TMenuBarInput OpenKey(int Key, TShiftState Shift);
  void Open(int TopIndex);
  void Move(int Step);
  TMenuBarInput Choose(TMenuItem* Item);
  void PaintBar(TCellCanvas& Canvas) const;
  void PaintOpenMenu(TCellCanvas& Canvas) const;

  TMainMenu& FMenu;
  int FOpen = -1;      // the top-level menu shown open, -1 for none
  int FSelected = -1;  // the entry selected in it
};
