// The "Warnings..." command through its real layout, the real dialogs and scripted keys.
#include <initializer_list>

#include "drivers/ScriptedDriver.h"
#include "expert/NoWarnAbout.h"
#include "expert/NoWarnForm.h"
#include "expert/WarningCatalogue.h"
#include "expert/tests/ExpertFixture.h"
#include "rtl/Hotkeys.h"
#include "testsupport/ComponentTestSupport.h"

namespace {

// Element numbers become bits, so {1, 4} gives 0x02 + 0x10 = 0x12 in byte 0, and a repeated number
// changes nothing.
TWarningSet SetOf(std::initializer_list<int> Elements) {
  TWarningSet S;
  for (int E : Elements) S = WarningSetInclude(S, E);
  return S;
}

// Also sets the elements that have no row in the dialog, so a test can tell clearing the six rows
// from clearing the whole set.
TWarningSet AllElements() {
  TWarningSet S;
  S.Bytes.fill(0xFF);
  return S;
}

// Scripted keys, and what each Warnings dialog showed when it opened: "010010" for rows 1
// and 4 checked.
class TRecordingDriver : public TScriptedDriver {
public:
  void Shown(TCustomForm& Form) override {
    TScriptedDriver::Shown(Form);
    if (auto* W = dynamic_cast<TWarnngForm*>(&Form)) {
      std::string Checks;
      // Read as the dialog opens, before the queued keys act on it, so the string reflects what
      // was loaded from the project and not what the script toggled.
      for (int I = 0; I < W->WarningsList->Items().Count(); ++I) Checks += W->WarningsList->Checked(I) ? '1' : '0';
      ShownChecks.push_back(Checks);
    }
    if (auto* A = dynamic_cast<TAboutWarnDlg*>(&Form)) {
      EXPECT_EQ(A->Owner()->ClassName(), "TWarnngForm");
      // Registers the watch with each About dialog, so that its destruction is counted in
      // Abouts.Freed even though the test holds no pointer to it.
      A->FreeNotification(&Abouts);
    }
  }
  std::vector<std::string> ShownChecks;
  // Has to outlive the dialogs that notify it, so tests create the driver before they run the
  // command.
  TFreeWatch Abouts;
};

// The package's dialogs that Application still owns, at any depth.
int DialogsLeft(const TComponent* Owner = Application) {
  int N = 0;
  for (int I = 0; I < Owner->ComponentCount(); ++I) {
    TComponent* C = Owner->Components(I);
    if (dynamic_cast<TWarnngForm*>(C) || dynamic_cast<TAboutWarnDlg*>(C)) ++N;
    // An About dialog is owned by the Warnings dialog and not by Application directly, so a search
    // of the top level alone would miss it.
    N += DialogsLeft(C);
  }
  return N;
}

class TWarningsCommandTest : public TExpertTest {
protected:
  // If one of the assertions fails, SetUp returns early and gtest skips the test body, so no test
  // runs with Module or Action still null.
  void SetUp() override {
    TExpertTest::SetUp();
    StartPackage();
    ASSERT_TRUE(Reports.Titles.empty());
    ASSERT_NE(ProductStartup->WarningCmds(), nullptr);
    Module = ProductStartup->WarningCmds();
    Action = Module->WarningControlCmd;
  }

  // The idle pass is what brings the action's enabled state up to date with the newly opened
  // project. Without it Execute would still find the command disabled and do nothing.
  TProject* OpenHello() {
    TProject* P = OpenProject("");
    Application->Idle();
    return P;
  }

  // Both pointers are borrowed from the running package; the fixture must not delete them.
  TWarningCmds* Module = nullptr;
  TAction* Action = nullptr;
};

TEST_F(TWarningsCommandTest, DisabledWithoutAnActiveProjectEvenWithADefaultProject) {
  WriteFile(Folder / "default.tpr", "program default;\nbegin\nend.\n");
  TInterfacePtr<TProject> Default = TProject::Open(Folder / "default.tpr");
  // A default project is set while none is open in the IDE, so a command that fell back on
  // DefProject would wrongly become enabled here.
  DefProject = Default.Get();
  Application->Idle();
  EXPECT_FALSE(Action->Enabled());
  TMenuItem* Item = Ide->MainWindow()->FindMenuItem("Project/Warnings...");
  ASSERT_NE(Item, nullptr);
  EXPECT_FALSE(Item->Enabled());

  OpenHello();
  EXPECT_TRUE(Action->Enabled());
  EXPECT_TRUE(Item->Enabled());
  Ide->CloseProject();
  Application->Idle();
  EXPECT_FALSE(Action->Enabled());
  EXPECT_FALSE(Item->Enabled());
}

// Run anyway, it stops before any dialog shows and frees the one it made.
TEST_F(TWarningsCommandTest, ExecutedWithoutAProjectRaisesOopsAndShowsNothing) {
  TRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  // Bait for a dialog that should not open: if one did, it would use up this key, and Pending
  // would no longer be 1.
  Driver.Queue("Enter");
  const int Before = Application->ComponentCount();
  try {
    // Calling the handler directly bypasses the action's enabled check, so the handler's own test
    // for a project is reached.
    Module->WarningControlCmdExecute(nullptr);
    ADD_FAILURE() << "no error raised";
  } catch (const Exception& E) {
    // Comparing the class name demands exactly Exception, while the catch clause alone would also
    // accept a descendant.
    EXPECT_EQ(E.ClassName(), "Exception");
    EXPECT_EQ(E.Message(), "Oops");
  }
  EXPECT_TRUE(Driver.ShownForms().empty());
  EXPECT_EQ(Driver.Pending(), 1);
  EXPECT_EQ(DialogsLeft(), 0);
  EXPECT_EQ(Application->ComponentCount(), Before);
  // Through the action, the disabled command does not run at all.
  EXPECT_FALSE(Action->Execute());
  EXPECT_TRUE(Driver.ShownForms().empty());
  EXPECT_TRUE(Reports.Titles.empty());
}

TEST_F(TWarningsCommandTest, DialogShowsTheSetAndOkAloneWritesItBack) {
  // Each row gives the set before, the scripted keys, the checks seen at opening and the state
  // afterwards. For example, {1, 4, 6, 103} opens as "010010"; Space checks row 0, the click
  // unchecks row 4, and Enter writes back {0, 1, 6, 103}. Elements 6 and 103 have no row and pass
  // through untouched.
  const struct {
    const char* Name;
    TWarningSet Before;
    const char* Keys;
    const char* Shown;
    TWarningSet After;
    bool Modified;
  } Cases[] = {
      {"rows 1 and 4 shown, Esc", SetOf({1, 4}), "Esc", "010010", SetOf({1, 4}), false},
      {"row i is element i", SetOf({0, 2, 7}), "Esc", "101000", SetOf({0, 2, 7}), false},
      {"OK without a change still marks the project", SetOf({1, 4}), "Enter", "010010", SetOf({1, 4}), true},
      {"OK by click", SetOf({1, 4}), "Click:OKButton", "010010", SetOf({1, 4}), true},
      {"Cancel after toggling", SetOf({1, 4}), "Space Click:WarningsList:4 Click:CancelButton", "010010", SetOf({1, 4}),
       false},
      {"Esc after toggling", SetOf({1, 4}), "Click:WarningsList:2 Esc", "010010", SetOf({1, 4}), false},
      {"the close box after toggling", SetOf({1, 4}), "Space Close", "010010", SetOf({1, 4}), false},
      {"host elements 6 and 103 survive OK", SetOf({1, 4, 6, 103}), "Space Click:WarningsList:4 Enter", "010010",
       SetOf({0, 1, 6, 103}), true},
      {"unchecking all six removes 0 to 5 only", AllElements(),
       "Click:WarningsList:0 Click:WarningsList:1 Click:WarningsList:2 Click:WarningsList:3 Click:WarningsList:4 "
       "Click:WarningsList:5 Enter",
       "111111",
       WarningSetExclude(
           WarningSetExclude(
               WarningSetExclude(WarningSetExclude(WarningSetExclude(WarningSetExclude(AllElements(), 0), 1), 2), 3),
               4),
           5),
       true},
      {"checking all six adds all six", SetOf({}),
       "Home Space Down Space Down Space Down Space Down Space End Space Enter", "000000", SetOf({0, 1, 2, 3, 4, 5}),
       true},
      {"the last row is the sixth element", SetOf({}), "End Space Enter", "000000", SetOf({5}), true},
  };
  TProject* P = OpenHello();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRecordingDriver Driver;
    TFormDriverScope Scope(&Driver);
    Driver.Queue(C.Keys);
    P->Values().WarningSet = C.Before;
    // All rows share one project, so both flags are reset; otherwise an earlier OK would leave
    // Modified set for a following Cancel case.
    P->State() = {/*Modified=*/false, /*UpToDate=*/true};
    EXPECT_TRUE(Action->Execute());
    EXPECT_EQ(Driver.ShownForms(), std::vector<std::string>{"WarnngForm"});
    EXPECT_EQ(Driver.ShownChecks, std::vector<std::string>{C.Shown});
    // Leftover keys would mean the dialog closed sooner than the script intended.
    EXPECT_EQ(Driver.Pending(), 0);
    EXPECT_EQ(P->Values().WarningSet, C.After);
    EXPECT_EQ(P->State().Modified, C.Modified);
    // OK marks the project as modified and out of date together, even when the set is the same as
    // before.
    EXPECT_EQ(P->State().UpToDate, !C.Modified);
    EXPECT_EQ(DialogsLeft(), 0);
  }
  EXPECT_TRUE(Reports.Titles.empty());
}

// Each opening reads the set afresh: nothing is kept in the command or the dialog.
TEST_F(TWarningsCommandTest, EachOpeningShowsTheSetAsItIsThen) {
  TProject* P = OpenHello();
  P->Values().WarningSet = SetOf({1, 4});
  TRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  Driver.Queue("Space Enter");
  Action->Execute();
  Driver.Queue("Esc");
  Action->Execute();
  P->Values().WarningSet = SetOf({5, 6});
  Driver.Queue("Esc");
  Action->Execute();
  // The first run starts from {1, 4}, and Space adds row 0, so the second opens as "110010". The
  // direct assignment of {5, 6} then shows as "000001", because element 6 has no row.
  EXPECT_EQ(Driver.ShownChecks, (std::vector<std::string>{"010010", "110010", "000001"}));
  EXPECT_EQ(P->Values().WarningSet, SetOf({5, 6}));
}

// Each About click makes another dialog owned by the Warnings dialog, and they all go with it.
TEST_F(TWarningsCommandTest, AboutThreeTimesThenOk) {
  TProject* P = OpenHello();
  P->Values().WarningSet = SetOf({1, 4});
  const int Before = Application->ComponentCount();
  TRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  // The click leaves the focus on About, so OK is clicked rather than Enter pressed.
  Driver.Queue("Click:AboutButton Enter Alt+A Esc Click:AboutButton Close Click:OKButton");
  EXPECT_TRUE(Action->Execute());
  const std::vector<std::string>& Shown = Driver.ShownForms();
  ASSERT_EQ(Shown.size(), 4u);
  EXPECT_EQ(Shown[0], "WarnngForm");
  // Just the start of the name is compared, so several About dialogs alive under one owner may
  // carry different endings.
  for (size_t I = 1; I < Shown.size(); ++I) EXPECT_TRUE(Shown[I].starts_with("AboutWarnDlg")) << Shown[I];
  EXPECT_EQ(Driver.ShownChecks, std::vector<std::string>{"010010"});
  EXPECT_EQ(Driver.Pending(), 0);
  // All three were still owned by the Warnings dialog after being closed, and were freed along
  // with it.
  EXPECT_EQ(Driver.Abouts.Freed.size(), 3u);
  EXPECT_EQ(DialogsLeft(), 0);
  EXPECT_EQ(Application->ComponentCount(), Before);
  EXPECT_EQ(P->Values().WarningSet, SetOf({1, 4}));
  EXPECT_TRUE(P->State().Modified);
}

// A dialog left waiting is an error naming it; the set stays and every dialog is freed.
TEST_F(TWarningsCommandTest, RunningOutOfKeysIsAnErrorNamingTheDialog) {
  // Neither script closes the Warnings dialog. Down and Space toggle row 1 first, so a set written
  // back on the error path would differ from {1, 4}.
  const struct {
    const char* Keys;
    const char* Waiting;
    std::size_t AboutsFreed;
  } Cases[] = {
      {"Down Space", "\"Warnings\" (WarnngForm)", 0},
      {"Down Space Click:AboutButton", "\"Tavrin Warning Expert\" (AboutWarnDlg)", 1},
  };
  TProject* P = OpenHello();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys);
    P->Values().WarningSet = SetOf({1, 4});
    P->State() = {false, true};
    TRecordingDriver Driver;
    TFormDriverScope Scope(&Driver);
    Driver.Queue(C.Keys);
    try {
      Action->Execute();
      ADD_FAILURE() << "no error raised";
    } catch (const EInputError& E) {
      // The message must name the dialog that is waiting for input, which is the About dialog when
      // that one is on top.
      EXPECT_NE(E.Message().find(C.Waiting), std::string::npos) << E.Message();
    }
    EXPECT_EQ(P->Values().WarningSet, SetOf({1, 4}));
    EXPECT_FALSE(P->State().Modified);
    EXPECT_TRUE(P->State().UpToDate);
    // The exception leaves through the open dialogs, and freeing the Warnings dialog must take its
    // About dialog along.
    EXPECT_EQ(Driver.Abouts.Freed.size(), C.AboutsFreed);
    EXPECT_EQ(DialogsLeft(), 0);
  }
}

TEST_F(TWarningsCommandTest, ProjectMenuOffersTheCommandAfterTheOptionsItem) {
  TMenuItem* Project = Ide->MainWindow()->FindMenuItem("Project");
  ASSERT_NE(Project, nullptr);
  std::vector<std::string> Captions;
  // The hotkey marks are stripped so that the list compares the words and their order, whichever
  // letters are chosen as accelerators.
  for (int I = 0; I < Project->Count(); ++I) Captions.push_back(StripHotkey(Project->Items(I)->Caption()));
  EXPECT_EQ(Captions, (std::vector<std::string>{"Options...", "Warnings...", "Compile", "Build", "Stop",
                                                "Show Command Line", "Messages..."}));

  TMenuItem* Item = Ide->MainWindow()->FindMenuItem("Project/Warnings...");
  ASSERT_NE(Item, nullptr);
  // The item must carry the very action the module holds, since its enabled state and its click
  // both come from there.
  EXPECT_EQ(Item->Action(), Action);
  TRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  // Without a project the item is greyed out and a click does nothing.
  Application->Idle();
  Driver.Queue("Enter");
  Item->Click();
  EXPECT_TRUE(Driver.ShownForms().empty());

  TProject* P = OpenHello();
  P->Values().WarningSet = SetOf({1, 4});
  P->State() = {false, true};
  // Drops the Enter left over from the ignored click. If it stayed queued, it would accept the
  // dialog before Space could toggle row 0.
  Driver.Clear();
  Driver.Queue("Space Enter");
  Item->Click();
  EXPECT_EQ(Driver.ShownChecks, std::vector<std::string>{"010010"});
  // Space checks row 0, which the dialog starts on, so {1, 4} becomes {0, 1, 4}.
  EXPECT_EQ(P->Values().WarningSet, SetOf({0, 1, 4}));
  EXPECT_TRUE(P->State().Modified);
  EXPECT_FALSE(P->State().UpToDate);
  EXPECT_TRUE(Reports.Titles.empty());
}

}  // namespace
