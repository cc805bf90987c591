// Project > Messages... in the IDE on a real terminal (tmux): typed into, a number refused with
// its reason and one listed with the compiler's text, Esc changing nothing and Enter marking the
// project modified.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "testsupport/TestSupport.h"
#include "testsupport/TmuxSession.h"

namespace {

TEST(TerminalMessagesDialog, ShowsItsRowsRefusesAnUnknownNumberAndOkMarksTheProject) {
  if (FindInPath("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp{"tavrin-terminal-messages"};
  CopySample(Temp);
  TTmux Pane(Temp.Path(), {{"NO_COLOR", ""}, {"LC_ALL", "C.UTF-8"}});
  Pane.Line("'" + BuiltProgram("tavrin") + "' hello.tpr");
  ASSERT_TRUE(Pane.WaitForText("Project: hello.tpr"));

  ASSERT_TRUE(Pane.Choose("M-p", "Messages...", {"m"}));
  ASSERT_TRUE(Pane.WaitForText("Messages the project hides or makes errors:"));
  // Alt+N to the number box; digits are its text there, and h (alone) still presses Hide.
  Pane.Keys({"M-n", "9", "9", "9", "9", "h"});
  ASSERT_TRUE(Pane.WaitForText("the compiler knows no message 9999"));
  Pane.Keys({"BSpace", "BSpace", "BSpace", "BSpace", "5", "0", "2", "4", "h"});
  ASSERT_TRUE(Pane.WaitForText("[x] 5024 hidden, 0 last compile: Parameter"));
  Pane.Keys({"Escape"});
  ASSERT_TRUE(Pane.WaitUntilGone("Messages the project hides"));
  EXPECT_EQ(Pane.Screen().find("modified"), std::string::npos) << "Esc changes nothing\n" << Pane.Screen();

  ASSERT_TRUE(Pane.Choose("M-p", "Messages...", {"m"}));
  ASSERT_TRUE(Pane.WaitForText("Messages the project hides or makes errors:"));
  Pane.Keys({"M-n", "5", "0", "3", "7", "e"});
  ASSERT_TRUE(Pane.WaitForText("[x] 5037 made an error, 0 last compile: Variable"));
  Pane.Keys({"Enter"});
  ASSERT_TRUE(Pane.WaitUntilGone("Messages the project hides"));
  ASSERT_TRUE(Pane.WaitForText("modified"));
  Pane.Keys({"C-s"});
  ASSERT_TRUE(Pane.WaitUntilGone("modified"));
  EXPECT_NE(ReadFile(Temp.Path() / "hello.tof").find("[Messages]\r\nHidden=\r\nErrors=5037\r\n"), std::string::npos);
}

}  // namespace
