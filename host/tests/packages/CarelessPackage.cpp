// A package that takes nothing back when it is unloaded: event handlers, the idle handler, a
// message command, menu items (one of its own class) and an action all still point into its
// code afterwards. The host must find and remove them; calling any of them would crash the IDE.
#include "host/host.h"
#include "rtl/ActnList.h"
#include "rtl/Application.h"
#include "rtl/Menus.h"

PACKAGE_EXPORT void IDERegister();

// The compiler message the package offers its command on: "(5044) Symbol ... is not portable".
constexpr int CarelessMessageNumber = 5044;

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
  void Offer(const TCompilerMessage&, bool& Offered) { Offered = true; }
  void Run(const TCompilerMessage&) { ++Runs; }

  int Saves = 0;
  int Clicks = 0;
  int Runs = 0;
};

TCareless Careless;

}  // namespace

void IDERegister() {
  ::MainFormCreated.Add(Bind(&Careless, &TCareless::MainFormCreated));
  EvProjectSaved.Add(Bind(&Careless, &TCareless::Saved));
  Application->OnIdle.Add(Bind(&Careless, &TCareless::Click));
  MessageCommands.Add({"Careless command",
                       {CarelessMessageNumber},
                       Bind(&Careless, &TCareless::Offer),
                       Bind(&Careless, &TCareless::Run)});
}
