/*
 * Checks when the startup object subscribes to the host's events, when it creates its command
 * module, and how both are undone. Tests start the IDE or the whole package through the fixture,
 * then look at the global event lists, the module pointer and the main window's menu and actions.
 * Many end with StopStartup and search the event lists again by an address saved beforehand. State
 * such as HexDisplayPrefix must be set before StartPackage, because the choice between idle and
 * active is made there.
 */
#include "expert/tests/ExpertFixture.h"

namespace {

// A false result means at least one of the three project hooks is missing, not that none is left.
// AnyHandlerOf answers that stricter question and also covers MainFormCreated.
bool HooksSubscribed() {
  TProductStartup* S = ProductStartup;
  return EvBeforeCompile.Contains(Bind(S, &TProductStartup::BeforeCompileHandler)) &&
         EvProjectSaved.Contains(Bind(S, &TProductStartup::ProjectSavedHandler)) &&
         EvProjectCreated.Contains(Bind(S, &TProductStartup::ProjectCreatedHandler));
}

// Takes a bare address so that a pointer saved before StopStartup can still be looked up without
// touching the object.
bool AnyHandlerOf(const void* Obj) {
  return MainFormCreated.HasHandlerOf(Obj) || EvBeforeCompile.HasHandlerOf(Obj) || EvProjectSaved.HasHandlerOf(Obj) ||
         EvProjectCreated.HasHandlerOf(Obj);
}

using TStartupTest = TExpertTest;

TEST_F(TStartupTest, WaitingUntilTheMainWindowIsAnnounced) {
  StartIde();
  IDERegister();
  ASSERT_NE(ProductStartup, nullptr);
  EXPECT_TRUE(MainFormCreated.Contains(Bind(ProductStartup, &TProductStartup::MainFormCreatedHandler)));
  EXPECT_FALSE(HooksSubscribed());
  EXPECT_EQ(ProductStartup->WarningCmds(), nullptr);
  const void* Startup = ProductStartup;
  StopStartup();  // unloading while waiting
  EXPECT_FALSE(AnyHandlerOf(Startup));
}

// Only the exact text "0x" keeps the package idle.
TEST_F(TStartupTest, HexPrefixDecidesWhetherThePackageStarts) {
  // "0X" shows that case counts, and "0x " and " 0x" show that the prefix is not trimmed before
  // the comparison.
  const struct {
    const char* Prefix;
    bool Active;
  } Cases[] = {{"0x", false}, {"0X", true}, {"$", true}, {"", true}, {"0x ", true}, {" 0x", true}, {"&H", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Prefix);
    HexDisplayPrefix = C.Prefix;
    StartPackage();
    EXPECT_EQ(HooksSubscribed(), C.Active);
    EXPECT_EQ(ProductStartup->WarningCmds() != nullptr, C.Active);
    EXPECT_EQ(Ide->MainWindow()->FindMenuItem("Project/Warnings...") != nullptr, C.Active);
    const void* Startup = ProductStartup;
    StopStartup();
    EXPECT_FALSE(AnyHandlerOf(Startup));
    // The next round starts its own IDE and package, so this round's window and application
    // components must be gone first.
    Ide.reset();
    Application->Terminate();
  }
}

TEST_F(TStartupTest, IdlePackageLeavesProjectFilesAndSwitchesAlone) {
  HexDisplayPrefix = "0x";
  StartPackage();
  TProject* P = OpenProject("[Warnings]\r\nSymbolLibrary=0\r\n");
  // The mask 0x3F covers bits 0 to 5, the elements of the six warning kinds.
  EXPECT_EQ(P->Values().WarningSet.Bytes[0] & 0x3F, 0);  // nothing read in
  // The alternating pattern makes a handler that wrote a uniform or shifted set of switches
  // visible below.
  DefOptions.WarningSwitches = {true, false, true, false, true, false};
  bool Cancel = false;
  EvBeforeCompile.Raise(Ide.get(), P, ctMake, Cancel);
  EXPECT_EQ(DefOptions.WarningSwitches, (std::array<bool, 6>{true, false, true, false, true, false}));
  Ide->SaveProject();
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n");
  EXPECT_EQ(ReadFile(Folder / "hello.tof").find("[Warnings]\r\nSymbolLibrary=0\r\n"), 0u);
  EXPECT_EQ(ReadFile(Folder / "hello.tof").find("SymbolDeprecated"), std::string::npos);
}

TEST_F(TStartupTest, ActiveAfterAFullStartAndUnloadTakesEverythingBack) {
  StartPackage();
  ASSERT_TRUE(HooksSubscribed());
  TWarningCmds* Module = ProductStartup->WarningCmds();
  ASSERT_NE(Module, nullptr);
  EXPECT_EQ(Module->Owner(), Application);
  TAction* Action = Module->WarningControlCmd;
  // The action has left the module's own list for the main window's, so unloading has to take it
  // out of there too.
  EXPECT_EQ(Action->ActionList(), Ide->MainWindow()->ActionList());
  const void* Startup = ProductStartup;
  StopStartup();
  EXPECT_FALSE(AnyHandlerOf(Startup));
  EXPECT_EQ(Application->FindComponent("WarningCmds"), nullptr);
  // Searched by name, because Action may no longer point to a living object after StopStartup.
  for (int I = 0; I < Ide->MainWindow()->ActionList()->ActionCount(); ++I)
    EXPECT_NE(Ide->MainWindow()->ActionList()->Actions(I)->Name(), "WarningControlCmd");
}

TEST_F(TStartupTest, PlacementFailureFreesTheModuleReportsAndKeepsTheHooks) {
  StartPackage(/*WithOptionsItem=*/false);
  ASSERT_EQ(Reports.Titles.size(), 1u);
  EXPECT_EQ(Reports.Titles[0], "MainFormCreated");
  EXPECT_NE(Reports.Messages[0].find("ProjectOptionsItem"), std::string::npos);
  EXPECT_EQ(ProductStartup->WarningCmds(), nullptr);
  EXPECT_EQ(Application->FindComponent("WarningCmds"), nullptr);
  EXPECT_EQ(Ide->MainWindow()->FindMenuItem("Project/Warnings..."), nullptr);
  EXPECT_TRUE(HooksSubscribed());
  // The project hooks still work: the stored choice is read in.
  TProject* P = OpenProject("[Warnings]\r\nSymbolLibrary=0\r\n");
  // SymbolLibrary is element 1, so storing 0 clears bit 1: 0x3F without 0x02 is 0x3D. The five
  // kinds with no stored key come out set.
  EXPECT_EQ(P->Values().WarningSet.Bytes[0] & 0x3F, 0x3D);
  const void* Startup = ProductStartup;
  StopStartup();
  EXPECT_FALSE(AnyHandlerOf(Startup));
}

TEST_F(TStartupTest, TargetOfAnotherClassIsAnInvalidCastAndNothingMoves) {
  StartIde();
  // "ProjectCompileCmd" is an action, not a menu item.
  auto* Module = new TWarningCmds(Application);
  TMenuItem* Item = Module->WarningsItem;
  // The target has to be looked up and cast before anything is moved. Otherwise the exception
  // would leave the item or the action half transferred, which the parent, owner and action list
  // checks would show.
  EXPECT_THROW(InsertIDEMenuItem("ProjectCompileCmd", Module->WarningControlCmd, Item), EInvalidCast);
  EXPECT_EQ(Item->Parent(), Module->PopupMenu1->Items());
  EXPECT_EQ(Item->Owner(), Module);
  EXPECT_EQ(Module->WarningControlCmd->ActionList(), Module->ActionList1);
  EXPECT_THROW(InsertIDEMenuItem("NoSuchItem", Module->WarningControlCmd, Item), EComponentError);
  EXPECT_EQ(Item->Parent(), Module->PopupMenu1->Items());
  delete Module;
}

TEST_F(TStartupTest, ModuleFreedByApplicationFirstIsNotFreedAgain) {
  StartPackage();
  ASSERT_NE(ProductStartup->WarningCmds(), nullptr);
  Application->Terminate();  // the host ends before the package is unloaded
  // The startup object must drop its pointer when Application frees the module, or StopStartup
  // would delete it again.
  EXPECT_EQ(ProductStartup->WarningCmds(), nullptr);
  EXPECT_TRUE(HooksSubscribed());  // hooks only
  StopStartup();                   // must not free the module a second time (ASan)
}

TEST_F(TStartupTest, ItemGoesDirectlyAfterTheTarget) {
  StartIde();
  TMenuItem* Project = Ide->MainWindow()->FindMenuItem("Project");
  // Target in the middle, then the target last of its menu.
  for (const char* Target : {"ProjectOptionsItem", "ProjectBuildItem"}) {
    SCOPED_TRACE(Target);
    auto* Module = new TWarningCmds(Application);
    TMenuItem* T = As<TMenuItem>(Ide->MainWindow()->FindIDEComponent(Target));
    const int Count = Project->Count();
    InsertIDEMenuItem(Target, nullptr, Module->WarningsItem);
    EXPECT_EQ(Project->Count(), Count + 1);
    EXPECT_EQ(Module->WarningsItem->MenuIndex(), T->MenuIndex() + 1);
    EXPECT_EQ(Module->WarningsItem->Owner(), Ide->MainWindow());
    EXPECT_EQ(Module->PopupMenu1->Items()->Count(), 0);
    // A null action moves only the item.
    EXPECT_EQ(Module->WarningControlCmd->ActionList(), Module->ActionList1);
    // The item now belongs to the main window, so deleting the module would not free it. Left in
    // place, it would change the menu for the next target.
    delete Module->WarningsItem;
    delete Module;
  }
}

}  // namespace
