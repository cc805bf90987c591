// tavrin-cc keeps no line of a compile's output: text is printed as it comes and counted, JSON's
// messages and SARIF's results wait in a temporary file for their head, a baseline written anew
// keeps only its entries. With TAVRIN_CC_KEEP_LINES=1 it keeps every line and makes each of them
// from the kept lines at the end. Both ways must print the same bytes, write the same files and
// end the same: each row runs tavrin-cc both ways on the same compiler output. A stand-in `fpc`
// on the PATH records the real compiler's output for a project the first time and replays it
// after (or replays an output the row gives), so that both runs read the same bytes; every other
// question goes to the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TCountingCase {
  const char* Name;
  std::vector<std::string> CfgLines;  // added to the fixture's plain.cfg
  std::vector<std::string> Before;    // a tavrin-cc run first, for a baseline; empty: none
  std::string StaleEntry;             // a line added to plain.wbl afterwards
  std::vector<std::string> Args;      // the run compared
  std::string Replay;                 // the compiler's output for plain.tpr; empty: the real one's
  int ReplayStatus = 0;               // and its exit status, for the runs after Before
};

void PrintTo(const TCountingCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Warnings, then a failure that reports only that the compiler stops: the compiler made them errors.
const std::string FailedOnWarnings =
    "plain.tpr(16,3) Warning: (5043) Symbol \"OldProc\" is deprecated\n"
    "plain.tpr(17,3) Warning: (5043) Symbol \"OldProc\" is deprecated\n"
    "plain.tpr(20) Fatal: (10026) There were 2 errors compiling module, stopping\n"
    "Fatal: (1018) Compilation aborted\n";

const std::string WithHintsAndCounts =
    "(3104) Compiling plain.tpr\n"
    "plain.tpr(16,3) Warning: (5043) Symbol \"OldProc\" is deprecated\n"
    "plain.tpr(18,11) Warning: (5065) Symbol \"LibFunc\" is only available in the library version\n"
    "plain.tpr(8,10) Hint: (5024) Parameter \"A\" not used\n"
    "plain.tpr(9,10) Hint: (5024) Parameter \"B\" not used\n"
    "plain.tpr(2,1) Note: (6058) Call to subroutine \"Twice\" marked as inline is not inlined\n"
    "plain.tpr(12,13) Hint: (5057) Local variable \"Unset\" does not seem to be initialized\n"
    "(1008) 20 lines compiled, 0.1 sec\n"
    "(1021) 2 warning(s) issued\n"
    "(1022) 3 hint(s) issued\n"
    "(1023) 1 note(s) issued\n";

const TCountingCase CountingCases[] = {
    {"Plain", {}, {}, "", {"plain"}, "", 0},
    {"PlainBuild", {}, {}, "", {"-B", "plain"}, "", 0},
    {"HiddenCountedInPlaceOfTheCompilers", {"-w-SYMBOL_DEPRECATED"}, {}, "", {"plain"}, "", 0},
    {"HiddenShown", {"-w-SYMBOL_DEPRECATED", "-w-SYMBOL_LIBRARY"}, {}, "", {"--show-hidden", "plain"}, "", 0},
    {"Werror", {"-w-SYMBOL_DEPRECATED"}, {}, "", {"--werror", "plain"}, "", 0},
    {"HiddenHintRecountsTheHints", {"-vm5024"}, {}, "", {"plain"}, WithHintsAndCounts, 0},
    {"EveryHintHiddenHidesTheirCount", {"-vm5024,5057"}, {}, "", {"--show-hidden", "plain"}, WithHintsAndCounts, 0},
    {"Failed", {}, {}, "", {"broken"}, "", 0},
    {"BaselineAccepts", {}, {"--baseline-write", "plain"}, "", {"plain"}, "", 0},
    {"BaselineStaleAndShown",
     {"-w-SYMBOL_LIBRARY"},
     {"--baseline-write", "plain"},
     "1\tplain.tpr\t5043\tSymbol \"Gone\" is deprecated",
     {"--show-hidden", "-B", "plain"},
     "",
     0},
    {"FailOnNewWithoutBaseline", {}, {}, "", {"--fail-on-new", "plain"}, "", 0},
    {"FailOnNewWithStale",
     {},
     {"--baseline-write", "plain"},
     "2\tplain.tpr\t5043\tSymbol \"Gone\" is deprecated",
     {"--fail-on-new", "plain"},
     "",
     0},
    {"BaselinePrune",
     {},
     {"--baseline-write", "plain"},
     "1\tplain.tpr\t5043\tSymbol \"Gone\" is deprecated",
     {"--baseline-prune", "plain"},
     "",
     0},
    {"AcceptedWarningsTheCompilerMadeErrors", {}, {"--baseline-write", "plain"}, "", {"plain"}, FailedOnWarnings, 1},
    {"AcceptedBesideAnErrorOfItsOwn",
     {},
     {"--baseline-write", "plain"},
     "",
     {"plain"},
     FailedOnWarnings + "plain.tpr(5,1) Error: (5000) Identifier not found \"X\"\n",
     1},
    {"BaselineWrite", {"-w-SYMBOL_LIBRARY"}, {}, "", {"--baseline-write", "plain"}, "", 0},
    {"Json", {"-w-SYMBOL_DEPRECATED"}, {}, "", {"--format", "json", "plain"}, "", 0},
    {"SeveralProjects", {"-w-SYMBOL_DEPRECATED"}, {}, "", {"-j", "2", "plain", "notes", "broken"}, "", 0},
    {"SeveralProjectsJson", {}, {}, "", {"--format=json", "plain", "notes"}, "", 0},
    {"JsonHiddenAndAccepted",
     {"-w-SYMBOL_LIBRARY"},
     {"--baseline-write", "plain"},
     "",
     {"--format", "json", "--show-hidden", "-B", "plain"},
     "",
     0},
    {"JsonHintsRecounted", {"-vm5024"}, {}, "", {"--format", "json", "plain"}, WithHintsAndCounts, 0},
    {"JsonFailed", {}, {}, "", {"--format", "json", "broken"}, "", 0},
    {"SeveralProjectsJsonInParallel", {}, {}, "", {"--format=json", "-j", "3", "plain", "notes", "broken"}, "", 0},
    {"Sarif", {"-w-SYMBOL_DEPRECATED"}, {}, "", {"--sarif", "out.sarif", "plain"}, "", 0},
    {"SarifHiddenAndAcceptedSuppressed",
     {"-w-SYMBOL_LIBRARY"},
     {"--baseline-write", "plain"},
     "",
     {"--sarif", "out.sarif", "--show-hidden", "-B", "plain"},
     "",
     0},
    {"SarifEqualWarningsCountedApart",
     {},
     {},
     "",
     {"--sarif", "out.sarif", "plain"},
     "plain.tpr(16,3) Warning: (5043) Symbol \"OldProc\" is deprecated\n"
     "plain.tpr(17,3) Warning: (5043) Symbol \"OldProc\" is deprecated\n"
     "plain.tpr(18,11) Warning: (5065) Symbol \"LibFunc\" is only available in the library version\n",
     0},
    {"SarifSeveralProjects", {}, {}, "", {"--sarif", "out.sarif", "-j", "2", "plain", "notes", "broken"}, "", 0},
    {"SarifWithJson", {}, {}, "", {"--sarif", "out.sarif", "--format", "json", "plain"}, "", 0},
    {"BaselineWriteBesideAccepted",
     {"-w-SYMBOL_LIBRARY"},
     {"--baseline-write", "plain"},
     "1\tplain.tpr\t5043\tSymbol \"Gone\" is deprecated",
     {"--baseline-write", "--sarif", "out.sarif", "plain"},
     "",
     0},
};

class TavrinCcCountingTest : public ::testing::TestWithParam<TCountingCase> {
protected:
  struct TOutcome {
    TRun Run;
    std::string Baseline;  // plain.wbl afterwards; empty when there is none
    std::string Sarif;     // out.sarif afterwards; empty when there is none
  };

  // A fresh copy of the fixtures, the row's setting and baseline, then the run.
  TOutcome RunOnce(const TCountingCase& Case, bool Keeping) {
    const fs::path Project = Temp.Path() / "proj";
    fs::remove_all(Project);
    CopyFixture("plain", Project);
    std::string Cfg = ReadFile(Project / "plain.cfg");
    for (const std::string& Line : Case.CfgLines) Cfg += Line + "\n";
    WriteFile(Project / "plain.cfg", Cfg);
    TRunOptions Options;
    Options.Dir = Project;
    Options.Env["PATH"] = (Temp.Path() / "bin").string() + ":/usr/bin:/bin";
    if (!Case.Replay.empty()) {
      WriteFile(Replays / "plain.tpr.out", Case.Replay);
      WriteFile(Replays / "plain.tpr.status", "0\n");
    }
    if (!Case.Before.empty()) {
      const TRun Before = RunProgram(BuiltProgram("tavrin-cc"), Case.Before, Options);
      EXPECT_EQ(Before.ExitCode, 0) << Before.Err;
    }
    if (!Case.StaleEntry.empty())
      WriteFile(Project / "plain.wbl", ReadFile(Project / "plain.wbl") + Case.StaleEntry + "\n");
    if (!Case.Replay.empty()) WriteFile(Replays / "plain.tpr.status", std::to_string(Case.ReplayStatus) + "\n");
    if (Keeping) Options.Env["TAVRIN_CC_KEEP_LINES"] = "1";
    TOutcome Outcome;
    Outcome.Run = RunProgram(BuiltProgram("tavrin-cc"), Case.Args, Options);
    if (fs::exists(Project / "plain.wbl")) Outcome.Baseline = ReadFile(Project / "plain.wbl");
    if (fs::exists(Project / "out.sarif")) Outcome.Sarif = ReadFile(Project / "out.sarif");
    return Outcome;
  }

  void SetUp() override {
    const std::string Real = FindInPath("fpc");
    if (Real.empty()) GTEST_SKIP() << "no fpc on the PATH";
    fs::create_directories(Replays);
    WriteFile(Temp.Path() / "bin" / "fpc",
              "#!/bin/sh\n"
              "for Last; do :; done\n"
              "case \"$Last\" in *.tpr) ;; *) exec '" +
                  Real +
                  "' \"$@\";; esac\n"
                  "R='" +
                  Replays.string() +
                  "'/$(basename \"$Last\")\n"
                  "if [ ! -f \"$R.out\" ]; then '" +
                  Real +
                  "' \"$@\" >\"$R.out\" 2>&1; echo $? >\"$R.status\"; fi\n"
                  "cat \"$R.out\"\n"
                  "exit $(cat \"$R.status\")\n",
              true);
  }

  TTempFolder Temp{"tavrin-cc-counting"};
  fs::path Replays = Temp.Path() / "replay";
};

TEST_P(TavrinCcCountingTest, PrintsAndEndsAsWhenItKeepsEveryLine) {
  const TCountingCase& Case = GetParam();
  const TOutcome Counting = RunOnce(Case, false);
  const TOutcome Keeping = RunOnce(Case, true);
  EXPECT_EQ(Counting.Run.Out, Keeping.Run.Out);
  EXPECT_EQ(Counting.Run.Err, Keeping.Run.Err);
  EXPECT_EQ(Counting.Run.ExitCode, Keeping.Run.ExitCode);
  EXPECT_EQ(Counting.Baseline, Keeping.Baseline);
  EXPECT_EQ(Counting.Sarif, Keeping.Sarif);
  // The row compares what it is for: the compiler's messages reached the output, or the file.
  EXPECT_TRUE(std::regex_search(Counting.Run.Out + Counting.Sarif,
                                std::regex(R"((Warning|Error|Fatal): \(|\(3104\) Compiling|"ruleId":"FPC)")))
      << Counting.Run.Out << Counting.Run.Err;
  if (std::find(Case.Args.begin(), Case.Args.end(), "--sarif") != Case.Args.end())
    EXPECT_NE(Counting.Sarif, "") << Counting.Run.Err;
}

INSTANTIATE_TEST_SUITE_P(Options, TavrinCcCountingTest, ::testing::ValuesIn(CountingCases),
                         [](const ::testing::TestParamInfo<TCountingCase>& Info) { return Info.param.Name; });

}  // namespace
