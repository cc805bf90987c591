// Menus and menu items.
//
// A menu item sits in at most one parent item; the menu's root item holds the top level. The
// tree does not own its items: components do, through the owner chain, so an item can move
// from one menu into another and to another owner. A freed item leaves its parent and lets its
// sub-items go (their parent becomes null).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/ActnList.h"
#include "rtl/Classes.h"

class EMenuError : public Exception {
  using Exception::Exception;
};

class TMenu;

class TMenuItem : public TComponent, private IActionClient {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  int ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(int Value) { FShortCut = Value; }
  // A caption of "-" draws a separator line.
  bool IsLine() const noexcept { return FCaption == "-"; }

  TNotifyEvent OnClick;

  // Linking takes the action's caption, hint, image, shortcut and states and follows their
  // changes; unlinking (or the action's end) keeps the last ones.
  TAction* Action() const noexcept { return FAction; }
  void SetAction(TAction* Value);

  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const;
  // Index may be Count (append). The item must have no parent and must not be this item, one
  // that contains it, or a menu's root.
  void Insert(int Index, TMenuItem* Item);
  // Takes the item out; it is not freed.
  void Delete(int Index);
  void Add(TMenuItem* Item) { Insert(Count(), Item); }
  void Remove(TMenuItem* Item);
  int IndexOf(const TMenuItem* Item) const noexcept;
  // The index within the parent, -1 without one.
  int MenuIndex() const noexcept;
  TMenuItem* Parent() const noexcept { return FParent; }
  // The menu whose tree holds this item, or null.
  TMenu* GetParentMenu() const noexcept;
  // The direct sub-item of that caption, ignoring '&' and case; null when none has it.
  TMenuItem* Find(const std::string& ACaption) const;

  // When enabled: executes the action if one is linked, else calls OnClick with the item as
  // Sender. A disabled item does nothing.
  void Click();

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;
  // Items written inside an item in a layout become its sub-items.
  void ReadChild(TComponent* Child) override;

private:
  friend class TMenu;
  void ActionChanged(TAction* Sender, TActionProperty Property) override;
  void ActionFreed(TAction* Sender) override;
  void TakeFromAction();
  std::string Describe() const override;

  std::string FCaption;
  std::string FHint;
  int FImageIndex = -1;
  int FShortCut = 0;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  TAction* FAction = nullptr;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  TMenu* FMenu = nullptr;  // set on a menu's root only
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root item, owned by the menu; its sub-items are the menu's top level.
  TMenuItem* Items() const noexcept { return FItems.get(); }

  // Items written inside a menu in a layout join its top level.
  void ReadChild(TComponent* Child) override;

private:
  std::unique_ptr<TMenuItem> FItems;
};

class TMainMenu : public TMenu {
public:
  using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
public:
  using TMenu::TMenu;
};
