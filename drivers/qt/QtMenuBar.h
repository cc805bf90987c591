// A main menu of the runtime (TMainMenu) in a Qt menu bar.
//
// Each item becomes an action of the bar with its caption (the same '&' accelerators), its
// shortcut, its hint as the status tip, greyed while its item is disabled. The bar is built
// again when the menu's items changed (a package added or took back an item), and its states
// are refreshed from the items before each menu opens. A chosen item is handed back; the bar
// runs nothing itself.
#pragma once

#include <functional>
#include <vector>

class QAction;
class QMenuBar;
class TMainMenu;
class TMenuItem;

class TQtMenuBar {
public:
  TQtMenuBar(QMenuBar& Bar, TMainMenu& Menu);

  // Called before the states are read, so that actions can update first.
  std::function<void()> OnRefresh;
  // The user chose an item that is still in the menu and enabled.
  std::function<void(TMenuItem& Item)> OnChoose;

  // Builds the bar again if the items changed, then copies their states.
  void Refresh();
  // The Qt action for a menu item, or null.
  QAction* ActionOf(const TMenuItem& Item) const;

private:
  struct TEntry {
    TMenuItem* Item;
    QAction* Action;
  };
  std::vector<TMenuItem*> Shape() const;
  void RefreshStates();
  void Build();
  void CopyStates();
  void Choose(TMenuItem* Item);

  QMenuBar& FBar;
  TMainMenu& FMenu;
  std::vector<TMenuItem*> FShape;
  std::vector<TEntry> FEntries;
};
