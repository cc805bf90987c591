// The package's registration, its start-up object with the project hooks, the placement of
// its command in the IDE's menu, and the command module.
#pragma once

#include <string>

#include "host/host.h"
#include "rtl/ActnList.h"
#include "rtl/Forms.h"
#include "rtl/Menus.h"

class TWarningCmds;

// Waits for the IDE's main window, then hooks the project events and places the command.
class TProductStartup : public TComponent {
public:
  explicit TProductStartup(TComponent* AOwner);
  ~TProductStartup() override;

  void MainFormCreatedHandler(TObject* Sender);
  void BeforeCompileHandler(TObject* Sender, IProject* Project, TCompileType CompileType, bool& Cancel);
  void ProjectSavedHandler(TObject* Sender, IProject* Project);
  void ProjectCreatedHandler(TObject* Sender, IProject* Project);
  // The commands on a warning's message in the IDE's messages pane.
  void HideKindUpdate(const TCompilerMessage& Message, bool& Offered);
  void HideKindExecute(const TCompilerMessage& Message);
  void ShowKindUpdate(const TCompilerMessage& Message, bool& Offered);
  void ShowKindExecute(const TCompilerMessage& Message);

  TWarningCmds* WarningCmds() const noexcept { return FWarningCmds; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void RegisterMessageCommands();
  TWarningCmds* FWarningCmds = nullptr;  // not owned: Application owns the module
};

constexpr char HideKindCaption[] = "Hide this kind of warning for the project";
constexpr char ShowKindCaption[] = "Show this kind again";

// The one start-up object, from IDERegister until the package is unloaded.
extern TProductStartup* ProductStartup;

// Moves Item from its menu to directly after the IDE's menu item TargetName, handing it to the
// IDE's menu owner, and Action (when not null) into the IDE's action list. The item's former
// owner is told when the item is freed.
void InsertIDEMenuItem(const std::string& TargetName, TAction* Action, TMenuItem* Item);

// Sets DefOptions.WarningSwitches from the project's six warnings, as the compiler reads them.
void StoreWarningSwitches(IProject* Project);
void StoreWarningSwitches(TProject* Project);

// Writes the six keys of the "Warnings" section of the options file, then flushes it.
void WriteWarningsSection(const std::string& OptionsFileName, IProject* Project);

// The "Warnings..." command: an action and a menu item bound to it, designed in a layout.
class TWarningCmds : public TDataModule {
public:
  explicit TWarningCmds(TComponent* AOwner);
  // Frees WarningsItem too, wherever it is by then: the command leaves the IDE's menu with the
  // package, so that loading the package again can place it again.
  ~TWarningCmds() override;

  TActionList* ActionList1 = nullptr;
  TAction* WarningControlCmd = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* WarningsItem = nullptr;

  void WarningControlCmdExecute(TObject* Sender);
  void WarningControlCmdUpdate(TObject* Sender);

  bool BindField(const std::string& FieldName, TComponent* Component) override;
  TNotifyEvent FindMethod(const std::string& MethodName) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};
