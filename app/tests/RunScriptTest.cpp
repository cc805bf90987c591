// ./run, the quiet build and the test report: what a newcomer reads first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path Source = TAVRIN_SOURCE_DIR;

TEST(RunScriptTest, WithoutACommandItListsTheCommandsAndNothingElse) {
  const TRun R = RunProgram((Source / "run").string(), {});
  EXPECT_EQ(R.ExitCode, 2);
  const std::vector<std::string> Lines = SplitLines(R.Out);
  ASSERT_FALSE(Lines.empty()) << R.Err;
  EXPECT_EQ(Lines.front(), "The project's entry points:");
  for (const std::string& L : std::vector<std::string>(Lines.begin() + 1, Lines.end()))
    EXPECT_EQ(L.rfind("  ./run ", 0), 0u) << "not a command: \"" << L << "\"";
}

// tools/build.sh over a stand-in cmake: the progress line alone when the build works, the
// build's whole output when it fails.
TEST(QuietBuildTest, TheBuildsOutputIsShownOnlyWhenItFails) {
  TTempFolder Temp("quiet-build");
  WriteFile(Temp.Path() / "bin" / "cmake",
            "#!/bin/sh\n"
            "if [ \"$1\" = --build ]; then\n"
            "  echo '[ 50%] Building CXX object a.o'\n"
            "  if [ -n \"$BREAK_IT\" ]; then echo 'a.cpp:3:1: error: expected declaration' >&2; exit 2; fi\n"
            "  echo '[100%] Built target a'\n"
            "else\n"
            "  echo '-- Build files have been written'\n"
            "fi\n",
            true);
  const std::string Folder = (Temp.Path() / "b").string();
  for (const bool Break : {false, true}) {
    SCOPED_TRACE(Break ? "failing" : "working");
    TRunOptions O;
    O.Env["PATH"] = (Temp.Path() / "bin").string() + ":" + std::getenv("PATH");
    if (Break) O.Env["BREAK_IT"] = "1";
    TRun R = RunProgram((Source / "tools" / "build.sh").string(), {Folder}, O);
    // The stand-in writes no cache, so each run is a first build, and says so with its time.
    const std::string First = "First build of " + Folder + "/: it compiles everything, roughly ";
    ASSERT_EQ(R.Out.rfind(First, 0), 0u) << R.Out;
    EXPECT_NE(R.Out.find(" minute(s) on this machine's "), std::string::npos) << R.Out;
    R.Out.erase(0, R.Out.find('\n') + 1);
    const std::string Log = "-- Build files have been written\n[ 50%] Building CXX object a.o\n";
    if (Break) {
      EXPECT_EQ(R.ExitCode, 1);
      EXPECT_EQ(R.Out, "Building " + Folder + "/ ... FAILED; the build's output (" + Folder + "/build.log):\n" + Log +
                           "a.cpp:3:1: error: expected declaration\n");
    } else {
      EXPECT_EQ(R.ExitCode, 0) << R.Err;
      EXPECT_EQ(R.Out, "Building " + Folder + "/ ... done\n");
      EXPECT_EQ(ReadFile(Folder + "/build.log"), Log + "[100%] Built target a\n");
    }
  }
  // Configured once: no word of a first build.
  WriteFile(Folder + "/CMakeCache.txt", "");
  TRunOptions O;
  O.Env["PATH"] = (Temp.Path() / "bin").string() + ":" + std::getenv("PATH");
  const TRun Again = RunProgram((Source / "tools" / "build.sh").string(), {Folder}, O);
  EXPECT_EQ(Again.Out, "Building " + Folder + "/ ... done\n");
}

// tools/run-tests.sh over a stand-in ctest that prints what a real run with one pass, one
// failure and one skip prints, and leaves its log where ctest does.
TEST(TestReportTest, AFailureKeepsItsOutputASkipShowsItsReasonAndTheSummaryComesLast) {
  TTempFolder Temp("report");
  WriteFile(Temp.Path() / "bin" / "ctest",
            "#!/bin/sh\n"
            "cat <<'OUT'\n"
            "Internal ctest changing into directory: /b\n"
            "Test project /b\n"
            "    Start 1: A.Passes\n"
            "    Start 2: A.Fails\n"
            "    Start 3: A.Skips\n"
            "1/3 Test #1: A.Passes .........   Passed    0.01 sec\n"
            "2/3 Test #3: A.Skips ..........***Skipped   0.01 sec\n"
            "3/3 Test #2: A.Fails ..........***Failed    0.02 sec\n"
            "a.cpp:7: Failure\n"
            "Expected: 1 == 2\n"
            "\n"
            "67% tests passed, 1 tests failed out of 3\n"
            "\n"
            "Total Test time (real) =   0.03 sec\n"
            "\n"
            "The following tests did not run:\n"
            "\t  3 - A.Skips (Skipped)\n"
            "\n"
            "The following tests FAILED:\n"
            "\t  2 - A.Fails (Failed)\n"
            "Errors while running CTest\n"
            "OUT\n"
            "exit 8\n",
            true);
  WriteFile(Temp.Path() / "build" / "Testing" / "Temporary" / "LastTest.log",
            "2/3 Testing: A.Skips\n"
            "2/3 Test: A.Skips\n"
            "Output:\n"
            "[ RUN      ] A.Skips\n" +
                (Source / "a" / "tests" / "a.cpp").string() +
                ":12: Skipped\n"
                "needs a terminal\n"
                "[  SKIPPED ] A.Skips (0 ms)\n"
                "<end of output>\n");
  TRunOptions O;
  O.Env["PATH"] = (Temp.Path() / "bin").string() + ":" + std::getenv("PATH");
  const TRun R = RunProgram((Source / "tools" / "run-tests.sh").string(), {(Temp.Path() / "build").string()}, O);
  EXPECT_EQ(R.ExitCode, 8);
  EXPECT_EQ(R.Out,
            "Test project /b\n"
            "3/3 Test #2: A.Fails ..........***Failed    0.02 sec\n"
            "a.cpp:7: Failure\n"
            "Expected: 1 == 2\n"
            "\n"
            "Skipped, with their reasons:\n"
            "  A.Skips: needs a terminal  [a/tests/a.cpp:12]\n"
            "\n"
            "67% tests passed, 1 tests failed out of 3\n"
            "\n"
            "Total Test time (real) =   0.03 sec\n"
            "\n"
            "\n"
            "The following tests FAILED:\n"
            "\t  2 - A.Fails (Failed)\n"
            "Errors while running CTest\n");
}

// Names that change from build to build (bytes of a parameter) or say nothing (a case's
// number) cannot be compared between runs or asked for by name. The names are read from the
// lists that test discovery wrote for CTest (running ctest here would overwrite the log of the
// run this test is part of).
TEST(TestReportTest, EveryTestHasAStableReadableName) {
  const std::regex Readable(
      R"(^[A-Za-z_][A-Za-z0-9_]*(/[A-Za-z_][A-Za-z0-9_]*)?\.[A-Za-z_][A-Za-z0-9_]*(/[A-Za-z_][A-Za-z0-9_]*)?$)");
  const std::string AddTest = "add_test([=[";
  int Tests = 0;
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(TAVRIN_BUILD_DIR)) {
    const std::string File = E.path().filename().string();
    if (!E.is_regular_file() || !File.ends_with("_tests.cmake")) continue;
    for (const std::string& L : SplitLines(ReadFile(E.path()))) {
      if (!L.starts_with(AddTest)) continue;
      const std::string Name = L.substr(AddTest.size(), L.find("]=]") - AddTest.size());
      ++Tests;
      EXPECT_TRUE(std::regex_match(Name, Readable)) << Name << " (" << File << ")";
    }
  }
  EXPECT_GT(Tests, 100);
}

}  // namespace
