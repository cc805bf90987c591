/*
 * Tests actions, the lists that hold them and the reading of their properties from a layout. A
 * recording client stands in for the controls attached to an action, and a handler object notes
 * the Sender of the events it receives; the tests then compare these records with what should have
 * been told, and in what order. Many cases free or detach an object while a push or an update
 * round is running, to pin down who may still be reached. The idle tests go through the global
 * Application, so whatever they install there has to be gone again when they end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/ActnList.h"
#include "rtl/Application.h"
#include "rtl/ShortCut.h"
#include "rtl/tests/TestLayoutContext.h"
#include "testsupport/ComponentTestSupport.h"

using testlayout::Ident;
using testlayout::Int;
using testlayout::Str;

namespace {

// Records what an action tells it.
struct TRecordingClient : IActionClient {
  std::vector<TActionProperty> Changes;
  std::vector<TAction*> Freed;
  // Optional hook, run in the middle of a push, with which a test can change the action's client
  // list while it is being walked.
  std::function<void()> OnChange;
  void ActionChanged(TAction*, TActionProperty Property) override {
    // Recorded before the hook runs, so a client that unregisters itself in the hook still counts
    // the push that reached it.
    Changes.push_back(Property);
    if (OnChange) OnChange();
  }
  void ActionFreed(TAction* Sender) override { Freed.push_back(Sender); }
};

// Handlers the actions call; each records the Sender it got.
struct THandlers : TObject {
  std::vector<TObject*> Executed;
  std::vector<TObject*> Updated;
  // Optional hook that runs inside Execute and Update after the Sender is noted, so a test can
  // free objects while their caller is still at work.
  std::function<void(TObject*)> Then;
  void Execute(TObject* Sender) {
    Executed.push_back(Sender);
    if (Then) Then(Sender);
  }
  void Update(TObject* Sender) {
    Updated.push_back(Sender);
    if (Then) Then(Sender);
  }
  // Meant for OnUpdate, hence the note in Updated. The Sender must be a TAction, as the cast
  // result is used directly.
  void Disable(TObject* Sender) {
    Updated.push_back(Sender);
    dynamic_cast<TAction*>(Sender)->SetEnabled(false);
  }
  // Records nothing, so a test that sees an empty list knows that no other handler ran.
  void Fail(TObject*) { throw EInvalidOperation("update failed"); }
};

// An Index of -1 stands for belonging to no list, and an ImageIndex of -1 for having no image;
// other tests rely on these starting values.
TEST(Action, StartsEnabledVisibleWithoutImageShortcutOrList) {
  TAction A(nullptr);
  EXPECT_TRUE(A.Enabled());
  EXPECT_TRUE(A.Visible());
  EXPECT_FALSE(A.Checked());
  EXPECT_EQ(A.ImageIndex(), -1);
  EXPECT_EQ(A.ShortCut(), 0);
  EXPECT_EQ(A.Caption(), "");
  EXPECT_EQ(A.ActionList(), nullptr);
  EXPECT_EQ(A.Index(), -1);
  EXPECT_EQ(A.ClientCount(), 0);
}

// Runs through the four combinations of enabled and handler. Execute must return true exactly when
// the handler ran, not merely when the action is enabled.
TEST(Action, ExecuteRunsHandlerOnlyWhenEnabledAndSet) {
  struct TCase {
    const char* Name;
    bool Enabled;
    bool WithHandler;
    bool Runs;
  };
  const TCase Cases[] = {
      {"enabled with handler", true, true, true},
      {"disabled with handler", false, true, false},
      {"enabled without handler", true, false, false},
      {"disabled without handler", false, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THandlers H;
    TAction A(nullptr);
    A.SetEnabled(C.Enabled);
    if (C.WithHandler) A.OnExecute = Bind(&H, &THandlers::Execute);
    EXPECT_EQ(A.Execute(), C.Runs);
    // An assertion that ends the test, because the next check reads the first element.
    ASSERT_EQ(H.Executed.size(), C.Runs ? 1u : 0u);
    if (C.Runs) {
      EXPECT_EQ(H.Executed[0], &A);
    }
  }
}

TEST(Action, ExecuteDecidesOnAFreshState) {
  // Enabled at the last idle round, but the update handler now disables it.
  THandlers H;
  // The action is enabled when Execute is called. One update and no execution show that Execute
  // runs OnUpdate first and looks at Enabled only afterwards.
  TAction A(nullptr);
  A.OnExecute = Bind(&H, &THandlers::Execute);
  A.OnUpdate = Bind(&H, &THandlers::Disable);
  EXPECT_FALSE(A.Execute());
  EXPECT_EQ(H.Updated.size(), 1u);
  EXPECT_TRUE(H.Executed.empty());
  EXPECT_FALSE(A.Enabled());
}

// Execute must let the handler's exception through to its caller instead of turning it into a
// false result.
TEST(Action, ExecuteHandlerErrorPropagates) {
  THandlers H;
  TAction A(nullptr);
  A.OnExecute = Bind(&H, &THandlers::Fail);
  EXPECT_THROW(A.Execute(), EInvalidOperation);
}

// The result tells whether OnUpdate was set and called, not whether the handler changed the
// action.
TEST(Action, UpdateReportsWhetherAHandlerRan) {
  THandlers H;
  TAction A(nullptr);
  EXPECT_FALSE(A.Update());
  A.OnUpdate = Bind(&H, &THandlers::Update);
  EXPECT_TRUE(A.Update());
  ASSERT_EQ(H.Updated.size(), 1u);
  EXPECT_EQ(H.Updated[0], &A);
}

// Each row sets one property to the value it already has, then to a new one, then to the same new
// one again. Only the middle step may reach the client.
TEST(Action, PushesOnlyOnChange) {
  struct TCase {
    TActionProperty Property;
    std::function<void(TAction&)> SetSame;
    std::function<void(TAction&)> SetOther;
  };
  const TCase Cases[] = {
      {apCaption, [](TAction& A) { A.SetCaption("Run"); }, [](TAction& A) { A.SetCaption("Stop"); }},
      {apHint, [](TAction& A) { A.SetHint("Runs it"); }, [](TAction& A) { A.SetHint("Stops it"); }},
      {apImageIndex, [](TAction& A) { A.SetImageIndex(-1); }, [](TAction& A) { A.SetImageIndex(3); }},
      {apShortCut, [](TAction& A) { A.SetShortCut(0); }, [](TAction& A) { A.SetShortCut(scCtrl | 'R'); }},
      {apEnabled, [](TAction& A) { A.SetEnabled(true); }, [](TAction& A) { A.SetEnabled(false); }},
      {apVisible, [](TAction& A) { A.SetVisible(true); }, [](TAction& A) { A.SetVisible(false); }},
      {apChecked, [](TAction& A) { A.SetChecked(false); }, [](TAction& A) { A.SetChecked(true); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Property));
    TAction A(nullptr);
    // Caption and hint start empty, so they are given the values that SetSame repeats; the other
    // rows repeat the action's defaults. This is done before the client registers, or these two
    // pushes would be counted.
    A.SetCaption("Run");
    A.SetHint("Runs it");
    TRecordingClient Client;
    A.RegisterClient(&Client);
    C.SetSame(A);
    EXPECT_TRUE(Client.Changes.empty()) << "a value set to itself was pushed";
    C.SetOther(A);
    // Comparing the whole list checks both that one push came and that it named the right
    // property.
    EXPECT_EQ(Client.Changes, std::vector<TActionProperty>{C.Property});
    C.SetOther(A);
    EXPECT_EQ(Client.Changes.size(), 1u) << "the same new value was pushed twice";
    // Client is declared after A and so is destroyed first. Left registered, it would be told of
    // A's end when it no longer exists.
    A.UnregisterClient(&Client);
  }
}

// The category is stored but is no property that clients follow, so setting it must stay silent.
TEST(Action, CategoryIsNotPushed) {
  TAction A(nullptr);
  TRecordingClient Client;
  A.RegisterClient(&Client);
  A.SetCategory("Project");
  EXPECT_EQ(A.Category(), "Project");
  EXPECT_TRUE(Client.Changes.empty());
  A.UnregisterClient(&Client);
}

TEST(Action, ClientRegisteredTwiceIsToldOnceAndLeavesOnce) {
  TAction A(nullptr);
  TRecordingClient Client;
  A.RegisterClient(&Client);
  A.RegisterClient(&Client);
  // A null client is ignored: the count below stays at 1.
  A.RegisterClient(nullptr);
  EXPECT_EQ(A.ClientCount(), 1);
  A.SetCaption("x");
  EXPECT_EQ(Client.Changes.size(), 1u);
  // Registrations are not counted, so one call undoes both of the earlier ones.
  A.UnregisterClient(&Client);
  EXPECT_EQ(A.ClientCount(), 0);
  A.SetCaption("y");
  EXPECT_EQ(Client.Changes.size(), 1u);
}

TEST(Action, ClientThatUnregistersAnotherDuringPushIsSafe) {
  TAction A(nullptr);
  TRecordingClient First, Second, Third;
  // The first client removes itself and the second while the push is under way. The second must
  // then not be told, and the third must still get its turn although the list has shrunk in front
  // of it.
  First.OnChange = [&] {
    A.UnregisterClient(&First);
    A.UnregisterClient(&Second);
  };
  A.RegisterClient(&First);
  A.RegisterClient(&Second);
  A.RegisterClient(&Third);
  A.SetCaption("x");
  EXPECT_EQ(First.Changes.size(), 1u);
  EXPECT_TRUE(Second.Changes.empty()) << "a client gone before its turn was told";
  EXPECT_EQ(Third.Changes.size(), 1u);
  A.UnregisterClient(&Third);
}

// The clients outlive the action here. Each must get ActionFreed once, which is its cue to drop
// its pointer; the recorded pointers are only compared, never followed.
TEST(Action, FreedActionTellsEveryClientOnce) {
  TRecordingClient C1, C2;
  auto* A = new TAction(nullptr);
  A->RegisterClient(&C1);
  A->RegisterClient(&C2);
  delete A;
  EXPECT_EQ(C1.Freed, std::vector<TAction*>{A});
  EXPECT_EQ(C2.Freed, std::vector<TAction*>{A});
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST(ActionList, ActionsJoinInOrderAndKnowTheirIndex) {
  // Declared before List, so it is destroyed after it: the list goes first and the actions are
  // freed later by their owner.
  TComponent Owner(nullptr);
  TActionList List(nullptr);
  auto* A = new TAction(&Owner);
  auto* B = new TAction(&Owner);
  A->SetActionList(&List);
  B->SetActionList(&List);
  B->SetActionList(&List);  // already there: no second entry
  ASSERT_EQ(List.ActionCount(), 2);
  EXPECT_EQ(List.Actions(0), A);
  EXPECT_EQ(List.Actions(1), B);
  EXPECT_EQ(B->Index(), 1);
  // An index one past the end and a negative one both raise, whereas IndexOf answers -1 for
  // something that is not in the list.
  EXPECT_THROW(List.Actions(2), EListError);
  EXPECT_THROW(List.Actions(-1), EListError);
  EXPECT_EQ(List.IndexOf(nullptr), -1);
}

TEST(ActionList, ActionMovedBetweenListsLeavesTheOldKeepsItsOwner) {
  // Owning and listing are separate: Module owns the three actions and frees them, whichever list
  // they are in.
  TComponent Module(nullptr);
  auto* Ours = new TActionList(&Module);
  TActionList Host(nullptr);
  auto* Before = new TAction(&Module);
  auto* Moved = new TAction(&Module);
  auto* After = new TAction(&Module);
  for (TAction* A : {Before, Moved, After}) A->SetActionList(Ours);
  auto* HostAction = new TAction(&Host);
  HostAction->SetActionList(&Host);

  // Joining a list takes the action out of its former one. Moved goes behind HostAction, and After
  // slips from index 2 to 1 in the old list.
  Moved->SetActionList(&Host);
  EXPECT_EQ(Moved->ActionList(), &Host);
  EXPECT_EQ(Moved->Owner(), &Module);
  EXPECT_EQ(Moved->Index(), 1);  // after the host's own
  EXPECT_EQ(Ours->ActionCount(), 2);
  EXPECT_EQ(Ours->IndexOf(Moved), -1);
  EXPECT_EQ(After->Index(), 1);  // closed up behind it

  // A null list means leaving the current one without joining another; the host's own action stays
  // behind.
  Moved->SetActionList(nullptr);
  EXPECT_EQ(Moved->Index(), -1);
  EXPECT_EQ(Host.ActionCount(), 1);
}

TEST(ActionList, FreedActionLeavesItsList) {
  TActionList List(nullptr);
  auto* A = new TAction(nullptr);
  auto* B = new TAction(nullptr);
  A->SetActionList(&List);
  B->SetActionList(&List);
  // The action takes itself out of the list while being destroyed, so B moves up to index 0 and
  // the list holds no dangling entry.
  delete A;
  ASSERT_EQ(List.ActionCount(), 1);
  EXPECT_EQ(List.Actions(0), B);
  delete B;
  EXPECT_EQ(List.ActionCount(), 0);
}

TEST(ActionList, FreedListDetachesActionsWithoutFreeingThem) {
  TComponent Owner(nullptr);
  auto* List = new TActionList(nullptr);
  auto* A = new TAction(&Owner);
  A->SetActionList(List);
  // The list does not own its actions. The owner still counts one component, and the action must
  // have forgotten the list.
  delete List;
  ASSERT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(A->ActionList(), nullptr);
  EXPECT_EQ(A->Index(), -1);
  A->SetActionList(nullptr);  // must not reach the freed list
}

TEST(ActionList, OwnerFreesListAndActionsInAnyOrder) {
  // The list first, then the actions, and the reverse: neither reaches the other once freed.
  for (bool ListFirst : {true, false}) {
    SCOPED_TRACE(ListFirst ? "list created first" : "actions created first");
    auto* Module = new TComponent(nullptr);
    TActionList* List = ListFirst ? new TActionList(Module) : nullptr;
    auto* A = new TAction(Module);
    auto* B = new TAction(Module);
    // In the second round the list is made after its actions, which reverses the order in which
    // the owner frees them.
    if (!List) List = new TActionList(Module);
    // The names are needed because the watch's record is compared by name.
    List->SetName("List");
    A->SetName("A");
    B->SetName("B");
    A->SetActionList(List);
    B->SetActionList(List);
    TFreeWatch Watch;
    // The element type is spelled out because the pointers have different types, from which the
    // loop could not deduce a common one.
    for (TComponent* C : std::initializer_list<TComponent*>{List, A, B}) C->FreeNotification(&Watch);
    delete Module;
    // The owner frees the last made first; each goes once, and none is reached after it went.
    EXPECT_EQ(Watch.Freed,
              ListFirst ? (std::vector<std::string>{"B", "A", "List"}) : (std::vector<std::string>{"List", "B", "A"}));
  }
}

TEST(ActionList, UpdateActionsUpdatesEveryActionAndLeavesOthersAlone) {
  THandlers H;
  TActionList List(nullptr);
  TAction Updated(nullptr), Plain(nullptr);
  Updated.OnUpdate = Bind(&H, &THandlers::Disable);
  Updated.SetActionList(&List);
  Plain.SetActionList(&List);
  TRecordingClient Client;
  Plain.RegisterClient(&Client);
  // Called directly, without Application. The action with a handler is disabled by it; the one
  // without must not change or push anything.
  List.UpdateActions();
  EXPECT_EQ(H.Updated, std::vector<TObject*>{&Updated});
  EXPECT_FALSE(Updated.Enabled());
  EXPECT_TRUE(Plain.Enabled());
  EXPECT_TRUE(Client.Changes.empty()) << "an action without OnUpdate changed";
  Plain.UnregisterClient(&Client);
  Updated.SetActionList(nullptr);
  Plain.SetActionList(nullptr);
}

TEST(ActionList, UpdateHandlerRunsOnApplicationIdle) {
  THandlers H;
  auto* List = new TActionList(nullptr);
  TAction A(nullptr);
  A.OnUpdate = Bind(&H, &THandlers::Update);
  A.SetActionList(List);
  // The list hooks itself to the application's idle event without any call from the test, so it
  // also has to unhook itself when freed.
  EXPECT_TRUE(Application->OnIdle.HasHandlerOf(List));
  Application->Idle();
  Application->Idle();
  EXPECT_EQ(H.Updated.size(), 2u);
  delete List;
  EXPECT_FALSE(Application->OnIdle.HasHandlerOf(List));
  // The action outlives its list and still has its handler, so a third update here would mean that
  // the idle event still reached the freed list.
  Application->Idle();
  EXPECT_EQ(H.Updated.size(), 2u) << "a freed list still updated its former actions";
}

TEST(ActionList, UpdateHandlerThatFreesAnotherActionOfTheList) {
  THandlers H;
  TActionList List(nullptr);
  auto* Killer = new TAction(nullptr);
  auto* Victim = new TAction(nullptr);
  Killer->SetActionList(&List);
  Victim->SetActionList(&List);
  Killer->OnUpdate = Bind(&H, &THandlers::Update);
  Victim->OnUpdate = Bind(&H, &THandlers::Update);
  // Killer comes first in the list and frees Victim before its turn. The round has to notice this:
  // H.Updated must hold Killer alone. The check of the Sender keeps Victim's handler from freeing
  // its own action.
  H.Then = [&](TObject* Sender) {
    if (Sender == Killer) delete Victim;
  };
  List.UpdateActions();
  EXPECT_EQ(H.Updated, std::vector<TObject*>{Killer});
  EXPECT_EQ(List.ActionCount(), 1);
  delete Killer;
}

TEST(ActionList, UpdateHandlerThatFreesItsOwnListOnIdle) {
  THandlers H;
  // On the heap, because the first handler deletes it. The actions are local and survive it, so
  // their links to the list can be checked afterwards.
  auto* List = new TActionList(nullptr);
  TAction First(nullptr), Second(nullptr);
  First.SetActionList(List);
  Second.SetActionList(List);
  First.OnUpdate = Bind(&H, &THandlers::Update);
  Second.OnUpdate = Bind(&H, &THandlers::Update);
  H.Then = [&](TObject*) {
    delete List;
    // Cleared so that a second call of the hook would delete null, which does nothing. A round
    // that wrongly went on then shows up as a second entry in H.Updated.
    List = nullptr;
  };
  Application->Idle();
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(H.Updated, std::vector<TObject*>{&First}) << "the round went on in a freed list";
  EXPECT_EQ(Second.ActionList(), nullptr);
}

// A direct call lets the error out and ends the round there, so Later is not updated. The idle
// round, tested next, behaves differently.
TEST(ActionList, UpdateActionsPropagatesTheFirstError) {
  THandlers H;
  TActionList List(nullptr);
  TAction Failing(nullptr), Later(nullptr);
  Failing.OnUpdate = Bind(&H, &THandlers::Fail);
  Later.OnUpdate = Bind(&H, &THandlers::Update);
  Failing.SetActionList(&List);
  Later.SetActionList(&List);
  EXPECT_THROW(List.UpdateActions(), EInvalidOperation);
  EXPECT_TRUE(H.Updated.empty());
  Failing.SetActionList(nullptr);
  Later.SetActionList(nullptr);
}

// During idle an error is reported and does not stop the round: Later is still updated. The
// report's title is the name of the failing action, so the user can tell which one it was.
TEST(ActionList, IdleReportsAFailingUpdateAndGoesOn) {
  THandlers H;
  TActionList List(nullptr);
  TAction Failing(nullptr), Later(nullptr);
  Failing.SetName("CompileCmd");
  Failing.OnUpdate = Bind(&H, &THandlers::Fail);
  Later.OnUpdate = Bind(&H, &THandlers::Update);
  Failing.SetActionList(&List);
  Later.SetActionList(&List);
  std::vector<std::string> Reports;
  Application->SetReporter(
      [&](const std::string& Title, const std::string& Message) { Reports.push_back(Title + " | " + Message); });
  Application->Idle();
  // Application is shared by the tests and the reporter refers to the local Reports, so it must be
  // removed before this test ends.
  Application->SetReporter(nullptr);
  EXPECT_EQ(Reports, std::vector<std::string>{"CompileCmd | update failed"});
  EXPECT_EQ(H.Updated, std::vector<TObject*>{&Later});
  Failing.SetActionList(nullptr);
  Later.SetActionList(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Layout hooks

TEST(ActionLayout, ReadsEveryProperty) {
  THandlers H;
  testlayout::TTestLayoutContext Context;
  // Event properties are written as method names, so the context must know both methods before the
  // properties are read.
  Context.Methods["WarningControlCmdExecute"] = Bind(&H, &THandlers::Execute);
  Context.Methods["WarningControlCmdUpdate"] = Bind(&H, &THandlers::Update);
  TAction A(nullptr);
  EXPECT_TRUE(A.ReadProperty("Name", Ident("WarningControlCmd"), Context));
  EXPECT_TRUE(A.ReadProperty("Category", Str("Project"), Context));
  EXPECT_TRUE(A.ReadProperty("Caption", Str("Warnings..."), Context));
  // Written in lower case on purpose: property names are matched without regard to case.
  EXPECT_TRUE(A.ReadProperty("hint", Str("Compiler Warning Options"), Context));
  EXPECT_TRUE(A.ReadProperty("ImageIndex", Int(4), Context));
  EXPECT_TRUE(A.ReadProperty("ShortCut", Int(scCtrl | 'W'), Context));
  EXPECT_TRUE(A.ReadProperty("Enabled", Ident("False"), Context));
  EXPECT_TRUE(A.ReadProperty("Visible", Ident("False"), Context));
  EXPECT_TRUE(A.ReadProperty("Checked", Ident("True"), Context));
  EXPECT_TRUE(A.ReadProperty("OnExecute", Ident("WarningControlCmdExecute"), Context));
  EXPECT_TRUE(A.ReadProperty("OnUpdate", Ident("WarningControlCmdUpdate"), Context));
  EXPECT_EQ(A.Name(), "WarningControlCmd");
  EXPECT_EQ(A.Category(), "Project");
  EXPECT_EQ(A.Caption(), "Warnings...");
  EXPECT_EQ(A.Hint(), "Compiler Warning Options");
  EXPECT_EQ(A.ImageIndex(), 4);
  EXPECT_EQ(A.ShortCut(), scCtrl | 'W');
  EXPECT_FALSE(A.Enabled());
  EXPECT_FALSE(A.Visible());
  EXPECT_TRUE(A.Checked());
  // The layout has just set Enabled to False, and Execute would refuse to run the handler.
  A.SetEnabled(true);
  EXPECT_TRUE(A.Execute());
  EXPECT_EQ(H.Executed, std::vector<TObject*>{&A});
  // The one update comes from Execute itself, which calls OnUpdate before it decides.
  EXPECT_EQ(H.Updated, std::vector<TObject*>{&A});
}

TEST(ActionLayout, ShortCutMayBeWrittenAsText) {
  testlayout::TTestLayoutContext Context;
  TAction A(nullptr);
  EXPECT_TRUE(A.ReadProperty("ShortCut", Str("Ctrl+F9"), Context));
  // F9 is the eighth key after F1. The same property also takes the number itself, as in the test
  // above.
  EXPECT_EQ(A.ShortCut(), scCtrl | (vkF1 + 8));
  EXPECT_THROW(A.ReadProperty("ShortCut", Str("Hyper+Q"), Context), EConvertError);
}

TEST(ActionLayout, UnknownNamesAndWrongValuesAreRefused) {
  testlayout::TTestLayoutContext Context;
  TAction A(nullptr);
  // An unknown name gives false, which leaves it to the caller to react; a known name with an
  // unusable value raises instead.
  EXPECT_FALSE(A.ReadProperty("Colour", Str("red"), Context));
  EXPECT_THROW(A.ReadProperty("Caption", Int(3), Context), EConvertError);
  EXPECT_THROW(A.ReadProperty("Enabled", Ident("Maybe"), Context), EConvertError);
  // 2 to the power of 40 does not fit a 32-bit int and must be refused, not cut down to its low
  // bits, which are 0 and would pass for a valid index.
  EXPECT_THROW(A.ReadProperty("ImageIndex", Int(1LL << 40), Context), EConvertError);
  EXPECT_THROW(A.ReadProperty("OnExecute", Ident("NoSuchMethod"), Context), EComponentError);
  // The refused values must leave the action as it was: still enabled and without a handler.
  EXPECT_TRUE(A.Enabled());
  EXPECT_FALSE(A.OnExecute);
}

TEST(ActionLayout, ListAdoptsActionsWrittenInsideAndRefusesOthers) {
  TComponent Module(nullptr);
  auto* List = new TActionList(&Module);
  List->SetName("ActionList1");
  auto* A = new TAction(&Module);
  // ReadChild puts the action into the list but leaves its owner alone, so Module still frees it.
  List->ReadChild(A);
  EXPECT_EQ(A->ActionList(), List);
  EXPECT_EQ(A->Owner(), &Module);
  auto* Stranger = new TComponent(&Module);
  Stranger->SetName("Button1");
  // Written out instead of using EXPECT_THROW so that the message can be examined: it must name
  // both the component and the list that refused it.
  try {
    List->ReadChild(Stranger);
    FAIL() << "a component that is no action joined the list";
  } catch (const EComponentError& E) {
    EXPECT_NE(E.Message().find("Button1"), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find("ActionList1"), std::string::npos) << E.Message();
  }
  // The refused component must not have been added before the error was raised.
  EXPECT_EQ(List->ActionCount(), 1);
}

}  // namespace
