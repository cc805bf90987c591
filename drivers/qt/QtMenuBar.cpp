/*
 * Mirrors the top two levels of a menu in a Qt menu bar and keeps them in step by comparing
 * snapshots. A snapshot is a flat list of item pointers; when it differs from the one last built,
 * the bar is rebuilt, otherwise only texts and states are copied into the existing actions.
 * Opening a menu makes the same comparison, and so does a triggered action before its item is
 * handed out.
 */
#include "drivers/qt/QtMenuBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "drivers/qt/QtKeys.h"
#include "rtl/Menus.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Depth first, each item ahead of its children: A with one child B, followed by C, gives A, B,
// null, null, C, null, null.
void AddShape(const TMenuItem& Item, std::vector<TMenuItem*>& Shape) {
  for (int I = 0; I < Item.Count(); ++I) {
    Shape.push_back(Item.Items(I));
    AddShape(*Item.Items(I), Shape);
  }
  Shape.push_back(nullptr);  // the end of this level: a moved item changes the shape
}

}  // namespace

TQtMenuBar::TQtMenuBar(QMenuBar& Bar, TMainMenu& Menu) : FBar(Bar), FMenu(Menu) { Refresh(); }

std::vector<TMenuItem*> TQtMenuBar::Shape() const {
  std::vector<TMenuItem*> S;
  AddShape(*FMenu.Items(), S);
  return S;
}

void TQtMenuBar::Refresh() {
  if (OnRefresh) OnRefresh();
  if (std::vector<TMenuItem*> Now = Shape(); Now != FShape) {
    FShape = std::move(Now);
    Build();
  }
  // Needed after a rebuild too, because Build gives the new actions only their captions.
  CopyStates();
}

void TQtMenuBar::RefreshStates() {
  if (OnRefresh) OnRefresh();
  // A menu that is opening cannot be rebuilt under itself: that waits for the event loop.
  if (Shape() == FShape) {
    // Equal shapes mean that the stored entries still match the menu's items, so they can be read
    // without a rebuild.
    CopyStates();
  } else {
    QTimer::singleShot(0, &FBar, [this] { Refresh(); });
  }
}

void TQtMenuBar::Build() {
  FBar.clear();
  FEntries.clear();
  TMenuItem* Root = FMenu.Items();
  for (int I = 0; I < Root->Count(); ++I) {
    TMenuItem* Top = Root->Items(I);
    QMenu* Menu = FBar.addMenu(Q(Top->Caption()));
    // The entry of a top item holds its menu's own action, which lets CopyStates grey or hide the
    // whole menu.
    FEntries.push_back({Top, Menu->menuAction()});
    QObject::connect(Menu, &QMenu::aboutToShow, &FBar, [this] { RefreshStates(); });
    for (int J = 0; J < Top->Count(); ++J) {
      TMenuItem* Item = Top->Items(J);
      QAction* Action = Item->IsLine() ? Menu->addSeparator() : Menu->addAction(Q(Item->Caption()));
      FEntries.push_back({Item, Action});
      if (!Item->IsLine()) QObject::connect(Action, &QAction::triggered, &FBar, [this, Item] { Choose(Item); });
    }
  }
}

void TQtMenuBar::CopyStates() {
  for (const TEntry& E : FEntries) {
    if (!E.Item->IsLine()) {
      E.Action->setText(Q(E.Item->Caption()));
      E.Action->setStatusTip(Q(E.Item->Hint()));
      E.Action->setShortcut(QtShortCut(E.Item->ShortCut()));
      E.Action->setCheckable(E.Item->Checked());
      E.Action->setChecked(E.Item->Checked());
    }
    E.Action->setEnabled(E.Item->Enabled());
    E.Action->setVisible(E.Item->Visible());
  }
}

QAction* TQtMenuBar::ActionOf(const TMenuItem& Item) const {
  for (const TEntry& E : FEntries)
    if (E.Item == &Item) return E.Action;
  return nullptr;
}

void TQtMenuBar::Choose(TMenuItem* Item) {
  // The item may have gone since the bar was built: it is looked for in the menu as it is now.
  if (std::find(FShape.begin(), FShape.end(), Item) == FShape.end()) return;
  // A changed menu drops the choice: the bar is brought up to date and the user has to choose
  // again.
  if (Shape() != FShape) {
    Refresh();
    return;
  }
  // Read from the item itself, since its state may have changed after it was last copied to the
  // action.
  if (!Item->Enabled() || !Item->Visible()) return;
  if (OnChoose) OnChoose(*Item);
}
