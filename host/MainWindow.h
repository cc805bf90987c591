// The IDE's main window: its menu, its action list and the services packages use to join them.
#pragma once

#include <string>

#include "host/host.h"
#include "rtl/ActnList.h"
#include "rtl/Menus.h"

class TIde;

class TMainWindow final : public TComponent, public TVantorIDE {
public:
  // Builds File / Project / Help with their actions, bound to the IDE's commands. With
  // WithOptionsItem false the Project menu has no "ProjectOptionsItem" (a host in which
  // packages cannot place items after it).
  TMainWindow(TComponent* AOwner, TIde& Ide, bool WithOptionsItem = true);

  TMainMenu* MainMenu() const noexcept { return FMainMenu; }
  TActionList* ActionList() const noexcept { return FActionList; }

  // A main-menu item by its captions, "Project/Compile" ("&" and case ignored), or null.
  TMenuItem* FindMenuItem(const std::string& Path) const;

  TComponent* FindIDEComponent(const std::string& Name) override;
  TComponent* IDEMenuOwner() override { return this; }
  TActionList* IDEActionList() override { return FActionList; }

private:
  TMenuItem* AddMenu(const char* Name, const char* Caption);
  TMenuItem* AddCommand(TMenuItem* Menu, const char* ItemName, const char* ActionName, const char* Caption,
                        const char* Hint, void (TIde::*Execute)(TObject*), bool NeedsProject);
  void NeedsProjectUpdate(TObject* Sender);
  void CompilingUpdate(TObject* Sender);
  // Gives the item's action its keys ("Ctrl+N").
  static void Keys(TMenuItem* Item, const char* ShortCut);

  TIde& FIde;
  TMainMenu* FMainMenu = nullptr;
  TActionList* FActionList = nullptr;
};
