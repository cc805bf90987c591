// Leaving a project, by the shared table of testsupport/LeaveProjectCases.h: the real tavrin on
// a terminal in tmux, answered by keys, and running session scripts, where nobody answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "testsupport/LeaveProjectCases.h"
#include "testsupport/TestSupport.h"
#include "testsupport/TmuxSession.h"

namespace {

// GoogleTest hands over a TestParamInfo, of which only the case matters. Both suites use this, so
// a case has the same name in each; GoogleTest needs names unique within a suite.
std::string CaseName(const ::testing::TestParamInfo<TLeaveCase>& Info) { return LeaveCaseName(Info.param); }

// ---------------------------------------------------------------------------------------------
// The terminal

class TerminalLeaveTest : public ::testing::TestWithParam<TLeaveCase> {
protected:
  // A skip in SetUp keeps the test body from running, so Pane stays null for these cases.
  void SetUp() override {
    if (FindInPath("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (GetParam().Way == lwCloseBox)
      GTEST_SKIP() << "the terminal has no close box; a terminal that goes away ends the IDE with nobody to ask";
  }
  // Leaves whatever is open without saving, and waits for the shell.
  void ExitDiscarding() {
    ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
    // The question comes only when something is unsaved, so either outcome ends the wait: the
    // question's text, or tmux reporting that the alternate screen is off. Asked keeps the result
    // of the last look; without it the "n" could be typed at the shell's prompt.
    bool Asked = false;
    ASSERT_TRUE(Pane->WaitFor(
        [&](const std::string& S) {
          Asked = S.find("before leaving?") != std::string::npos;
          return Asked || Pane->Format("#{alternate_on}") == "0";
        },
        "the question or the shell"));
    if (Asked) Pane->Keys({"n"});
    ASSERT_TRUE(Pane->WaitForPrompt());
  }

  // Made in the test body, since it needs the case's folder, and kept here so that ExitDiscarding
  // can reach it.
  std::unique_ptr<TTmux> Pane;
};

// Plays one row of the table: open hello.tpr, change it if the row says so, take the way out,
// answer the question, then check the error, the project now open, the notice and the files. Each
// step waits for its text on the screen before the next keys are sent, as keys sent early could
// reach the wrong window.
TEST_P(TerminalLeaveTest, LeavesTheProjectAsTheAnswerSays) {
  const TLeaveCase& C = GetParam();
  TLeaveFolder F(C);
  Pane = std::make_unique<TTmux>(F.Temp.Path(),
                                 std::map<std::string, std::string>{{"NO_COLOR", ""}, {"LC_ALL", "C.UTF-8"}});
  Pane->Resize(200, 30);  // the notice row holds a whole notice with two paths
  Pane->Line("'" + BuiltProgram("tavrin") + "' hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("Project: hello.tpr"));
  if (C.Modified) {
    ASSERT_TRUE(Pane->Choose("M-p", "Warnings...", {"Down", "Enter"}));
    ASSERT_TRUE(Pane->WaitForText("Compiler Warnings:"));
    Pane->Keys({"Space", "Enter"});  // the first row, Deprecated symbol, off
    ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  }
  // For Open and New the other project's name is entered first; the question about unsaved changes
  // is expected only after that.
  switch (C.Way) {
    case lwOpen:
      ASSERT_TRUE(Pane->Choose("M-f", "Open...", {"o"}));
      ASSERT_TRUE(Pane->WaitForText("project file:"));
      Pane->Line("other/plain.tpr");
      break;
    case lwNew:
      ASSERT_TRUE(Pane->Choose("M-f", "New...", {"n"}));
      ASSERT_TRUE(Pane->WaitForText("project file:"));
      Pane->Line("fresh.tpr");
      break;
    case lwClose:
      ASSERT_TRUE(Pane->Choose("M-f", "Close", {"c"}));
      break;
    case lwExit:
      ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
      break;
    // Failing here keeps a row that does not belong on the terminal from passing with no way out
    // taken.
    case lwCloseBox:
    case lwScriptEnd:
      FAIL() << "not a way out on the terminal";
  }
  if (C.Modified) {
    ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
    // A save that works and one that fails get the same key; C.Fails and the files tell them apart
    // below.
    switch (C.Answer) {
      case laSave:
      case laSaveFails:
        Pane->Keys({"y"});
        break;
      case laDontSave:
        Pane->Keys({"n"});
        break;
      case laCancel:
        Pane->Keys({"Escape"});
        break;
      case laNotAsked:
      case laNobody:
        FAIL() << "a person answers on the terminal";
    }
    ASSERT_TRUE(Pane->WaitUntilGone("before leaving?"));
  }
  // The error must name the project, and its box is closed before the checks that read the screen
  // behind it.
  if (C.Fails) {
    ASSERT_TRUE(Pane->WaitForText(" Error "));
    EXPECT_NE(Pane->Screen().find("hello.tpr"), std::string::npos) << Pane->Screen();
    Pane->Keys({"Enter"});
    ASSERT_TRUE(Pane->WaitUntilGone(" Error "));
  }
  if (C.Ends) {
    ASSERT_TRUE(Pane->WaitForPrompt());
    EXPECT_EQ(Pane->LastStatus(), 0);
  } else {
    // When the second project is open, the way tells which: Open was given other/plain.tpr, New
    // was given fresh.tpr.
    const std::string Shown = C.Open == paNone    ? "No project open"
                              : C.Open == paFirst ? "Project: hello.tpr"
                              : C.Way == lwOpen   ? "Project: plain.tpr"
                                                  : "Project: fresh.tpr";
    ASSERT_TRUE(Pane->WaitForText(Shown));
    // A project that stayed open must still have its changes, whether the answer was Cancel or the
    // save failed.
    if (C.Open == paFirst) {
      EXPECT_NE(Pane->Screen().find("State:   modified"), std::string::npos) << Pane->Screen();
    }
    // Counted from 0, so this is the last row but one of the 30 set by Resize.
    const std::string Notice = Rows(Pane->Screen()).at(28);
    // Compared with the flag rather than just looked for, so a notice of discarded changes also
    // fails a row that expects none.
    EXPECT_EQ(Notice.find(F.Main) != std::string::npos && Notice.find("unsaved changes discarded") != std::string::npos,
              C.SaysDiscarded)
        << Notice;
    // The IDE is ended before the files are checked, and without saving, so that this cleanup does
    // not itself write the project.
    ExitDiscarding();
  }
  F.ExpectFiles(C);
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalLeaveTest, ::testing::ValuesIn(InteractiveLeaveCases()), CaseName);

// ---------------------------------------------------------------------------------------------
// Scripts

class ScriptLeaveTest : public ::testing::TestWithParam<TLeaveCase> {
protected:
  void SetUp() override {
    if (GetParam().Way == lwCloseBox) GTEST_SKIP() << "a script has no window, and so no close box";
  }
};

TEST_P(ScriptLeaveTest, LeavesTheProjectByTheScriptsRule) {
  const TLeaveCase& C = GetParam();
  TLeaveFolder F(C);
  std::string Script = "open hello.tpr\n";
  // The same change as on the terminal. The keys line comes before the menu line whose dialog they
  // are meant for.
  if (C.Modified) Script += "keys Space Enter\nmenu Project/Warnings...\n";
  switch (C.Way) {
    case lwOpen:
      Script += "open other/plain.tpr\n";
      break;
    case lwNew:
      Script += "new fresh.tpr\n";
      break;
    case lwClose:
      Script += "close\n";
      break;
    case lwExit:
      // The line after quit must not run; its text is looked for in the output below.
      Script += "quit\nsay never run\n";
      break;
    // Nothing is added: running out of lines is itself the way out.
    case lwScriptEnd:
      break;
    case lwCloseBox:
      FAIL() << "no close box in a script";
  }
  // Which project is open now, without failing the run when none is.
  if (!C.Ends) Script += "say after\n" + std::string(C.Open == paNone ? "show menu\n" : "warnings\n");
  TRunOptions O;
  O.Dir = F.Temp.Path();
  O.Input = Script;
  const TRun R = RunProgram(BuiltProgram("tavrin"), {"--script", "-"}, O);
  EXPECT_EQ(R.ExitCode, C.Fails ? 1 : 0) << R.Err;
  if (C.Fails) {
    EXPECT_NE(R.Err.find("hello.tpr has unsaved changes"), std::string::npos) << R.Err;
  } else {
    EXPECT_EQ(R.Err, "");
  }
  EXPECT_EQ(R.Out.find("never run"), std::string::npos);
  // What happened at the way out, before anything after it ran.
  const std::string AtTheWay = R.Out.substr(0, R.Out.find("== after"));
  const std::string Discarded = "Closed " + F.Main + " (unsaved changes discarded)";
  // The discard may be told in a line of its own or in brackets within another message. Only the
  // output before "== after" counts, since the script's end can discard changes too; when that
  // mark is absent, find gives npos and substr keeps the whole output.
  EXPECT_EQ(AtTheWay.find(Discarded) != std::string::npos ||
                AtTheWay.find("(closed " + F.Main + ", unsaved changes discarded)") != std::string::npos,
            C.SaysDiscarded)
      << R.Out;
  switch (C.Open) {
    case paFirst:
      EXPECT_NE(R.Out.find("Warnings of hello.tpr:"), std::string::npos) << R.Out;
      // The end of the script gives up what is still unsaved, and says so.
      EXPECT_NE(R.Out.rfind(Discarded), std::string::npos) << R.Out;
      break;
    case paSecond:
      EXPECT_NE(R.Out.find(C.Way == lwOpen ? "Warnings of plain.tpr:" : "Warnings of fresh.tpr:"), std::string::npos)
          << R.Out;
      break;
    case paNone:
      // A script that has ended ran no "show menu", so there is no menu to look at.
      if (!C.Ends) {
        EXPECT_NE(R.Out.find("Build (disabled)"), std::string::npos) << R.Out;
      }
      break;
  }
  F.ExpectFiles(C);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptLeaveTest, ::testing::ValuesIn(ScriptLeaveCases()), CaseName);

}  // namespace
