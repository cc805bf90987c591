// tools/ensure-deps.sh as ./run calls it: the packages a command takes, said with their reasons,
// asked for on a terminal and never where nobody can answer. apt-get itself is a recording
// script in its place (TAVRIN_APT_GET): installing for real is not a test's to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"
#include "testsupport/TmuxSession.h"

namespace {

namespace fs = std::filesystem;

const std::string Script = std::string(TAVRIN_SOURCE_DIR) + "/tools/ensure-deps.sh";

// A failing exit code is only recorded, so the caller goes on with whatever was printed before it.
std::vector<std::string> Listed(const std::string& Need) {
  const TRun R = RunProgram(Script, {"--list", Need});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  std::vector<std::string> Packages;
  // The name starts after a two-character indent and ends at the next blank, so "  tmux   tests:
  // ..." gives "tmux". A line with no later blank is taken to its end, as substr cuts the huge
  // count down.
  for (const std::string& Line : SplitLines(R.Out))
    if (!Line.empty()) Packages.push_back(Line.substr(2, Line.find(' ', 2) - 2));
  return Packages;
}

bool Has(const std::vector<std::string>& Packages, const std::string& P) {
  return std::find(Packages.begin(), Packages.end(), P) != Packages.end();
}

TEST(SetUpTest, EachCommandTakesOnlyWhatItNeedsAndTheReadmeNamesThemAll) {
  const std::vector<std::string> Demo = Listed("demo"), Test = Listed("test"), Build = Listed("build");
  for (const char* P : {"cmake", "g++", "qt6-base-dev", "libncurses-dev", "fp-compiler"})
    EXPECT_TRUE(Has(Demo, P)) << P;
  for (const char* P : {"libgtest-dev", "libbenchmark-dev", "xvfb", "xdotool", "tmux", "librsvg2-bin", "dpkg-dev"})
    EXPECT_FALSE(Has(Demo, P)) << P << " is not the demo's";
  for (const std::string& P : Demo) EXPECT_TRUE(Has(Test, P)) << P << ": the tests run the programs too";
  for (const char* P : {"libgtest-dev", "xvfb", "xdotool"}) EXPECT_TRUE(Has(Test, P)) << P;
  EXPECT_FALSE(Has(Build, "fp-compiler")) << "a build compiles no Pascal";
  EXPECT_EQ(Listed("format"), std::vector<std::string>{"clang-format-14"});

  const std::string Readme = ReadFile(fs::path(TAVRIN_SOURCE_DIR) / "README.md");
  // The backquotes are part of what is sought, so a name met in plain prose or inside a longer
  // package name does not count.
  for (const char* Need : {"demo", "test", "bench", "package", "fuzz", "format", "tidy"})
    for (const std::string& P : Listed(Need))
      EXPECT_NE(Readme.find("`" + P + "`"), std::string::npos) << P << " (" << Need << ") is not in the README";

  const TRun Bad = RunProgram(Script, {"everything"});
  EXPECT_EQ(Bad.ExitCode, 2);
  EXPECT_NE(Bad.Err.find("unknown need \"everything\""), std::string::npos) << Bad.Err;
}

// Dir has to stay the first member, because the two paths and then the script are made from it.
// The log appears with the first call, so Calls() gives an empty string as long as nothing was
// run.
struct TFakeApt {
  TTempFolder Dir{"apt"};
  fs::path Program = Dir.Path() / "apt-get";
  fs::path Log = Dir.Path() / "log";
  TFakeApt() { WriteFile(Program, "#!/bin/sh\necho \"$*\" >> '" + Log.string() + "'\n", true); }
  std::string Calls() const { return fs::exists(Log) ? ReadFile(Log) : std::string(); }
};

TEST(SetUpTest, WithoutATerminalItNamesThePackagesAndInstallsWithoutAsking) {
  TFakeApt Apt;
  for (const bool Ci : {true, false}) {
    SCOPED_TRACE(Ci ? "CI=true" : "no CI");
    fs::remove(Apt.Log);
    TRunOptions O;
    O.Env["TAVRIN_DEPS_MISSING"] = "tmux xdotool";
    O.Env["TAVRIN_APT_GET"] = Apt.Program.string();
    O.Env["CI"] = Ci ? std::optional<std::string>("true") : std::nullopt;
    O.Env["TAVRIN_YES"] = std::nullopt;
    const TRun R = RunProgram(Script, {"test"}, O);  // standard input: an empty pipe
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    // The whole of standard error is compared, so the order of the packages, the column of the
    // reasons and the absence of a question are all held here.
    EXPECT_EQ(R.Err,
              "This needs 2 Debian package(s) the machine lacks:\n"
              "  tmux                 tests: a real terminal for the terminal IDE\n"
              "  xdotool              window tests: real X input\n"
              "Installing: tmux xdotool\n");
    // Both packages go into a single install call, and the update comes before it.
    EXPECT_EQ(Apt.Calls(), "update -qq\ninstall -y -qq tmux xdotool\n");
  }
}

TEST(SetUpTest, OnATerminalItAsksUnlessToldYes) {
  if (FindInPath("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  TFakeApt Apt;
  TTempFolder Work("setup");
  TTmux Pane(Work.Path(), {{"TAVRIN_DEPS_MISSING", "xdotool"}, {"TAVRIN_APT_GET", Apt.Program.string()}});
  // The unset lasts as long as the pane's shell, so the second command below runs without the two
  // variables as well and only --yes can silence the question.
  Pane.Line("unset CI TAVRIN_YES; '" + Script + "' test");
  ASSERT_TRUE(Pane.WaitForText("Install them now with apt-get? [Y/n]"));
  Pane.Line("n");
  // The prompt has to be back before the status is read, or it would not yet be this command's.
  ASSERT_TRUE(Pane.WaitForPrompt());
  EXPECT_EQ(Pane.LastStatus(), 1);
  EXPECT_TRUE(Pane.WaitForText("Nothing installed. Install them yourself: apt-get install xdotool"));
  // After "n" not even the update was run.
  EXPECT_EQ(Apt.Calls(), "");

  // Clearing the screen takes the first run's question away, which the search for "[Y/n]" below
  // would otherwise find.
  Pane.Line("clear; '" + Script + "' --yes test");
  ASSERT_TRUE(Pane.WaitForText("Installing: xdotool"));
  ASSERT_TRUE(Pane.WaitForPrompt());
  EXPECT_EQ(Pane.LastStatus(), 0);
  EXPECT_EQ(Pane.Screen().find("[Y/n]"), std::string::npos) << Pane.Screen();
  EXPECT_EQ(Apt.Calls(), "update -qq\ninstall -y -qq xdotool\n");
}

}  // namespace
