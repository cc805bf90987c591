// The compiler bridge: the arguments it builds, running a stand-in compiler
// (to see exactly what is passed and how output comes back) and the real `fpc` on the sample.
#include "host/Compiler.h"
#include "host/CompilerMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets PATH for one test and puts the old value back.
class TPathGuard {
public:
  // The new value replaces PATH for the whole process, so both FindOnPath and the compiler started
  // by a test see it. One guard should be gone before the next is made, as each restores what it
  // found.
  explicit TPathGuard(const std::string& Value) {
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not stay valid once the variable changes.
    if (const char* Old = std::getenv("PATH")) FOld = Old;
    setenv("PATH", Value.c_str(), 1);
  }
  // A copy would put the old PATH back a second time, at the end of its own life.
  TPathGuard(const TPathGuard&) = delete;
  TPathGuard& operator=(const TPathGuard&) = delete;
  ~TPathGuard() {
    if (FOld)
      setenv("PATH", FOld->c_str(), 1);
    else
      unsetenv("PATH");
  }

private:
  // Empty when PATH was not set at all, which the destructor answers with unsetenv; a PATH set to
  // an empty string is held as a value and put back as one.
  std::optional<std::string> FOld;
};

// Names the third argument of WriteFile, which gives the file execute permission.
constexpr bool Executable = true;

// A type of the tests' own, so that a handler's exception cannot be mistaken for an error the
// compiler bridge raises itself.
class EStopCompile : public Exception {
  using Exception::Exception;
};

// A stand-in `fpc` in its own folder: Script is the body of a POSIX shell script.
fs::path MakeFakeCompiler(const fs::path& Dir, const std::string& Script) {
  const fs::path Program = Dir / "fpc";
  // The folder is returned rather than the program, as the callers put it on the PATH. A second
  // call with the same folder replaces the script.
  WriteFile(Program, "#!/bin/sh\n" + Script, Executable);
  return Dir;
}

// The folder of the real fpc, whatever the test has done to PATH.
std::string RealCompilerDir() {
  const std::string Found = FindOnPath("fpc");
  // An empty result stands for no compiler, and the tests that need the real one check for it
  // before they compile.
  return Found.empty() ? std::string() : fs::path(Found).parent_path().string();
}

// The sample project's sources copied into Dir; the main file's path.
fs::path CopySample(const fs::path& Dir) {
  // The sample is compiled from a copy, so that the "out" folder and its units land in the
  // temporary folder and not in the source tree.
  const fs::path Sample = fs::path(TAVRIN_SOURCE_DIR) / "examples" / "hello";
  fs::create_directories(Dir);
  for (const char* Name : {"hello.tpr", "salute.pas", "audience.pas", "hostinfo.pas"})
    fs::copy_file(Sample / Name, Dir / Name, fs::copy_options::overwrite_existing);
  return Dir / "hello.tpr";
}

// The warning numbers in a compile's messages ("hello.tpr(8,3) Warning: (5075) Unit ...").
std::multiset<int> WarningNumbers(const std::vector<std::string>& Messages) {
  // The number is read from just behind the mark, and atoi stops at the closing bracket: "Warning:
  // (5075) Unit" gives 5075. A multiset keeps repeats, so its size is the number of warning lines,
  // not of different warnings.
  const std::string Mark = "Warning: (";
  std::multiset<int> Numbers;
  for (const std::string& Line : Messages)
    if (const size_t At = Line.find(Mark); At != std::string::npos)
      Numbers.insert(std::atoi(Line.c_str() + At + Mark.size()));
  return Numbers;
}

bool Compiled(const std::vector<std::string>& Messages, const std::string& Unit) {
  // Both words must stand in the same line; a warning that merely names the unit does not count as
  // compiling it.
  return std::any_of(Messages.begin(), Messages.end(), [&](const std::string& Line) {
    return Line.find("Compiling") != std::string::npos && Line.find(Unit) != std::string::npos;
  });
}

// Every line gets a line end, the last too. The result serves as trace text and as the single
// string that ReportedWarnings takes.
std::string Joined(const std::vector<std::string>& Lines) {
  std::string S;
  for (const std::string& L : Lines) S += L + "\n";
  return S;
}

}  // namespace

// ---- The arguments -------------------------------------------------------------------------

TEST(CompilerArgumentsTest, MakeWithEveryWarningOn) {
  TCompileRequest Request;
  Request.MainFile = "/p/hello.tpr";
  // With no OutputDir given, the output goes to "out" beside the main file, so /p/hello.tpr gives
  // -FE/p/out.
  EXPECT_EQ(CompilerArguments(Request), (std::vector<std::string>{"-vwhq", "-FE/p/out", "/p/hello.tpr"}));
}

TEST(CompilerArgumentsTest, SwitchedOffWarningsAreLeftForTheLogToHide) {
  // The compiler reports them, so that what was hidden can be counted and shown.
  TCompileRequest Request;
  Request.MainFile = "/p/hello.tpr";
  Request.WarningSwitches = {false, false, false, false, false, false};
  // Both begin with -Se but neither makes a warning an error, so no -vm argument may appear even
  // with all six switches off.
  Request.ExtraSwitches = {"-Se5", "-Sen"};
  EXPECT_EQ(CompilerArguments(Request),
            (std::vector<std::string>{"-vwhq", "-FE/p/out", "-Se5", "-Sen", "/p/hello.tpr"}));
}

TEST(CompilerArgumentsTest, WhereWarningsAreErrorsTheCompilerHidesThemInCatalogueOrder) {
  // A hidden warning the compiler printed would stop the compile.
  const struct {
    // Position matters: switch 0 hides 5043 and 5066, switch 1 hides 5065, switch 2 hides 5044,
    // switch 3 hides 5077, switch 4 hides 5076 and switch 5 hides 5074 and 5075. The lists follow
    // that order and are not sorted, so 5066 comes before 5065. 11030 and 11031 end each list,
    // even with every switch on.
    std::array<bool, 6> Switches;
    const char* Hidden;  // the -vm argument, or null for none
  } Cases[] = {
      {{true, true, true, true, true, true}, "-vm11030,11031"},
      {{false, true, true, true, true, true}, "-vm5043,5066,11030,11031"},
      {{true, false, true, true, true, true}, "-vm5065,11030,11031"},
      {{true, true, false, true, true, true}, "-vm5044,11030,11031"},
      {{true, true, true, false, true, true}, "-vm5077,11030,11031"},
      {{true, true, true, true, false, true}, "-vm5076,11030,11031"},
      {{true, true, true, true, true, false}, "-vm5074,5075,11030,11031"},
      {{true, false, true, true, false, true}, "-vm5065,5076,11030,11031"},
      {{false, false, false, false, false, false}, "-vm5043,5066,5065,5044,5077,5076,5074,5075,11030,11031"},
  };
  for (const auto& Case : Cases) {
    TCompileRequest Request;
    Request.MainFile = "/p/hello.tpr";
    Request.WarningSwitches = Case.Switches;
    // This is what brings the -vm argument in; with the same switches and no -Sew the compiler
    // would be left to report everything.
    Request.ExtraSwitches = {"-Sew"};
    const std::vector<std::string> Args = CompilerArguments(Request);
    // rfind with position 0 looks for the text at the very start and nowhere else, so this is a
    // test for a prefix.
    const auto Vm = std::find_if(Args.begin(), Args.end(), [](const std::string& A) { return A.rfind("-vm", 0) == 0; });
    SCOPED_TRACE(Joined(Args));
    if (!Case.Hidden) {
      EXPECT_EQ(Vm, Args.end());
    } else {
      // An ASSERT, as the next check reads through the iterator and must not do so at the end of
      // the list.
      ASSERT_NE(Vm, Args.end());
      EXPECT_EQ(*Vm, Case.Hidden);
      // The numbers have to share one argument, joined by commas, rather than come as several -vm
      // switches.
      EXPECT_EQ(std::count_if(Args.begin(), Args.end(), [](const std::string& A) { return A.rfind("-vm", 0) == 0; }),
                1);
    }
    EXPECT_EQ(Args.back(), "/p/hello.tpr");
  }
}

TEST(CompilerArgumentsTest, WhichSwitchesMakeWarningsErrors) {
  // The letter w counts when it stands among the letters after -Se, also behind a number or
  // another letter, as in -Se5wn and -Sewh. A w in another switch (-vw) does not count, nor does
  // "Sew" inside a defined symbol (-dSew).
  const struct {
    std::vector<std::string> Switches;
    bool Errors;
  } Cases[] = {
      {{}, false},
      {{"-Sew"}, true},
      {{"-Se5wn"}, true},
      {{"-Se5"}, false},
      {{"-Sen", "-Seh"}, false},
      {{"-O1", "-Sewh"}, true},
      {{"-vw", "-Mobjfpc"}, false},
      {{"-dSew"}, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Joined(Case.Switches));
    EXPECT_EQ(WarningsAreErrors(Case.Switches), Case.Errors);
  }
}

TEST(CompilerArgumentsTest, BuildAddsRebuildAllAndExtraSwitchesStayWholeAndInOrder) {
  TCompileRequest Request;
  Request.MainFile = "/p/hello.tpr";
  Request.Build = true;
  // The switch with spaces is one element and stays one, without quotes. -B follows the extra
  // switches, and the main file closes the list.
  Request.ExtraSwitches = {"-Mobjfpc", "-Fu/a folder/with spaces", "-dDEBUG"};
  // A folder given here takes the place of "out" beside the main file.
  Request.OutputDir = "/elsewhere/bin";
  EXPECT_EQ(CompilerArguments(Request),
            (std::vector<std::string>{"-vwhq", "-FE/elsewhere/bin", "-Mobjfpc", "-Fu/a folder/with spaces", "-dDEBUG",
                                      "-B", "/p/hello.tpr"}));
}

TEST(CompilerArgumentsTest, RelativeMainFileThatLooksLikeASwitchIsPassedAbsolute) {
  TCompileRequest Request;
  // Passed as it stands, this name would reach the compiler as a switch beginning with -B. Joined
  // to the current folder it begins with a slash.
  Request.MainFile = "-B.tpr";
  const std::vector<std::string> Args = CompilerArguments(Request);
  const fs::path Expected = fs::current_path() / "-B.tpr";
  EXPECT_EQ(Args.back(), Expected.lexically_normal().string());
  // The output folder is derived from the absolute path too, so it is the current folder's "out".
  // It is the second argument, after -vwhq.
  EXPECT_EQ(Args[1], "-FE" + (fs::current_path() / "out").lexically_normal().string());
  EXPECT_EQ(std::count(Args.begin(), Args.end(), "-B"), 0);
}

TEST(CompilerArgumentsTest, NoMainFileIsAnError) { EXPECT_THROW(CompilerArguments(TCompileRequest{}), ECompilerError); }

// ---- Finding the compiler -----------------------------------------------------------------

TEST(FindOnPathTest, TakesTheFirstRunnableMatchInPathOrder) {
  TTempFolder Temp{"tavrin-cc"};
  // Three entries hold the name "tool", and the first two must be passed over: one is a file
  // without execute permission, the other a folder, whose own execute bits do not make it a
  // program.
  const fs::path A = Temp.Path() / "a", B = Temp.Path() / "b", C = Temp.Path() / "c";
  WriteFile(A / "tool", "not runnable");  // no execute permission
  fs::create_directories(B / "tool");     // a folder of that name
  WriteFile(C / "tool", "#!/bin/sh\n", Executable);
  TPathGuard Path(A.string() + ":" + B.string() + ":" + C.string());
  EXPECT_EQ(FindOnPath("tool"), (C / "tool").string());
  EXPECT_EQ(FindOnPath("missing-tool"), "");
  // A name that is already a path is checked where it points. It gets the same test for being
  // runnable, so the file in A gives an empty result although C has a good one.
  EXPECT_EQ(FindOnPath((C / "tool").string()), (C / "tool").string());
  EXPECT_EQ(FindOnPath((A / "tool").string()), "");
}

TEST(FindOnPathTest, EmptyPathEntryMeansTheCurrentFolder) {
  TTempFolder Temp{"tavrin-cc"};
  WriteFile(Temp.Path() / "tool", "#!/bin/sh\n", Executable);
  // The current folder belongs to the whole process, so it is put back before the check and before
  // the temporary folder is removed.
  const fs::path Old = fs::current_path();
  fs::current_path(Temp.Path());
  // The colon at the end leaves an empty second entry, which stands for the current folder. The
  // result still has to be an absolute path.
  TPathGuard Path("/nonexistent:");
  const std::string Found = FindOnPath("tool");
  fs::current_path(Old);
  EXPECT_EQ(Found, (Temp.Path() / "tool").string());
}

TEST(RunCompilerTest, NoCompilerOnThePathSaysHowToInstallIt) {
  TTempFolder Temp{"tavrin-cc"};
  fs::create_directories(Temp.Path() / "empty");
  const fs::path Main = CopySample(Temp.Path() / "project");
  // An empty PATH and a PATH whose one folder holds no fpc must give the same message.
  for (const std::string& Path : {std::string(), (Temp.Path() / "empty").string()}) {
    TPathGuard Guard(Path);
    TCompileRequest Request;
    Request.MainFile = Main.string();
    try {
      // Getting past this call is the failure. An exception of another type is not caught below
      // and fails the test as well.
      RunCompiler(Request, nullptr);
      ADD_FAILURE() << "no error with PATH=\"" << Path << '"';
    } catch (const ECompilerNotFound& E) {
      EXPECT_EQ(
          E.Message(),
          "The Free Pascal compiler \"fpc\" is not on the PATH. Install it with \"apt-get install fp-compiler\".");
    }
  }
  // The compiler is looked for before the output folder is made, so a failed start leaves nothing
  // behind in the project.
  EXPECT_FALSE(fs::exists(Temp.Path() / "project" / "out"));
}

// ---- Running a stand-in compiler -----------------------------------------------------------

class FakeCompilerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The space in the name makes each test of this fixture check that paths are passed on whole.
    Project = Temp.Path() / "my project";
    fs::create_directories(Project);
    WriteFile(Project / "hello.tpr", "program Hello; begin end.\n");
  }
  // Installs the stand-in and makes it the only `fpc` on the PATH.
  void UseCompiler(const std::string& Script) {
    Path.emplace(MakeFakeCompiler(Temp.Path() / "bin", Script).string() + ":/usr/bin:/bin");
  }
  TCompileResult Run(TCompileRequest Request, const std::function<void(const std::string&)>& OnMessage = nullptr) {
    // The request is a copy, so a test may leave the main file out, or pass {}, and get the
    // fixture's own.
    if (Request.MainFile.empty()) Request.MainFile = (Project / "hello.tpr").string();
    return RunCompiler(Request, OnMessage);
  }

  TTempFolder Temp{"tavrin-fake"};
  fs::path Project;
  // Declared after Temp and therefore destroyed first: PATH is restored before the folder it
  // points into is removed.
  std::optional<TPathGuard> Path;
};

TEST_F(FakeCompilerTest, EachArgumentArrivesWholeAndTheCompilerRunsInTheProjectFolder) {
  // The first line printed is the working folder. The brackets show where each argument begins and
  // ends, so one split at a space would come out as two lines.
  UseCompiler("pwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  TCompileRequest Request;
  Request.ExtraSwitches = {"-Fu../shared units", "-dA B", "-k-L\"x\""};
  // With -Sew present, switching off number 3 shows up as -vm5077,11030,11031. Without it the
  // arguments would not differ.
  Request.ExtraSwitches.push_back("-Sew");
  Request.WarningSwitches[3] = false;
  const TCompileResult Result = Run(Request);
  EXPECT_TRUE(Result.Succeeded);
  EXPECT_EQ(Result.ExitCode, 0);
  EXPECT_EQ(Result.Messages,
            (std::vector<std::string>{Project.string(), "[-vwhq]", "[-FE" + (Project / "out").string() + "]",
                                      "[-Fu../shared units]", "[-dA B]", "[-k-L\"x\"]", "[-Sew]",
                                      "[-vm5077,11030,11031]", "[" + (Project / "hello.tpr").string() + "]"}));
  // The script makes no folder, so this one was made by the bridge before the compiler ran.
  EXPECT_TRUE(fs::is_directory(Project / "out"));
}

TEST_F(FakeCompilerTest, StandardOutputAndErrorComeAsLinesInOrder) {
  // A CRLF line, a line on stderr, a blank line and a last line without a line end.
  UseCompiler("printf 'one\\r\\n'; printf 'two\\n' >&2; printf '\\nthree'\n");
  std::vector<std::string> Seen;
  const TCompileResult Result = Run({}, [&](const std::string& Line) { Seen.push_back(Line); });
  // The carriage return is dropped, the blank line is kept, and "three" is delivered at the end of
  // the output although no line end follows it.
  EXPECT_EQ(Result.Messages, (std::vector<std::string>{"one", "two", "", "three"}));
  EXPECT_EQ(Seen, Result.Messages);
}

TEST_F(FakeCompilerTest, LinesArriveWhileTheCompilerStillRuns) {
  // The stand-in waits (up to 20 s) for the handler to answer its first line before it prints
  // the second; a bridge that collected the output first would see "no answer". On a pipe too:
  // what the compiler wrote is read while it runs, however the reading gathers.
  const fs::path Answer = Temp.Path() / "answer";
  UseCompiler("echo first\ni=0\nwhile [ ! -e '" + Answer.string() +
              "' ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
              "if [ -e '" +
              Answer.string() + "' ]; then echo answered; else echo 'no answer'; fi\n");
  for (const TCompilerOutput Output : {coTerminal, coPipe}) {
    SCOPED_TRACE(Output);
    // An answer left over from the first transport would let the second pass print "answered"
    // without any waiting, and prove nothing.
    fs::remove(Answer);
    TCompileRequest Request;
    Request.Output = Output;
    // The handler writes the file the script is waiting for, so "answered" is possible only if
    // this runs between the script's two lines.
    const TCompileResult Result = Run(Request, [&](const std::string& Line) {
      if (Line == "first") WriteFile(Answer, "");
    });
    EXPECT_EQ(Result.Messages, (std::vector<std::string>{"first", "answered"}));
  }
}

TEST_F(FakeCompilerTest, TheCompilerPrintsIntoTheTransportAskedForOnBothStreams) {
  // The shell's -t test tells whether a descriptor is a terminal. It is made for 1 and 2 apart, as
  // each stream could be connected differently.
  UseCompiler(
      "if [ -t 1 ]; then echo 'out: terminal'; else echo 'out: pipe'; fi\n"
      "if [ -t 2 ]; then echo 'err: terminal' >&2; else echo 'err: pipe' >&2; fi\n");
  const struct {
    TCompilerOutput Output;
    const char* Out;
    const char* Err;
  } Cases[] = {{coTerminal, "out: terminal", "err: terminal"}, {coPipe, "out: pipe", "err: pipe"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Out);
    TCompileRequest Request;
    Request.Output = Case.Output;
    EXPECT_EQ(Run(Request).Messages, (std::vector<std::string>{Case.Out, Case.Err}));
  }
}

TEST_F(FakeCompilerTest, OutputLargerThanThePipeHoldsArrivesWholeAndInOrder) {
  // About 3 MB, three times what the pipe holds: the reader must keep up without losing a line.
  UseCompiler("seq -f 'line %g, long enough that the lines fill the pipe several times over' 1 40000\n");
  const struct {
    TCompilerOutput Output;
    // Without keeping, Messages stays empty, yet the handler must still receive each of the 40000
    // lines.
    bool Keep;
  } Cases[] = {{coTerminal, true}, {coPipe, true}, {coPipe, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Output) + (Case.Keep ? " kept" : " not kept"));
    TCompileRequest Request;
    Request.Output = Case.Output;
    Request.KeepMessages = Case.Keep;
    std::size_t Seen = 0;
    bool InOrder = true;
    const TCompileResult Result = Run(Request, [&](const std::string& Line) {
      ++Seen;
      InOrder = InOrder && Line.rfind("line " + std::to_string(Seen) + ",", 0) == 0;
    });
    EXPECT_TRUE(Result.Succeeded);
    EXPECT_EQ(Seen, 40000u);
    EXPECT_TRUE(InOrder);
    EXPECT_EQ(Result.Messages.size(), Case.Keep ? 40000u : 0u);
  }
}

TEST_F(FakeCompilerTest, StopEndsTheCompilerAndWhatItStartedOnEitherTransport) {
  // The stand-in starts a program of its own that would outlive it, then waits.
  const fs::path Pids = Temp.Path() / "pids";
  // $$ is the script's own process and $! the sleep it started. Both are written before "started"
  // is printed, so the file is complete once that line has arrived. The wait keeps the script
  // alive until it is stopped.
  UseCompiler("sleep 30 &\necho $$ $! > '" + Pids.string() + "'\necho started\nwait\n");
  for (const TCompilerOutput Output : {coTerminal, coPipe}) {
    SCOPED_TRACE(Output);
    fs::remove(Pids);
    // The process class is driven directly here, as RunCompiler returns only after the compiler
    // has ended and leaves no moment to call Stop.
    TCompilerProcess Child({}, Project.string(), Output);
    std::vector<std::string> Lines;
    while (Lines.empty() && Child.Poll([&](const std::string& Line) { Lines.push_back(Line); })) Child.Wait(1000);
    ASSERT_EQ(Lines, (std::vector<std::string>{"started"}));
    std::istringstream Started(ReadFile(Pids));
    pid_t Compiler = 0, Helper = 0;
    Started >> Compiler >> Helper;
    // Helper is read second, so a value above 0 shows that both numbers were read. This has to
    // hold before they are used as process numbers.
    ASSERT_GT(Helper, 0);
    Child.Stop();
    EXPECT_FALSE(Child.Running());
    EXPECT_EQ(Child.Result().Signal, SIGTERM);
    // Signal 0 sends nothing and just asks whether the process exists. A process that has ended
    // but is not yet reaped would still be found, so this also shows that Stop reaped it.
    EXPECT_NE(kill(Compiler, 0), 0);
    // The helper was the compiler's child, reaped by init once killed: gone, or a zombie for a moment.
    bool Gone = false;
    // At most 100 tries of 10 ms, about a second, as the helper's end is not something this
    // process can wait for.
    for (int Tries = 0; Tries < 100 && !Gone; ++Tries) {
      // In this file the state letter follows the bracket that closes the program's name, so ") Z"
      // marks a zombie. A missing file gives an empty string, which counts as gone.
      const std::string Stat = fs::exists("/proc/" + std::to_string(Helper) + "/stat")
                                   ? ReadFile("/proc/" + std::to_string(Helper) + "/stat")
                                   : std::string();
      Gone = Stat.empty() || Stat.find(") Z") != std::string::npos;
      if (!Gone) usleep(10000);
    }
    EXPECT_TRUE(Gone) << "pid " << Helper << " still runs";
  }
}

TEST_F(FakeCompilerTest, ExitStatusAndSignalAreReported) {
  // On Linux SIGSEGV is 11, so a script killed by it gets exit code 128 + 11 = 139, the same as
  // the script that exits with 139 itself. The Signal field is what tells the two apart.
  const struct {
    const char* Script;
    int ExitCode;
    int Signal;
  } Cases[] = {{"exit 0\n", 0, 0},
               {"echo Fatal; exit 1\n", 1, 0},
               {"exit 3\n", 3, 0},
               {"exit 139\n", 139, 0},  // a status that looks like a signal is none
               {"kill -9 $$\n", 128 + SIGKILL, SIGKILL},
               {"kill -SEGV $$\n", 128 + SIGSEGV, SIGSEGV}};
  for (const auto& Case : Cases) {
    for (const TCompilerOutput Output : {coTerminal, coPipe}) {
      SCOPED_TRACE(Case.Script + std::string(Output == coPipe ? " on a pipe" : " on a terminal"));
      // Installed anew for each transport; the guard from the round before is replaced and the
      // script overwritten.
      UseCompiler(Case.Script);
      TCompileRequest Request;
      Request.Output = Output;
      const TCompileResult Result = Run(Request);
      EXPECT_EQ(Result.ExitCode, Case.ExitCode);
      EXPECT_EQ(Result.Signal, Case.Signal);
      EXPECT_EQ(Result.Succeeded, Case.ExitCode == 0);
    }
  }
}

TEST(SignalDescription, NamesTheSignalAndWhatItMeans) {
  EXPECT_EQ(SignalDescription(SIGSEGV), "SIGSEGV (Segmentation fault)");
  EXPECT_EQ(SignalDescription(SIGKILL), "SIGKILL (Killed)");
  EXPECT_EQ(SignalDescription(SIGBUS), "SIGBUS (Bus error)");
}

TEST_F(FakeCompilerTest, HandlerErrorStopsTheCompilerAndPassesOn) {
  const fs::path PidFile = Temp.Path() / "pid";
  const fs::path Finished = Temp.Path() / "finished";
  // The process number is written before "first" is printed, so the file is there when the handler
  // throws. The sleep leaves time to stop the script before it can write the second file.
  UseCompiler("echo $$ > '" + PidFile.string() + "'\necho first\nsleep 5\necho > '" + Finished.string() + "'\n");
  // The exception has to leave RunCompiler with its own type, not wrapped in one of the bridge's
  // errors.
  EXPECT_THROW(Run({}, [](const std::string&) { throw EStopCompile("stop"); }), EStopCompile);
  const pid_t Pid = std::stoi(ReadFile(PidFile));
  // Stopped, not waited for, and reaped: the process is gone and never reached its end.
  EXPECT_NE(kill(Pid, 0), 0);
  // errno belongs to the kill just above, so no other call may come between. ESRCH means there is
  // no such process, which a refusal for lack of permission would not show.
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(fs::exists(Finished));
}

TEST_F(FakeCompilerTest, CompilerThatCannotBeStartedIsReported) {
  // Executable, but not a program the system can start.
  Path.emplace(MakeFakeCompiler(Temp.Path() / "bin", "").string());
  // This replaces the shell script written just above. The text is split after \x7f because a hex
  // escape takes in every hex digit that follows, and the E of ELF is one.
  WriteFile(Temp.Path() / "bin" / "fpc",
            "\x7f"
            "ELF garbage",
            Executable);
  try {
    Run({});
    FAIL() << "no error";
  } catch (const ECompilerNotFound& E) {
    // The same exception type as for a missing compiler, but here the message names the program
    // that was found and gives the system's reason.
    EXPECT_NE(E.Message().find("Cannot start the compiler \"" + (Temp.Path() / "bin" / "fpc").string() + "\""),
              std::string::npos)
        << E.Message();
    EXPECT_NE(E.Message().find(SysErrorMessage(ENOEXEC)), std::string::npos) << E.Message();
  }
}

TEST_F(FakeCompilerTest, MissingOrUnreadableMainFileIsAnErrorNamingIt) {
  // A working compiler is installed, so the error can come only from the main file.
  UseCompiler("echo ran\n");
  const struct {
    fs::path File;
    int Error;
  } Cases[] = {{Project / "absent.tpr", ENOENT}, {Project, EISDIR}, {Temp.Path() / "no folder" / "x.tpr", ENOENT}};
  for (const auto& Case : Cases) {
    TCompileRequest Request;
    Request.MainFile = Case.File.string();
    try {
      Run(Request);
      ADD_FAILURE() << "no error for " << Case.File;
    } catch (const EFOpenError& E) {
      // A folder given as main file is reported as EISDIR. A missing file and a missing folder
      // above it both give ENOENT, and the code is kept in the exception beside the text.
      EXPECT_EQ(E.Message(), "Cannot compile \"" + Case.File.string() + "\". " + SysErrorMessage(Case.Error));
      EXPECT_EQ(E.ErrorCode(), Case.Error);
    }
  }
}

TEST_F(FakeCompilerTest, OutputFolderThatIsAFileIsAnError) {
  UseCompiler("echo ran\n");
  // The name is the default output folder of this project, so creating the folder has to fail.
  WriteFile(Project / "out", "a file where the folder should be");
  try {
    Run({});
    FAIL() << "no error";
  } catch (const ECompilerError& E) {
    EXPECT_NE(E.Message().find("Cannot create the output folder \"" + (Project / "out").string() + "\""),
              std::string::npos)
        << E.Message();
  }
}

// ---- The real compiler on the sample project -----------------------------------------------

// One build of the sample, shared by the tests that read its result. Needs fpc: CI installs
// it, so its absence is a failure, not a skip.
class SampleCompileTest : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. The tests read the result from the static
  // members, so they don't depend on the order among themselves.
  static void SetUpTestSuite() {
    Temp = std::make_unique<TTempFolder>("tavrin-sample");
    Main = CopySample(Temp->Path() / "hello").string();
    // Without a compiler the build would throw here. It is left out, and SetUp then fails each
    // test with a message that says what to install.
    if (RealCompilerDir().empty()) return;
    TCompileRequest Request;
    Request.MainFile = Main;
    // A full build, so that every unit is compiled and the tests of a later make have finished
    // units to reuse.
    Request.Build = true;
    BuildResult = RunCompiler(Request, [](const std::string& Line) { Live.push_back(Line); });
  }
  // Removes the folder at the end of the suite rather than when the program's static objects are
  // destroyed.
  static void TearDownTestSuite() { Temp.reset(); }
  void SetUp() override {
    ASSERT_FALSE(RealCompilerDir().empty()) << "fpc is not installed (apt-get install fp-compiler)";
  }

  // The processes this one started, as the kernel lists them.
  static std::vector<pid_t> Children() {
    std::vector<pid_t> Found;
    // The kernel lists children by the thread that started them, so the lists of all threads are
    // put together.
    for (const auto& Task : fs::directory_iterator("/proc/self/task")) {
      std::istringstream List(ReadFile(Task.path() / "children"));
      for (pid_t Pid; List >> Pid;) Found.push_back(Pid);
    }
    return Found;
  }

  static TCompileResult Make(const std::array<bool, 6>& Switches) {
    TCompileRequest Request;
    Request.MainFile = Main;
    Request.WarningSwitches = Switches;
    return RunCompiler(Request, nullptr);
  }

  // What a compile with Switches shows, the log hiding what they switch off.
  static std::vector<std::string> MakeShown(const std::array<bool, 6>& Switches) {
    TCompileRequest Request;
    Request.MainFile = Main;
    Request.WarningSwitches = Switches;
    // The compiler reports the warnings that are switched off as well, and the log leaves them out
    // when it is asked what to show. Reading Result.Messages here would therefore not show the
    // effect of the switches.
    TCompilerMessageLog Log;
    const TCompileResult Result = RunCompilerLogged(Request, Log, false, ProjectSettingsNote, nullptr);
    EXPECT_TRUE(Result.Succeeded) << Joined(Result.Messages);
    std::vector<std::string> Lines;
    for (const TShownMessage& Line : Log.Shown(false, ProjectSettingsNote)) Lines.push_back(Line.Text);
    return Lines;
  }

  static inline std::unique_ptr<TTempFolder> Temp;
  static inline std::string Main;
  static inline TCompileResult BuildResult;
  static inline std::vector<std::string> Live;
};

TEST_F(SampleCompileTest, BuildReportsAllSixWarningsAndMakesTheProgram) {
  SCOPED_TRACE(Joined(BuildResult.Messages));
  EXPECT_TRUE(BuildResult.Succeeded);
  EXPECT_EQ(BuildResult.ExitCode, 0);
  EXPECT_EQ(ReportedWarnings(Joined(BuildResult.Messages)), (std::array<bool, 6>{true, true, true, true, true, true}));
  // The flags above say that each kind was seen; the count adds that no warning came twice.
  EXPECT_EQ(WarningNumbers(BuildResult.Messages).size(), 6u);
  EXPECT_EQ(Live, BuildResult.Messages);
  const fs::path Out = fs::path(Main).parent_path() / "out";
  EXPECT_TRUE(fs::exists(Out / "hello"));
  EXPECT_TRUE(fs::exists(Out / "salute.ppu"));
  // Units go to the output folder too, not beside their sources.
  EXPECT_FALSE(fs::exists(fs::path(Main).parent_path() / "salute.ppu"));
}

TEST_F(SampleCompileTest, EachSwitchOffHidesExactlyItsWarnings) {
  for (std::size_t Off = 0; Off < 6; ++Off) {
    std::array<bool, 6> Switches{true, true, true, true, true, true};
    Switches[Off] = false;
    const std::vector<std::string> Shown = MakeShown(Switches);
    SCOPED_TRACE(Format("switch %d off:\n%s", {Off, Joined(Shown)}));
    // ReportedWarnings gives one flag for each switch, in the same order, so the flags must equal
    // the switches themselves.
    EXPECT_EQ(ReportedWarnings(Joined(Shown)), Switches);
    const std::multiset<int> Numbers = WarningNumbers(Shown);
    for (const int N : ExpectedWarningNumbers[Off]) EXPECT_EQ(Numbers.count(N), 0u) << N;
    // The full build gives six warnings and one switch hides one of them, which leaves five, even
    // where a switch covers two numbers.
    EXPECT_EQ(Numbers.size(), 5u);
  }
}

TEST_F(SampleCompileTest, MakeReusesUnitsButStillReportsEveryWarning) {
  EXPECT_TRUE(Compiled(BuildResult.Messages, "salute.pas"));
  // The units are in "out" from the suite's build. The main file is compiled again, salute.pas is
  // not, and the six warnings must still be there.
  const TCompileResult Result = Make({true, true, true, true, true, true});
  SCOPED_TRACE(Joined(Result.Messages));
  EXPECT_TRUE(Result.Succeeded);
  EXPECT_TRUE(Compiled(Result.Messages, "hello.tpr"));
  EXPECT_FALSE(Compiled(Result.Messages, "salute.pas"));
  EXPECT_EQ(ReportedWarnings(Joined(Result.Messages)), (std::array<bool, 6>{true, true, true, true, true, true}));
}

TEST_F(SampleCompileTest, EverySwitchOffReportsNone) {
  const std::vector<std::string> Shown = MakeShown({false, false, false, false, false, false});
  SCOPED_TRACE(Joined(Shown));
  EXPECT_TRUE(WarningNumbers(Shown).empty());
}

TEST(RealCompilerTest, MainFileWithSpacesAndADashInItsPath) {
  ASSERT_FALSE(RealCompilerDir().empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp("tavrin-space");
  // If the path were split at its spaces, the folder's name would yield an argument of its own, or
  // one beginning with -v0 that reads as a switch.
  const fs::path Main = CopySample(Temp.Path() / "my projects" / "-v0 hello");
  TCompileRequest Request;
  Request.MainFile = Main.string();
  const TCompileResult Result = RunCompiler(Request, nullptr);
  SCOPED_TRACE(Joined(Result.Messages));
  EXPECT_TRUE(Result.Succeeded);
  EXPECT_EQ(ReportedWarnings(Joined(Result.Messages)), (std::array<bool, 6>{true, true, true, true, true, true}));
  EXPECT_TRUE(fs::exists(Main.parent_path() / "out" / "hello"));
}

TEST(RealCompilerTest, SourceErrorFailsWithTheCompilersStatusAndMessage) {
  ASSERT_FALSE(RealCompilerDir().empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp("tavrin-broken");
  // The unknown name stands on the third line, which is why the message is looked for with
  // "broken.tpr(3,".
  WriteFile(Temp.Path() / "broken.tpr", "program Broken;\nbegin\n  NoSuchRoutine;\nend.\n");
  TCompileRequest Request;
  Request.MainFile = (Temp.Path() / "broken.tpr").string();
  const TCompileResult Result = RunCompiler(Request, nullptr);
  SCOPED_TRACE(Joined(Result.Messages));
  EXPECT_FALSE(Result.Succeeded);
  EXPECT_NE(Result.ExitCode, 0);
  EXPECT_TRUE(std::any_of(Result.Messages.begin(), Result.Messages.end(), [](const std::string& L) {
    return L.find("broken.tpr(3,") != std::string::npos && L.find("NoSuchRoutine") != std::string::npos;
  }));
}

// The real compiler, ended by a real signal while it prints its first warning: the result names
// the signal, not a status of 128 + n that reads like the compiler's own. SIGKILL, as the
// compiler's runtime catches SIGSEGV and turns it into a runtime error of its own.
TEST_F(SampleCompileTest, ACompilerEndedByASignalIsReportedWithTheSignal) {
  TCompileRequest Request;
  Request.MainFile = Main;
  Request.Build = true;
  // Holds the number of the process that was killed, 0 until then.
  int Killed = 0;
  // Called for each line, but once Killed is set no further signal is sent. Lines the compiler had
  // already written may still arrive after that.
  const TCompileResult Result = RunCompiler(Request, [&](const std::string&) {
    for (const pid_t Pid : Children())
      if (Killed == 0 && kill(Pid, SIGKILL) == 0) Killed = Pid;
  });
  // Checked first, as without a kill the compile would end normally and the checks below would
  // fail for a misleading reason.
  ASSERT_NE(Killed, 0) << "no compiler process was found while it printed";
  EXPECT_EQ(Result.Signal, SIGKILL);
  EXPECT_EQ(Result.ExitCode, 128 + SIGKILL);
  EXPECT_FALSE(Result.Succeeded);
}
