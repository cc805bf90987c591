// Project > Messages... through session scripts, with the real compiler on the fixture that
// gives hints: numbers typed in are hidden or made errors (one the compiler does not know is
// refused), a row unticked shows its message again, OK saves into .tof and .cfg, Cancel leaves
// everything; the dialog's rows, drawn by --pictures, name the compiler's text and the counts.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/TestSupport.h"

namespace {

class MessagesDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
    Main = CopyFixture("notes", Temp.Path());
  }
  TRun Script(const std::string& Commands, std::vector<std::string> Args = {}) const {
    TRunOptions O;
    O.Dir = Temp.Path();
    O.Input = "open " + Main + "\n" + Commands;
    Args.insert(Args.begin(), {"--script", "-"});
    return RunProgram(BuiltProgram("tavrin"), Args, O);
  }
  std::string Tof() const { return ReadFile(Temp.Path() / "notes.tof"); }
  std::string Cfg() const { return ReadFile(Temp.Path() / "notes.cfg"); }

  TTempFolder Temp{"tavrin-messages-dialog"};
  std::string Main;
};

TEST_F(MessagesDialogTest, NumbersTypedInAreSavedAnUntickedRowIsDroppedAndCancelChangesNothing) {
  // 9999 is refused and leaves no row; 5024 hidden, 5037 made an error, 5024 again adds none.
  const TRun Add = Script(
      "keys Alt+N 9 9 9 9 Alt+H Backspace Backspace Backspace Backspace 5 0 2 4 Alt+H 5 0 3 7 Alt+E 5 0 2 4 Alt+H "
      "Enter\n"
      "menu Project/Messages...\n"
      "save\n");
  ASSERT_EQ(Add.ExitCode, 0) << Add.Out << Add.Err;
  EXPECT_NE(Tof().find("[Messages]\r\nHidden=5024\r\nErrors=5037\r\n"), std::string::npos) << Tof();
  EXPECT_NE(Cfg().find("-vm5024\r\n-Frnotes.msg\r\n"), std::string::npos) << Cfg();

  // Cancel after unticking: the files stay, and closing has nothing to discard.
  const std::string TofBefore = Tof(), CfgBefore = Cfg();
  const TRun Cancel = Script("keys Space Esc\nmenu Project/Messages...\nclose\n");
  ASSERT_EQ(Cancel.ExitCode, 0) << Cancel.Out << Cancel.Err;
  EXPECT_EQ(Cancel.Out.find("discarded"), std::string::npos) << Cancel.Out;
  EXPECT_EQ(Tof(), TofBefore);
  EXPECT_EQ(Cfg(), CfgBefore);

  // After a build the rows tell what the last compile did; the picture is the dialog as shown.
  TTempFolder Pictures{"tavrin-messages-pictures"};
  const TRun Untick = Script("build\nkeys Space Enter   # untick 5024, OK\nmenu Project/Messages...\nsave\n",
                             {"--pictures", Pictures.Path().string()});
  ASSERT_EQ(Untick.ExitCode, 1) << Untick.Out << Untick.Err;  // the build fails at 5037, as the compiler does
  EXPECT_NE(Untick.Out.find("Saved"), std::string::npos) << Untick.Out;
  const std::string Svg = ReadFile(Pictures.Path() / "MessagesForm.svg");
  EXPECT_NE(Svg.find("5024 hidden, 1 last compile: Parameter &quot;$1&quot; not used"), std::string::npos) << Svg;
  EXPECT_NE(Svg.find("5037 made an error, 1 last compile: Variable &quot;$1&quot; does not seem to be initialized"),
            std::string::npos)
      << Svg;
  EXPECT_NE(Tof().find("[Messages]\r\nHidden=\r\nErrors=5037\r\n"), std::string::npos) << Tof();
  EXPECT_EQ(Cfg().find("-vm"), std::string::npos) << Cfg();
  EXPECT_NE(Cfg().find("-Frnotes.msg\r\n"), std::string::npos) << Cfg();
}

TEST_F(MessagesDialogTest, ANumberBothHiddenAndMadeAnErrorSaysTheErrorWins) {
  TTempFolder Pictures{"tavrin-messages-pictures"};
  const TRun Both = Script("keys Alt+N 5 0 3 7 Alt+H 5 0 3 7 Alt+E Enter\nmenu Project/Messages...\nsave\n");
  ASSERT_EQ(Both.ExitCode, 0) << Both.Out << Both.Err;
  EXPECT_NE(Tof().find("Hidden=5037\r\nErrors=5037\r\n"), std::string::npos) << Tof();
  const TRun Look = Script("keys Esc\nmenu Project/Messages...\n", {"--pictures", Pictures.Path().string()});
  ASSERT_EQ(Look.ExitCode, 0) << Look.Out << Look.Err;
  EXPECT_NE(ReadFile(Pictures.Path() / "MessagesForm.svg").find("5037 hidden, but the error wins"), std::string::npos);
}

}  // namespace
