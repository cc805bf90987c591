/*
 * Keeps menus as trees of items: a parent lists its sub-items by plain pointer, each sub-item
 * points back, and both ends are changed together. A menu owns one root item, whose sub-items are
 * the menu's top-level entries. An item linked to an action copies the action's values, follows
 * later changes through notifications and passes its clicks on to the action. Reading a layout
 * fills in these links and the tree.
 */
#include "rtl/Menus.h"

#include <algorithm>

#include "rtl/Hotkeys.h"
#include "rtl/Layout.h"
#include "rtl/ShortCut.h"

namespace {

const TComponentClassRegistration MenuItemClass("TMenuItem", &CreateComponentOf<TMenuItem>);
const TComponentClassRegistration PopupMenuClass("TPopupMenu", &CreateComponentOf<TPopupMenu>);
const TComponentClassRegistration MainMenuClass("TMainMenu", &CreateComponentOf<TMainMenu>);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Unregisters from the action, which would otherwise keep a pointer to a destroyed item.
  SetAction(nullptr);
  // Sub-items are let go, not deleted. One that outlives this item must not reach into its list
  // when its own destructor runs.
  for (TMenuItem* Item : FItems) Item->FParent = nullptr;
  FItems.clear();
  if (FParent) std::erase(FParent->FItems, this);
  FParent = nullptr;
}

std::string TMenuItem::Describe() const {
  if (!Name().empty()) return Name();
  // Comes before the caption so that an error about a menu's unnamed root names the menu.
  if (FMenu) return FMenu->Describe();
  if (!FCaption.empty()) return "\"" + StripHotkey(FCaption) + "\"";
  return ClassName();
}

void TMenuItem::SetAction(TAction* Value) {
  // Setting the same action again neither registers twice nor overwrites values the item was given
  // since. Setting null keeps the values already copied.
  if (FAction == Value) return;
  if (FAction) FAction->UnregisterClient(this);
  FAction = Value;
  if (FAction) {
    FAction->RegisterClient(this);
    TakeFromAction();
  }
}

// Needs FAction to be set. It copies the same seven values that ActionChanged handles, so a new
// property belongs in both.
void TMenuItem::TakeFromAction() {
  FCaption = FAction->Caption();
  FHint = FAction->Hint();
  FImageIndex = FAction->ImageIndex();
  FShortCut = FAction->ShortCut();
  FEnabled = FAction->Enabled();
  FVisible = FAction->Visible();
  FChecked = FAction->Checked();
}

// Updates just the property that changed, so a caption set on the item itself survives a change of
// the action's enabled state.
void TMenuItem::ActionChanged(TAction* Sender, TActionProperty Property) {
  switch (Property) {
    case apCaption:
      FCaption = Sender->Caption();
      break;
    case apHint:
      FHint = Sender->Hint();
      break;
    case apImageIndex:
      FImageIndex = Sender->ImageIndex();
      break;
    case apShortCut:
      FShortCut = Sender->ShortCut();
      break;
    case apEnabled:
      FEnabled = Sender->Enabled();
      break;
    case apVisible:
      FVisible = Sender->Visible();
      break;
    case apChecked:
      FChecked = Sender->Checked();
      break;
  }
}

void TMenuItem::ActionFreed(TAction* Sender) {
  // Forgets the pointer without unregistering, so the destructor will not call into a freed
  // action.
  if (FAction == Sender) FAction = nullptr;
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EMenuError(Format("Menu index out of range (%d): %s has %d items", {Index, Describe(), Count()}));
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) throw EMenuError(Format("Cannot insert a null menu item into %s", {Describe()}));
  if (Item->FParent)
    throw EMenuError(Format("Cannot insert menu item %s into %s: it is already an item of %s; delete it there first",
                            {Item->Describe(), Describe(), Item->FParent->Describe()}));
  if (Item->FMenu)
    throw EMenuError(Format("Cannot insert the items of %s into %s: a menu's root cannot become a sub-item",
                            {Item->Describe(), Describe()}));
  // Starts at this item, so inserting an item into itself is refused too. A cycle would leave
  // GetParentMenu climbing forever.
  for (const TMenuItem* P = this; P; P = P->FParent)
    if (P == Item)
      throw EMenuError(
          Format("Cannot insert menu item %s into %s: an item cannot contain itself", {Item->Describe(), Describe()}));
  // An index equal to Count() appends: with 3 items, 0 to 3 are accepted here, but Items takes
  // only 0 to 2.
  if (Index < 0 || Index > Count())
    throw EMenuError(Format("Cannot insert menu item %s into %s at index %d: the index must lie from 0 to %d",
                            {Item->Describe(), Describe(), Index, Count()}));
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Delete(int Index) {
  // Throws on a bad index before anything changes. The item is only detached and may be inserted
  // elsewhere.
  TMenuItem* Item = Items(Index);
  FItems.erase(FItems.begin() + Index);
  Item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
  const int Index = IndexOf(Item);
  if (Index < 0)
    throw EMenuError(Format("Cannot remove menu item %s from %s: it is not one of its items",
                            {Item ? Item->Describe() : std::string("null"), Describe()}));
  Delete(Index);
}

int TMenuItem::IndexOf(const TMenuItem* Item) const noexcept {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

int TMenuItem::MenuIndex() const noexcept { return FParent ? FParent->IndexOf(this) : -1; }

TMenu* TMenuItem::GetParentMenu() const noexcept {
  const TMenuItem* Root = this;
  while (Root->FParent) Root = Root->FParent;
  // Null when the topmost item is not a menu's root, as in a detached branch.
  return Root->FMenu;
}

// Looks at direct sub-items only and returns the first match, or null.
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  const std::string Wanted = StripHotkey(ACaption);
  for (TMenuItem* Item : FItems)
    if (SameText(StripHotkey(Item->FCaption), Wanted)) return Item;
  return nullptr;
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // A linked action takes the click, and OnClick is then not called.
  if (FAction) {
    FAction->Execute();
  } else if (OnClick) {
    const TNotifyEvent Handler = OnClick;  // the handler may free the item
    Handler(this);
  }
}

bool TMenuItem::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (ReadCommandProperty(*this, PropName, Value)) return true;
  if (SameText(PropName, "Action")) {
    Context.ResolveComponent(Value.AsIdent(), [this](TComponent* C) {
      // The cast gives null for a null component as well as for a wrong class, so the message
      // checks C again.
      auto* A = dynamic_cast<TAction*>(C);
      if (!A)
        throw EComponentError(Format("%s is a %s, not an action",
                                     {C ? C->Name() : std::string("null"), C ? C->ClassName() : std::string("null")}));
      SetAction(A);
    });
  } else if (SameText(PropName, "OnClick")) {
    OnClick = Context.ResolveMethod(Value.AsIdent());
  } else {
    return TComponent::ReadProperty(PropName, Value, Context);
  }
  return true;
}

void TMenuItem::ReadChild(TComponent* Child) {
  auto* Item = dynamic_cast<TMenuItem*>(Child);
  if (!Item) RaiseChildRefused(Child, "menu item " + Describe(), "menu items");
  Add(Item);
}

// ---------------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  // Marks the root: Insert refuses to make it a sub-item, and GetParentMenu finds the menu through
  // it. It has no owner because the unique_ptr frees it.
  FItems->FMenu = this;
}

// The root goes first and lets the items go; the items themselves belong to their owners.
TMenu::~TMenu() = default;

void TMenu::ReadChild(TComponent* Child) {
  auto* Item = dynamic_cast<TMenuItem*>(Child);
  if (!Item) RaiseChildRefused(Child, "menu " + Describe(), "menu items");
  FItems->Add(Item);
}
