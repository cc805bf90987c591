// tavrin end to end: the real program, the real package and the real compiler on a copy of the
// sample project.
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace {

using TWarnings = std::array<bool, 6>;
// A slot is true when its kind is reported. The slots follow the order of the [Warnings] keys
// checked below, so slot 1 is Library symbol and slot 4 is Platform unit.
constexpr TWarnings AllSix{true, true, true, true, true, true};

// gtest builds a new fixture for each test, so each test edits its own copy of the sample and can
// leave it changed.
class TTavrinScriptTest : public ::testing::Test {
protected:
  void SetUp() override { CopySample(Folder); }
  // Runs the program in the sample's folder with Script on standard input. Scripts can therefore
  // name projects by bare file name, and errors place themselves as "<stdin>:line:".
  TRun Tavrin(const std::string& Script, std::vector<std::string> Args = {}) {
    // The script option goes in front, so the caller's arguments follow it and can add options but
    // need not repeat it.
    Args.insert(Args.begin(), {"--script", "-"});
    TRunOptions O;
    O.Dir = Folder.Path();
    O.Input = Script;
    return RunProgram(BuiltProgram("tavrin"), Args, O);
  }
  TTempFolder Folder{"tavrin-script"};
};

TEST_F(TTavrinScriptTest, CompilesTheSampleWithAllSixWarningsWhateverThePrefix) {
  // Both prefixes run in the same folder. The script saves nothing, so the second pass reads the
  // same project settings as the first.
  for (const char* Prefix : {"$", "0x"}) {
    SCOPED_TRACE(Prefix);
    const TRun R = Tavrin("open hello.tpr\nbuild\nswitches\n", {"--hex-prefix", Prefix});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(ReportedWarnings(R.Out), AllSix) << R.Out;
    EXPECT_NE(R.Out.find("Compiled successfully"), std::string::npos);
  }
}

TEST_F(TTavrinScriptTest, TwoWarningsOffInTheDialogAreOffInTheIdeAndOnTheCommandLine) {
  // The keys are queued before the menu command, because a dialog that opens with no input waiting
  // fails its line. The selection starts on row 0: one Down reaches row 1, Space unticks it, three
  // more reach row 4. Closing and opening again before "warnings" makes the list come from the
  // saved files, not from what the dialog left in memory.
  const TRun R = Tavrin(
      "open hello.tpr\n"
      "keys Down Space Down Down Down Space Enter   # untick rows 1 and 4, OK\n"
      "menu Project/Warnings...\n"
      "build\n"
      "save\n"
      "close\n"
      "open hello.tpr\n"
      "warnings\n");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  // Slots 1 and 4 are off, the two rows unticked above.
  const TWarnings Four{true, false, true, true, false, true};
  EXPECT_EQ(ReportedWarnings(R.Out), Four) << R.Out;
  EXPECT_NE(R.Out.find("[ ] Library symbol"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("[ ] Platform unit"), std::string::npos) << R.Out;
  // Matched as one run of text, so the order of the keys and the CR LF line ends are checked along
  // with the values.
  EXPECT_NE(ReadFile(Folder / "hello.tof")
                .find("[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\n"
                      "SymbolPlatform=1\r\nUnitLibrary=1\r\nUnitPlatform=0\r\nUnitDeprecated=1\r\n"),
            std::string::npos);
  // The whole file is compared: a kind that is switched off gets a line, and a kind still reported
  // gets none.
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
  TRunOptions O;
  O.Dir = Folder.Path();
  // Runs after the script has saved, and is given only the project's name, so the two kinds can be
  // off here only through what the save put on disk.
  const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {"hello.tpr"}, O);
  EXPECT_EQ(Cc.ExitCode, 0) << Cc.Err;
  EXPECT_EQ(ReportedWarnings(Cc.Out), Four) << Cc.Out;
}

TEST_F(TTavrinScriptTest, WithThePrefix0xThePackageIsIdleAndTouchesNoFile) {
  const TRun R = Tavrin("open hello.tpr\nshow menu\nsave\n", {"--hex-prefix", "0x"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  // With the package active, "Warnings..." stands between "Options..." and "Compile"; finding
  // these two side by side shows that the command was not added.
  EXPECT_NE(R.Out.find("Project: Options..., Compile, Build"), std::string::npos) << R.Out;
  EXPECT_EQ(ReadFile(Folder / "hello.tof").find("[Warnings]"), std::string::npos);
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n");
}

// The IDE writes .cfg anew on every save, so a sample that held anything else would lose it on
// the first save.
TEST_F(TTavrinScriptTest, TheSampleCfgIsWhatASaveWrites) {
  // Read from the source tree and not from the test's folder, where the save is about to overwrite
  // the copy.
  const std::string Shipped = ReadFile(std::filesystem::path(TAVRIN_SOURCE_DIR) / "examples" / "hello" / "hello.cfg");
  // Without the package, the file holds only what the IDE itself writes.
  const TRun R = Tavrin("open hello.tpr\nsave\n", {"--no-package"});
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), Shipped);
}

namespace {

// The lines of Out between the narration "== From" and the next narration (or the end).
std::vector<std::string> Section(const std::string& Out, const std::string& From) {
  // Lines before the first narration belong to no section and are dropped. If the same narration
  // occurs twice, the lines of both sections are joined.
  std::vector<std::string> Lines;
  bool In = false;
  for (const std::string& L : SplitLines(Out)) {
    if (L.rfind("== ", 0) == 0) {
      // One assignment both opens the wanted section and closes it at the next narration. The
      // whole line is compared, so "== all" does not match "== all files".
      In = L == "== " + From;
      continue;
    }
    if (In) Lines.push_back(L);
  }
  return Lines;
}

// The line number (from 1) of the first line holding Text.
int LineWith(const std::vector<std::string>& Lines, const std::string& Text) {
  // Returns 0 when no line holds Text, which the tests use to check absence. Counting from 1
  // matches the numbers that the "message" command takes.
  for (std::size_t I = 0; I < Lines.size(); ++I)
    if (Lines[I].find(Text) != std::string::npos) return static_cast<int>(I) + 1;
  return 0;
}

// Nothing is saved here, so a run of this script leaves the project's settings on disk as they
// were. It ends with a line break so that callers can append further commands.
const char* const TwoOff =
    "open hello.tpr\n"
    "keys Down Space Down Down Down Space Enter   # untick Library symbol and Platform unit\n"
    "menu Project/Warnings...\n"
    "build\n";

}  // namespace

TEST_F(TTavrinScriptTest, MessagesShowWhatWasHiddenAndAWarningsMessageSwitchesItsKindOff) {
  // A first run only to learn the line numbers, which the second run's script must contain. Both
  // start from the same settings and build the same project, so the numbers carry over.
  const TRun First = Tavrin(std::string(TwoOff) + "say all\nmessages all\n");
  ASSERT_EQ(First.ExitCode, 0) << First.Err;
  const std::vector<std::string> All = Section(First.Out, "all");
  // Two warnings, and the compiler's hints about its configuration files with their count.
  EXPECT_EQ(std::count_if(All.begin(), All.end(), [](const std::string& L) { return L.rfind("[hidden] ", 0) == 0; }),
            5);
  const int Platform = LineWith(All, "Warning: (5044)");
  const int Library = LineWith(All, "[hidden] hello.tpr(12,32) Warning: (5065)");
  ASSERT_GT(Platform, 0) << First.Out;
  ASSERT_GT(Library, 0) << First.Out;

  // These are positions in the full list, hidden messages included, because they were counted in
  // the output of "messages all".
  const std::string N = std::to_string(Platform), L = std::to_string(Library);
  // "message" with a number alone lists the commands on that line; with a command's text after the
  // number it runs that command. The "say" lines cut the output into the sections read below.
  const TRun R = Tavrin(std::string(TwoOff) +
                        "say shown\nmessages\n"
                        "say offered\nmessage " +
                        N + "\nmessage " + L +
                        "\n"
                        "message " +
                        N +
                        " Hide this kind of warning for the project\n"
                        "say after\nmessages\nwarnings\nsave\n");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> Shown = Section(R.Out, "shown");
  ASSERT_FALSE(Shown.empty());
  // The sample gives six warnings, one of each kind, so two kinds off leave four.
  EXPECT_EQ(Shown.back(), "4 warnings; 2 hidden by the project's settings (Library symbol 1, Platform unit 1)");
  EXPECT_EQ(Section(R.Out, "offered"),
            (std::vector<std::string>{"Commands on line " + N + ": Hide this kind of warning for the project",
                                      "Commands on line " + L + ": Show this kind again"}));
  // No narration follows "after", so this section also holds what "warnings" and "save" printed
  // behind the messages.
  const std::vector<std::string> After = Section(R.Out, "after");
  EXPECT_EQ(LineWith(After, "(5044)"), 0) << R.Out;
  EXPECT_EQ(LineWith(After,
                     "3 warnings; 3 hidden by the project's settings (Library symbol 1, Platform symbol 1, "
                     "Platform unit 1)"),
            static_cast<int>(Shown.size()) - 1)
      << R.Out;
  EXPECT_NE(R.Out.find("[ ] Platform symbol"), std::string::npos) << R.Out;
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"),
            "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n-w-SYMBOL_PLATFORM\r\n-w-UNIT_PLATFORM\r\n");

  // tavrin-cc shows the same lines, its count naming the .cfg's lines.
  TRunOptions O;
  O.Dir = Folder.Path();
  // -B asks for a full build, the counterpart of the script's "build", since the two outputs are
  // compared line by line.
  const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {"-B", "hello.tpr"}, O);
  EXPECT_EQ(Cc.ExitCode, 0) << Cc.Err;
  std::vector<std::string> CcLines = SplitLines(Cc.Out);
  ASSERT_FALSE(CcLines.empty());
  EXPECT_EQ(CcLines.back(), "3 warnings; 3 hidden by hello.cfg: SYMBOL_LIBRARY 1, SYMBOL_PLATFORM 1, UNIT_PLATFORM 1");
  std::vector<std::string> Expected = After;
  Expected.resize(Shown.size() - 1);  // the pane's lines before "warnings" printed its own
  // The two programs word the count differently, one by row names and the other by .cfg switches.
  // It was checked above, so it is made equal here before the rest is compared.
  Expected.back() = CcLines.back();
  // The compile time differs from run to run and has to be left out on both sides.
  EXPECT_EQ(WithoutCompileTime(CcLines), WithoutCompileTime(Expected));
}

TEST_F(TTavrinScriptTest, WithoutThePackageOrWithThePrefix0xNoMessageOffersACommand) {
  for (const std::vector<std::string>& Args : {std::vector<std::string>{"--no-package"}, {"--hex-prefix", "0x"}}) {
    SCOPED_TRACE(Args[0]);
    // Lines 1 and 2 are the compiler's hints about its configuration files, kept out of sight.
    const TRun R = Tavrin("open hello.tpr\nbuild\nsay all\nmessages all\nmessage 8\n", Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    const std::vector<std::string> All = Section(R.Out, "all");
    ASSERT_GE(All.size(), 9u) << R.Out;
    EXPECT_NE(All[7].find("Warning: (5075)"), std::string::npos) << R.Out;
    EXPECT_EQ(All.back(), "Commands on line 8: none");
    // Checked in both directions: the two hints and their count line, number 1022, are marked
    // hidden, and no other line is. No warning kind is switched off in this run.
    for (std::size_t I = 0; I < All.size(); ++I)
      EXPECT_EQ(All[I].find("[hidden]") == 0, I < 2 || All[I].find("(1022)") != std::string::npos) << All[I];
  }
}

TEST_F(TTavrinScriptTest, ErrorsNameTheLineAndTheRunFails) {
  const struct {
    const char* Script;
    const char* Says;
  } Cases[] = {
      {"open hello.tpr\nfrobnicate\n", "<stdin>:2: frobnicate: Unknown command \"frobnicate\""},
      {"open missing.tpr\n", "<stdin>:1: open: Cannot open project"},
      {"# nothing open\nmenu Project/Warnings...\n", "<stdin>:2: menu: Menu item \"Project/Warnings...\" is disabled"},
      {"menu Project/Frobnicate\n", "No menu item \"Project/Frobnicate\""},
      {"open hello.tpr\nmenu Project/Warnings...\n", "is waiting for input"},
      {"open hello.tpr\nkeys Esc Esc\nmenu Project/Warnings...\n", "Queued input was never used: Esc"},
      {"keys Jump\n", "Jump"},
      {"save now\n", "\"save\" takes no arguments"},
      {"open hello.tpr\nmessage 1\n",
       "<stdin>:2: message: \"message\" needs the messages of a compile: there are none yet"},
  };
  for (const auto& C : Cases) {
    const TRun R = Tavrin(C.Script);
    EXPECT_EQ(R.ExitCode, 1) << C.Script;
    EXPECT_NE(R.Err.find(C.Says), std::string::npos) << C.Script << "\n" << R.Err;
  }
}

// A compile the compiler rejects fails its line, and the session goes on.
TEST_F(TTavrinScriptTest, ACompileWithErrorsFailsTheScript) {
  WriteFile(Folder / "broken.tpr", "program broken;\nbegin\n  NoSuchRoutine;\nend.\n");
  for (const char* Command : {"compile", "build"}) {
    SCOPED_TRACE(Command);
    const TRun R = Tavrin(std::string("open broken.tpr\n") + Command + "\nwarnings\n", {"--no-package"});
    EXPECT_EQ(R.ExitCode, 1) << R.Out;
    EXPECT_NE(R.Out.find("Compile failed"), std::string::npos) << R.Out;
    EXPECT_NE(R.Err.find(std::string("<stdin>:2: ") + Command + ": broken.tpr did not compile"), std::string::npos)
        << R.Err;
    EXPECT_NE(R.Out.find("Warnings of broken.tpr"), std::string::npos) << R.Out;
  }
}

TEST_F(TTavrinScriptTest, AnEventErrorIsReportedAndTheSessionGoesOn) {
  // A directory in the file's place makes the write fail even when the tests run as root, for whom
  // file permissions would not.
  std::filesystem::remove(Folder / "hello.cfg");
  std::filesystem::create_directory(Folder / "hello.cfg");  // the host cannot write its .cfg
  const TRun R = Tavrin("open hello.tpr\nsave\nwarnings\n");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("<stdin>:2: save:"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("hello.cfg"), std::string::npos) << R.Err;
  EXPECT_NE(R.Out.find("Warnings of hello.tpr"), std::string::npos);  // line 3 still ran
}

// Without "Options..." the package cannot place its command when the IDE starts, before the
// script's first line: the error is shown, the script runs, and the run fails.
TEST_F(TTavrinScriptTest, AnEventErrorAtStartUpFailsTheRun) {
  // The script's one line succeeds, as the menu in the output shows, so exit code 1 comes from the
  // start-up error.
  const TRun R = Tavrin("show menu\n", {"--no-options-item"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("\"ProjectOptionsItem\""), std::string::npos) << R.Err;
  EXPECT_NE(R.Out.find("Project: Compile (disabled), Build (disabled)"), std::string::npos) << R.Out;
}

// The package leaves with its command and comes back with it into the same IDE; a package that
// leaves things behind makes the unload fail, and the IDE goes on.
TEST_F(TTavrinScriptTest, UnloadAndLoadAgainInOneSession) {
  const std::string Package = std::string(TAVRIN_LIB_DIR) + "/tavrinwarnexpert.so";
  const TRun R = Tavrin(
      "open hello.tpr\n"
      "unload\n"
      "show menu\n"
      "load " +
      Package +
      "\n"
      "show menu\n"
      "keys Down Space Enter   # untick row 1, OK\n"
      "menu Project/Warnings...\n"
      "save\n");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Project: Options..., Compile, Build, Stop (disabled), Show Command Line\n"), std::string::npos)
      << R.Out;
  // "File:" directly after the message is the start of the second menu: loading printed nothing
  // else in between.
  EXPECT_NE(R.Out.find("Loaded package " + Package + "\nFile:"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("Project: Options..., Warnings..., Compile, Build, Stop (disabled), Show Command Line\n"),
            std::string::npos)
      << R.Out;
  // One Down and one Space untick row 1 alone, so a single line is added. It also shows that the
  // package loaded again still acts on a save.
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n");

  const std::string Careless = std::string(TAVRIN_LIB_DIR) + "/carelesspackage.so";
  const TRun C = Tavrin("open hello.tpr\nload " + Careless + "\nunload\nsave\nshow menu\n");
  EXPECT_EQ(C.ExitCode, 1) << C.Err;
  EXPECT_NE(C.Err.find("<stdin>:3: unload: The package \"" + Careless + "\" did not take back everything"),
            std::string::npos)
      << C.Err;
  EXPECT_NE(C.Out.find("Project: Options..., Compile, Build, Stop (disabled), Show Command Line\n"), std::string::npos)
      << C.Out;
  EXPECT_EQ(C.Err.find("<stdin>:4"), std::string::npos) << C.Err;  // the save after it
  // The first run left -w-SYMBOL_LIBRARY in this file. Its absence shows that the save did run,
  // and without the package adding its line.
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n");
}

TEST_F(TTavrinScriptTest, BadArgumentsAndPackages) {
  // Exit code 2 stands for a wrong command line, 1 for a correct one whose package or script
  // cannot be used.
  const struct {
    std::vector<std::string> Args;
    int Exit;
    // A std::string, since some of the texts are put together from the folder's path at run time.
    std::string Says;
  } Cases[] = {
      {{"--frob"}, 2, "Unknown option \"--frob\""},
      {{"--script"}, 2, "Option --script needs a value"},
      {{"--package", Folder / "nothing.so", "--script", "-"}, 1, "Cannot load package"},
      {{"--package", std::string(TAVRIN_LIB_DIR) + "/librtl.so", "--script", "-"}, 1, "has no entry point IDERegister"},
      {{"--package", "x.so", "--no-package"}, 2, "exclude each other"},
      // The script named once, with the reason.
      {{"--script", Folder / "missing.tvs"},
       1,
       "tavrin: Cannot open script \"" + Folder / "missing.tvs" + "\". No such file or directory\n"},
      {{"--script", Folder.Path().string()},
       1,
       "tavrin: Cannot open script \"" + Folder.Path().string() + "\". Is a directory\n"},
  };
  for (const auto& C : Cases) {
    TRunOptions O;
    O.Dir = Folder.Path();
    // Called directly and not through Tavrin(), which would add a --script option to each case.
    const TRun R = RunProgram(BuiltProgram("tavrin"), C.Args, O);
    EXPECT_EQ(R.ExitCode, C.Exit) << C.Args[0];
    EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
  }
  const TRun Help = RunProgram(BuiltProgram("tavrin"), {"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_NE(Help.Out.find("--script FILE"), std::string::npos);
}

}  // namespace
