/*
 * Keeps a command's state in one place, pushes changes of it to the registered clients, and
 * refreshes it through OnUpdate when the application is idle or the command is about to run. The
 * link between action and list is stored on both sides, so SetActionList and the two destructors
 * must keep them in step. Handlers and clients may unlink or free things in mid-round, so the
 * rounds walk copies and check membership before each call.
 */
#include "rtl/ActnList.h"

#include <algorithm>

#include "rtl/Application.h"
#include "rtl/Layout.h"
#include "rtl/ShortCut.h"

namespace {

const TComponentClassRegistration ActionClass("TAction", &CreateComponentOf<TAction>);
const TComponentClassRegistration ActionListClass("TActionList", &CreateComponentOf<TActionList>);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAction

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction() {
  // Clients let go of us before anything else is torn down.
  while (!FClients.empty()) {
    // Taken out before the call, so a client that unregisters itself or others from ActionFreed
    // cannot upset the loop, which looks at the vector afresh on each pass.
    IActionClient* Client = FClients.back();
    FClients.pop_back();
    Client->ActionFreed(this);
  }
  // Without this the list would keep a pointer to a freed action.
  SetActionList(nullptr);
}

void TAction::SetCaption(const std::string& Value) {
  // An equal value stops here, so a client that writes the same value back from ActionChanged does
  // not start another round. The field is set before Changed because clients receive only the
  // property's name and must read the value from the action.
  if (FCaption == Value) return;
  FCaption = Value;
  Changed(apCaption);
}

void TAction::SetHint(const std::string& Value) {
  if (FHint == Value) return;
  FHint = Value;
  Changed(apHint);
}

void TAction::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed(apImageIndex);
}

void TAction::SetShortCut(int Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  Changed(apShortCut);
}

void TAction::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed(apEnabled);
}

void TAction::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(apVisible);
}

void TAction::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  Changed(apChecked);
}

void TAction::Changed(TActionProperty Property) {
  // A client may unlink itself or others while it is told; walk a copy and skip any that
  // has gone meanwhile.
  const std::vector<IActionClient*> Clients = FClients;
  for (IActionClient* Client : Clients)
    if (std::find(FClients.begin(), FClients.end(), Client) != FClients.end()) Client->ActionChanged(this, Property);
}

bool TAction::Execute() {
  // The state shown may be from the last idle round; decide on a fresh one.
  Update();
  if (!FEnabled || !OnExecute) return false;
  const TNotifyEvent Handler = OnExecute;  // the handler may free the action
  Handler(this);
  return true;
}

bool TAction::Update() {
  if (!OnUpdate) return false;
  // Called through a copy, as in Execute, since the handler may replace OnUpdate or free the
  // action; no member is touched afterwards.
  const TNotifyEvent Handler = OnUpdate;
  Handler(this);
  return true;
}

void TAction::SetActionList(TActionList* AList) {
  if (FActionList == AList) return;
  if (FActionList) std::erase(FActionList->FActions, this);
  FActionList = AList;
  if (FActionList) FActionList->FActions.push_back(this);
}

int TAction::Index() const { return FActionList ? FActionList->IndexOf(this) : -1; }

void TAction::RegisterClient(IActionClient* Client) {
  if (!Client) return;
  // Registering sends no notification, so a new client has to read the current state itself.
  if (std::find(FClients.begin(), FClients.end(), Client) == FClients.end()) FClients.push_back(Client);
}

void TAction::UnregisterClient(IActionClient* Client) { std::erase(FClients, Client); }

bool TAction::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  // The shared properties go through the setters, so clients already linked hear of values read
  // from a layout.
  if (ReadCommandProperty(*this, PropName, Value)) return true;
  if (SameText(PropName, "Category")) {
    SetCategory(Value.AsString());
  } else if (SameText(PropName, "OnExecute")) {
    OnExecute = Context.ResolveMethod(Value.AsIdent());
  } else if (SameText(PropName, "OnUpdate")) {
    OnUpdate = Context.ResolveMethod(Value.AsIdent());
  } else {
    return TComponent::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TActionList

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {
  Application->OnIdle.Add(Bind(this, &TActionList::IdleHandler));
}

TActionList::~TActionList() {
  // Removal depends on this Bind comparing equal to the one added in the constructor.
  Application->OnIdle.Remove(Bind(this, &TActionList::IdleHandler));
  // The pointer is cleared directly because SetActionList would erase from FActions while this
  // loop walks it.
  for (TAction* A : FActions) A->FActionList = nullptr;
  FActions.clear();
}

TAction* TActionList::Actions(int Index) const {
  if (Index < 0 || Index >= ActionCount())
    throw EListError(
        Format("Action index out of bounds (%d) in %s, which holds %d actions", {Index, Describe(), ActionCount()}));
  return FActions[static_cast<size_t>(Index)];
}

// Compares addresses without dereferencing, which lets ForEachAction ask about an action that may
// already be freed.
int TActionList::IndexOf(const TAction* Action) const noexcept {
  auto It = std::find(FActions.begin(), FActions.end(), Action);
  return It == FActions.end() ? -1 : static_cast<int>(It - FActions.begin());
}

template <class TCall>
void TActionList::ForEachAction(TCall&& Call) {
  const std::weak_ptr<char> Alive = FAlive;
  const std::vector<TAction*> Snapshot = FActions;
  for (TAction* A : Snapshot) {
    // Must come before IndexOf, which reads a member of the list. If A's handler frees B in a
    // round over A, B and C, B's destructor takes it out of FActions, IndexOf gives -1 and the
    // round goes on to C. Actions added meanwhile wait for the next round.
    if (Alive.expired()) return;
    if (IndexOf(A) >= 0) Call(A);
  }
}

void TActionList::UpdateActions() {
  ForEachAction([](TAction* A) { A->Update(); });
}

void TActionList::IdleHandler(TObject*) {
  // One failing handler must not keep the other actions stale, nor stop idle processing.
  ForEachAction([](TAction* A) {
    try {
      A->Update();
    } catch (...) {
      Application->ShowException(A->Name().empty() ? std::string("Action") : A->Name(), std::current_exception());
    }
  });
}

void TActionList::ReadChild(TComponent* Child) {
  auto* Action = dynamic_cast<TAction*>(Child);
  // The cast gives null for any other class, so the line below relies on RaiseChildRefused not
  // returning.
  if (!Action) RaiseChildRefused(Child, "action list " + Describe(), "actions");
  Action->SetActionList(this);
}
