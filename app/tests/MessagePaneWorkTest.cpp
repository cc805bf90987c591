// What a key costs the messages pane, counted rather than timed: the rows of the model it looks
// at, the messages it wraps and the rows it draws. With 1,000 and with 100,000 messages on
// record (a real compile of a generated program) each key does the same work, bounded by the
// rows in sight, and the screen shows what the key asked for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/tavrin/terminal/MessagePane.h"
#include "drivers/CellCanvas.h"
#include "host/Ide.h"
#include "rtl/ShortCut.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int PaneTop = 3;
constexpr int PaneRows = 24;
constexpr int PaneCols = 80;

struct TKey {
  const char* Name;
  int Key;
  TShiftState Shift = 0;
};

// Down and Up step, the pages and the ends jump, H peeks at the hidden ones and back.
const TKey Keys[] = {{"Down", vkDown},     {"Down", vkDown}, {"PageDown", vkNext}, {"PageDown", vkNext},
                     {"End", vkEnd},       {"Up", vkUp},     {"PageUp", vkPrior},  {"H", 'H', scShift},
                     {"Down", vkDown},     {"End", vkEnd},   {"H", 'H', scShift},  {"Home", vkHome},
                     {"PageDown", vkNext}, {"Up", vkUp}};

struct TRun {
  std::vector<TMessagePane::TWork> Work;  // per key, with the paint after it
  std::vector<std::string> Screens;
  std::size_t Messages = 0;
};

TRun PressKeys(int Warnings) {
  TTempFolder Temp("pane-work");
  const std::string Main = WriteWarningProgram(Temp.Path(), Warnings);
  TIde Ide;
  Ide.Start();
  Ide.OpenProject(Main);
  DefOptions.WarningSwitches = {true, false, true, true, true, true};  // the library symbols hidden
  const bool Compiled = Ide.Compile(ctBuild);
  DefOptions = TCompilerDefaults();
  EXPECT_TRUE(Compiled);
  TRun Run;
  Run.Messages = Ide.MessageLog().Messages().size();
  TMessagePane Pane(Ide);
  Pane.Place(PaneTop, PaneRows, PaneCols);
  Pane.Sync();
  TCellGrid First(PaneTop + PaneRows + 1, PaneCols);
  Pane.Paint(First);
  for (const TKey& K : Keys) {
    Pane.ResetWork();
    TTerminalEvent Event;
    Event.Key = K.Key;
    Event.Shift = K.Shift;
    EXPECT_TRUE(Pane.HandleKey(Event)) << K.Name;
    Pane.Sync();
    TCellGrid Grid(PaneTop + PaneRows + 1, PaneCols);
    Pane.Paint(Grid);
    (void)Pane.KeysHint();
    Run.Work.push_back(Pane.Work());
    Run.Screens.push_back(Grid.Text());
  }
  return Run;
}

TEST(MessagePaneWork, AKeyDoesTheSameWorkWith100000MessagesAsWith1000) {
  ASSERT_FALSE(FindOnPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  const TRun Few = PressKeys(1000);
  const TRun Many = PressKeys(100000);
  ASSERT_GE(Few.Messages, 1000u);
  ASSERT_GE(Many.Messages, 100000u);
  ASSERT_EQ(Few.Work.size(), std::size(Keys));
  ASSERT_EQ(Many.Work.size(), std::size(Keys));
  for (std::size_t I = 0; I < std::size(Keys); ++I) {
    const TMessagePane::TWork& F = Few.Work[I];
    const TMessagePane::TWork& M = Many.Work[I];
    SCOPED_TRACE(std::string("key ") + std::to_string(I + 1) + ", " + Keys[I].Name + ": visited " +
                 std::to_string(F.Visited) + " / " + std::to_string(M.Visited) + ", wrapped " +
                 std::to_string(F.Wrapped) + " / " + std::to_string(M.Wrapped) + ", drawn " + std::to_string(F.Drawn) +
                 " / " + std::to_string(M.Drawn));
    // A few pages of lines at most, however many are on record; lines differ only in their
    // numbers' width, so the two counts stay close.
    for (const long N : {M.Visited, M.Wrapped, M.Drawn}) EXPECT_LE(N, 6 * PaneRows);
    EXPECT_LE(M.Visited, F.Visited + PaneRows);
    EXPECT_LE(M.Wrapped, F.Wrapped + PaneRows);
    // Every key draws the pane, and never more rows than it has.
    EXPECT_LE(M.Drawn, PaneRows);
    EXPECT_GT(M.Drawn, PaneRows / 2);
  }
  // The keys did what they say: End brings the count line, H the hidden ones, Home the top.
  const std::string& AtEnd = Many.Screens[4];
  EXPECT_NE(AtEnd.find("50000 warnings; 50000 hidden by the project's settings (Library symbol 50000)"),
            std::string::npos)
      << AtEnd;
  EXPECT_NE(Many.Screens[7].find("hidden ones shown"), std::string::npos) << Many.Screens[7];
  EXPECT_NE(Many.Screens[7].find("[hidden] "), std::string::npos) << Many.Screens[7];
  EXPECT_NE(Many.Screens[9].find(" of 100"), std::string::npos) << Many.Screens[9];
  EXPECT_EQ(Many.Screens[10].find("[hidden] "), std::string::npos) << Many.Screens[10];
  EXPECT_NE(Many.Screens[11].find(" 1-"), std::string::npos) << Many.Screens[11];
  EXPECT_NE(Many.Screens[11].find("Free Pascal Compiler"), std::string::npos) << Many.Screens[11];
}

// A filter looks through the rows once for its text (a longer text only through what the
// shorter matched); the keys after it look at the rows in sight, not at the rows on record.
TEST(MessagePaneWork, AFilterIndexesOnceAndTheKeysAfterItStayCheap) {
  ASSERT_FALSE(FindOnPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp("pane-filter");
  const std::string Main = WriteWarningProgram(Temp.Path(), 100000);
  TIde Ide;
  Ide.Start();
  Ide.OpenProject(Main);
  ASSERT_TRUE(Ide.Compile(ctBuild));
  TMessagePane Pane(Ide);
  Pane.Place(PaneTop, PaneRows, PaneCols);
  Pane.Sync();
  const long Rows = Pane.Total();
  ASSERT_GE(Rows, 100000);

  Pane.ResetWork();
  Pane.SetFilter("WARNING: (5");
  const long First = Pane.Work().Searched;
  EXPECT_GE(First, Rows - 1);
  EXPECT_LE(First, Rows);
  const int Matching = Pane.Matching();
  EXPECT_GE(Matching, 100000);
  // One more character: only the rows that matched are looked at again.
  Pane.ResetWork();
  Pane.SetFilter("warning: (50");
  EXPECT_LE(Pane.Work().Searched, Matching);
  // A text that holds a message's own number: one row.
  Pane.SetFilter("(123,");
  const int One = Pane.Matching();
  EXPECT_GE(One, 1);
  EXPECT_LT(One, 10);

  Pane.SetFilter("warning");
  for (const int Key : {vkDown, vkNext, vkEnd, vkUp, vkHome, vkNext}) {
    Pane.ResetWork();
    TTerminalEvent Event;
    Event.Key = Key;
    EXPECT_TRUE(Pane.HandleKey(Event));
    Pane.Sync();
    TCellGrid Grid(PaneTop + PaneRows + 1, PaneCols);
    Pane.Paint(Grid);
    SCOPED_TRACE("key " + std::to_string(Key));
    EXPECT_EQ(Pane.Work().Searched, 0);
    EXPECT_LE(Pane.Work().Visited, 6 * PaneRows);
    EXPECT_LE(Pane.Work().Drawn, PaneRows);
    EXPECT_EQ(Grid.Text().find("(3104) Compiling"), std::string::npos) << Grid.Text();
    EXPECT_NE(Grid.Text().find("Warning:"), std::string::npos) << Grid.Text();
  }
  Pane.SetFilter("");
  EXPECT_EQ(Pane.Matching(), Rows);
}

}  // namespace
