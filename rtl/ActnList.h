// Actions and action lists.
//
// An action is a command with its own caption, hint and state. Menu items and other clients
// link to it and take its state; the action pushes each change to them. An action list holds
// actions (it does not own them: their owner does) and refreshes their states whenever the
// application is idle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/ShortCut.h"

class TAction;
class TActionList;

// The properties an action pushes to its clients.
enum TActionProperty { apCaption, apHint, apImageIndex, apShortCut, apEnabled, apVisible, apChecked };

// The properties an action and a menu item both have, as a layout writes them: Caption, Hint,
// ImageIndex, ShortCut, Enabled, Visible, Checked. False for any other name.
template <class TCommand>
bool ReadCommandProperty(TCommand& Command, const std::string& PropName, const TLayoutValue& Value) {
  if (SameText(PropName, "Caption")) {
    Command.SetCaption(Value.AsString());
  } else if (SameText(PropName, "Hint")) {
    Command.SetHint(Value.AsString());
  } else if (SameText(PropName, "ImageIndex")) {
    Command.SetImageIndex(Value.AsInt());
  } else if (SameText(PropName, "ShortCut")) {
    Command.SetShortCut(LayoutShortCut(Value));
  } else if (SameText(PropName, "Enabled")) {
    Command.SetEnabled(Value.AsBoolean());
  } else if (SameText(PropName, "Visible")) {
    Command.SetVisible(Value.AsBoolean());
  } else if (SameText(PropName, "Checked")) {
    Command.SetChecked(Value.AsBoolean());
  } else {
    return false;
  }
  return true;
}

// Something that shows an action: it hears each change of the action's properties and hears
// when the action goes, after which it must not touch the action again.
class IActionClient {
public:
  virtual void ActionChanged(TAction* Sender, TActionProperty Property) = 0;
  virtual void ActionFreed(TAction* Sender) = 0;

protected:
  ~IActionClient() = default;
};

class TAction : public TComponent {
public:
  explicit TAction(TComponent* AOwner);
  ~TAction() override;

  const std::string& Category() const noexcept { return FCategory; }
  void SetCategory(const std::string& Value) { FCategory = Value; }
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value);
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int Value);
  // A key with its modifiers (see rtl/ShortCut.h); 0 is none.
  int ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(int Value);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool Value);
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool Value);

  // Both are called with the action as Sender.
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // Refreshes the state first (Update), then calls OnExecute if it is set and the action is
  // enabled. True when OnExecute ran.
  bool Execute();
  // Calls OnUpdate; true when a handler ran.
  bool Update();

  TActionList* ActionList() const noexcept { return FActionList; }
  // Leaves the former list and joins the new one (null: none); the owner stays.
  void SetActionList(TActionList* AList);
  // The position within its list, -1 without one.
  int Index() const;

  // Clients are told of every change until they unregister or the action is freed. A client
  // registered twice is told once.
  void RegisterClient(IActionClient* Client);
  void UnregisterClient(IActionClient* Client);
  int ClientCount() const noexcept { return static_cast<int>(FClients.size()); }

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  friend class TActionList;
  void Changed(TActionProperty Property);

  std::string FCategory;
  std::string FCaption;
  std::string FHint;
  int FImageIndex = -1;
  int FShortCut = 0;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  TActionList* FActionList = nullptr;
  std::vector<IActionClient*> FClients;
};

class TActionList : public TComponent {
public:
  // Joins the application's idle processing, so action states stay fresh.
  explicit TActionList(TComponent* AOwner);
  // Its actions stay alive (their owner frees them) without a list.
  ~TActionList() override;

  int ActionCount() const noexcept { return static_cast<int>(FActions.size()); }
  TAction* Actions(int Index) const;
  int IndexOf(const TAction* Action) const noexcept;

  // Calls Update of every action; the first exception ends the round and propagates.
  void UpdateActions();

  // Actions written inside the list in a layout join it.
  void ReadChild(TComponent* Child) override;

private:
  friend class TAction;
  void IdleHandler(TObject* Sender);
  // Calls Call with every action that is still in the list when its turn comes; Call may move
  // or free actions, or free the list itself.
  template <class TCall>
  void ForEachAction(TCall&& Call);

  std::vector<TAction*> FActions;
  // Lets a round of updates notice that a handler freed the list.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
};
