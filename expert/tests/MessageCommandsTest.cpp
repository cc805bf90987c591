// The package's commands on a warning's message: offered by kind and project state, acting on
// the project as the Warnings dialog does, and registered only while the package is active.
#include "drivers/ScriptedDriver.h"
#include "expert/WarningCatalogue.h"
#include "expert/tests/ExpertFixture.h"
#include "host/HostMessageCommands.h"
#include "rtl/FormDriver.h"

namespace {

TCompilerMessage MessageOf(int Number, int Warning) {
  TCompilerMessage M;
  M.Text = "hello.tpr(1,1) Warning: (" + std::to_string(Number) + ") something";
  M.Number = Number;
  M.Warning = Warning;
  return M;
}

class TMessageCommandsTest : public TExpertTest {
protected:
  // As a front end asks: through the IDE, which registers its own commands when first asked.
  std::vector<std::string> Captions(const TCompilerMessage& M) const {
    std::vector<std::string> C;
    for (const TMessageCommand& Command : Ide->MessageCommandsOn(M)) C.push_back(Command.Caption);
    return C;
  }
  void RunOffered(const TCompilerMessage& M, const std::string& Caption) const {
    for (const TMessageCommand& Command : Ide->MessageCommandsOn(M))
      if (Command.Caption == Caption) return Command.OnExecute(M);
    FAIL() << "not offered: " << Caption;
  }
};

}  // namespace

TEST_F(TMessageCommandsTest, OfferedOnEveryNumberOfTheSixKindsAndNothingElse) {
  StartPackage();
  OpenProject("");
  for (std::size_t K = 0; K < 6; ++K)
    for (const int N : ExpectedWarningNumbers[K]) {
      SCOPED_TRACE(N);
      EXPECT_EQ(Captions(MessageOf(N, static_cast<int>(K))), std::vector<std::string>{HideKindCaption});
    }
  // A warning no switch controls: only the host's own commands.
  EXPECT_EQ(Captions(MessageOf(5036, -1)), (std::vector<std::string>{"Hide message 5036 for the project",
                                                                     "Make warning 5036 an error for the project"}));
  EXPECT_TRUE(Captions(MessageOf(3104, -1)).empty());
  Ide->CloseProject();
  EXPECT_TRUE(Captions(MessageOf(5065, 1)).empty());  // nothing to change without a project
}

TEST_F(TMessageCommandsTest, HidingAKindActsAsTheWarningsDialogAndShowingTakesItBack) {
  StartPackage();
  TProject* P = OpenProject("");
  P->State().UpToDate = true;
  const TCompilerMessage Platform = MessageOf(5044, wkSymbolPlatform);
  RunOffered(Platform, HideKindCaption);
  const TWarningSet ByMessage = P->Values().WarningSet;
  EXPECT_FALSE(ProjectHasWarning(P, wkSymbolPlatform));
  EXPECT_TRUE(P->State().Modified);
  EXPECT_FALSE(P->State().UpToDate);
  EXPECT_EQ(DefOptions.WarningSwitches, (std::array<bool, 6>{true, true, false, true, true, true}));
  EXPECT_EQ(Captions(Platform), std::vector<std::string>{ShowKindCaption});

  // The dialog, unticking the same row on the same project as it was: the same set.
  RunOffered(Platform, ShowKindCaption);
  EXPECT_TRUE(ProjectHasWarning(P, wkSymbolPlatform));
  EXPECT_EQ(DefOptions.WarningSwitches, (std::array<bool, 6>{true, true, true, true, true, true}));
  TScriptedDriver Driver;
  TFormDriverScope Scope(&Driver);
  Driver.Queue("Down Down Space Enter");
  Ide->MainWindow()->FindMenuItem("Project/Warnings...")->Click();
  EXPECT_EQ(P->Values().WarningSet, ByMessage);

  // Saved as any change is: the .cfg says so.
  Ide->SaveProject();
  EXPECT_NE(ReadFile(Folder / "hello.cfg").find("-w-SYMBOL_PLATFORM\r\n"), std::string::npos);
}

TEST_F(TMessageCommandsTest, RegisteredOnlyWhileThePackageIsActive) {
  StartIde();
  IDERegister();
  EXPECT_EQ(MessageCommands.Count(), 0u);  // waiting for the main window; the host's wait to be asked for
  EXPECT_TRUE(Captions(MessageOf(5044, wkSymbolPlatform)).empty());
  EXPECT_EQ(MessageCommands.Count(), HostMessageCommandCount);
  RaiseReporting(MainFormCreated, "MainFormCreated", static_cast<TObject*>(Ide->MainWindow()));
  EXPECT_EQ(MessageCommands.Count(), HostMessageCommandCount + 2);
  StopStartup();
  EXPECT_EQ(MessageCommands.Count(), HostMessageCommandCount);

  Ide.reset();
  Application->Terminate();
  HexDisplayPrefix = "0x";
  StartPackage();
  OpenProject("");
  EXPECT_TRUE(Captions(MessageOf(5065, 1)).empty());
  EXPECT_EQ(MessageCommands.Count(), HostMessageCommandCount);
}
