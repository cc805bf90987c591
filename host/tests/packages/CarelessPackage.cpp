// A package that takes nothing back when it is unloaded: an event handler, menu items (one of
// its own class) and an action all still point into its code afterwards. The host must find
// and remove them; calling any of them would crash the IDE.
#include "host/host.h"
#include "rtl/ActnList.h"
#include "rtl/Menus.h"

PACKAGE_EXPORT void IDERegister();

namespace {

class TCarelessItem : public TMenuItem {
public:
  using TMenuItem::TMenuItem;
};

class TCareless : public TObject {
public:
  void MainFormCreated(TObject*) {
    TComponent* Owner = VantorIDE->IDEMenuOwner();
    auto* Menu = static_cast<TMenuItem*>(VantorIDE->FindIDEComponent("ProjectMenu"));
    auto* Item = new TMenuItem(Owner);
    Item->SetName("CarelessItem");
    Item->SetCaption("Careless");
    Item->OnClick = Bind(this, &TCareless::Click);
    Menu->Add(Item);
    auto* Own = new TCarelessItem(Owner);
    Own->SetName("CarelessClassItem");
    Own->SetCaption("Careless class");
    Menu->Add(Own);
    auto* Action = new TAction(Owner);
    Action->SetName("CarelessCmd");
    Action->OnUpdate = Bind(this, &TCareless::Click);
    Action->SetActionList(VantorIDE->IDEActionList());
  }
  void Saved(TObject*, IProject*) { ++Saves; }
  void Click(TObject*) { ++Clicks; }

  int Saves = 0;
  int Clicks = 0;
};

TCareless Careless;

}  // namespace

void IDERegister() {
  ::MainFormCreated.Add(Bind(&Careless, &TCareless::MainFormCreated));
  EvProjectSaved.Add(Bind(&Careless, &TCareless::Saved));
}
