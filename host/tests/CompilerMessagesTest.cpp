// The message log: numbers read from the compiler's lines, hiding and counting the project
// warnings, filtering anew; and, with the real compiler, that what it shows is exactly what the
// compiler itself shows with those warnings hidden.
#include "host/CompilerMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using TSwitches = std::array<bool, 6>;
constexpr TSwitches AllOn{true, true, true, true, true, true};

// The sample's output, in the compiler's order.
const std::vector<std::string> SampleLines = {
    "Free Pascal Compiler version 3.2.2+dfsg-20 [2023/03/30] for x86_64",
    "(3104) Compiling hello.tpr",
    "hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated: \"write the greeting in the program\"",
    "hello.tpr(8,11) Warning: (5077) Unit \"Audience\" is belongs to a library",
    "hello.tpr(8,21) Warning: (5076) Unit \"HostInfo\" is not portable",
    "hello.tpr(11,11) Warning: (5066) Symbol \"OldSalutation\" is deprecated: \"use Salutation\"",
    "hello.tpr(12,32) Warning: (5065) Symbol \"LibraryVersion\" is belongs to a library",
    "hello.tpr(13,26) Warning: (5044) Symbol \"UserName\" is not portable",
    "(1008) 82 lines compiled, 0.1 sec",
    "(1021) 6 warning(s) issued",
};

// Runs a whole compile through a log in the order it needs: Start with the switches, Add for each
// line, Finish at the end. Tests that look at the log before Finish, or that give Start a reason,
// drive it by hand.
TCompilerMessageLog LogOf(const std::vector<std::string>& Lines, const TSwitches& Switches) {
  TCompilerMessageLog Log;
  Log.Start(Switches);
  for (const std::string& Line : Lines) Log.Add(Line);
  Log.Finish();
  return Log;
}

// Keeps only the texts, so that a whole result can be compared with a plain list of lines; marks
// and indexes are checked apart.
std::vector<std::string> Texts(const std::vector<TShownMessage>& Shown) {
  std::vector<std::string> Lines;
  for (const TShownMessage& S : Shown) Lines.push_back(S.Text);
  return Lines;
}

}  // namespace

// A number counts only as digits in closed brackets, at the start of the line or after the kind.
// Letters, empty or unclosed brackets and eight digits all give 0, the value that stands for a
// line without a number.
TEST(CompilerMessageNumber, ReadsTheNumberAfterTheKindOrAtTheStart) {
  const struct {
    const char* Line;
    int Number;
  } Cases[] = {
      {"(3104) Compiling hello.tpr", 3104},
      {"hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated", 5075},
      {"a.pas(3) Fatal: (10026) There were 1 errors compiling module, stopping", 10026},
      {"Fatal: (1018) Compilation aborted", 1018},
      // Brackets in the file name are not the number.
      {"/p/my (2) units/a.pas(2,1) Warning: (5044) Symbol \"X\" is not portable", 5044},
      {"/p/odd: (12) name/a.pas(2,1) Note: (5025) Local variable \"Y\" not used", 12},
      {"Free Pascal Compiler version 3.2.2", 0},
      {"Error: /usr/bin/ppcx64 returned an error exitcode", 0},
      {"(abc) text", 0},
      {"()", 0},
      {"(5065", 0},
      {"x: (12345678) too long for a number", 0},
      {"", 0},
  };
  // The line is printed with a failure, as the cases share this one check.
  for (const auto& Case : Cases) EXPECT_EQ(CompilerMessageNumber(Case.Line), Case.Number) << Case.Line;
}

TEST(CompilerMessageLog, HidesCountsAndStandsInForTheCompilersCountLine) {
  // Switches off indexes 1 and 4, the library symbol and the platform unit. The sample has one
  // warning of each of the six kinds, so two are hidden and 6 - 2 = 4 remain.
  const TCompilerMessageLog Log = LogOf(SampleLines, {true, false, true, true, false, true});
  EXPECT_EQ(Log.HiddenCounts(), (std::array<int, 6>{0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(Log.ShownWarnings(), 4);
  EXPECT_EQ(Log.Messages()[6].Number, 5065);
  EXPECT_EQ(Log.Messages()[6].Warning, 1);
  EXPECT_TRUE(Log.Messages()[6].Hidden);
  EXPECT_EQ(Log.Messages()[1].Warning, -1);

  const std::string Count = "4 warnings; 2 hidden by the project's settings (Library symbol 1, Platform unit 1)";
  std::vector<std::string> Expected = SampleLines;
  Expected.back() = Count;
  Expected.erase(Expected.begin() + 6);
  Expected.erase(Expected.begin() + 4);
  EXPECT_EQ(Texts(Log.Shown(false, ProjectSettingsNote)), Expected);

  // Shown in place, marked; nothing else moves.
  const std::vector<TShownMessage> All = Log.Shown(true, ProjectSettingsNote);
  ASSERT_EQ(All.size(), SampleLines.size());
  // Stops before the last line, where the log's count replaces the compiler's own and so differs
  // from the sample.
  for (std::size_t I = 0; I + 1 < All.size(); ++I) {
    const bool Hidden = I == 4 || I == 6;
    EXPECT_EQ(All[I].Hidden, Hidden) << I;
    EXPECT_EQ(All[I].Index, static_cast<int>(I));
    EXPECT_EQ(All[I].Text, (Hidden ? "[hidden] " : "") + SampleLines[I]);
  }
  EXPECT_EQ(All.back().Text, Count);

  // The note decides the wording: for a configuration file the hidden warnings are listed by
  // directive name, for the project's settings by caption.
  EXPECT_EQ(Log.CountLine(ConfigFileNote("hello.cfg")),
            "4 warnings; 2 hidden by hello.cfg: SYMBOL_LIBRARY 1, UNIT_PLATFORM 1");
}

TEST(CompilerMessageLog, FilteringAnewChangesWhatIsHiddenAndCounted) {
  TCompilerMessageLog Log = LogOf(SampleLines, {true, false, true, true, false, true});
  // Index 2 goes off as well, so the 5044 line joins 5065 and 5076 among the hidden and three
  // warnings are left. The log keeps every line it was given, so no second compile is needed.
  Log.SetSwitches({true, false, false, true, false, true});
  EXPECT_EQ(Log.CountLine(ProjectSettingsNote),
            "3 warnings; 3 hidden by the project's settings (Library symbol 1, Platform symbol 1, Platform unit 1)");
  // Only index 5, the deprecated unit, stays on; its one line (5075) also checks the singular "1
  // warning".
  Log.SetSwitches({false, false, false, false, false, true});
  EXPECT_EQ(Log.CountLine(ProjectSettingsNote),
            "1 warning; 5 hidden by the project's settings (Deprecated symbol 1, Library symbol 1, Platform symbol 1, "
            "Library unit 1, Platform unit 1)");
  Log.SetSwitches({false, false, false, false, false, false});
  // The first 23 characters are enough to check the "No warnings" form without repeating the list
  // of all six.
  EXPECT_EQ(Log.Shown(false, ProjectSettingsNote).back().Text.substr(0, 23), "No warnings; 6 hidden b");
  // Nothing hidden: the compiler's lines as they are, nothing added.
  Log.SetSwitches(AllOn);
  EXPECT_EQ(Log.CountLine(ProjectSettingsNote), "");
  EXPECT_EQ(Texts(Log.Shown(false, ProjectSettingsNote)), SampleLines);
  EXPECT_EQ(Texts(Log.Shown(true, ProjectSettingsNote)), SampleLines);
}

TEST(CompilerMessageLog, WithoutACompilerCountLineTheCountComesLastOnceFinished) {
  const std::vector<std::string> Broken = {
      "broken.tpr(8,3) Warning: (5043) Symbol \"OldProc\" is deprecated",
      "broken.tpr(9,11) Warning: (5065) Symbol \"LibFunc\" is belongs to a library",
      "broken.tpr(10,3) Error: (5000) Identifier not found \"NoSuchRoutine\"",
      "Fatal: (1018) Compilation aborted",
  };
  TCompilerMessageLog Log;
  Log.Start({true, false, true, true, true, true});
  for (const std::string& Line : Broken) Log.Add(Line);
  // Before Finish a count line from the compiler could still arrive, and adding one here would
  // then make two.
  EXPECT_FALSE(Log.TrailingCountLine(ProjectSettingsNote));  // the compile may still count
  Log.Finish();
  const std::vector<TShownMessage> Shown = Log.Shown(false, ProjectSettingsNote);
  // Four lines, less the hidden 5065 one, plus the count line make four again. The gap moves the
  // last compiler line from 3 to 2.
  ASSERT_EQ(Shown.size(), 4u);
  EXPECT_EQ(Shown[2].Text, Broken[3]);
  // Only the 5043 line counts as a warning; the error and the fatal line do not.
  EXPECT_EQ(Shown[3].Text, "1 warning; 1 hidden by the project's settings (Library symbol 1)");
  // The index is a position among the lines the log was given, and this line was not one of them.
  EXPECT_EQ(Shown[3].Index, -1);
  Log.SetSwitches(AllOn);
  EXPECT_EQ(Texts(Log.Shown(false, ProjectSettingsNote)), Broken);
}

// ---- With the real compiler ------------------------------------------------------------------

namespace {

// The N of the compiler's "(1021) N warning(s) issued".
int CompilersOwnCount(const std::vector<std::string>& Lines) {
  // The prefix is 7 characters long, so the number starts at 7, and stoi stops at the blank after
  // it: "(1021) 6 warning(s) issued" gives 6. Without such a line the result is -1.
  for (const std::string& L : Lines)
    if (L.rfind("(1021) ", 0) == 0) return std::stoi(L.substr(7));
  return -1;
}

}  // namespace

class FilteredLikeTheCompiler : public ::testing::TestWithParam<const char*> {};

// Compiles each project twice for each set of switches, once with the log hiding the warnings and
// once with the compiler told to, and expects the same lines from both. Only the count line may
// differ, so it is taken out of both sides and its position and number are checked on their own.
TEST_P(FilteredLikeTheCompiler, ShowsWhatTheCompilerShowsWithThoseWarningsHiddenPlusOneCountLine) {
  ASSERT_FALSE(FindOnPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp;
  const std::string Name = GetParam();
  const std::string Main = Name == std::string("hello") ? CopySample(Temp) : CopyFixture(Name, Temp.Path());
  const TSwitches Cases[] = {
      AllOn,
      {true, false, true, true, false, true},
      {false, true, true, true, true, false},
      {true, false, true, true, true, true},
      {false, false, false, false, false, false},
  };
  for (const TSwitches& Switches : Cases) {
    // Both ways, each building every unit: the IDE's log, and the compiler told to hide them.
    TCompileRequest Request;
    Request.MainFile = Main;
    // Units already up to date would not be compiled again, and their warnings would be missing
    // from the second run.
    Request.Build = true;
    Request.ExtraSwitches = {"-Mobjfpc"};
    Request.WarningSwitches = Switches;
    TCompilerMessageLog Log;
    RunCompilerLogged(Request, Log, false, ProjectSettingsNote, nullptr);
    const std::vector<TShownMessage> Ours = Log.Shown(false, ProjectSettingsNote);

    TCompileRequest Hiding = Request;
    // All on again, so that on this side the hiding comes from the "-vm" switch built below.
    Hiding.WarningSwitches = AllOn;
    std::string Vm;
    for (std::size_t I = 0; I < 6; ++I)
      for (const int N : ExpectedWarningNumbers[I])
        if (!Switches[I]) Vm += (Vm.empty() ? "-vm" : ",") + std::to_string(N);
    // The compiler's hints about its configuration files stay out of sight on both sides.
    Vm += (Vm.empty() ? "-vm" : ",") + std::string("11030,11031");
    Hiding.ExtraSwitches.push_back(Vm);
    const std::vector<std::string> Theirs = RunCompiler(Hiding, nullptr).Messages;
    SCOPED_TRACE("ours:\n" + JoinLines(Texts(Ours)) + "the compiler's:\n" + JoinLines(Theirs));

    // Also reached with switches off, when the project has none of those warnings. The log then
    // adds no count line, so the outputs must match whole, apart from the compile time, which
    // differs from run to run.
    if (Log.HiddenCount() == 0) {
      EXPECT_EQ(WithoutCompileTime(Texts(Ours)), WithoutCompileTime(Theirs));
      continue;
    }
    // The count line stands where the compiler's would, or last; the rest is the compiler's.
    std::vector<std::string> Rest;
    std::optional<std::size_t> CountAt;
    for (std::size_t I = 0; I < Ours.size(); ++I) {
      if (Ours[I].Text.find(" hidden by the project's settings (") != std::string::npos) {
        EXPECT_FALSE(CountAt) << "two count lines";
        CountAt = I;
      } else {
        Rest.push_back(Ours[I].Text);
      }
    }
    // Ends the test here if no count line was found, since CountAt is dereferenced below.
    ASSERT_TRUE(CountAt);
    std::vector<std::string> TheirsWithout;
    // The size stands for "no count line", as no real index can reach it.
    std::size_t TheirCountAt = Theirs.size();
    for (std::size_t I = 0; I < Theirs.size(); ++I)
      if (Theirs[I].rfind("(1021) ", 0) == 0)
        TheirCountAt = I;
      else
        TheirsWithout.push_back(Theirs[I]);
    EXPECT_EQ(WithoutCompileTime(Rest), WithoutCompileTime(TheirsWithout));
    // Looks at the lines the log received, not those it shows, where the compiler's count line has
    // been replaced.
    const bool CompilerCounted = std::any_of(Log.Messages().begin(), Log.Messages().end(),
                                             [](const TMessageView M) { return M.Number == 1021; });
    if (CompilerCounted) {
      // The compiler may count in the first run and yet print no count when told to hide the
      // warnings; the line is then expected after all its other lines. As the remaining lines are
      // equal, the same index means the same place.
      EXPECT_EQ(*CountAt, TheirCountAt == Theirs.size() ? TheirsWithout.size() : TheirCountAt);
    } else {
      EXPECT_EQ(*CountAt, Ours.size() - 1);
    }
    // The bracket in the search text limits this to numbered warnings.
    const auto TheirWarnings = std::count_if(
        Theirs.begin(), Theirs.end(), [](const std::string& L) { return L.find(" Warning: (") != std::string::npos; });
    EXPECT_EQ(Log.ShownWarnings(), TheirWarnings);
    if (TheirCountAt != Theirs.size()) {
      EXPECT_EQ(Log.ShownWarnings(), CompilersOwnCount(Theirs));
    }
  }
}

// The last argument names each test after its project, where the framework would otherwise append
// a plain index.
INSTANTIATE_TEST_SUITE_P(Projects, FilteredLikeTheCompiler, ::testing::Values("hello", "plain", "broken"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

// ---- Errors, and a log whose warnings the compiler hid -----------------------------------------

TEST(CompilerMessageLog, AnErrorOrFatalLineIsNeverHiddenNorCountedWhateverItsNumber) {
  // {$WARN SYMBOL_PLATFORM ERROR} or -Sew make the compiler print a project number as an error.
  const std::vector<std::string> Lines = {
      "hello.tpr(12,32) Warning: (5065) Symbol \"LibraryVersion\" is belongs to a library",
      "hello.tpr(14,26) Error: (5044) Symbol \"UserName\" is not portable",
      "/p/my (5044) dir/a.pas(3,1) Fatal: (5076) Unit \"HostInfo\" is not portable",
      "hello.tpr(20) Fatal: (10026) There were 1 errors compiling module, stopping",
  };
  // Indexes 1, 2 and 4 are off, which covers 5065, 5044 and 5076, yet only the first line is a
  // warning. The other two keep their place because of their kind, even where the folder name
  // holds a bracketed number too.
  const TCompilerMessageLog Log = LogOf(Lines, {true, false, false, true, false, true});
  EXPECT_EQ(Log.HiddenCounts(), (std::array<int, 6>{0, 1, 0, 0, 0, 0}));
  const std::vector<std::string> Shown = Texts(Log.Shown(false, ProjectSettingsNote));
  ASSERT_EQ(Shown.size(), 4u);
  EXPECT_EQ(Shown[0], Lines[1]);
  EXPECT_EQ(Shown[1], Lines[2]);
  // The three lines left are errors, so the count says "No warnings" though the compile failed.
  EXPECT_EQ(Shown[3], "No warnings; 1 hidden by the project's settings (Library symbol 1)");
}

TEST(CompilerMessageLog, WhereTheCompilerHidThemNothingIsHiddenHereAndTheReasonIsSaidOnce) {
  TCompilerMessageLog Log;
  // The second argument gives the reason why the compiler itself hid the warnings. With it the log
  // hides nothing, although the switches for 5065 and 5076 are off and both lines are in the
  // sample.
  Log.Start({true, false, true, true, false, true}, "-Sew in /home/u/.fpc.cfg, line 2");
  for (const std::string& Line : SampleLines) Log.Add(Line);
  Log.Finish();
  // What the compiler printed all the same (a source switched it back on) is its own result.
  EXPECT_EQ(Log.HiddenCount(), 0);
  std::vector<std::string> Expected = SampleLines;
  // The reason comes first, and the compiler's own count line stays at the end, since the log has
  // no count to put in its place.
  Expected.insert(Expected.begin(), "hidden warnings not counted: -Sew in /home/u/.fpc.cfg, line 2");
  EXPECT_EQ(Texts(Log.Shown(false, ProjectSettingsNote)), Expected);
  const std::vector<TShownMessage> All = Log.Shown(true, ProjectSettingsNote);
  ASSERT_EQ(All.size(), Expected.size());
  EXPECT_EQ(All[0].Text,
            "hidden warnings not counted: -Sew in /home/u/.fpc.cfg, line 2; the compiler hid them, so none are kept "
            "to show");
  EXPECT_EQ(All[0].Index, -1);
  // Even when hidden lines are asked for, none is marked, as the log did not hide any.
  EXPECT_TRUE(std::none_of(All.begin(), All.end(), [](const TShownMessage& S) { return S.Hidden; }));
  // Filtering anew keeps to the compiler's result.
  Log.SetSwitches({false, false, false, false, false, false});
  EXPECT_EQ(Texts(Log.Shown(false, ProjectSettingsNote)), Expected);
  // A new compile that the IDE can count says nothing of it.
  Log.Start(AllOn);
  // Start without a reason clears the one from the compile before.
  EXPECT_FALSE(Log.NotCountedLine(true));
}
