// Wrong first steps, as a newcomer takes them: each gets one clear line and its exit status, and
// nothing is written for them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Holds the names of the direct entries, folders included; as a set, two listings compare equal
// whatever order the directory gives them in.
std::set<std::string> FilesIn(const fs::path& Dir) {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(Dir)) Names.insert(E.path().filename().string());
  return Names;
}

TEST(FirstStepsTest, EachWrongStepIsSaidAsWhatItIs) {
  TTempFolder Temp("first-steps");
  // The expected messages hold full paths and are compared whole, so symbolic links in the
  // temporary folder's path are resolved here, and the programs run in the same resolved folder.
  const fs::path Dir = fs::canonical(fs::path(CopySample(Temp)).parent_path());
  const std::string Unit = "\"" + (Dir / "salute.pas").string() +
                           "\" is not a project: salute.pas is a unit; open the project \"" +
                           (Dir / "hello.tpr").string() + "\"";
  const std::string Run = std::string(TAVRIN_SOURCE_DIR) + "/run";
  const struct {
    std::string Program;
    std::vector<std::string> Args;
    std::string Input;
    // In the rows below, 2 means the command line itself is wrong, such as an unknown option or a
    // missing value; 1 means it was understood but its project or terminal cannot be used.
    int Exit;
    std::string Err;  // the whole of it
  } Cases[] = {
      {"tavrin-cc", {"salute.pas"}, "", 1, "tavrin-cc: " + Unit + "\n"},
      {"tavrin-cc", {"--check", "salute.pas"}, "", 1, "tavrin-cc: " + Unit + "\n"},
      {"tavrin", {"--script", "-", "salute.pas"}, "save\n", 1, "tavrin: " + Unit + "\n"},
      {"tavrin",
       {"--script", "-"},
       "open salute.pas\nnew salute.pas\nsave\n",
       1,
       "<stdin>:1: open: " + Unit + "\n<stdin>:2: new: " + Unit + "\n<stdin>:3: save: No project is open to save\n"},
      {"tavrin-cc",
       {"--check", "missing"},
       "",
       1,
       "tavrin-cc: The project \"" + (Dir / "missing.tpr").string() + "\" is missing: there is nothing to check\n"},
      // Standard input is a pipe: the project is not looked at, the terminal is what is missing.
      {"tavrin",
       {"missing.tpr"},
       "",
       1,
       "tavrin: The IDE needs a terminal: standard input and output must be one (or run a session with --script "
       "FILE)\n"},
      {"tavrin", {"--bogus"}, "", 2, "tavrin: Unknown option \"--bogus\"; see \"tavrin --help\"\n"},
      {"tavrin-cc", {"--bogus"}, "", 2, "tavrin-cc: Unknown option \"--bogus\"; see \"tavrin-cc --help\"\n"},
      {"tavrin", {"--script"}, "", 2, "tavrin: Option --script needs a value; see \"tavrin --help\"\n"},
      {"tavrin-cc", {}, "", 2, "tavrin-cc: No project given; see \"tavrin-cc --help\"\n"},
      {Run, {"bogus"}, "", 2, "run: unknown command \"bogus\"; ./run --help lists the commands\n"},
      {Run, {"--help"}, "", 0, ""},
  };
  // Taken once for all cases, which share the folder: a file left by one case fails the later ones
  // too.
  const std::set<std::string> Before = FilesIn(Dir);
  for (const auto& C : Cases) {
    SCOPED_TRACE(fs::path(C.Program).filename().string() + (C.Args.empty() ? "" : " " + C.Args.front()));
    TRunOptions O;
    O.Dir = Dir;
    O.Input = C.Input;
    // A bare name such as "tavrin-cc" is looked up among the built programs; the run script's path
    // has a slash and is used as it stands.
    const std::string Program = C.Program.find('/') == std::string::npos ? BuiltProgram(C.Program) : C.Program;
    const TRun R = RunProgram(Program, C.Args, O);
    EXPECT_EQ(R.ExitCode, C.Exit) << R.Out << R.Err;
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(FilesIn(Dir), Before) << "something was written";
  }
}

TEST(FirstStepsTest, RunHelpListsEveryCommandItTakes) {
  const std::string Script = std::string(TAVRIN_SOURCE_DIR) + "/run";
  const TRun R = RunProgram(Script, {"--help"});
  EXPECT_EQ(R.ExitCode, 0);
  // The commands as the script's case takes them ("  demo)"), each with its line in the help.
  std::vector<std::string> Commands;
  // Only a lower-case name indented by exactly two spaces counts, with no space, quote or "|" in
  // it. "  demo)" has 7 characters, so substr(2, 4) gives "demo"; "  --help)" is passed over for
  // its hyphen.
  for (const std::string& Line : SplitLines(ReadFile(Script)))
    if (Line.size() > 3 && Line.rfind("  ", 0) == 0 && Line.back() == ')' && std::islower(Line[2]) &&
        Line.find_first_of(" |\"", 2) == std::string::npos)
      Commands.push_back(Line.substr(2, Line.size() - 3));
  // Without a lower bound, a script laid out differently could yield no commands, and the loop
  // below would pass without checking one.
  EXPECT_GE(Commands.size(), 9u);
  // The space after the name keeps a longer command that begins the same way from standing in for
  // it.
  for (const std::string& Command : Commands)
    EXPECT_NE(R.Out.find("./run " + Command + " "), std::string::npos) << Command << "\n" << R.Out;
}

}  // namespace
