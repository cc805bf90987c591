/*
 * Checks menu items as a tree, as clients of actions and as objects built from a layout text. Two
 * links are kept apart throughout: the parent, which gives an item its place in a menu, and the
 * owner, which frees it. State flows from an action to the items linked to it, and a click on a
 * linked item flows back to the action, while an unlinked item runs its own handler. The layout
 * tests first call the reading hooks one by one with a test context, then run whole texts through
 * the reader, where a reference to an action is resolved only after the objects exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ActnList.h"
#include "rtl/Application.h"
#include "rtl/Layout.h"
#include "rtl/Menus.h"
#include "rtl/ShortCut.h"
#include "rtl/tests/TestLayoutContext.h"

using testlayout::Ident;
using testlayout::Int;
using testlayout::Str;

namespace {

// Counts its living instances in an integer of the caller, so a test can tell an item taken out of
// a menu from one that was freed. The integer must outlive the item, because the destructor still
// writes to it.
struct TCountedItem : TMenuItem {
  TCountedItem(TComponent* AOwner, int& Live) : TMenuItem(AOwner), FLive(Live) { ++FLive; }
  ~TCountedItem() override { --FLive; }
  int& FLive;
};

// Notes the sender of each event in two lists, one for item clicks and one for executed actions,
// so a test sees which of the two ways a click took and who was named as sender.
struct TClicks : TObject {
  std::vector<TObject*> Clicked;
  std::vector<TObject*> Executed;
  void Click(TObject* Sender) { Clicked.push_back(Sender); }
  void Execute(TObject* Sender) { Executed.push_back(Sender); }
};

// The new item belongs to Owner, which frees it, and has no parent yet: putting it into a menu is
// left to the caller.
TMenuItem* NewItem(TComponent* Owner, const std::string& Name, const std::string& Caption) {
  auto* Item = new TMenuItem(Owner);
  Item->SetName(Name);
  Item->SetCaption(Caption);
  return Item;
}

// Names of the direct sub-items in index order; deeper levels are not visited, so one comparison
// checks both membership and order.
std::vector<std::string> Names(const TMenuItem* Parent) {
  std::vector<std::string> Result;
  for (int I = 0; I < Parent->Count(); ++I) Result.push_back(Parent->Items(I)->Name());
  return Result;
}

// ---------------------------------------------------------------------------------------------
// The tree

class MenuTree : public ::testing::Test {
protected:
  // Owner (a module) owns the menu and its items; the menu holds A, B, C.
  TComponent Owner{nullptr};
  // These initializers pass the address of Owner, so Owner has to stay declared above them. It
  // also frees what they point at, which is why the fixture has no teardown.
  TMainMenu* Menu = new TMainMenu(&Owner);
  TMenuItem* A = NewItem(&Owner, "A", "&Alpha");
  TMenuItem* B = NewItem(&Owner, "B", "&Beta");
  TMenuItem* C = NewItem(&Owner, "C", "&Gamma");
  // The order of the calls gives A, B and C the indexes 0, 1 and 2 that the tests count on.
  void SetUp() override {
    Menu->Items()->Add(A);
    Menu->Items()->Add(B);
    Menu->Items()->Add(C);
  }
};

// The menu's root item has no parent and index -1, yet its sub-items report it as their parent.
// The owning menu is found through the chain of parents: Sub under B reports the menu, and nothing
// once it is removed from B.
TEST_F(MenuTree, ItemsKnowParentIndexAndMenu) {
  EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(B->Parent(), Menu->Items());
  EXPECT_EQ(B->MenuIndex(), 1);
  EXPECT_EQ(Menu->Items()->IndexOf(C), 2);
  EXPECT_EQ(Menu->Items()->IndexOf(nullptr), -1);
  EXPECT_EQ(B->GetParentMenu(), Menu);
  EXPECT_EQ(Menu->Items()->Parent(), nullptr);
  EXPECT_EQ(Menu->Items()->MenuIndex(), -1);
  EXPECT_EQ(Menu->Items()->Owner(), nullptr) << "the root must not be one of the owner's components";
  auto* Sub = NewItem(&Owner, "Sub", "Sub");
  B->Add(Sub);
  EXPECT_EQ(Sub->GetParentMenu(), Menu);
  B->Remove(Sub);
  EXPECT_EQ(Sub->GetParentMenu(), nullptr);
}

TEST_F(MenuTree, InsertAtEachPlace) {
  struct TCase {
    int Index;
    std::vector<std::string> Expected;
  };
  // With three items, index 3 equals the count and appends; it is the highest index Insert takes.
  const TCase Cases[] = {{0, {"N", "A", "B", "C"}}, {1, {"A", "N", "B", "C"}}, {3, {"A", "B", "C", "N"}}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Index);
    auto* N = NewItem(&Owner, "N", "New");
    Menu->Items()->Insert(Case.Index, N);
    EXPECT_EQ(Names(Menu->Items()), Case.Expected);
    EXPECT_EQ(N->MenuIndex(), Case.Index);
    // Besides testing removal, this brings the menu back to A, B, C, so each case starts from the
    // same tree.
    delete N;  // leaves the menu
    EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"A", "B", "C"}));
  }
}

// An item has at most one parent at a time. Insert does not move it over silently: it throws and
// leaves both menus as they were.
TEST_F(MenuTree, InsertOfItemWithParentIsRefused) {
  TPopupMenu Other(nullptr);
  try {
    Other.Items()->Insert(0, B);
    FAIL() << "an item joined a second parent";
  } catch (const EMenuError& E) {
    // The message has to name the refused item.
    EXPECT_NE(E.Message().find("B"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Other.Items()->Count(), 0);
  EXPECT_EQ(B->Parent(), Menu->Items());
  // The same rule holds within one menu: adding B again to its present parent throws and the count
  // stays 3.
  EXPECT_THROW(Menu->Items()->Add(B), EMenuError) << "an item went in twice";
  EXPECT_EQ(Menu->Items()->Count(), 3);
}

TEST_F(MenuTree, InsertRefusesBadIndexNullCyclesAndRoots) {
  auto* N = NewItem(&Owner, "N", "New");
  auto* Sub = NewItem(&Owner, "Sub", "Sub");
  B->Add(Sub);
  TPopupMenu Other(nullptr);
  EXPECT_THROW(Menu->Items()->Insert(-1, N), EMenuError);
  // The valid places for three items are 0 to 3, so 4 is the first one too far.
  EXPECT_THROW(Menu->Items()->Insert(4, N), EMenuError);
  EXPECT_THROW(Menu->Items()->Insert(0, nullptr), EMenuError);
  EXPECT_THROW(N->Add(N), EMenuError) << "an item contains itself";
  // B must lose its parent first. Otherwise the next call could be refused because B already has
  // one, and the check for cycles would go untested.
  Menu->Items()->Remove(B);
  EXPECT_THROW(Sub->Add(B), EMenuError) << "an item went inside its own sub-item";
  // A root has no parent, so the rule about a second parent would not stop it; it needs a refusal
  // of its own.
  EXPECT_THROW(N->Add(Other.Items()), EMenuError) << "a menu's root became a sub-item";
  // None of the refused calls may leave a half-made link: N and B still have no parent, and Sub is
  // still under B.
  EXPECT_EQ(N->Parent(), nullptr);
  EXPECT_EQ(B->Parent(), nullptr);
  EXPECT_EQ(Sub->Parent(), B);
  EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"A", "C"}));
}

// Delete takes an index and Remove an item, but both merely unlink: the item lives on and keeps
// its owner.
TEST_F(MenuTree, DeleteTakesOutWithoutFreeing) {
  int Live = 0;
  auto* D = new TCountedItem(&Owner, Live);
  Menu->Items()->Add(D);
  // D was appended after A, B and C, so it sits at index 3.
  Menu->Items()->Delete(3);
  EXPECT_EQ(Live, 1);
  EXPECT_EQ(D->Parent(), nullptr);
  EXPECT_EQ(D->MenuIndex(), -1);
  EXPECT_EQ(D->Owner(), &Owner);
  Menu->Items()->Delete(0);
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"B", "C"}));
  // B and C are left at 0 and 1, so 2 is past the end. Unlike Insert, Delete does not accept the
  // count as an index.
  EXPECT_THROW(Menu->Items()->Delete(2), EMenuError);
  EXPECT_THROW(Menu->Items()->Delete(-1), EMenuError);
  EXPECT_THROW(Menu->Items()->Remove(A), EMenuError) << "removed an item that was not there";
  Menu->Items()->Remove(C);
  EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"B"}));
  // D has to go before the test body ends: Owner would free it later, when Live no longer exists
  // and the destructor would write to a dead variable.
  delete D;
  EXPECT_EQ(Live, 0);
}

TEST_F(MenuTree, ItemsOutOfRangeIsAnError) {
  EXPECT_THROW(Menu->Items()->Items(3), EMenuError);
  EXPECT_THROW(Menu->Items()->Items(-1), EMenuError);
  EXPECT_EQ(Menu->Items()->Items(2), C);
}

// Freeing an item cuts its links in both directions: the parent closes the gap, so C moves from
// index 2 to 1, and the sub-items are left without a parent but alive.
TEST_F(MenuTree, FreedItemLeavesParentAndLetsSubItemsGo) {
  auto* Sub1 = NewItem(&Owner, "Sub1", "One");
  auto* Sub2 = NewItem(&Owner, "Sub2", "Two");
  B->Add(Sub1);
  B->Add(Sub2);
  delete B;
  EXPECT_EQ(Names(Menu->Items()), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(C->MenuIndex(), 1);
  EXPECT_EQ(Sub1->Parent(), nullptr);
  EXPECT_EQ(Sub2->Parent(), nullptr);
  EXPECT_EQ(Sub1->Owner(), &Owner) << "sub-items belong to their owner, not their parent";
  Menu->Items()->Add(Sub1);  // free to go elsewhere
  EXPECT_EQ(Sub1->MenuIndex(), 2);
}

TEST_F(MenuTree, FreedMenuLetsItsItemsGo) {
  delete Menu;
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(C->Parent(), nullptr);
  EXPECT_EQ(A->GetParentMenu(), nullptr);
  // The three left are A, B and C: the menu has taken itself off its owner's list and freed none
  // of them.
  EXPECT_EQ(Owner.ComponentCount(), 3);
}

TEST_F(MenuTree, OwnerFreesMenuAndItemsInEitherOrder) {
  // The fixture's menu was created before its items; here the items come first.
  TComponent Module(nullptr);
  auto* Item = NewItem(&Module, "Early", "Early");
  auto* Sub = NewItem(&Module, "Sub", "Sub");
  auto* Popup = new TPopupMenu(&Module);
  Popup->Items()->Add(Item);
  Item->Add(Sub);
  // The objects are still linked to one another when the first of them is freed, so each
  // destructor has to undo its links before the others run, whichever goes first.
  Module.DestroyComponents();
  EXPECT_EQ(Module.ComponentCount(), 0);
}

// Find compares captions, not names, and drops the "&" from both sides, wherever it stands:
// "Gam&ma" finds the item captioned "&Gamma".
TEST_F(MenuTree, FindIgnoresHotkeysAndCaseAmongDirectItems) {
  auto* Sub = NewItem(&Owner, "Sub", "&Deep");
  B->Add(Sub);
  EXPECT_EQ(Menu->Items()->Find("beta"), B);
  EXPECT_EQ(Menu->Items()->Find("&GAMMA"), C);
  EXPECT_EQ(Menu->Items()->Find("Gam&ma"), C);
  EXPECT_EQ(Menu->Items()->Find("Deep"), nullptr) << "Find looks only at direct items";
  EXPECT_EQ(B->Find("deep"), Sub);
  EXPECT_EQ(Menu->Items()->Find("Delta"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Moving an item from a module's popup menu into a host menu, directly after a target.

TEST(MenuMove, ItemMovedFromPopupToAnotherMenuAfterTarget) {
  struct TCase {
    const char* TargetName;
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"Options", {"Compile", "Options", "Warnings"}},  // target last
      {"Compile", {"Compile", "Warnings", "Options"}},  // target in the middle
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.TargetName);
    auto* Host = new TComponent(nullptr);
    auto* HostMenu = new TMainMenu(Host);
    auto* Project = NewItem(Host, "ProjectMenu", "&Project");
    HostMenu->Items()->Add(Project);
    Project->Add(NewItem(Host, "Compile", "&Compile"));
    Project->Add(NewItem(Host, "Options", "&Options..."));
    auto* HostActions = new TActionList(Host);

    auto* Module = new TComponent(nullptr);
    auto* ModuleActions = new TActionList(Module);
    // The action belongs to Module for the whole test, even after it joins the host's action list.
    auto* Cmd = new TAction(Module);
    Cmd->SetCaption("Warnings...");
    Cmd->SetActionList(ModuleActions);
    auto* Popup = new TPopupMenu(Module);
    auto* Item = NewItem(Module, "Warnings", "");
    // The item was made with an empty caption; the link gives it "Warnings..." from the action.
    Item->SetAction(Cmd);
    Popup->Items()->Add(Item);

    auto* Target = As<TMenuItem>(Host->FindComponent(Case.TargetName));
    // Worked out before the move, while the indexes are still the old ones. For Compile, 0 + 1 < 2
    // gives Options; for Options, 1 + 1 < 2 is false, so there is no successor.
    TMenuItem* Successor =
        Target->MenuIndex() + 1 < Project->Count() ? Project->Items(Target->MenuIndex() + 1) : nullptr;
    // The item has to leave the popup first, because Insert refuses an item that still has a
    // parent.
    Item->Parent()->Delete(Item->MenuIndex());
    // Changing the parent does not change the owner. Without these two calls the item would still
    // belong to Module and be freed with it below.
    Module->RemoveComponent(Item);
    Host->InsertComponent(Item);
    // Inserts at 1 after Compile and at 2 after Options, where 2 equals the count and so appends.
    Target->Parent()->Insert(Target->MenuIndex() + 1, Item);
    // Joining the host's list also takes the action out of the module's list, which is why that
    // one is expected to be empty below.
    Cmd->SetActionList(HostActions);

    EXPECT_EQ(Names(Project), Case.Expected);
    EXPECT_EQ(Item->MenuIndex(), Target->MenuIndex() + 1);
    if (Successor) {
      EXPECT_EQ(Successor->MenuIndex(), Item->MenuIndex() + 1);
    }
    EXPECT_EQ(Item->GetParentMenu(), HostMenu);
    EXPECT_EQ(Popup->Items()->Count(), 0);
    EXPECT_EQ(ModuleActions->ActionCount(), 0);
    EXPECT_EQ(HostActions->Actions(0), Cmd);
    EXPECT_EQ(Cmd->Owner(), Module);
    EXPECT_EQ(Item->Caption(), "Warnings...");

    // The module goes first, taking the action: the item stays in the host menu, unlinked.
    delete Module;
    EXPECT_EQ(Item->Action(), nullptr);
    EXPECT_EQ(Item->Caption(), "Warnings...");
    // The freed action also leaves the list it had joined, although that list belongs to another
    // owner.
    EXPECT_EQ(HostActions->ActionCount(), 0);
    EXPECT_EQ(Names(Project), Case.Expected);
    delete Host;
  }
}

// ---------------------------------------------------------------------------------------------
// Items linked to actions

TEST(MenuAction, LinkedItemTakesAndFollowsTheActionsState) {
  // Linking copies the action's state over the item's own, so "old" is lost. Later changes are
  // pushed by the action's setters without linking again.
  TAction Cmd(nullptr);
  Cmd.SetCaption("&Run");
  Cmd.SetHint("Runs the program");
  Cmd.SetShortCut(vkF1 + 8);
  Cmd.SetImageIndex(2);
  Cmd.SetEnabled(false);
  TMenuItem Item(nullptr);
  Item.SetCaption("old");
  Item.SetAction(&Cmd);
  EXPECT_EQ(Cmd.ClientCount(), 1);
  EXPECT_EQ(Item.Caption(), "&Run");
  EXPECT_EQ(Item.Hint(), "Runs the program");
  EXPECT_EQ(Item.ShortCut(), vkF1 + 8);
  EXPECT_EQ(Item.ImageIndex(), 2);
  EXPECT_FALSE(Item.Enabled());
  // Visibility and the check mark were not set on the action, so the item shows the defaults:
  // visible and unchecked.
  EXPECT_TRUE(Item.Visible());
  EXPECT_FALSE(Item.Checked());

  Cmd.SetCaption("&Stop");
  Cmd.SetHint("Stops it");
  Cmd.SetEnabled(true);
  Cmd.SetVisible(false);
  Cmd.SetChecked(true);
  // Clearing values are pushed like others: 0 takes the shortcut away and -1 the image.
  Cmd.SetShortCut(0);
  Cmd.SetImageIndex(-1);
  EXPECT_EQ(Item.Caption(), "&Stop");
  EXPECT_EQ(Item.Hint(), "Stops it");
  EXPECT_TRUE(Item.Enabled());
  EXPECT_FALSE(Item.Visible());
  EXPECT_TRUE(Item.Checked());
  EXPECT_EQ(Item.ShortCut(), 0);
  EXPECT_EQ(Item.ImageIndex(), -1);

  // Unlinking ends the updates but does not restore what the item had before: it keeps the last
  // values pushed.
  Item.SetAction(nullptr);
  EXPECT_EQ(Cmd.ClientCount(), 0);
  Cmd.SetCaption("Later");
  EXPECT_EQ(Item.Caption(), "&Stop") << "an unlinked item still follows the action";
}

TEST(MenuAction, RelinkingMovesTheRegistration) {
  TAction First(nullptr), Second(nullptr);
  First.SetCaption("First");
  Second.SetCaption("Second");
  TMenuItem Item(nullptr);
  Item.SetAction(&First);
  // Linking to the same action again must not register the item twice, or the count would be 2.
  Item.SetAction(&First);
  EXPECT_EQ(First.ClientCount(), 1);
  Item.SetAction(&Second);
  EXPECT_EQ(First.ClientCount(), 0);
  EXPECT_EQ(Second.ClientCount(), 1);
  EXPECT_EQ(Item.Caption(), "Second");
  First.SetCaption("changed");
  EXPECT_EQ(Item.Caption(), "Second");
  Item.SetAction(nullptr);
}

TEST(MenuAction, ItemFreedWhileLinkedToAction) {
  TAction Cmd(nullptr);
  auto* Item = new TMenuItem(nullptr);
  auto* Other = new TMenuItem(nullptr);
  Item->SetAction(&Cmd);
  Other->SetAction(&Cmd);
  delete Item;
  EXPECT_EQ(Cmd.ClientCount(), 1);
  Cmd.SetCaption("still pushing");  // must reach only the living item
  EXPECT_EQ(Other->Caption(), "still pushing");
  delete Other;
  EXPECT_EQ(Cmd.ClientCount(), 0);
  // With no clients left, the push has nobody to reach; a stale entry would make it touch a freed
  // item.
  Cmd.SetEnabled(false);
}

TEST(MenuAction, ActionFreedWhileItemsLinkToIt) {
  TClicks H;
  TComponent Owner(nullptr);
  auto* Cmd = new TAction(&Owner);
  Cmd->SetCaption("&Warnings...");
  TMenuItem First(nullptr), Second(nullptr);
  First.SetAction(Cmd);
  Second.SetAction(Cmd);
  Second.OnClick = Bind(&H, &TClicks::Click);
  // The action outlives neither item here, so its destructor has to clear their links. They keep
  // the caption it gave them.
  delete Cmd;
  EXPECT_EQ(First.Action(), nullptr);
  EXPECT_EQ(Second.Action(), nullptr);
  EXPECT_EQ(First.Caption(), "&Warnings...");
  Second.Click();  // no action now: the item's own handler
  EXPECT_EQ(H.Clicked, std::vector<TObject*>{&Second});
  First.SetAction(nullptr);  // must not reach the freed action
  // First has neither an action nor a handler, so the click must simply do nothing.
  First.Click();
}

// A linked item runs its action and an unlinked one its OnClick, never both in these cases: the
// handler is set in all four, yet the linked, enabled case expects no click.
TEST(MenuAction, ClickRunsActionOrHandlerOnlyWhenEnabled) {
  struct TCase {
    const char* Name;
    bool Linked;
    bool ItemEnabled;
    int Executed;
    int Clicked;
  };
  const TCase Cases[] = {
      {"linked, enabled", true, true, 1, 0},
      {"linked, disabled", true, false, 0, 0},
      {"unlinked, enabled", false, true, 0, 1},
      {"unlinked, disabled", false, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TClicks H;
    TAction Cmd(nullptr);
    Cmd.OnExecute = Bind(&H, &TClicks::Execute);
    TMenuItem Item(nullptr);
    Item.OnClick = Bind(&H, &TClicks::Click);
    if (C.Linked) Item.SetAction(&Cmd);
    // Comes after the link, which would overwrite the flag with the action's own state. In the
    // linked, disabled case the action itself stays enabled, so it is the item's flag that stops
    // the click.
    Item.SetEnabled(C.ItemEnabled);
    Item.Click();
    EXPECT_EQ(static_cast<int>(H.Executed.size()), C.Executed);
    EXPECT_EQ(static_cast<int>(H.Clicked.size()), C.Clicked);
    if (C.Executed) {
      // The handler gets the action as sender, not the item that was clicked.
      EXPECT_EQ(H.Executed[0], &Cmd);
    }
    if (C.Clicked) {
      EXPECT_EQ(H.Clicked[0], &Item);
    }
    Item.SetAction(nullptr);
  }
}

TEST(MenuAction, DisablingTheActionGreysAndSilencesTheItem) {
  TClicks H;
  TAction Cmd(nullptr);
  Cmd.OnExecute = Bind(&H, &TClicks::Execute);
  TMenuItem Item(nullptr);
  Item.SetAction(&Cmd);
  Cmd.SetEnabled(false);
  EXPECT_FALSE(Item.Enabled());
  Item.Click();
  EXPECT_TRUE(H.Executed.empty());
  Cmd.SetEnabled(true);
  Item.Click();
  EXPECT_EQ(H.Executed.size(), 1u);
  Item.SetAction(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Layout hooks

TEST(MenuLayout, MenuAndItemsAdoptItemsWrittenInside) {
  TComponent Module(nullptr);
  auto* Popup = new TPopupMenu(&Module);
  Popup->SetName("PopupMenu1");
  auto* Top = NewItem(&Module, "Top", "Top");
  auto* Sub = NewItem(&Module, "Sub", "Sub");
  Popup->ReadChild(Top);
  Top->ReadChild(Sub);
  EXPECT_EQ(Top->Parent(), Popup->Items());
  EXPECT_EQ(Sub->Parent(), Top);
  auto* Stranger = new TAction(&Module);
  Stranger->SetName("Cmd");
  // Being owned by the same module is not enough: a menu and an item take in menu items and
  // nothing else offered here.
  EXPECT_THROW(Popup->ReadChild(Stranger), EComponentError);
  try {
    Top->ReadChild(Stranger);
    FAIL() << "an action became a sub-item";
  } catch (const EComponentError& E) {
    // The message has to name both the refused component and the item it was to go into.
    EXPECT_NE(E.Message().find("Cmd"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("Top"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Top->Count(), 1);
}

TEST(MenuLayout, ReadsEveryPropertyAndLinksTheActionOnceAllExist) {
  TClicks H;
  TComponent Module(nullptr);
  auto* Item = new TMenuItem(&Module);
  auto* Cmd = new TAction(&Module);
  Cmd->SetCaption("Warnings...");
  testlayout::TTestLayoutContext Context;
  // The context stands in for the reader: component names and handler names are looked up in these
  // two maps.
  Context.Components["WarningControlCmd"] = Cmd;
  Context.Methods["ItemClick"] = Bind(&H, &TClicks::Click);

  EXPECT_TRUE(Item->ReadProperty("Name", Ident("WarningsItem"), Context));
  EXPECT_TRUE(Item->ReadProperty("Caption", Str("&Tools"), Context));
  EXPECT_TRUE(Item->ReadProperty("Hint", Str("Tool box"), Context));
  EXPECT_TRUE(Item->ReadProperty("ImageIndex", Int(7), Context));
  EXPECT_TRUE(Item->ReadProperty("ShortCut", Str("Shift+Ctrl+T"), Context));
  EXPECT_TRUE(Item->ReadProperty("Checked", Ident("True"), Context));
  EXPECT_TRUE(Item->ReadProperty("Visible", Ident("False"), Context));
  EXPECT_TRUE(Item->ReadProperty("Enabled", Ident("False"), Context));
  EXPECT_TRUE(Item->ReadProperty("OnClick", Ident("ItemClick"), Context));
  EXPECT_EQ(Item->Name(), "WarningsItem");
  EXPECT_EQ(Item->Caption(), "&Tools");
  EXPECT_EQ(Item->Hint(), "Tool box");
  EXPECT_EQ(Item->ImageIndex(), 7);
  EXPECT_EQ(Item->ShortCut(), scShift | scCtrl | 'T');
  EXPECT_TRUE(Item->Checked());
  EXPECT_FALSE(Item->Visible());
  EXPECT_FALSE(Item->Enabled());
  // The layout value just read disabled the item, and a disabled item ignores clicks.
  Item->SetEnabled(true);
  Item->Click();
  EXPECT_EQ(H.Clicked, std::vector<TObject*>{Item});

  // True means the property was accepted, not that the link exists: the name is kept until Finish,
  // since the action may be written later in the layout.
  EXPECT_TRUE(Item->ReadProperty("Action", Ident("WarningControlCmd"), Context));
  EXPECT_EQ(Item->Action(), nullptr) << "linked before the reader resolved the name";
  Context.Finish();
  EXPECT_EQ(Item->Action(), Cmd);
  // The link made in Finish wins over the caption read earlier, so "&Tools" is replaced.
  EXPECT_EQ(Item->Caption(), "Warnings...");
  EXPECT_EQ(Cmd->ClientCount(), 1);
}

TEST(MenuLayout, UnknownNamesAndWrongValuesAreRefused) {
  TComponent Module(nullptr);
  auto* Item = NewItem(&Module, "Item1", "Item");
  auto* NotAnAction = new TMenuItem(&Module);
  testlayout::TTestLayoutContext Context;
  Context.Components["Item2"] = NotAnAction;
  // An unknown property gives false, while a known one with an unusable value throws.
  EXPECT_FALSE(Item->ReadProperty("Bitmap", Str("x.png"), Context));
  EXPECT_THROW(Item->ReadProperty("Caption", Ident("Item"), Context), EConvertError);
  EXPECT_THROW(Item->ReadProperty("ShortCut", Str("Ctrl+Nowhere"), Context), EConvertError);
  EXPECT_THROW(Item->ReadProperty("ShortCut", Int(-5), Context), EConvertError);
  EXPECT_THROW(Item->ReadProperty("OnClick", Ident("Missing"), Context), EComponentError);
  // Accepted for now, because the name is not resolved yet. Finish finds a menu item where an
  // action is needed and throws, leaving the item unlinked with its caption unchanged.
  EXPECT_TRUE(Item->ReadProperty("Action", Ident("Item2"), Context));
  EXPECT_THROW(Context.Finish(), EComponentError);
  EXPECT_EQ(Item->Action(), nullptr);
  EXPECT_EQ(Item->Caption(), "Item");
}

// ---------------------------------------------------------------------------------------------
// Through the layout reader: a command module whose menu item names its action before the
// action is written.

struct TCmdModule : TComponent {
  using TComponent::TComponent;
  // Null until the reader hands over the component of the same name through BindField.
  TActionList* ActionList1 = nullptr;
  TAction* RunCmd = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* RunItem = nullptr;
  int Runs = 0;
  bool ProjectOpen = false;

  void RunCmdExecute(TObject*) { ++Runs; }
  // Passes the project state to the action, which pushes it on to the linked item.
  void RunCmdUpdate(TObject*) { RunCmd->SetEnabled(ProjectOpen); }

  // The chain stops at the first field that takes the component; the result is false if none does.
  bool BindField(const std::string& FieldName, TComponent* C) override {
    return BindLayoutField(FieldName, "ActionList1", ActionList1, C) ||
           BindLayoutField(FieldName, "RunCmd", RunCmd, C) || BindLayoutField(FieldName, "PopupMenu1", PopupMenu1, C) ||
           BindLayoutField(FieldName, "RunItem", RunItem, C);
  }
  // An empty event means that the module has no handler of that name.
  TNotifyEvent FindMethod(const std::string& Name) override {
    if (SameText(Name, "RunCmdExecute")) return Bind(this, &TCmdModule::RunCmdExecute);
    if (SameText(Name, "RunCmdUpdate")) return Bind(this, &TCmdModule::RunCmdUpdate);
    return {};
  }
};

// RunItem refers to RunCmd several lines before RunCmd exists, so the link can be made only at the
// end of reading.
constexpr const char* CmdLayout = R"(object CmdModule: TCmdModule
  object PopupMenu1: TPopupMenu
    object RunItem: TMenuItem
      Action = RunCmd
    end
  end
  object ActionList1: TActionList
    object RunCmd: TAction
      Category = 'Project'
      Caption = '&Run'
      Hint = 'Runs the program'
      ShortCut = 'Ctrl+F9'
      OnExecute = RunCmdExecute
      OnUpdate = RunCmdUpdate
    end
  end
end
)";

TEST(MenuLayout, ReaderBuildsModuleWithItemLinkedToItsAction) {
  TComponent Owner(nullptr);
  auto* Module = new TCmdModule(&Owner);
  ReadLayout(Module, "CmdModule.layout", CmdLayout);
  ASSERT_NE(Module->RunItem, nullptr);
  ASSERT_NE(Module->RunCmd, nullptr);
  EXPECT_EQ(Module->RunItem->Action(), Module->RunCmd);
  EXPECT_EQ(Module->RunItem->Parent(), Module->PopupMenu1->Items());
  EXPECT_EQ(Module->RunItem->Owner(), Module);
  EXPECT_EQ(Module->RunCmd->ActionList(), Module->ActionList1);
  EXPECT_EQ(Module->RunCmd->Owner(), Module);
  EXPECT_EQ(Module->RunItem->Caption(), "&Run");
  EXPECT_EQ(Module->RunItem->Hint(), "Runs the program");
  // F9 is eight keys after F1, hence vkF1 + 8.
  EXPECT_EQ(Module->RunItem->ShortCut(), scCtrl | (vkF1 + 8));

  Application->Idle();  // no project: the update handler greys the item
  EXPECT_FALSE(Module->RunItem->Enabled());
  Module->RunItem->Click();
  EXPECT_EQ(Module->Runs, 0);
  Module->ProjectOpen = true;
  // Setting ProjectOpen alone changes nothing on the item; the action's update handler has to run
  // again first.
  Application->Idle();
  EXPECT_TRUE(Module->RunItem->Enabled());
  Module->RunItem->Click();
  EXPECT_EQ(Module->Runs, 1);
  delete Module;
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST(MenuLayout, ReaderReportsMisplacedObjectsAndWrongReferences) {
  struct TCase {
    const char* Name;
    const char* Layout;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"item inside an action list",
       "object CmdModule: TCmdModule\n  object ActionList1: TActionList\n    object RunItem: TMenuItem\n    end\n"
       "  end\nend\n",
       "CmdModule.layout(3): Cannot put RunItem (TMenuItem) into action list ActionList1: only actions belong there"},
      {"action inside a menu",
       "object CmdModule: TCmdModule\n  object PopupMenu1: TPopupMenu\n    object RunCmd: TAction\n    end\n"
       "  end\nend\n",
       "CmdModule.layout(3): Cannot put RunCmd (TAction) into menu PopupMenu1: only menu items belong there"},
      {"action property naming a list",
       "object CmdModule: TCmdModule\n  object ActionList1: TActionList\n  end\n  object RunItem: TMenuItem\n"
       "    Action = ActionList1\n  end\nend\n",
       "CmdModule.layout(5): cannot set Action to ActionList1: ActionList1 is a TActionList, not an action"},
      {"shortcut text naming no key",
       "object CmdModule: TCmdModule\n  object RunCmd: TAction\n    ShortCut = 'Ctrl+Nowhere'\n  end\nend\n",
       "CmdModule.layout(3): bad value for ShortCut of TAction: 'Ctrl+Nowhere' is not a shortcut"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCmdModule Module(nullptr);
    try {
      ReadLayout(&Module, "CmdModule.layout", C.Layout);
      // Unlike FAIL, this does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << "the layout was accepted";
    } catch (const ELayoutError& E) {
      // Searching backwards from position 0 can match only at the start, so this checks a prefix
      // and the message may go on after it.
      EXPECT_EQ(E.Message().rfind(C.Expected, 0), 0u) << E.Message();
    }
  }
}

}  // namespace
