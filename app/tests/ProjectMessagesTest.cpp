// The project's own messages, end to end with the real compiler: a hint hidden by its message
// command and a warning made an error, saved, read back, and compiled by the IDE (a session
// script) and tavrin-cc alike, against `fpc` told -vm and -Fr itself; and --check on a .cfg
// edited by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class ProjectMessagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
    Main = CopyFixture("notes", Temp.Path());
  }

  // The script's output and the lines of its last "messages", between the markers.
  TRun Script(const std::string& Commands) const {
    TRunOptions O;
    O.Dir = Temp.Path();
    O.Input = "open " + Main + "\n" + Commands;
    return RunProgram(BuiltProgram("tavrin"), {"--script", "-"}, O);
  }
  static std::vector<std::string> Between(const std::string& Out) { return LinesBetween(Out, "== @@@"); }
  TRun Cc(const std::vector<std::string>& Args) const {
    TRunOptions O;
    O.Dir = Temp.Path();
    return RunProgram(BuiltProgram("tavrin-cc"), Args, O);
  }
  // The compiler itself, building everything, with the switches given.
  std::vector<std::string> Fpc(std::vector<std::string> Args) const {
    Args.insert(Args.begin(), {"-vwhq", "-FE" + (Temp.Path() / "out").string(), "-Mobjfpc", "-O1", "-B"});
    Args.push_back(Main);
    TRunOptions O;
    O.Dir = Temp.Path();
    const TRun R = RunProgram(FindInPath("fpc"), Args, O);
    return WithoutCompileTime(SplitLines(R.Out + R.Err));
  }
  // The line of "messages all" (1-based) that shows Text.
  static int LineOf(const std::vector<std::string>& All, const std::string& Text) {
    for (std::size_t I = 0; I < All.size(); ++I)
      if (All[I].find(Text) != std::string::npos) return static_cast<int>(I + 1);
    return -1;
  }

  TTempFolder Temp{"tavrin-messages"};
  std::string Main;
};

TEST_F(ProjectMessagesTest, AHintHiddenByItsCommandIsSavedReadBackAndHiddenAsTheCompilerHidesIt) {
  const TRun Before = Script("build\nsay @@@\nmessages all\nsay @@@\n");
  ASSERT_EQ(Before.ExitCode, 0) << Before.Out << Before.Err;
  const std::vector<std::string> All = Between(Before.Out);
  const int Hint = LineOf(All, "Hint: (5024) Parameter \"Name\" not used");
  ASSERT_GT(Hint, 0) << Before.Out;
  // The compiler's hints about its configuration files are kept out of sight, as noise.
  EXPECT_EQ(All[0].rfind("[hidden] Hint: (11030) Start of reading config file", 0), 0u) << Before.Out;

  const TRun Hide = Script("build\nmessage " + std::to_string(Hint) + " Hide message 5024 for the project\nsave\n");
  ASSERT_EQ(Hide.ExitCode, 0) << Hide.Out << Hide.Err;
  EXPECT_NE(ReadFile(Temp.Path() / "notes.tof").find("[Messages]\r\nHidden=5024\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(Temp.Path() / "notes.cfg").find("-vm5024\r\n"), std::string::npos);

  // Read back by a new session, and by tavrin-cc from the .cfg.
  const TRun Ide = Script("build\nsay @@@\nmessages\nsay @@@\n");
  ASSERT_EQ(Ide.ExitCode, 0) << Ide.Out << Ide.Err;
  const std::vector<std::string> Shown = WithoutCompileTime(Between(Ide.Out));
  const TRun CcRun = Cc({"-B", "notes"});
  ASSERT_EQ(CcRun.ExitCode, 0) << CcRun.Out << CcRun.Err;
  std::vector<std::string> CcLines = WithoutCompileTime(SplitLines(CcRun.Out));
  ASSERT_FALSE(Shown.empty());
  ASSERT_FALSE(CcLines.empty());
  // One count line each, where the compiler's own stood.
  const auto CountAt =
      std::find(Shown.begin(), Shown.end(), "1 warning; 1 hidden by the project's settings (Parameter not used 1)");
  ASSERT_NE(CountAt, Shown.end()) << Ide.Out;
  const auto CcCountAt = std::find(CcLines.begin(), CcLines.end(), "1 warning; 1 hidden by notes.cfg: -vm5024 1");
  ASSERT_NE(CcCountAt, CcLines.end()) << CcRun.Out;
  std::vector<std::string> Theirs = Fpc({"-vm5024,11030,11031"});
  const auto TheirCount = std::find(Theirs.begin(), Theirs.end(), "(1021) 1 warning(s) issued");
  ASSERT_NE(TheirCount, Theirs.end());
  // The IDE names the main file as it passes it, absolute; so does the reference here.
  std::vector<std::string> Ours = Shown, CcOurs = CcLines;
  Ours[static_cast<std::size_t>(CountAt - Shown.begin())] = *TheirCount;
  CcOurs[static_cast<std::size_t>(CcCountAt - CcLines.begin())] = *TheirCount;
  EXPECT_EQ(Ours, Theirs);
  EXPECT_EQ(CcOurs, Theirs);
  // The hint count is the compiler's own with the hidden one taken out.
  EXPECT_NE(std::find(Ours.begin(), Ours.end(), "(1022) 1 hint(s) issued"), Ours.end());

  // Shown again: the line comes back and the .cfg loses its -vm line.
  const TRun All2 = Script("build\nsay @@@\nmessages all\nsay @@@\n");
  const int Hidden = LineOf(Between(All2.Out), "[hidden] " + std::string("notes.tpr(7,17) Hint: (5024)"));
  ASSERT_GT(Hidden, 0) << All2.Out;
  const TRun Show = Script("build\nmessage " + std::to_string(Hidden) + " Show message 5024 again\nsave\n");
  ASSERT_EQ(Show.ExitCode, 0) << Show.Out << Show.Err;
  EXPECT_EQ(ReadFile(Temp.Path() / "notes.cfg").find("-vm"), std::string::npos);
  const TRun Again = Cc({"-B", "notes"});
  EXPECT_NE(Again.Out.find("Hint: (5024) Parameter \"Name\" not used"), std::string::npos) << Again.Out;
  EXPECT_NE(Again.Out.find("(1021) 1 warning(s) issued"), std::string::npos) << Again.Out;
}

TEST_F(ProjectMessagesTest, AWarningMadeAnErrorFailsBothWithTheCompilersOwnErrorAndSwitchedBackBothPass) {
  const TRun Before = Script("build\nsay @@@\nmessages all\nsay @@@\n");
  const int Warning = LineOf(Between(Before.Out), "Warning: (5037)");
  ASSERT_GT(Warning, 0) << Before.Out;
  const TRun Make =
      Script("build\nmessage " + std::to_string(Warning) + " Make warning 5037 an error for the project\nsave\n");
  ASSERT_EQ(Make.ExitCode, 0) << Make.Out << Make.Err;
  EXPECT_NE(ReadFile(Temp.Path() / "notes.tof").find("Errors=5037\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(Temp.Path() / "notes.cfg").find("-Frnotes.msg\r\n"), std::string::npos);
  // The project's copy of the compiler's message file, with that one kind changed.
  const std::string Copy = ReadFile(Temp.Path() / "notes.msg");
  EXPECT_TRUE(std::regex_search(Copy, std::regex("=05037_E_Variable")));
  EXPECT_FALSE(std::regex_search(Copy, std::regex("=05037_W_")));

  const std::string Error = "notes.tpr(18,16) Error: (5037) Variable \"Count\" does not seem to be initialized";
  const TRun Ide = Script("build\n");
  EXPECT_EQ(Ide.ExitCode, 1);
  EXPECT_NE(Ide.Out.find(Error), std::string::npos) << Ide.Out;
  EXPECT_NE(Ide.Out.find("No warnings; 1 made an error by the project's settings"), std::string::npos) << Ide.Out;
  const TRun CcRun = Cc({"-B", "notes"});
  EXPECT_EQ(CcRun.ExitCode, 1);
  EXPECT_NE(CcRun.Out.find(Error), std::string::npos) << CcRun.Out;
  EXPECT_NE(CcRun.Out.find("No warnings; 1 made an error by notes.cfg"), std::string::npos) << CcRun.Out;
  // The compiler itself, told the .cfg's -Fr, says the same.
  const std::vector<std::string> Theirs = Fpc({"-Frnotes.msg"});
  EXPECT_NE(std::find(Theirs.begin(), Theirs.end(), Error), Theirs.end()) << JoinLines(Theirs);

  const TRun Back = Script("build\nsay @@@\nmessages all\nsay @@@\n");
  const int Made = LineOf(Between(Back.Out), "Error: (5037)");
  ASSERT_GT(Made, 0) << Back.Out;
  const TRun Undo = Script("build\nmessage " + std::to_string(Made) + " Make warning 5037 a warning again\nsave\n");
  EXPECT_EQ(ReadFile(Temp.Path() / "notes.cfg").find("-Fr"), std::string::npos);
  EXPECT_EQ(Script("build\n").ExitCode, 0);
  EXPECT_EQ(Cc({"-B", "notes"}).ExitCode, 0);
}

TEST_F(ProjectMessagesTest, CheckNamesBothFilesWhenTheCfgDisagreesAndAnUnknownNumber) {
  WriteFile(Temp.Path() / "notes.tof", ReadFile(Temp.Path() / "notes.tof") + "[Messages]\r\nHidden=5024\r\n");
  const struct {
    const char* Cfg;  // appended to the fixture's
    int Status;
    const char* Says;
  } Cases[] = {
      {"-vm5024\r\n", 0, ""},
      {"", 1, "notes.cfg\" hides no message, \""},
      {"-vm5025\r\n", 1, "hides -vm5025"},
      {"-vm5024\r\n-Frnotes.msg\r\n", 1, "makes no warning errors, and"},
      {"-vm5024,9999\r\n", 1, "the compiler knows no message 9999 (hidden)"},
  };
  const std::string Base = ReadFile(Temp.Path() / "notes.cfg");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Cfg);
    WriteFile(Temp.Path() / "notes.cfg", Base + Case.Cfg);
    const TRun R = Cc({"--check", "notes"});
    EXPECT_EQ(R.ExitCode, Case.Status) << R.Err;
    EXPECT_NE(R.Err.find(Case.Says), std::string::npos) << R.Err;
    if (Case.Status != 0) EXPECT_NE(R.Err.find("notes.tof"), std::string::npos) << R.Err;
  }
}

}  // namespace
