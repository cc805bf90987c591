/*
 * Creates the package's start-up object in IDERegister and destroys it when the library is
 * unloaded. The object first listens just for the main form's creation; that handler adds the
 * project hooks, the message commands and the menu item, since the menu has to exist before an
 * item can be placed in it. Before a compile, the project's warning choices are copied into the
 * shared DefOptions.
 */
#include "expert/NoWarnCmd.h"

#include "expert/WarningCatalogue.h"
#include "rtl/Application.h"

TProductStartup* ProductStartup = nullptr;

const int PackageApiVersion = HostApiVersion;

void IDERegister() { ProductStartup = new TProductStartup(nullptr); }

namespace {
// The package's teardown: unloading the library destroys the start-up object.
struct TNoWarnCmdFinalization {
  ~TNoWarnCmdFinalization() { FreeAndNil(ProductStartup); }
} NoWarnCmdFinalization;
}  // namespace

TProductStartup::TProductStartup(TComponent* AOwner) : TComponent(AOwner) {
  MainFormCreated.Add(Bind(this, &TProductStartup::MainFormCreatedHandler));
}

// The handlers are bound to this object, so they must leave the host's lists before it is gone, or
// a later event would call into freed memory.
TProductStartup::~TProductStartup() {
  MainFormCreated.Remove(Bind(this, &TProductStartup::MainFormCreatedHandler));
  MessageCommands.Remove(Bind(this, &TProductStartup::HideKindExecute));
  MessageCommands.Remove(Bind(this, &TProductStartup::ShowKindExecute));
  EvBeforeCompile.Remove(Bind(this, &TProductStartup::BeforeCompileHandler));
  EvProjectSaved.Remove(Bind(this, &TProductStartup::ProjectSavedHandler));
  EvProjectCreated.Remove(Bind(this, &TProductStartup::ProjectCreatedHandler));
  FreeAndNil(FWarningCmds);
}

void TProductStartup::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Application owns the module and may free it first. Clearing the pointer keeps the destructor
  // from freeing it a second time.
  if (Operation == opRemove && AComponent == FWarningCmds) FWarningCmds = nullptr;
}

void TProductStartup::MainFormCreatedHandler(TObject*) {
  if (HexDisplayPrefix == "0x") return;
  EvBeforeCompile.Add(Bind(this, &TProductStartup::BeforeCompileHandler));
  EvProjectSaved.Add(Bind(this, &TProductStartup::ProjectSavedHandler));
  EvProjectCreated.Add(Bind(this, &TProductStartup::ProjectCreatedHandler));
  RegisterMessageCommands();
  FWarningCmds = new TWarningCmds(Application);
  try {
    // Asks for the notice that Notification acts on, and does so before the menu is touched.
    FWarningCmds->FreeNotification(this);
    InsertIDEMenuItem("ProjectOptionsItem", FWarningCmds->WarningControlCmd, FWarningCmds->WarningsItem);
  } catch (...) {
    // If the item cannot be placed, the module is not left behind half set up, and the error still
    // reaches the caller.
    FreeAndNil(FWarningCmds);
    throw;
  }
}

namespace {
// A template because the two project types are read by the same expression, with ProjectHasWarning
// chosen for each. Every kind in the catalogue is written, on or off, so nothing remains from the
// project compiled before.
template <class TProjectRef>
void CopySwitches(TProjectRef* From) {
  for (const TWarningInfo& W : WarningCatalogue) DefOptions.WarningSwitches[W.Kind] = ProjectHasWarning(From, W.Kind);
}
}  // namespace

void StoreWarningSwitches(IProject* Project) { CopySwitches(Project); }
void StoreWarningSwitches(TProject* Project) { CopySwitches(Project); }

void TProductStartup::BeforeCompileHandler(TObject*, IProject* Project, TCompileType, bool&) {
  // The event's project decides; without one the default project, and without that nothing.
  if (Project)
    StoreWarningSwitches(Project);
  else if (DefProject)
    StoreWarningSwitches(DefProject);
}
