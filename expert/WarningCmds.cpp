// The "Warnings..." command module and its placement in the IDE's menu.
#include <memory>
#include <string_view>

#include "expert/NoWarnCmd.h"
#include "expert/NoWarnForm.h"
#include "expert/WarningCatalogue.h"
#include "rtl/Application.h"
#include "rtl/Layout.h"

#include "NoWarnCmdLayout.h"  // generated from the layout

TWarningCmds::TWarningCmds(TComponent* AOwner) : TDataModule(AOwner) {
  ReadLayout(this, NoWarnCmdLayoutFile, std::string_view(NoWarnCmdLayout, NoWarnCmdLayoutSize));
}

// Once placed in the IDE's menu the item has another owner, so destroying the module's own
// components would not reach it and it is freed here. If the item ended first, Notification has
// already cleared the field and there is nothing to free.
TWarningCmds::~TWarningCmds() { FreeAndNil(WarningsItem); }

void TWarningCmds::Notification(TComponent* AComponent, TOperation Operation) {
  TDataModule::Notification(AComponent, Operation);
  // opRemove also means "left its owner", which the item does when it is placed: only its end
  // clears the field.
  if (Operation == opRemove && AComponent == WarningsItem && AComponent->Destroying()) WarningsItem = nullptr;
}

// The chain stops at the first call that returns true; a name that none of the four accepts goes
// on to the base class.
bool TWarningCmds::BindField(const std::string& FieldName, TComponent* Component) {
  return BindLayoutField(FieldName, "ActionList1", ActionList1, Component) ||
         BindLayoutField(FieldName, "WarningControlCmd", WarningControlCmd, Component) ||
         BindLayoutField(FieldName, "PopupMenu1", PopupMenu1, Component) ||
         BindLayoutField(FieldName, "WarningsItem", WarningsItem, Component) ||
         TDataModule::BindField(FieldName, Component);
}

TNotifyEvent TWarningCmds::FindMethod(const std::string& MethodName) {
  if (MethodName == "WarningControlCmdExecute") return Bind(this, &TWarningCmds::WarningControlCmdExecute);
  if (MethodName == "WarningControlCmdUpdate") return Bind(this, &TWarningCmds::WarningControlCmdUpdate);
  return TDataModule::FindMethod(MethodName);
}

void TWarningCmds::WarningControlCmdUpdate(TObject*) {
  WarningControlCmd->SetEnabled(TWorkspace::ActiveProject() != nullptr);
}

void TWarningCmds::WarningControlCmdExecute(TObject*) {
  std::unique_ptr<TWarnngForm> Dialog(new TWarnngForm(Application));
  TProject* Project = TWorkspace::ActiveProject();
  if (!Project) throw Exception("Oops");
  TCheckListBox* List = Dialog->WarningsList;
  for (int I = 0; I < List->Items().Count(); ++I) List->SetChecked(I, ProjectHasWarning(Project, I));
  // Cancelling leaves here, before the set is written or the project marked as modified.
  if (!IsPositiveResult(Dialog->ShowModal())) return;
  const int Count = List->Items().Count();
  for (int I = 0; I < Count; ++I) {
    if (List->Checked(I))
      IncludeProjectWarning(Project, I);
    else
      ExcludeProjectWarning(Project, I);
  }
  MarkProjectModified(Project);
}

// Places Item directly after the named IDE item and hands its ownership to the IDE. The target is
// looked up and checked before anything moves, so a missing window, name or menu throws with Item
// still in its old place.
void InsertIDEMenuItem(const std::string& TargetName, TAction* Action, TMenuItem* Item) {
  if (!VantorIDE) throw EComponentError("The IDE offers no main window to place menu items in");
  TComponent* Found = VantorIDE->FindIDEComponent(TargetName);
  if (!Found) throw EComponentError("The IDE has no menu item named \"" + TargetName + "\"");
  TMenuItem* Target = As<TMenuItem>(Found);
  if (!Target->Parent()) throw EComponentError("The IDE's menu item \"" + TargetName + "\" is in no menu");

  TMenuItem* FormerParent = Item->Parent();
  // Read before the Delete below takes the item out of its menu; the catch block needs the index
  // to put it back in the same position.
  const int FormerIndex = Item->MenuIndex();
  TComponent* FormerOwner = Item->Owner();
  if (FormerParent) FormerParent->Delete(FormerIndex);
  try {
    if (FormerOwner) FormerOwner->RemoveComponent(Item);
    VantorIDE->IDEMenuOwner()->InsertComponent(Item);
    // With the target at index 2 the item goes in at 3, and what stood there moves down.
    Target->Parent()->Insert(Target->MenuIndex() + 1, Item);
  } catch (...) {
    // Put the item back where it was, so whoever frees the module frees the item too.
    if (Item->Owner() && Item->Owner() != FormerOwner) Item->Owner()->RemoveComponent(Item);
    // The owner and the parent are restored separately, each where the item has none, since the
    // failure may have come after either step.
    if (FormerOwner && !Item->Owner()) FormerOwner->InsertComponent(Item);
    if (FormerParent && !Item->Parent()) FormerParent->Insert(FormerIndex, Item);
    throw;
  }
  // The former owner keeps hearing of the item's end: the module frees it when it goes first.
  if (FormerOwner) Item->FreeNotification(FormerOwner);
  // Comes last, so that a failed placement leaves the action in its former list.
  if (Action) Action->SetActionList(VantorIDE->IDEActionList());
}
