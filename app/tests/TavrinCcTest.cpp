// tavrin-cc end to end: the real program on real files in a temporary folder, with a stand-in
// `fpc` that prints what it was given where the arguments matter, and the real one on the sample.
#include <gtest/gtest.h>

#include "testsupport/StoppedLockHolder.h"
#include "testsupport/TestSupport.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs tavrin-cc with Args in Dir, PATH set to Path; stdout and stderr kept apart.
TRun RunTavrinCc(const std::vector<std::string>& Args, const fs::path& Dir, const std::string& Path) {
  TRunOptions Options;
  Options.Dir = Dir;
  Options.Env["PATH"] = Path;
  return RunProgram(BuiltProgram("tavrin-cc"), Args, Options);
}

// Walks the PATH entries in order and gives the first folder with an executable `fpc`, skipping
// empty entries. The result is empty when no folder has one or PATH is unset, which the sample
// tests turn into a failure in SetUp.
std::string RealCompilerDir() {
  const char* Path = std::getenv("PATH");
  std::istringstream In(Path ? Path : "");
  for (std::string Dir; std::getline(In, Dir, ':');)
    if (!Dir.empty() && access((fs::path(Dir) / "fpc").c_str(), X_OK) == 0) return Dir;
  return {};
}

// A project folder with hello.tpr and a stand-in `fpc` that prints its arguments, one a line,
// in brackets, and exits with the status in the file "status" when there is one.
class TavrinCcTest : public ::testing::Test {
protected:
  // The script's files "ran" and "status" lie beside the project folder, not in it, so the project
  // holds just hello.tpr until a test adds to it. SetUp writes no hello.cfg: a test that should
  // reach the compiler writes its own.
  void SetUp() override {
    Project = Temp.Path() / "proj";
    WriteFile(Project / "hello.tpr", "program Hello; begin end.\n");
    // `"$@"` in quotes keeps an argument with a space in one pair of brackets, so a switch wrongly
    // split in two would show as two lines. The marker is written before anything else, so it is
    // there whatever status the script ends with.
    WriteFile(Temp.Path() / "bin" / "fpc",
              "#!/bin/sh\n"
              "echo run > '" +
                  (Temp.Path() / "ran").string() +
                  "'\n"
                  "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                  "if [ -f '" +
                  (Temp.Path() / "status").string() + "' ]; then exit $(cat '" + (Temp.Path() / "status").string() +
                  "'); fi\n",
              true);
    FakePath = (Temp.Path() / "bin").string() + ":/usr/bin:/bin";
  }
  TRun Run(const std::vector<std::string>& Args) { return RunTavrinCc(Args, Project, FakePath); }
  // The marker is not removed between runs, so this answers for the whole test up to now. A loop
  // that expects false in each round relies on no earlier round having started the compiler.
  bool CompilerRan() const { return fs::exists(Temp.Path() / "ran"); }
  // The arguments the stand-in was given.
  static std::vector<std::string> Passed(const TRun& R) { return SplitLines(R.Out); }
  // Builds the full argument list in the order the compiler must get it: the bridge's two
  // switches, Middle, then the main file by its full path. Expected({"-O1"}) gives [-vwhq],
  // [-FE.../proj/out], [-O1], [.../proj/hello.tpr]. The output folder is fixed to the one in
  // Project, so a project in a subfolder has to spell its list out.
  std::vector<std::string> Expected(const std::vector<std::string>& Middle,
                                    const std::string& Main = "hello.tpr") const {
    std::vector<std::string> All{"[-vwhq]", "[-FE" + (Project / "out").string() + "]"};
    for (const std::string& M : Middle) All.push_back("[" + M + "]");
    All.push_back("[" + (Project / Main).string() + "]");
    return All;
  }

  TTempFolder Temp{"tavrin-cc"};
  fs::path Project;
  std::string FakePath;
};

}  // namespace

TEST_F(TavrinCcTest, EachCfgLineBecomesOneArgumentWhateverTheLineEnds) {
  // The dash after the byte-order mark also ends the last hex escape, which would otherwise
  // swallow any hex digits that follow it.
  WriteFile(Project / "hello.cfg",
            "\xEF\xBB\xBF-Mobjfpc\r\n"  // a byte-order mark, CRLF
            "  -O1\t\n"                 // blanks around, LF
            "-Fu../shared units\r"      // a space inside, CR alone
            "-dMID\r"
            "\r\n"  // a blank line
            "# -dCOMMENTED\n"
            "; -dALSO_COMMENTED\r\n"
            "-w-SYMBOL_LIBRARY\r\n"
            "-w-unit_platform\n"     // case does not matter
            "-w-SYMBOL_LIBRARY\r\n"  // twice, as two saves leave it
            "-dLAST");               // no line end at the end
  const TRun R = Run({"hello.tpr"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  // An empty stderr also shows that the lower-case name and the repeated one were both accepted,
  // since an unknown name would be reported there.
  EXPECT_EQ(R.Err, "");
  // The hidden warnings are still reported, for tavrin-cc to hide and count.
  EXPECT_EQ(Passed(R), Expected({"-Mobjfpc", "-O1", "-Fu../shared units", "-dMID", "-dLAST"}));
}

TEST_F(TavrinCcTest, EmptyCfgPassesOnlyTheBridgesOwnSwitches) {
  WriteFile(Project / "hello.cfg", "");
  const TRun R = Run({"hello.tpr"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  // Only the verbosity switch, the output folder and the main file are left. An empty .cfg is a
  // valid one, whereas a missing .cfg stops the run.
  EXPECT_EQ(Passed(R), Expected({}));
}

TEST_F(TavrinCcTest, ProjectNamedWithoutExtensionOrByPathOrLikeASwitch) {
  // The three .cfg files differ in their -O level, so the level that is passed on tells which
  // project's settings were read.
  WriteFile(Project / "hello.cfg", "-O1\r\n");
  WriteFile(Project / "-odd.tpr", "program Odd; begin end.\n");
  WriteFile(Project / "-odd.cfg", "-O2\r\n");
  WriteFile(Project / "sub dir" / "two.tpr", "program Two; begin end.\n");
  WriteFile(Project / "sub dir" / "two.cfg", "-O3\r\n");
  // The rows with "--" need it because "-odd" would otherwise be read as an option. In the last
  // two rows -B lands after the switches of the .cfg and before the main file, wherever it stood
  // on the command line and whether it was given short or long.
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Passed;
  } Cases[] = {
      {{"hello"}, Expected({"-O1"})},
      {{(Project / "hello").string()}, Expected({"-O1"})},
      {{"--", "-odd"}, Expected({"-O2"}, "-odd.tpr")},
      {{"--", "-odd.tpr"}, Expected({"-O2"}, "-odd.tpr")},
      {{"sub dir/two"},
       {"[-vwhq]", "[-FE" + (Project / "sub dir" / "out").string() + "]", "[-O3]",
        "[" + (Project / "sub dir" / "two.tpr").string() + "]"}},
      {{"-B", "hello"}, Expected({"-O1", "-B"})},
      {{"hello", "--build"}, Expected({"-O1", "-B"})},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Args.back());
    const TRun R = Run(Case.Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(Passed(R), Case.Passed);
  }
}

TEST_F(TavrinCcTest, UnknownWarningNameIsReportedAndTheCompileGoesOn) {
  const std::string Cfg = (Project / "hello.cfg").string();
  // Warnings are errors here, so the compiler is told to hide the warning itself.
  WriteFile(Project / "hello.cfg", "-Sew\r\n-w-SYMBOL_EXPERIMENTAL\r\n-w-UNIT_DEPRECATED\r\n-w-\r\n");
  const TRun R = Run({"hello.tpr"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_TRUE(CompilerRan());
  // Of the three -w- lines only UNIT_DEPRECATED is known, and it becomes a single -vm switch with
  // four message numbers. The unknown name and the empty one add no argument.
  std::vector<std::string> Args = Expected({"-Sew", "-vm5074,5075,11030,11031"});
  // This line is tavrin-cc's own, printed to stdout ahead of the compiler's output, so it comes
  // before the bracketed arguments.
  Args.insert(Args.begin(), "hidden warnings not counted: -Sew in " + Cfg);
  EXPECT_EQ(Passed(R), Args);
  const std::vector<std::string> Err = SplitLines(R.Err);
  ASSERT_EQ(Err.size(), 2u) << R.Err;
  EXPECT_EQ(Err[0], "tavrin-cc: warning: " + Cfg +
                        ", line 2: unknown warning \"SYMBOL_EXPERIMENTAL\" ignored; the names are SYMBOL_DEPRECATED, "
                        "SYMBOL_LIBRARY, SYMBOL_PLATFORM, UNIT_LIBRARY, UNIT_PLATFORM, UNIT_DEPRECATED.");
  EXPECT_NE(Err[1].find(Cfg + ", line 4: unknown warning \"\""), std::string::npos) << Err[1];
}

TEST_F(TavrinCcTest, FilesThatStopTheCompileBeforeItStarts) {
  const std::string Cfg = (Project / "hello.cfg").string();
  const struct {
    const char* What;
    std::optional<std::string> CfgText;  // none: no .cfg
    std::vector<std::string> Args;
    std::string Error;  // the whole stderr
  } Cases[] = {
      {"missing cfg",
       std::nullopt,
       {"hello.tpr"},
       "tavrin-cc: Cannot open file \"" + Cfg + "\". No such file or directory\n"},
      {"a line that is not a switch",
       "-Mobjfpc\r\n\r\nobjfpc\r\n-O1\r\n",
       {"hello.tpr"},
       "tavrin-cc: " + Cfg +
           ", line 3: \"objfpc\" is not a compiler switch; each line holds one switch, starting "
           "with \"-\".\n"},
      {"a line with a zero byte",
       std::string("-O1\n-dA\0B\n", 10),
       {"hello.tpr"},
       "tavrin-cc: " + Cfg + ", line 2: the switch holds a zero byte.\n"},
      {"missing main file",
       "-O1\r\n",
       {"absent"},
       "tavrin-cc: Cannot compile \"" + (Project / "absent.tpr").string() + "\". No such file or directory\n"},
      {"the project's folder",
       "-O1\r\n",
       {Project.string()},
       "tavrin-cc: \"" + Project.string() + "\" is a folder, not a project file: open \"" +
           (Project / "hello.tpr").string() + "\"\n"},
      {"a folder that is not there",
       "-O1\r\n",
       {"nowhere/hello"},
       "tavrin-cc: Cannot open the folder \"nowhere/\" of project \"nowhere/hello\". No such file or directory\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Rows share one project folder, so the .cfg of the row before has to go first, or a row
    // without one would find it.
    fs::remove(Project / "hello.cfg");
    if (Case.CfgText) WriteFile(Project / "hello.cfg", *Case.CfgText);
    const TRun R = Run(Case.Args);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, Case.Error);
    EXPECT_EQ(R.Out, "");
    EXPECT_FALSE(CompilerRan());
  }
}

TEST_F(TavrinCcTest, CfgThatCannotBeReadIsAnError) {
  // A folder in place of the file fails to be read for any user. Taking away the read permission
  // would not do, since root can read the file all the same.
  fs::create_directories(Project / "hello.cfg");
  const TRun R = Run({"hello"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err, "tavrin-cc: Cannot open file \"" + (Project / "hello.cfg").string() + "\". Is a directory\n");
  EXPECT_FALSE(CompilerRan());
}

TEST_F(TavrinCcTest, AMissingTemporaryFolderForJsonOrSarifIsNamedBeforeTheCompile) {
  WriteFile(Project / "hello.cfg", "");
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--format", "json", "hello"}, {"--sarif", "hello.sarif", "hello"}}) {
    TRunOptions Options;
    Options.Dir = Project;
    Options.Env["PATH"] = FakePath;
    // The folder is not created, and this setting is why the test calls RunProgram itself: the
    // fixture's Run has no way to pass a variable.
    Options.Env["TMPDIR"] = (Temp.Path() / "gone").string();
    const TRun R = RunProgram(BuiltProgram("tavrin-cc"), Args, Options);
    EXPECT_EQ(R.ExitCode, 1) << Args[0];
    EXPECT_EQ(R.Err, "tavrin-cc: Cannot create a temporary file in \"" + (Temp.Path() / "gone").string() +
                         "\" for the output. No such file or directory\n")
        << Args[0];
    // Only the version question for SARIF's head may have gone to the compiler.
    EXPECT_EQ(R.Out.find("[" + (Project / "hello.tpr").string() + "]"), std::string::npos) << R.Out;
  }
}

TEST_F(TavrinCcTest, CompilerExitStatusIsTheProgramsExitStatus) {
  WriteFile(Project / "hello.cfg", "");
  // The status file is written anew in each round. Ending with 0 shows that a failure leaves
  // nothing behind, and the arguments must come through whole whether the compile failed or not.
  for (const int Status : {1, 3, 0}) {
    WriteFile(Temp.Path() / "status", std::to_string(Status));
    const TRun R = Run({"hello"});
    EXPECT_EQ(R.ExitCode, Status);
    EXPECT_EQ(Passed(R), Expected({}));
  }
}

TEST_F(TavrinCcTest, NoCompilerOnThePath) {
  WriteFile(Project / "hello.cfg", "-O1\r\n");
  fs::create_directories(Temp.Path() / "empty");
  const TRun R = RunTavrinCc({"hello"}, Project, (Temp.Path() / "empty").string());
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err,
            "tavrin-cc: The Free Pascal compiler \"fpc\" is not on the PATH. Install it with \"apt-get install "
            "fp-compiler\".\n");
}

TEST_F(TavrinCcTest, CommandLineErrorsExitWithTwo) {
  WriteFile(Project / "hello.cfg", "");
  // Several projects are a run of several (BuildServerTest), no error.
  const std::vector<std::vector<std::string>> Cases{{},
                                                    {"--frobnicate", "hello"},
                                                    {"-x"},
                                                    {""},
                                                    {"--"},
                                                    {"-j", "0", "hello"},
                                                    {"--format", "xml", "hello"},
                                                    {"--sarif"},
                                                    {"--baseline-write", "--baseline-prune", "hello"},
                                                    {"--check", "--werror", "hello"}};
  for (const auto& Args : Cases) {
    // The first row has no arguments at all, so front() must not be called on it; the row {""} is
    // different, one argument that is empty.
    SCOPED_TRACE(Args.empty() ? std::string("(none)") : Args.front());
    const TRun R = Run(Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_NE(R.Err.find("; see \"tavrin-cc --help\"\n"), std::string::npos) << R.Err;
    // The first line end must be the last character. With an empty stderr both sides would wrap to
    // the same value and agree, so the check above, which demands some text, has to stay.
    EXPECT_EQ(R.Err.find('\n'), R.Err.size() - 1) << "one line: " << R.Err;
    EXPECT_FALSE(CompilerRan());
  }
}

TEST_F(TavrinCcTest, HelpAndVersion) {
  const TRun Help = Run({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_EQ(Help.Out.rfind("Usage: tavrin-cc", 0), 0u) << Help.Out;
  EXPECT_NE(Help.Out.find("without an extension gets\n\".tpr\""), std::string::npos) << Help.Out;
  EXPECT_NE(Help.Out.find("UNIT_DEPRECATED"), std::string::npos);
  // The man page names every option the help does.
  std::string Page = ReadFile(fs::path(TAVRIN_SOURCE_DIR) / "app/man/tavrin-cc.1.in");
  // The page's source writes a hyphen as "\-", so the backslashes are dropped to turn "\-\-help"
  // into "--help" before the search. Each round removes one, so the loop ends.
  for (std::size_t At; (At = Page.find("\\-")) != std::string::npos;) Page.erase(At, 1);
  // Matches stop at the first character that is neither a lower-case letter nor a dash, so an
  // option written as "--format=json" is looked up as "--format".
  const std::regex Option("--[a-z][a-z-]*");
  for (std::sregex_iterator I(Help.Out.begin(), Help.Out.end(), Option), End; I != End; ++I)
    EXPECT_NE(Page.find(I->str()), std::string::npos) << I->str() << " is not in the man page";
  const TRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_EQ(Version.Out, "tavrin-cc " TAVRIN_VERSION "\n");
  EXPECT_FALSE(CompilerRan());
}

// A save that never ends (its process stopped) holds the lock: tavrin-cc says whom it waits for,
// gives up after the time given (10 s unless told) and names the lock.
TEST_F(TavrinCcTest, AStoppedSaveIsWaitedForAtMostTheLockTimeoutAndThenNamed) {
  // The holder must outlive the loop, since all the rows wait for the same lock. No hello.cfg is
  // written: the runs are expected to end at the lock.
  TStoppedLockHolder Holder(Project.string());
  ASSERT_GT(Holder.Pid(), 0);
  const std::string Process = "process " + std::to_string(Holder.Pid());
  // The rows cover both spellings of the option and the default. Their waits add up, so this test
  // takes at least 0.5 + 0 + 10 = 10.5 seconds.
  const struct {
    std::vector<std::string> Args;
    const char* After;
  } Cases[] = {
      {{"--lock-timeout", "0.5", "--check", "hello"}, "0.5 s"},
      {{"--lock-timeout=0", "hello"}, "0 s"},
      {{"hello"}, "10 s"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Args.front());
    const TRun R = Run(C.Args);
    EXPECT_EQ(R.ExitCode, 1) << R.Err;
    // The search text stops right after the process number, so whatever follows it in the message
    // is left open. Both messages are looked for in the same stderr, the waiting one and the one
    // that gives up.
    EXPECT_NE(R.Err.find("tavrin-cc: Waiting for another process saving hello.tpr\u2026 (" + Process),
              std::string::npos)
        << R.Err;
    EXPECT_NE(R.Err.find("tavrin-cc: Gave up after " + std::string(C.After) +
                         " waiting for the save lock of hello.tpr (on its folder \"" + Project.string() +
                         "\"), held by " + Process),
              std::string::npos)
        << R.Err;
  }
  EXPECT_FALSE(CompilerRan());
}

TEST_F(TavrinCcTest, ALockTimeoutThatIsNoNumberOfSecondsIsAWrongCommandLine) {
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{"hello", "--lock-timeout"},
                                             {"--lock-timeout", "soon", "hello"},
                                             {"--lock-timeout=-1", "hello"},
                                             {"--lock-timeout=", "hello"},
                                             {"--lock-timeout", "1e9", "hello"}}) {
    // Reads two elements, so a row added here needs at least two arguments. The first row has the
    // option last, with no value after it.
    SCOPED_TRACE(Args[0] + " " + Args[1]);
    const TRun R = Run(Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_NE(R.Err.find("--lock-timeout"), std::string::npos) << R.Err;
  }
}

// The compiler here is the stand-in, made to end itself with the signal: the real fpc catches
// SIGSEGV itself, and a signal from outside is shown with the real fpc in CompilerTest.
TEST_F(TavrinCcTest, ACompilerEndedByASignalIsNamedAndTheStatusIsOne) {
  const struct {
    const char* Signal;
    const char* Named;
  } Cases[] = {{"SEGV", "SIGSEGV (Segmentation fault)"}, {"KILL", "SIGKILL (Killed)"}, {"ABRT", "SIGABRT (Aborted)"}};
  WriteFile(Project / "hello.cfg", "-O1\n");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Signal);
    WriteFile(Temp.Path() / "bin" / "fpc",
              "#!/bin/sh\necho 'Compiling hello.tpr'\nkill -" + std::string(C.Signal) + " $$\n", true);
    const TRun R = Run({"hello"});
    // The status is a plain 1, not the 128 plus signal number that a shell would give, such as 139
    // for SIGSEGV.
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Out, "Compiling hello.tpr\n");
    EXPECT_EQ(R.Err, "tavrin-cc: the compiler \"fpc\" was ended by the signal " + std::string(C.Named) + "\n");
  }
}

// ---- With the real compiler ------------------------------------------------------------------

// The sample project copied whole, .cfg included. Needs fpc: CI installs it, so its absence is a
// failure, not a skip.
class TavrinCcSampleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // project folder.
    ASSERT_FALSE(RealCompilerDir().empty()) << "fpc is not installed (apt-get install fp-compiler)";
    Project = Temp.Path() / "hello";
    fs::copy(fs::path(TAVRIN_SOURCE_DIR) / "examples" / "hello", Project, fs::copy_options::recursive);
    // The examples folder may have been built in place. A program left over in "out" would satisfy
    // the check that the compile made one, even if it made nothing.
    fs::remove_all(Project / "out");
  }
  TRun Run(const std::vector<std::string>& Args) {
    return RunTavrinCc(Args, Project, RealCompilerDir() + ":/usr/bin:/bin");
  }
  // Binary mode keeps the CRLF ends as given, and the stream is closed at the end of the
  // statement, so the text is on disk before the next run. It is joined straight to the file's
  // last character, so the .cfg must end with a line end.
  void AppendToCfg(const std::string& Text) {
    std::ofstream(Project / "hello.cfg", std::ios::app | std::ios::binary) << Text;
  }

  TTempFolder Temp{"tavrin-cc"};
  fs::path Project;
};

TEST_F(TavrinCcSampleTest, SampleAsShippedReportsAllSixWarnings) {
  const TRun R = Run({"hello"});
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(ReportedWarnings(R.Out), (std::array<bool, 6>{true, true, true, true, true, true})) << R.Out;
  EXPECT_TRUE(fs::exists(Project / "out" / "hello"));
}

TEST_F(TavrinCcSampleTest, TwoWarningLinesLeaveExactlyTheOtherFour) {
  // What a save appends when "Library symbol" and "Platform unit" are unticked, plus a name
  // that this compiler does not know.
  AppendToCfg("-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n-w-SYMBOL_EXPERIMENTAL\r\n");
  const TRun R = Run({"-B", "hello.tpr"});
  EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err;
  // The places follow the order of names in the unknown-warning message, counted from 0:
  // SYMBOL_LIBRARY is 1 and UNIT_PLATFORM is 4, and those two are the false ones.
  EXPECT_EQ(ReportedWarnings(R.Out), (std::array<bool, 6>{true, false, true, true, false, true})) << R.Out;
  EXPECT_NE(R.Err.find("unknown warning \"SYMBOL_EXPERIMENTAL\""), std::string::npos) << R.Err;
  EXPECT_NE(R.Out.find("Compiling"), std::string::npos);
}

TEST_F(TavrinCcSampleTest, HiddenWarningsAreCountedInPlaceOfTheCompilersCountAndShownOnRequest) {
  // A -vm line hides them too, counted by number: only the count line differs.
  const std::string Cfg = ReadFile(Project / "hello.cfg");
  WriteFile(Project / "hello.cfg", Cfg + "-vm5065,5076\r\n");
  const TRun Own = Run({"-B", "hello"});
  // Written from the saved text, not appended, so that the -vm line of the run before is gone and
  // only the names do the hiding.
  WriteFile(Project / "hello.cfg", Cfg + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
  // The three runs share one output folder. With -B the units are compiled anew, so their warnings
  // come again and the outputs can be compared line by line.
  const TRun Hidden = Run({"-B", "hello"});
  const TRun Shown = Run({"-B", "--show-hidden", "hello"});
  EXPECT_EQ(Hidden.ExitCode, 0) << Hidden.Out << Hidden.Err;
  EXPECT_EQ(Shown.ExitCode, 0) << Shown.Out << Shown.Err;
  EXPECT_EQ(Hidden.Err, "");

  // The run with the -vm line serves as the pattern for the other two. Compile times differ from
  // run to run and are taken out on both sides before comparing.
  std::vector<std::string> Expected = WithoutCompileTime(SplitLines(Own.Out));
  // Of the sample's six warnings two are hidden, which leaves four. This must hold before the line
  // is replaced, or the pattern would be built on the wrong last line.
  ASSERT_EQ(Expected.back(), "4 warnings; 2 hidden by hello.cfg: -vm5065 1, -vm5076 1") << Own.Out;
  Expected.back() = "4 warnings; 2 hidden by hello.cfg: SYMBOL_LIBRARY 1, UNIT_PLATFORM 1";
  EXPECT_EQ(WithoutCompileTime(SplitLines(Hidden.Out)), Expected);

  // The same lines with the two hidden ones in place, marked.
  std::vector<std::string> Marked;
  // Dropping the marked lines must give back the output without --show-hidden, in the same order
  // and with the same count line at the end.
  for (const std::string& L : WithoutCompileTime(SplitLines(Shown.Out)))
    if (L.rfind("[hidden] ", 0) != 0) Marked.push_back(L);
  EXPECT_EQ(Marked, Expected);
  const std::vector<std::string> ShownLines = SplitLines(Shown.Out);
  EXPECT_EQ(std::count_if(ShownLines.begin(), ShownLines.end(),
                          [](const std::string& L) { return L.rfind("[hidden] ", 0) == 0; }),
            5);  // and the compiler's hints about its configuration files, with their count
  EXPECT_NE(Shown.Out.find("[hidden] hello.tpr(12,32) Warning: (5065)"), std::string::npos) << Shown.Out;
  EXPECT_NE(Shown.Out.find("[hidden] hello.tpr(8,21) Warning: (5076)"), std::string::npos) << Shown.Out;
}

TEST_F(TavrinCcSampleTest, NothingHiddenNothingAddedAndAFailedCompileKeepsItsStatus) {
  const TRun Plain = Run({"-B", "hello"});
  // The .cfg as shipped hides no warning, so the compiler's own count stays as the last line and
  // no count by tavrin-cc takes its place.
  EXPECT_EQ(SplitLines(Plain.Out).back(), "(1021) 6 warning(s) issued") << Plain.Out;
  EXPECT_EQ(Plain.Out.find(" hidden "), std::string::npos) << Plain.Out;

  // Stopped by an error before the compiler counts: the count comes last, the status is the
  // compiler's.
  const fs::path Broken = Temp.Path() / "broken";
  CopyFixture("broken", Broken);
  // Replaces the fixture's own settings, so that exactly one warning name is hidden whatever the
  // fixture came with.
  WriteFile(Broken / "broken.cfg", "-Mobjfpc\n-w-SYMBOL_LIBRARY\n");
  // Called directly because Run works in the sample's folder, and this project lies in another
  // one.
  const TRun R = RunTavrinCc({"broken"}, Broken, RealCompilerDir() + ":/usr/bin:/bin");
  EXPECT_EQ(R.ExitCode, 1) << R.Out << R.Err;
  const std::vector<std::string> Lines = SplitLines(R.Out);
  ASSERT_FALSE(Lines.empty());
  // The 2 are the warnings still shown and the 1 comes on top of them, so the compiler reported
  // three before it stopped.
  EXPECT_EQ(Lines.back(), "2 warnings; 1 hidden by broken.cfg: SYMBOL_LIBRARY 1") << R.Out;
  EXPECT_EQ(R.Out.find("(5065)"), std::string::npos) << R.Out;
}
