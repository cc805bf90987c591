// The IDE on the terminal as a person uses it: tmux runs a shell in a pane of fixed size
// (testsupport/TmuxSession.h), the test types into it, reads the pane back and looks at the
// project's files afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestSupport.h"
#include "testsupport/TmuxSession.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A file's text with its line ends made "\n": the options files are written with CR LF.
std::string TextOf(const fs::path& File) {
  std::string S = ReadFile(File);
  std::erase(S, '\r');
  return S;
}

// The attributes (SGR numbers: 1 bold, 2 dim, 4 underline, 7 reverse) in force where Text first
// shows in a row read with its escape sequences; colours are left out.
std::set<int> AttributesAt(const std::string& Row, const std::string& Text) {
  std::set<int> On;
  std::string Plain;
  for (std::size_t I = 0; I < Row.size();) {
    if (Row.compare(I, 2, "\x1b[") == 0) {
      const std::size_t End = Row.find('m', I);
      if (End == std::string::npos) break;
      std::istringstream Codes(Row.substr(I + 2, End - I - 2));
      std::vector<int> List;
      for (std::string C; std::getline(Codes, C, ';');) List.push_back(C.empty() ? 0 : std::atoi(C.c_str()));
      if (List.empty()) List.push_back(0);
      for (std::size_t K = 0; K < List.size(); ++K) {
        const int C = List[K];
        if (C == 38 || C == 48) {
          K += List.size() > K + 1 && List[K + 1] == 5 ? 2 : 4;  // a 256-colour or true-colour argument
        } else if (C == 0) {
          On.clear();
        } else if (C == 1 || C == 2 || C == 4 || C == 7) {
          On.insert(C);
        } else if (C == 22) {
          On.erase(1);
          On.erase(2);
        } else if (C == 24 || C == 27) {
          On.erase(C - 20);
        }
      }
      I = End + 1;
      continue;
    }
    Plain += Row[I++];
    if (Plain.size() >= Text.size() && Plain.compare(Plain.size() - Text.size(), Text.size(), Text) == 0) return On;
  }
  ADD_FAILURE() << "\"" << Text << "\" is not in the row: " << Row;
  return {};
}

// Whether a screen read with escape sequences sets any colour (not just the default one).
bool SetsColours(const std::string& Screen) {
  for (std::size_t I = Screen.find("\x1b["); I != std::string::npos; I = Screen.find("\x1b[", I + 2)) {
    const std::size_t End = Screen.find('m', I);
    if (End == std::string::npos) break;
    std::istringstream Codes(Screen.substr(I + 2, End - I - 2));
    for (std::string C; std::getline(Codes, C, ';');) {
      const int N = std::atoi(C.c_str());
      if ((N >= 30 && N <= 37) || (N >= 40 && N <= 47) || (N >= 90 && N <= 97) || (N >= 100 && N <= 107) || N == 38 ||
          N == 48)
        return true;
    }
  }
  return false;
}

class TerminalIdeTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (FindInPath("tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    Main = CopySample(Temp);
  }
  // Starts the IDE in a fresh pane; Env adds to (or, empty, blanks) the pane's environment.
  void Start(const std::string& Args, std::map<std::string, std::string> Env = {}) {
    Env.emplace("NO_COLOR", "");
    Env.emplace("LC_ALL", "C.UTF-8");  // as a person's terminal has it, whatever the test runs in
    Pane = std::make_unique<TTmux>(Temp.Path(), Env);
    Pane->Line("'" + BuiltProgram("tavrin") + "'" + (Args.empty() ? "" : " " + Args));
    ASSERT_TRUE(Pane->WaitForText("F10 Menu"));
  }
  void OpenWarningsDialog() {
    ASSERT_TRUE(Pane->Choose("M-p", "Warnings...", {"Down", "Enter"}));
    ASSERT_TRUE(Pane->WaitForText("Compiler Warnings:"));
  }
  // The row and column where Text shows; -1, -1 when it does not.
  std::pair<int, int> Where(const std::string& Text) {
    const std::vector<std::string> R = Rows(Pane->Screen());
    for (std::size_t I = 0; I < R.size(); ++I)
      if (const std::size_t At = R[I].find(Text); At != std::string::npos)
        return {static_cast<int>(I), static_cast<int>(At)};
    return {-1, -1};
  }
  std::string ScreenRowWith(const std::string& Text, bool WithAttributes) {
    const std::vector<std::string> Plain = Rows(Pane->Screen());
    const std::vector<std::string> Rich = Rows(Pane->Screen(WithAttributes));
    for (std::size_t I = 0; I < Plain.size() && I < Rich.size(); ++I)
      if (Plain[I].find(Text) != std::string::npos) return Rich[I];
    ADD_FAILURE() << "\"" << Text << "\" is not on the screen";
    return {};
  }
  // The messages pane read back as whole messages: a row indented past the pane's margin
  // continues the message above it.
  std::vector<std::string> PaneMessages() {
    const std::vector<std::string> R = Rows(Pane->Screen());
    std::size_t I = 0;
    while (I < R.size() && R[I].find("Compiler messages") == std::string::npos) ++I;
    std::vector<std::string> Messages;
    // The notice row and the status line below the pane are not its own.
    for (++I; I + 2 < R.size(); ++I) {
      const std::string Row = TrimRight(R[I]);
      if (Row.rfind("   ", 0) == 0 && !Messages.empty())
        Messages.back() += " " + Row.substr(3);
      else if (!Row.empty())
        Messages.push_back(Row.substr(1));
    }
    return Messages;
  }
  bool PaneShowsWhole(const std::string& Message) {
    return Pane->WaitFor(
        [&](const std::string&) {
          const std::vector<std::string> M = PaneMessages();
          return std::find(M.begin(), M.end(), Message) != M.end();
        },
        "the whole message \"" + Message + "\"");
  }
  void Exit() {
    ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
    ASSERT_TRUE(Pane->WaitForPrompt());
  }

  TTempFolder Temp{"terminal"};
  std::string Main;
  std::unique_ptr<TTmux> Pane;
};

const char* const WarningRows[] = {"Deprecated symbol", "Library symbol", "Platform symbol",
                                   "Library unit",      "Platform unit",  "Depecated unit"};

// The keys of the README's tour in the order it gives them, as tmux names them; a run of keys
// with only commas between them is one group ("`Alt+P`, `B`"), other text starts the next.
std::vector<std::vector<std::string>> ReadmeTourKeys() {
  const std::string Readme = ReadFile(fs::path(TAVRIN_SOURCE_DIR) / "README.md");
  const std::size_t Begin = Readme.find("## A short tour");
  const std::string Tour = Readme.substr(Begin, Readme.find("\n## ", Begin + 1) - Begin);
  const std::map<std::string, std::string> Named{{"Down", "Down"},   {"Up", "Up"},   {"Enter", "Enter"},
                                                 {"Space", "Space"}, {"Tab", "Tab"}, {"Esc", "Escape"},
                                                 {"Home", "Home"},   {"End", "End"}};
  std::vector<std::vector<std::string>> Groups;
  bool Joined = false;
  std::size_t Pos = 0;
  for (std::size_t Open = Tour.find('`'); Open != std::string::npos; Open = Tour.find('`', Pos)) {
    const std::size_t Close = Tour.find('`', Open + 1);
    if (Close == std::string::npos) break;
    const std::string Between = Tour.substr(Pos, Open - Pos);
    const std::string Span = Tour.substr(Open + 1, Close - Open - 1);
    Pos = Close + 1;
    std::string Key;
    if (const auto It = Named.find(Span); It != Named.end()) {
      Key = It->second;
    } else if (Span.size() == 5 && Span.starts_with("Alt+") && std::isupper(static_cast<unsigned char>(Span[4]))) {
      Key = "M-" + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(Span[4]))));
    } else if (Span.size() == 1 && std::isupper(static_cast<unsigned char>(Span[0]))) {
      Key = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(Span[0]))));
    } else {
      Joined = false;
      continue;
    }
    if (!Joined || Between.find_first_not_of(", ") != std::string::npos) Groups.emplace_back();
    Groups.back().push_back(Key);
    Joined = true;
  }
  return Groups;
}

// The README's quote that begins with Start, up to its closing quote mark; the README wraps its
// lines, so a line break and the indent after it count as one blank.
std::string ReadmeQuote(const std::string& Start) {
  std::string Readme = ReadFile(fs::path(TAVRIN_SOURCE_DIR) / "README.md");
  for (std::size_t At = Readme.find('\n'); At != std::string::npos; At = Readme.find('\n', At))
    Readme.replace(At, Readme.find_first_not_of(' ', At + 1) - At, " ");
  const std::size_t Begin = Readme.find("\"" + Start);
  if (Begin == std::string::npos) return "";
  return Readme.substr(Begin + 1, Readme.find('"', Begin + 1) - Begin - 1);
}

// Each group of the README's keys, typed as written, does what the text beside it says.
TEST_F(TerminalIdeTest, TheReadmeTourKeyByKeyUnticksTheTwoWarningsItNamesAndHidesAThird) {
  const std::vector<std::vector<std::string>> Steps = ReadmeTourKeys();
  ASSERT_EQ(Steps.size(), 9u)
      << "the tour's keys: the menu, the ticks, Build, H, H again, the choice of a message, K, Save, Exit";
  const auto Named = [&](std::size_t Step, const std::vector<std::string>& Keys) {
    EXPECT_EQ(Steps[Step], Keys) << "step " << Step;
  };
  Named(3, {"h"});
  Named(4, {"h"});
  Named(6, {"k"});
  Start("hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("Project: hello.tpr"));
  Pane->Keys({Steps[0][0]});
  ASSERT_TRUE(Pane->WaitForText("Warnings..."));
  // The package's command sits right after the IDE's project options.
  EXPECT_EQ(Where("Warnings...").first, Where("Options...").first + 1);
  Pane->Keys(std::vector<std::string>(Steps[0].begin() + 1, Steps[0].end()));
  ASSERT_TRUE(Pane->WaitForText("Compiler Warnings:"));
  // With no [Warnings] section yet, all six are reported: six ticked rows in catalogue order.
  const int First = Where("[x] Deprecated symbol").first;
  ASSERT_GE(First, 0);
  for (int I = 0; I < 6; ++I) EXPECT_EQ(Where(std::string("[x] ") + WarningRows[I]).first, First + I) << WarningRows[I];
  EXPECT_EQ(Where("[ OK ]").first, Where("< Cancel >").first);

  std::vector<std::string> Ticks = Steps[1];
  ASSERT_EQ(Ticks.back(), "Enter");
  Ticks.pop_back();
  Pane->Keys(Ticks);
  ASSERT_TRUE(Pane->WaitForText("[ ] Platform unit"));
  const bool Ticked[] = {true, false, true, true, false, true};
  for (int I = 0; I < 6; ++I)
    EXPECT_GE(Where(std::string(Ticked[I] ? "[x] " : "[ ] ") + WarningRows[I]).first, 0) << WarningRows[I];
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  EXPECT_TRUE(Pane->WaitForText("State:   modified"));

  const bool Compiled = !FindInPath("fpc").empty();
  if (!Compiled) {
    std::cerr << "fpc is not installed: the compile, H and K are left out\n";
  } else {
    Pane->Keys(Steps[2]);
    ASSERT_TRUE(Pane->WaitFor(
        [](const std::string& S) {
          return S.find("Compiled successfully") != std::string::npos || S.find("Compile failed") != std::string::npos;
        },
        "the build to end"));
    const std::string Screen = Pane->Screen();
    EXPECT_NE(Screen.find("Compiled successfully"), std::string::npos) << Screen;
    const std::array<bool, 6> Expected{true, false, true, true, false, true};
    EXPECT_EQ(ReportedWarnings(Screen), Expected) << Screen;
    std::size_t Warnings = 0;
    for (std::size_t At = Screen.find("Warning: ("); At != std::string::npos; At = Screen.find("Warning: (", At + 1))
      ++Warnings;
    EXPECT_EQ(Warnings, 4u) << Screen;
    // On a terminal of the least size the IDE asks for, long lines wrap: nothing is cut.
    Pane->Resize(80, 24);
    EXPECT_TRUE(PaneShowsWhole("4 warnings; 2 hidden by the project's settings (Library symbol 1, Platform unit 1)"));
    EXPECT_TRUE(PaneShowsWhole(
        "hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated: \"write the greeting in the program\""));

    // H shows the two hidden ones in place, H again hides them; nothing is compiled for it.
    const auto Built = fs::last_write_time(Temp.Path() / "out" / "hello");
    Pane->Keys(Steps[3]);
    ASSERT_TRUE(Pane->WaitForText("[hidden] hello.tpr(12,32) Warning: (5065)"));
    EXPECT_TRUE(Pane->WaitForText("[hidden] hello.tpr(8,21) Warning: (5076)"));
    Pane->Keys(Steps[4]);
    ASSERT_TRUE(Pane->WaitUntilGone("[hidden]"));
    EXPECT_EQ(fs::last_write_time(Temp.Path() / "out" / "hello"), Built);

    // The keys that choose the platform warning on UserName, and K on it.
    Pane->Keys(Steps[5]);
    ASSERT_TRUE(Pane->WaitFor(
        [](const std::string& S) {
          return Rows(S).back().find("K Hide this kind of warning for the project") != std::string::npos;
        },
        "the status line to offer K"));
    Pane->Keys(Steps[6]);
    EXPECT_TRUE(
        PaneShowsWhole("3 warnings; 3 hidden by the project's settings (Library symbol 1, Platform symbol 1, "
                       "Platform unit 1)"));
  }

  Pane->Keys(Steps[7]);
  ASSERT_TRUE(Pane->WaitForText("State:   saved"));
  if (Compiled) {
    // The second terminal's command, as the tour gives it.
    const std::string Said = ReadmeQuote("3 warnings; 3 hidden by hello.cfg");
    ASSERT_FALSE(Said.empty()) << "the tour quotes what tavrin-cc says";
    const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {(Temp.Path() / "hello.tpr").string()});
    EXPECT_EQ(Cc.ExitCode, 0) << Cc.Err;
    EXPECT_NE(Cc.Out.find(Said + "\n"), std::string::npos) << Said << "\n" << Cc.Out;
  }
  Pane->Keys(Steps[8]);
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_EQ(Pane->LastStatus(), 0);

  const std::string Tof = TextOf(Temp.Path() / "hello.tof");
  EXPECT_NE(Tof.find("[Warnings]\n"
                     "SymbolDeprecated=1\n"
                     "SymbolLibrary=0\n"
                     "SymbolPlatform=" +
                     std::string(Compiled ? "0" : "1") +
                     "\n"
                     "UnitLibrary=1\n"
                     "UnitPlatform=0\n"
                     "UnitDeprecated=1\n"),
            std::string::npos)
      << Tof;
  std::vector<std::string> Off;
  for (const std::string& L : SplitLines(TextOf(Temp.Path() / "hello.cfg")))
    if (L.rfind("-w-", 0) == 0) Off.push_back(L);
  if (Compiled)
    EXPECT_EQ(Off, (std::vector<std::string>{"-w-SYMBOL_LIBRARY", "-w-SYMBOL_PLATFORM", "-w-UNIT_PLATFORM"}));
  else
    EXPECT_EQ(Off, (std::vector<std::string>{"-w-SYMBOL_LIBRARY", "-w-UNIT_PLATFORM"}));
}

// The window is a part of its own (libtavringui.so) that only --gui and --screenshots load: the
// IDE on the terminal, with the package's dialog open and a compile done, maps no Qt library,
// but its own part and curses, which no other start maps (app/tests/ProgramPartsTest.cpp).
TEST_F(TerminalIdeTest, MapsItsPartAndCursesButNoQtLibrary) {
  Start("hello.tpr");
  ASSERT_TRUE(Pane->Choose("M-p", "Compile", {"c"}));
  ASSERT_TRUE(Pane->WaitForText("Compiled successfully"));  // Warnings... is greyed until then
  OpenWarningsDialog();
  const pid_t Pid = Pane->ProgramPid();
  ASSERT_GT(Pid, 0);
  std::set<std::string> Mapped;
  for (const std::string& Line : SplitLines(TextOf("/proc/" + std::to_string(Pid) + "/maps")))
    if (const std::size_t Slash = Line.rfind('/'); Slash != std::string::npos) Mapped.insert(Line.substr(Slash + 1));
  EXPECT_TRUE(Mapped.count("tavrinwarnexpert.so") && Mapped.count("libdrivers.so")) << "the maps are the IDE's";
  EXPECT_TRUE(Mapped.count("libtavrinterminal.so"));
  // Mapped by the file's own name, which carries the full version.
  EXPECT_TRUE(std::any_of(Mapped.begin(), Mapped.end(), [](const std::string& Name) {
    return Name.rfind("libncursesw.so", 0) == 0;
  })) << "curses, with the terminal part";
  std::vector<std::string> Qt;
  for (const std::string& Name : Mapped)
    if (Name.find("Qt") != std::string::npos || Name == "libtavringui.so") Qt.push_back(Name);
  EXPECT_EQ(Qt, std::vector<std::string>{});
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  Exit();
}

TEST_F(TerminalIdeTest, WithoutAProjectWarningsIsGreyedAndDoesNothing) {
  Start("");
  ASSERT_TRUE(Pane->WaitForText("No project open"));
  Pane->Keys({"M-p"});
  ASSERT_TRUE(Pane->WaitForText("Warnings..."));
  for (const char* Item : {"Warnings...", "Options...", "Compile"})
    EXPECT_TRUE(AttributesAt(ScreenRowWith(Item, true), Item).count(2)) << Item << " is not greyed";
  Pane->Keys({"Down"});
  ASSERT_TRUE(Pane->WaitForText("Compiler Warning Options (not available now)"));
  Pane->Keys({"Enter"});
  // What comes after is handled after it: once Help > About has answered, Enter was dealt with.
  ASSERT_TRUE(Pane->Choose("M-h", "About...", {"Enter"}));
  ASSERT_TRUE(Pane->WaitForText("Tavrin 6 IDE"));
  const std::string Screen = Pane->Screen();
  EXPECT_NE(Screen.find("Packages:"), std::string::npos) << Screen;
  Pane->Keys({"Enter"});  // closes the About box
  ASSERT_TRUE(Pane->WaitFor([](const std::string& S) { return S.find("Packages:") == std::string::npos; },
                            "the About box closed"));
  EXPECT_EQ(Screen.find("Compiler Warnings:"), std::string::npos) << Screen;
  EXPECT_EQ(Screen.find(" Error "), std::string::npos) << Screen;
  // An item that can run is not greyed.
  Pane->Keys({"M-f"});
  ASSERT_TRUE(Pane->WaitForText("New..."));
  EXPECT_FALSE(AttributesAt(ScreenRowWith("New...", true), "New...").count(2));
  Pane->Keys({"Escape"});
  Exit();
}

TEST_F(TerminalIdeTest, AFailedCommandIsShownInAMessageBoxAndTheIdeCarriesOn) {
  Start("");
  ASSERT_TRUE(Pane->WaitForText("No project open"));
  ASSERT_TRUE(Pane->Choose("M-f", "Open...", {"o"}));
  ASSERT_TRUE(Pane->WaitForText("project file:"));
  Pane->Line("nowhere/none.tpr");
  ASSERT_TRUE(Pane->WaitForText(" Error "));
  const std::string Box = Pane->Screen();
  EXPECT_NE(Box.find("File > Open...:"), std::string::npos) << Box;
  EXPECT_NE(Box.find("nowhere"), std::string::npos) << Box;
  EXPECT_NE(Box.find("[ OK ]"), std::string::npos) << Box;
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitUntilGone(" Error "));
  // Still running: the next command works.
  ASSERT_TRUE(Pane->Choose("M-f", "Open...", {"o"}));
  ASSERT_TRUE(Pane->WaitForText("project file:"));
  Pane->Line("hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("Project: hello.tpr"));
  Exit();
  EXPECT_EQ(Pane->LastStatus(), 0);
}

TEST_F(TerminalIdeTest, AFailedSaveLeavesTheProjectModifiedAndCloseAsks) {
  std::filesystem::remove(Temp.Path() / "hello.cfg");
  std::filesystem::create_directory(Temp.Path() / "hello.cfg");  // the save cannot write it
  Start("hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("State:   saved"));
  ASSERT_TRUE(Pane->Choose("M-f", "Save", {"s"}));
  ASSERT_TRUE(Pane->WaitForText(" Error "));
  EXPECT_NE(Pane->Screen().find("hello.cfg"), std::string::npos) << Pane->Screen();
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitUntilGone(" Error "));
  EXPECT_NE(Pane->Screen().find("State:   modified"), std::string::npos) << Pane->Screen();
  ASSERT_TRUE(Pane->Choose("M-f", "Close", {"c"}));
  ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("before leaving?"));
  EXPECT_NE(Pane->Screen().find("Project: hello.tpr"), std::string::npos) << Pane->Screen();
  ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
  ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
  Pane->Keys({"n"});
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_EQ(Pane->LastStatus(), 0);
}

struct TExitCase {
  const char* Name;
  std::string Answer;
  bool Leaves;
  bool Saved;
};

class ExitTest : public TerminalIdeTest, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(ExitTest, ExitAsksFirstWhenTheProjectHasUnsavedChanges) {
  const TExitCase& C = GetParam();
  Start("hello.tpr");
  OpenWarningsDialog();
  Pane->Keys({"Space", "Enter"});
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
  ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
  Pane->Keys({C.Answer});
  if (C.Leaves) {
    ASSERT_TRUE(Pane->WaitForPrompt());
    EXPECT_EQ(Pane->LastStatus(), 0);
  } else {
    ASSERT_TRUE(Pane->WaitUntilGone("before leaving?"));
    EXPECT_NE(Pane->Screen().find("State:   modified"), std::string::npos);
  }
  const std::string Tof = TextOf(Temp.Path() / "hello.tof");
  EXPECT_EQ(Tof.find("SymbolDeprecated=0") != std::string::npos, C.Saved) << Tof;
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitTest,
                         ::testing::Values(TExitCase{"No", "n", true, false}, TExitCase{"Yes", "y", true, true},
                                           TExitCase{"Cancel", "Escape", false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TWayOut {
  const char* Name;
  int Status;
};

class WayOutTest : public TerminalIdeTest, public ::testing::WithParamInterface<TWayOut> {};

TEST_P(WayOutTest, TheTerminalIsGivenBackOnEveryWayOut) {
  const std::string Way = GetParam().Name;
  Start("hello.tpr");
  EXPECT_EQ(Pane->Format("#{alternate_on}"), "1");
  EXPECT_EQ(Pane->Format("#{mouse_any_flag}"), "1");
  if (Way == "Exit") {
    Exit();
  } else if (Way == "CtrlC") {
    Pane->Keys({"C-c"});  // Exit, asking nothing: nothing is unsaved
  } else {
    const pid_t Pid = Pane->ProgramPid();
    ASSERT_GT(Pid, 0);
    ASSERT_EQ(kill(Pid, Way == "SIGINT" ? SIGINT : SIGTERM), 0);
  }
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_EQ(Pane->LastStatus(), GetParam().Status);
  EXPECT_EQ(Pane->Format("#{alternate_on}"), "0");
  EXPECT_EQ(Pane->Format("#{cursor_flag}"), "1");
  EXPECT_EQ(Pane->Format("#{mouse_any_flag}"), "0");
  EXPECT_EQ(Pane->Format("#{keypad_cursor_flag}"), "0");
  // The shell reads lines again: a command typed now runs.
  Pane->Line("echo typed-after");
  EXPECT_TRUE(Pane->WaitForText("\ntyped-after"));
}

INSTANTIATE_TEST_SUITE_P(Ways, WayOutTest,
                         ::testing::Values(TWayOut{"Exit", 0}, TWayOut{"CtrlC", 0}, TWayOut{"SIGINT", 128 + SIGINT},
                                           TWayOut{"SIGTERM", 128 + SIGTERM}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Ctrl+C asks as File > Exit does; SIGTERM and SIGHUP with unsaved changes leave a recovery note
// beside the project (its own files untouched), and the next open offers it back.
TEST_F(TerminalIdeTest, CtrlCAsksAsExitAndASignalKeepsTheUnsavedChangesForTheNextOpen) {
  Start("hello.tpr");
  OpenWarningsDialog();
  Pane->Keys({"Space", "Enter"});
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  Pane->Keys({"C-c"});
  ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("before leaving?"));
  const std::string TofBefore = TextOf(Temp.Path() / "hello.tof");
  for (const int Signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(Signal);
    const pid_t Pid = Pane->ProgramPid();
    ASSERT_GT(Pid, 0);
    ASSERT_EQ(kill(Pid, Signal), 0);
    ASSERT_TRUE(Pane->WaitForPrompt());
    EXPECT_EQ(Pane->LastStatus(), 128 + Signal);
    EXPECT_TRUE(Pane->WaitForText("the unsaved changes are kept in"));
    EXPECT_TRUE(std::filesystem::exists(Temp.Path() / ".hello.tpr.recovery"));
    EXPECT_EQ(TextOf(Temp.Path() / "hello.tof"), TofBefore);
    // Not Start: the question comes before the IDE's keys show.
    Pane = std::make_unique<TTmux>(Temp.Path(),
                                   std::map<std::string, std::string>{{"NO_COLOR", ""}, {"LC_ALL", "C.UTF-8"}});
    Pane->Line("'" + BuiltProgram("tavrin") + "' hello.tpr");
    ASSERT_TRUE(Pane->WaitForText("Discard"));
    EXPECT_NE(Pane->Screen().find("unsaved changes to hello.tpr"), std::string::npos) << Pane->Screen();
    Pane->Keys({"r"});
    ASSERT_TRUE(Pane->WaitForText("State:   modified"));
    EXPECT_FALSE(std::filesystem::exists(Temp.Path() / ".hello.tpr.recovery"));
  }
  Pane->Keys({"C-c"});
  ASSERT_TRUE(Pane->WaitForText("Save the changes to hello.tpr before leaving?"));
  Pane->Keys({"y"});
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_NE(TextOf(Temp.Path() / "hello.tof").find("SymbolDeprecated=0"), std::string::npos);
}

TEST_F(TerminalIdeTest, ANewSizeDrawsEverythingAgain) {
  Start("hello.tpr");
  OpenWarningsDialog();
  const auto [Row, Col] = Where("Compiler Warnings:");
  Pane->Resize(120, 40);
  ASSERT_TRUE(Pane->WaitFor(
      [](const std::string& S) {
        const std::vector<std::string> R = Rows(S);
        return R.size() >= 40 && R[39].find("Enter OK") != std::string::npos;
      },
      "the status line on the last of 40 rows"));
  EXPECT_EQ(Where("Compiler Warnings:"), std::make_pair(Row + 5, Col + 10));  // centred anew
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  Exit();
}

TEST_F(TerminalIdeTest, EveryKeyOfTheDialogsWorks) {
  Start("hello.tpr", {{"NO_COLOR", "1"}});
  OpenWarningsDialog();
  // Tab to About: it shows the focus (reversed without colours); Shift+Tab back to the list.
  Pane->Keys({"Tab"});
  ASSERT_TRUE(Pane->WaitFor(
      [&](const std::string&) { return AttributesAt(ScreenRowWith("About...", true), "About...").count(7) > 0; },
      "About to have the focus"));
  Pane->Keys({"BTab"});
  ASSERT_TRUE(Pane->WaitFor(
      [&](const std::string&) { return AttributesAt(ScreenRowWith("About...", true), "About...").count(7) == 0; },
      "About to lose the focus"));
  // End and Home walk the list; Space ticks the row the selection is on.
  Pane->Keys({"End", "Space", "Home", "Space"});
  ASSERT_TRUE(Pane->WaitForText("[ ] Depecated unit"));
  ASSERT_TRUE(Pane->WaitForText("[ ] Deprecated symbol"));

  // Alt+A: the About dialog, its title bold, its wrapped texts whole inside its frame.
  Pane->Keys({"M-a"});
  ASSERT_TRUE(Pane->WaitForText("Tavrin 6 Warning Expert"));
  EXPECT_TRUE(AttributesAt(ScreenRowWith("Tavrin 6 Warning Expert", true), "Tavrin 6 Warning Expert").count(1));
  EXPECT_FALSE(
      AttributesAt(ScreenRowWith("This expert is unsupported.", true), "This expert is unsupported.").count(1));
  const auto [CaptionRow, CaptionCol] = Where(" Tavrin Warning Expert ");
  const auto [CloseRow, CloseCol] = Where("[x]");
  ASSERT_EQ(CaptionRow, CloseRow);
  const int Left = CaptionCol - 2, Right = CloseCol + 4;  // the frame's two sides
  std::string Inside;
  const std::vector<std::string> R = Rows(Pane->Screen());
  for (std::size_t I = static_cast<std::size_t>(CaptionRow) + 1; I < R.size(); ++I) {
    if (R[I].size() <= static_cast<std::size_t>(Right)) break;
    Inside += R[I].substr(static_cast<std::size_t>(Left) + 1, static_cast<std::size_t>(Right - Left - 1)) + " ";
  }
  std::string Squeezed;
  for (const char Ch : Inside)
    if (Ch != ' ' || (!Squeezed.empty() && Squeezed.back() != ' ')) Squeezed += Ch;
  for (const char* Text :
       {"Use this Tavrin 6 add-on to enable and disable 'Library', 'Platform', and 'Deprecated\" warnings on a "
        "per-project basis. Uncheck any warning you do not want reported by the compiler.",
        "This expert modifies your project's .tof and .cfg files which allows you to disable these "
        "warnings when using both the IDE and the command line compiler.",
        "This expert is unsupported. Please back-up any projects before opening them in Tavrin with this "
        "expert installed."})
    EXPECT_NE(Squeezed.find(Text), std::string::npos) << Text << "\nnot whole inside the frame:\n" << Pane->Screen();
  // Esc closes About; the Warnings dialog is still open with its ticks.
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Tavrin 6 Warning Expert"));
  EXPECT_TRUE(Pane->WaitForText("[ ] Deprecated symbol"));
  // Ctrl+W is the close box: Cancel, the project stays as it was.
  Pane->Keys({"C-w"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  EXPECT_NE(Pane->Screen().find("State:   saved"), std::string::npos);
  // Alt+W puts the focus in the list, Enter there is OK.
  OpenWarningsDialog();
  Pane->Keys({"Tab", "Tab", "M-w", "Space", "Enter"});
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  OpenWarningsDialog();
  EXPECT_TRUE(Pane->WaitForText("[ ] Deprecated symbol"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
  ASSERT_TRUE(Pane->WaitForText("before leaving?"));
  Pane->Keys({"n"});
  ASSERT_TRUE(Pane->WaitForPrompt());
}

// The last row with text: the status line.
std::string StatusLine(const std::string& Screen) {
  const std::vector<std::string> R = Rows(Screen);
  for (auto It = R.rbegin(); It != R.rend(); ++It)
    if (!TrimRight(*It).empty()) return TrimRight(*It);
  return {};
}

// The status line gives the keys of the dialog or question in front; a terminal too small is
// said on the row above, and the keys stay whole.
TEST_F(TerminalIdeTest, TheStatusLineTellsTheKeysOfWhatIsInFront) {
  Start("hello.tpr");
  const auto StatusIs = [&](const std::string& Keys) {
    return Pane->WaitFor([&](const std::string& S) { return StatusLine(S) == Keys; },
                         "the status line \"" + Keys + "\"");
  };
  OpenWarningsDialog();
  ASSERT_TRUE(StatusIs(" Space Tick  Tab Next  Enter OK  Esc Cancel  Alt+W Warnings  Alt+A About"));
  Pane->Keys({"Tab"});
  ASSERT_TRUE(StatusIs(" Tab Next  Enter About  Esc Cancel  Alt+W Warnings  Alt+A About"));
  Pane->Keys({"M-a"});
  ASSERT_TRUE(StatusIs(" Enter/Esc OK"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Tavrin 6 Warning Expert"));
  Pane->Keys({"M-w", "Space", "Enter"});
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  ASSERT_TRUE(StatusIs(" F10 Menu  Alt+F File  Alt+P Project  Alt+H Help  Up/Down Messages"));

  ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
  ASSERT_TRUE(Pane->WaitForText("before leaving?"));
  ASSERT_TRUE(StatusIs(" Tab Next  Enter Yes  Esc Cancel  Alt+Y Yes  Alt+N No"));
  // The question's box: a blank row above its buttons and one below them, as the dialogs have.
  const int Buttons = Where("[ Yes ]").first;
  const std::vector<std::string> R = Rows(Pane->Screen());
  const int Col = Where("[ Yes ]").second;
  EXPECT_EQ(Where("before leaving?").first, Buttons - 2);
  EXPECT_EQ(TrimRight(R[static_cast<std::size_t>(Buttons - 1)].substr(static_cast<std::size_t>(Col), 30)), "");
  EXPECT_EQ(TrimRight(R[static_cast<std::size_t>(Buttons + 1)].substr(static_cast<std::size_t>(Col), 30)), "");
  EXPECT_EQ(R[static_cast<std::size_t>(Buttons + 2)].substr(static_cast<std::size_t>(Col), 5), "#####")
      << "the frame's bottom";
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("before leaving?"));
  // The path prompt says what Enter does there.
  for (const auto& [Key, Enter] :
       {std::pair{"n", "Enter Create  Esc Cancel"}, std::pair{"o", "Enter Open  Esc Cancel"}}) {
    ASSERT_TRUE(Pane->Choose("M-f", "Exit", {Key}));
    ASSERT_TRUE(Pane->WaitForText("project file:"));
    EXPECT_TRUE(StatusLine(Pane->Screen()).ends_with(Enter)) << StatusLine(Pane->Screen());
    Pane->Keys({"Escape"});
    ASSERT_TRUE(Pane->WaitUntilGone("project file:"));
  }

  Pane->Resize(70, 20);
  ASSERT_TRUE(Pane->WaitForText("The terminal is 70x20; the IDE needs 80x24"));
  EXPECT_EQ(StatusLine(Pane->Screen()), " F10 Menu  Alt+F File  Alt+P Project  Alt+H Help  Up/Down Messages");
  // A row of its own, between the messages and the notice row, which keeps its whole width.
  EXPECT_EQ(Where("needs 80x24").first, 17);
  // A notice (a failed open's) shows beside it, not under it.
  ASSERT_TRUE(Pane->Choose("M-f", "Open...", {"o"}));
  ASSERT_TRUE(Pane->WaitForText("project file:"));
  Pane->Line("nowhere/none.tpr");
  ASSERT_TRUE(Pane->WaitForText("[ OK ]"));
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitUntilGone("[ OK ]"));
  const std::vector<std::string> Small = Rows(Pane->Screen());
  ASSERT_EQ(Small.size(), 20u);
  EXPECT_NE(Small[18].find("File > Open...:"), std::string::npos) << Pane->Screen();
  EXPECT_EQ(Small[18].find("needs 80x24"), std::string::npos) << Pane->Screen();
  EXPECT_TRUE(TrimRight(Small[17]).ends_with("the IDE needs 80x24")) << Pane->Screen();
  EXPECT_LT(Where("Compiler messages").first, 17);
}

// About's accelerator presses About and leaves the focus where it was: Enter after it is OK.
TEST_F(TerminalIdeTest, AltAEnterEnterClosesTheWarningsDialogWithOk) {
  Start("hello.tpr", {{"NO_COLOR", "1"}});
  OpenWarningsDialog();
  // The first row is current from the start, shown reversed; Space ticks it.
  EXPECT_TRUE(AttributesAt(ScreenRowWith("Deprecated symbol", true), "Deprecated symbol").count(7));
  EXPECT_FALSE(AttributesAt(ScreenRowWith("Library symbol", true), "Library symbol").count(7));
  Pane->Keys({"Space"});
  ASSERT_TRUE(Pane->WaitForText("[ ] Deprecated symbol"));
  ASSERT_TRUE(Pane->Choose("M-a", "Tavrin 6 Warning Expert", {"Enter"}));
  ASSERT_TRUE(Pane->WaitUntilGone("Tavrin 6 Warning Expert"));
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  // OK, not Cancel, and About did not open again.
  EXPECT_TRUE(Pane->WaitForText("State:   modified"));
  EXPECT_EQ(Pane->Screen().find("Tavrin 6 Warning Expert"), std::string::npos);
}

TEST_F(TerminalIdeTest, MouseClicksReachChecksButtonsMenusAndTheCloseBox) {
  Start("hello.tpr");
  const auto [ProjectRow, ProjectCol] = Where("Project  ");
  Pane->Click(ProjectRow, ProjectCol + 1);
  ASSERT_TRUE(Pane->WaitForText("Warnings..."));
  const auto [ItemRow, ItemCol] = Where("Warnings...");
  Pane->Click(ItemRow, ItemCol + 2);
  ASSERT_TRUE(Pane->WaitForText("Compiler Warnings:"));
  const auto [CheckRow, CheckCol] = Where("[x] Library symbol");
  Pane->Click(CheckRow, CheckCol + 1);
  ASSERT_TRUE(Pane->WaitForText("[ ] Library symbol"));
  const auto [OkRow, OkCol] = Where("[ OK ]");
  Pane->Click(OkRow, OkCol + 2);
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  // The close box cancels: a tick made before it is not kept.
  OpenWarningsDialog();
  const auto [PlatformRow, PlatformCol] = Where("[x] Platform unit");
  Pane->Click(PlatformRow, PlatformCol + 1);
  ASSERT_TRUE(Pane->WaitForText("[ ] Platform unit"));
  // The close box is the "[x]" in the caption line.
  const int CaptionRow = Where(" Warnings ").first;
  ASSERT_GE(CaptionRow, 0);
  const std::size_t BoxCol = Rows(Pane->Screen())[static_cast<std::size_t>(CaptionRow)].find("[x]");
  ASSERT_NE(BoxCol, std::string::npos);
  Pane->Click(CaptionRow, static_cast<int>(BoxCol) + 1);
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  OpenWarningsDialog();
  EXPECT_TRUE(Pane->WaitForText("[x] Platform unit"));
  EXPECT_TRUE(Pane->WaitForText("[ ] Library symbol"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
}

TEST(TerminalIdeStartTest, WithoutATerminalItSaysWhatToDoInstead) {
  TTempFolder Temp("terminal");
  TRunOptions Options;
  Options.Dir = Temp.Path();
  Options.Input = "";  // standard input a pipe, not a terminal
  for (const std::vector<std::string>& Args : {std::vector<std::string>{}, std::vector<std::string>{"hello.tpr"}}) {
    const TRun Run = RunProgram(BuiltProgram("tavrin"), Args, Options);
    EXPECT_EQ(Run.ExitCode, 1);
    // Only the terminal is missing: the project is not looked at, and not blamed.
    const std::string Says = std::string("tavrin: ") +
                             "The IDE needs a terminal: standard input and output must be one (or run a session with "
                             "--script FILE)\n";
    EXPECT_EQ(Run.Err, Says);
    EXPECT_EQ(Run.Out.find("\x1b["), std::string::npos) << "it wrote to the screen anyway";
  }
}

TEST_F(TerminalIdeTest, AnUnknownTerminalTypeIsAnErrorAndTheShellStaysUsable) {
  Pane = std::make_unique<TTmux>(Temp.Path(), std::map<std::string, std::string>{{"NO_COLOR", ""}});
  Pane->Line("TERM=no-such-terminal '" + BuiltProgram("tavrin") + "' hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("Cannot use the terminal \"no-such-terminal\""));
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_EQ(Pane->LastStatus(), 1);
  EXPECT_EQ(Pane->Format("#{alternate_on}"), "0");
}

struct TFrameCase {
  const char* Name;
  const char* Term;
  const char* Locale;
  bool LineCharacters;  // else ASCII
};

class FrameTest : public TerminalIdeTest, public ::testing::WithParamInterface<TFrameCase> {};

// Frames of the screen, the dialog and its list: line characters under a UTF-8 locale on the
// terminals people use, ASCII where the locale has no such characters; never the letters that
// stand for lines in the alternate character set.
TEST_P(FrameTest, FramesAreLineCharactersOrAsciiNeverLetters) {
  const TFrameCase& C = GetParam();
  Pane = std::make_unique<TTmux>(Temp.Path(), std::map<std::string, std::string>{{"NO_COLOR", ""}});
  Pane->Line(std::string("TERM=") + C.Term + " LC_ALL=" + C.Locale + " '" + BuiltProgram("tavrin") + "' hello.tpr");
  ASSERT_TRUE(Pane->WaitForText("F10 Menu"));
  OpenWarningsDialog();
  const std::string Screen = Pane->Screen();
  for (const char* Letters : {"lqq", "qqk", "mqq", "qqj", "tqq", "qqu"})
    EXPECT_EQ(Screen.find(Letters), std::string::npos) << Letters << " in\n" << Screen;
  const std::vector<std::string> R = SplitLines(Screen);
  const std::string Title = R[static_cast<std::size_t>(Where(" Warnings ").first)];
  const std::string List = R[static_cast<std::size_t>(Where("Deprecated symbol").first)];
  if (C.LineCharacters) {
    EXPECT_NE(Title.find("\u250C\u2500 Warnings \u2500"), std::string::npos) << Title;
    EXPECT_NE(Title.find("[x]\u2500\u2510"), std::string::npos) << Title;
    EXPECT_NE(List.find("\u2502  \u2502[x] Deprecated symbol"), std::string::npos) << List;
    for (const char* Corner : {"\u2514\u2500", "\u2500\u2518"})
      EXPECT_NE(Screen.find(Corner), std::string::npos) << Corner;
    EXPECT_NE(Screen.find("\u2500\u2500 Compiler messages \u2500\u2500"), std::string::npos) << Screen;
  } else {
    EXPECT_NE(Title.find("+- Warnings -"), std::string::npos) << Title;
    EXPECT_NE(Title.find("[x]-+"), std::string::npos) << Title;
    EXPECT_NE(List.find("|  |[x] Deprecated symbol"), std::string::npos) << List;
    EXPECT_EQ(std::count_if(Screen.begin(), Screen.end(), [](char Ch) { return (Ch & 0x80) != 0; }), 0) << Screen;
  }
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  Exit();
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameTest,
                         ::testing::Values(TFrameCase{"Tmux", "tmux-256color", "C.UTF-8", true},
                                           TFrameCase{"Screen", "screen", "C.UTF-8", true},
                                           TFrameCase{"Xterm", "xterm-256color", "C.UTF-8", true},
                                           TFrameCase{"AsciiLocale", "tmux-256color", "C", false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TColourCase {
  const char* Name;
  std::string NoColor;
  bool Colours;
};

class ColourTest : public TerminalIdeTest, public ::testing::WithParamInterface<TColourCase> {};

TEST_P(ColourTest, ColoursAreOffWhenNoColorIsSet) {
  Start("hello.tpr", {{"NO_COLOR", GetParam().NoColor}});
  OpenWarningsDialog();
  const std::string Screen = Pane->Screen(true);
  EXPECT_EQ(SetsColours(Screen), GetParam().Colours);
  // Without colours the focus and the menu bar still stand out, reversed.
  if (!GetParam().Colours) {
    EXPECT_TRUE(AttributesAt(ScreenRowWith("File", true), "File").count(7));
  }
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Compiler Warnings:"));
  Exit();
}

INSTANTIATE_TEST_SUITE_P(Settings, ColourTest,
                         ::testing::Values(TColourCase{"NoColorSet", "1", false},
                                           TColourCase{"NoColorEmpty", "", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace

// ---- The messages pane: what the project's settings hid, and commands on a message ----------

class MessagePaneTest : public TerminalIdeTest {
protected:
  void SetUp() override {
    TerminalIdeTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
    // Library symbol and Platform unit switched off, as the tour leaves them.
    WriteFile(Temp.Path() / "hello.tof",
              ReadFile(Temp.Path() / "hello.tof") + "[Warnings]\r\nSymbolLibrary=0\r\nUnitPlatform=0\r\n");
    WriteFile(Temp.Path() / "hello.cfg",
              ReadFile(Temp.Path() / "hello.cfg") + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
  }
  void Build() {
    ASSERT_TRUE(Pane->Choose("M-p", "Build", {"b"}));
    ASSERT_TRUE(Pane->WaitForText("Compiled successfully"));
  }
  // Chooses the message row holding Text: Home chooses the first, then Down to it.
  void ChooseRow(const std::string& Text) {
    const int Row = Where(Text).first;
    ASSERT_GE(Row, FirstMessageRow) << Pane->Screen();
    Pane->Keys({"Home"});
    Pane->Keys(std::vector<std::string>(static_cast<std::size_t>(Row - FirstMessageRow), "Down"));
    ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return RowIsChosen(Text); }, "\"" + Text + "\" chosen"));
  }
  static constexpr int FirstMessageRow = 4;  // under the menu bar, the project's two rows and the title
  // The chosen row shows reversed when colours are off. tmux carries attributes over from
  // the row above (a wrapped message's second row), so the rows above are read too.
  bool RowIsChosen(const std::string& Text) {
    const std::vector<std::string> Plain = Rows(Pane->Screen());
    const std::vector<std::string> Rich = Rows(Pane->Screen(true));
    std::string Through;
    for (std::size_t I = 0; I < Plain.size() && I < Rich.size(); ++I) {
      Through += Rich[I] + "\n";
      if (Plain[I].find(Text) != std::string::npos) return AttributesAt(Through, Text).count(7) != 0;
    }
    return false;
  }
  std::string Status() { return Rows(Pane->Screen()).back(); }
  // Without colours, so that the chosen row shows reversed and the marker must say "hidden".
  void StartPlain(const std::string& Args) { Start(Args, {{"NO_COLOR", "1"}}); }
};

TEST_F(MessagePaneTest, ThePeekShowsTheHiddenMessagesInPlaceMarkedAndDimWithoutCompiling) {
  StartPlain("hello.tpr");
  Build();
  const std::string Count = "4 warnings; 2 hidden by the project's settings (Library symbol 1, Platform unit 1)";
  ASSERT_TRUE(Pane->WaitForText(Count));
  EXPECT_EQ(Pane->Screen().find("(5065)"), std::string::npos);
  EXPECT_NE(Status().find("H Show 2 hidden"), std::string::npos) << Status();
  const auto Built = fs::last_write_time(Temp.Path() / "out" / "hello");

  Pane->Keys({"h"});
  ASSERT_TRUE(Pane->WaitForText("[hidden] hello.tpr(12,32) Warning: (5065)"));
  // In place: between the messages the compiler printed around it.
  EXPECT_EQ(Where("[hidden] hello.tpr(12,32)").first, Where("hello.tpr(11,11) Warning: (5066)").first + 1);
  EXPECT_EQ(Where("[hidden] hello.tpr(8,21)").first, Where("(3104) Compiling hostinfo.pas").first + 1);
  EXPECT_EQ(AttributesAt(ScreenRowWith("(5065)", true), "Symbol").count(2), 1u);  // dim
  EXPECT_EQ(AttributesAt(ScreenRowWith("(5044)", true), "Symbol").count(2), 0u);
  EXPECT_GE(Where(Count).first, 0);
  EXPECT_NE(Status().find("H Hide 2 hidden"), std::string::npos) << Status();

  Pane->Keys({"H"});  // either case
  ASSERT_TRUE(Pane->WaitUntilGone("[hidden]"));
  EXPECT_EQ(fs::last_write_time(Temp.Path() / "out" / "hello"), Built);
  EXPECT_GE(Where("Compiled successfully").first, 0);
}

TEST_F(MessagePaneTest, AWarningsKindIsSwitchedOffFromItsMessageByKeyMenuKeyAndRightClick) {
  StartPlain("hello.tpr");
  Build();
  ASSERT_TRUE(Pane->WaitForText("4 warnings; 2 hidden"));
  EXPECT_TRUE(Pane->WaitForText("State:   saved"));

  // The key on the chosen warning.
  ChooseRow("(5044)");
  EXPECT_NE(Status().find("K Hide this kind of warning for the project"), std::string::npos) << Status();
  Pane->Keys({"k"});
  ASSERT_TRUE(Pane->WaitForText(
      "3 warnings; 3 hidden by the project's settings (Library symbol 1, Platform symbol 1, Platform"));
  EXPECT_EQ(Pane->Screen().find("(5044)"), std::string::npos);
  EXPECT_TRUE(Pane->WaitForText("State:   modified"));

  // A right click on a warning opens its menu; a click on the entry runs it.
  const int Row = Where("(5066)").first;
  ASSERT_GT(Row, 0);
  Pane->Click(Row, 10, true);
  ASSERT_TRUE(Pane->WaitForText("Hide this kind of warning for the project"));
  const auto [MenuRow, MenuCol] = Where("Hide this kind of warning for the project");
  Pane->Click(MenuRow, MenuCol + 2);
  ASSERT_TRUE(Pane->WaitForText("2 warnings; 4 hidden by the project's settings (Deprecated symbol 1,"));

  // The menu key on a hidden one offers the way back.
  Pane->Keys({"h"});
  ASSERT_TRUE(Pane->WaitForText("[hidden] hello.tpr(13,26)"));
  ChooseRow("[hidden] hello.tpr(13,26)");
  EXPECT_NE(Status().find("K Show this kind again"), std::string::npos) << Status();
  Pane->Keys({"S-F10"});
  ASSERT_TRUE(Pane->WaitForText("Show this kind again"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return Status().find("K Show") != std::string::npos; },
                            "the menu to close"));
  Pane->Type("\x1b[29~");  // the menu key
  ASSERT_TRUE(
      Pane->WaitFor([&](const std::string&) { return Status().find("Enter Run") != std::string::npos; }, "the menu"));
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitForText(
      "3 warnings; 3 hidden by the project's settings (Deprecated symbol 1, Library symbol 1, Platform"));
  EXPECT_GE(Where("hello.tpr(13,26) Warning: (5044)").first, 0);
  EXPECT_EQ(Where("[hidden] hello.tpr(13,26)").first, -1);

  // Saved as the dialog's change would be.
  ASSERT_TRUE(Pane->Choose("M-f", "Save", {"s"}));
  ASSERT_TRUE(Pane->WaitForText("State:   saved"));
  Exit();
  std::vector<std::string> Off;
  for (const std::string& L : SplitLines(TextOf(Temp.Path() / "hello.cfg")))
    if (L.rfind("-w-", 0) == 0) Off.push_back(L);
  EXPECT_EQ(Off, (std::vector<std::string>{"-w-SYMBOL_DEPRECATED", "-w-SYMBOL_LIBRARY", "-w-UNIT_PLATFORM"}));
}

// At 80 columns a long message takes two rows and is still one message to choose, click and scroll.
TEST_F(MessagePaneTest, AWrappedMessageIsChosenClickedAndScrolledAsOne) {
  StartPlain("hello.tpr");
  Pane->Resize(80, 24);
  Build();
  const std::string Salute =
      "hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated: \"write the greeting in the program\"";
  ASSERT_TRUE(PaneShowsWhole(Salute));
  ASSERT_LT(Where("(5075)").first, Where("greeting in the program").first);

  // Down goes message by message: the sixth line is the warning, both of its rows chosen.
  Pane->Keys({"Home", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return RowIsChosen("(5075)"); }, "(5075) chosen"));
  EXPECT_TRUE(RowIsChosen("greeting in the program"));
  Pane->Keys({"Down"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return RowIsChosen("Compiling audience.pas"); },
                            "the next message chosen"));
  EXPECT_FALSE(RowIsChosen("greeting in the program"));

  // A right click on a message's second row is a click on that message.
  Pane->Click(Where("   Salutation\"").first, 10, true);
  ASSERT_TRUE(Pane->WaitForText("Hide this kind of warning for the project"));
  EXPECT_TRUE(RowIsChosen("(5066)"));
  const auto [MenuRow, MenuCol] = Where("Hide this kind of warning for the project");
  EXPECT_GT(MenuRow, Where("   Salutation\"").first) << "the menu opens below the whole message";
  Pane->Click(MenuRow, MenuCol + 2);
  ASSERT_TRUE(PaneShowsWhole(
      "3 warnings; 3 hidden by the project's settings (Deprecated symbol 1, Library symbol 1, Platform unit 1)"));

  // With the hidden ones shown the messages outgrow the pane; End brings the last one whole.
  Pane->Keys({"h"});
  ASSERT_TRUE(Pane->WaitForText("hidden ones shown"));
  EXPECT_EQ(Where("3 warnings;").first, -1) << Pane->Screen();
  Pane->Keys({"End"});
  ASSERT_TRUE(PaneShowsWhole(
      "3 warnings; 3 hidden by the project's settings (Deprecated symbol 1, Library symbol 1, Platform unit 1)"));
  EXPECT_TRUE(
      PaneShowsWhole("[hidden] hello.tpr(12,32) Warning: (5065) Symbol \"LibraryVersion\" is belongs to a library"));
  EXPECT_EQ(Where("Free Pascal Compiler").first, -1);
  EXPECT_GE(Where(" of 20 ").first, 0) << Pane->Screen();  // the compile's outcome is the last line
  Pane->Keys({"Home"});
  // The first rows are the compiler's hints about its configuration files, hidden as noise.
  ASSERT_TRUE(Pane->WaitForText("Start of reading config file"));
  EXPECT_TRUE(RowIsChosen("Start of reading config file"));
}

// With 100,000 messages on record every key is answered at once: each of twenty keys has the
// screen drawn anew, showing what the key asked for, before the next is pressed.
TEST_F(MessagePaneTest, With100000MessagesEveryKeyIsAnsweredWithTheScreenUpdated) {
  WriteWarningProgram(Temp.Path(), 100000);
  WriteFile(Temp.Path() / "many.tof", "[Warnings]\r\nSymbolLibrary=0\r\n");
  WriteFile(Temp.Path() / "many.cfg", "-w-SYMBOL_LIBRARY\r\n");
  StartPlain("many.tpr");
  Build();
  const std::string Count = "50000 warnings; 50000 hidden by the project's settings (Library symbol 50000)";
  struct TStep {
    const char* Key;
    const char* Shows;  // on the screen after the key, or nothing more than a change
  };
  const TStep Steps[] = {{"End", Count.c_str()},
                         {"Home", "Free Pascal Compiler"},
                         {"PageDown", nullptr},
                         {"PageDown", nullptr},
                         {"PageDown", nullptr},
                         {"Down", nullptr},
                         {"Down", nullptr},
                         {"Up", nullptr},
                         {"End", Count.c_str()},
                         {"PageUp", nullptr},
                         {"PageUp", nullptr},
                         {"h", "hidden ones shown"},
                         {"End", Count.c_str()},
                         {"Up", nullptr},
                         {"PageUp", "[hidden] many.tpr("},
                         {"H", " of 50"},
                         {"Home", "Free Pascal Compiler"},
                         {"Down", nullptr},
                         {"PageDown", nullptr},
                         {"Down", nullptr}};
  static_assert(std::size(Steps) == 20);
  std::string Before = Pane->Screen(true);
  for (std::size_t I = 0; I < std::size(Steps); ++I) {
    SCOPED_TRACE(std::string("key ") + std::to_string(I + 1) + ": " + Steps[I].Key);
    Pane->Keys({Steps[I].Key});
    std::string After;
    ASSERT_TRUE(Pane->WaitFor(
        [&](const std::string& Plain) {
          After = Pane->Screen(true);
          return After != Before && (!Steps[I].Shows || Plain.find(Steps[I].Shows) != std::string::npos);
        },
        Steps[I].Shows ? std::string("\"") + Steps[I].Shows + "\"" : std::string("the screen to change")));
    Before = After;
  }
  EXPECT_EQ(Pane->Screen().find("hidden ones shown"), std::string::npos);
  Exit();
}

TEST_F(MessagePaneTest, WithoutThePackageOrInA0xIdeNoMessageOffersACommand) {
  for (const char* Args : {"--no-package hello.tpr", "--hex-prefix 0x hello.tpr"}) {
    SCOPED_TRACE(Args);
    StartPlain(Args);
    Build();
    ChooseRow("(5044)");
    EXPECT_EQ(Status().find("K "), std::string::npos) << Status();
    Pane->Keys({"k"});
    Pane->Keys({"S-F10"});
    Pane->Click(Where("(5044)").first, 10, true);
    Pane->Keys({"Down"});  // drawn after everything above
    ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return RowIsChosen("(9015)"); }, "the next row chosen"));
    EXPECT_EQ(Pane->Screen().find("this kind"), std::string::npos) << Pane->Screen();
    Exit();
  }
}

// Esc and Ctrl+C, each stops a compile that runs beside the screen.
class CompileBesideTest : public TerminalIdeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CompileBesideTest, TheScreenFollowsTheCompileAndTheKeyStopsIt) {
  ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  WriteSlowProject(Temp.Path());
  Start("--no-package slow.tpr");
  Pane->Keys({"S-F9"});  // Build
  ASSERT_TRUE(Pane->WaitForText("Compiling bulk.pas"));
  std::string Screen = Pane->Screen();
  EXPECT_EQ(Screen.find("Compiled successfully"), std::string::npos) << Screen;
  EXPECT_NE(Screen.find("Esc/Ctrl+C Stop"), std::string::npos) << Screen;
  // The compiler and what it started: the IDE's children now.
  std::vector<pid_t> Compiler = ProcessTree(Pane->ProgramPid());
  Compiler.erase(Compiler.begin());
  ASSERT_FALSE(Compiler.empty()) << "no compiler runs under the IDE";

  // A menu opens while it compiles, with what may not run now greyed.
  Pane->Keys({"M-p"});
  ASSERT_TRUE(Pane->WaitForText("Show Command Line"));
  EXPECT_TRUE(AttributesAt(ScreenRowWith("Build", true), "Build").count(2)) << "Build is not greyed";
  EXPECT_FALSE(AttributesAt(ScreenRowWith("Stop", true), "Stop").count(2)) << "Stop is greyed";
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitUntilGone("Show Command Line"));
  Screen = Pane->Screen();
  ASSERT_EQ(Screen.find("Compiled successfully"), std::string::npos) << "the compile ended too soon\n" << Screen;

  Pane->Keys({GetParam()});
  ASSERT_TRUE(Pane->WaitForText("Compile stopped after"));
  ASSERT_TRUE(
      Pane->WaitFor([&](const std::string&) { return std::none_of(Compiler.begin(), Compiler.end(), IsRunning); },
                    "every compiler process gone"));
  Screen = Pane->Screen();
  EXPECT_NE(Screen.find("not compiled since the last change"), std::string::npos) << Screen;
  EXPECT_EQ(Screen.find("Compiled successfully"), std::string::npos) << Screen;
  EXPECT_FALSE(fs::exists(Temp.Path() / "out" / "slow"));
  Exit();
}

INSTANTIATE_TEST_SUITE_P(Keys, CompileBesideTest, ::testing::Values("Escape", "C-c"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           return std::string(Info.param) == "Escape" ? "Esc" : "CtrlC";
                         });

// SIGTERM while a compile runs beside the screen: the IDE keeps the unsaved changes at once, not
// when the compile is over, and the compiler's process group does not outlive it.
TEST_F(TerminalIdeTest, ASignalDuringACompileKeepsTheChangesAndEndsTheCompiler) {
  ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  WriteSlowProject(Temp.Path());
  Start("slow.tpr");
  OpenWarningsDialog();
  Pane->Keys({"Space", "Enter"});
  ASSERT_TRUE(Pane->WaitForText("State:   modified"));
  Pane->Keys({"S-F9"});
  ASSERT_TRUE(Pane->WaitForText("Compiling bulk.pas"));
  std::vector<pid_t> Compiler = ProcessTree(Pane->ProgramPid());
  Compiler.erase(Compiler.begin());
  ASSERT_FALSE(Compiler.empty()) << "no compiler runs under the IDE";
  ASSERT_EQ(kill(Pane->ProgramPid(), SIGTERM), 0);
  ASSERT_TRUE(Pane->WaitForPrompt());
  EXPECT_EQ(Pane->LastStatus(), 128 + SIGTERM);
  EXPECT_TRUE(Pane->WaitForText("the unsaved changes are kept in"));
  EXPECT_TRUE(fs::exists(Temp.Path() / ".slow.tpr.recovery"));
  EXPECT_TRUE(
      Pane->WaitFor([&](const std::string&) { return std::none_of(Compiler.begin(), Compiler.end(), IsRunning); },
                    "every compiler process gone"));
  EXPECT_FALSE(fs::exists(Temp.Path() / "out" / "slow"));
}

TEST_F(MessagePaneTest, SlashFiltersTheMessagesAndTheKeysWorkOnTheRowsThatMatch) {
  const fs::path Record = Temp.Path() / "editor args";
  const fs::path Editor = Temp.Path() / "editor.sh";
  WriteFile(Editor, "#!/bin/sh\nfor A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"" + Record.string() + "\"\n");
  fs::permissions(Editor, fs::perms::owner_all);
  Start("hello.tpr", {{"NO_COLOR", "1"}, {"VISUAL", ""}, {"EDITOR", Editor.string()}});
  Build();
  ASSERT_TRUE(Pane->WaitForText("(3104) Compiling hostinfo.pas"));
  const std::size_t All = PaneMessages().size();

  // Typed on the status line, case ignored; the pane follows each key.
  Pane->Keys({"/"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return Status().starts_with(" Filter messages: "); },
                            "the filter's prompt"));
  Pane->Type("WARNING:");
  ASSERT_TRUE(Pane->WaitUntilGone("(3104) Compiling hostinfo.pas"));
  ASSERT_TRUE(
      Pane->WaitFor([&](const std::string&) { return Status().find("Enter Keep  Esc Clear") != std::string::npos; },
                    "the prompt's keys"));
  std::vector<std::string> Shown = PaneMessages();
  ASSERT_FALSE(Shown.empty()) << Pane->Screen();
  for (const std::string& M : Shown) EXPECT_NE(M.find("Warning:"), std::string::npos) << M;
  EXPECT_NE(Status().find(std::to_string(Shown.size()) + " match"), std::string::npos) << Status();
  // Backspace takes a character back; a text that nothing holds says so.
  Pane->Keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  Pane->Type("(5044");
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return PaneMessages().size() == 1; }, "one message"));
  EXPECT_NE(PaneMessages()[0].find("hello.tpr(13,26) Warning: (5044)"), std::string::npos) << Pane->Screen();
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitFor(
      [&](const std::string&) {
        return Status().starts_with(" Filter \"(5044\": 1 of " + std::to_string(All) + " match  / Change");
      },
      "the filter kept, said on the status line"));

  // Down chooses the one row that matches; Enter opens its place; K hides its kind; H peeks.
  Pane->Keys({"Down"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return RowIsChosen("(5044)"); }, "(5044) chosen"));
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return fs::exists(Record) && !ReadFile(Record).empty(); },
                            "the editor run"));
  EXPECT_EQ(ReadFile(Record), "+13\n" + (Temp.Path() / "hello.tpr").string() + "\n");
  ASSERT_TRUE(Pane->WaitForText("Compiler messages"));
  Pane->Keys({"k"});
  ASSERT_TRUE(Pane->WaitForText("no message holds \"(5044\""));
  Pane->Keys({"h"});
  ASSERT_TRUE(Pane->WaitForText("[hidden] hello.tpr(13,26) Warning: (5044)"));
  EXPECT_EQ(PaneMessages().size(), 1u) << Pane->Screen();
  Pane->Keys({"h"});
  ASSERT_TRUE(Pane->WaitUntilGone("[hidden]"));

  // / again shows the text to change; Esc clears it and every message is back.
  Pane->Keys({"/"});
  ASSERT_TRUE(Pane->WaitFor([&](const std::string&) { return Status().starts_with(" Filter messages: (5044"); },
                            "the filter to change"));
  Pane->Keys({"Escape"});
  ASSERT_TRUE(Pane->WaitForText("(3104) Compiling hostinfo.pas"));
  EXPECT_EQ(Status().find("Filter"), std::string::npos) << Status();
  ASSERT_TRUE(Pane->Choose("M-f", "Exit", {"x"}));
  ASSERT_TRUE(Pane->WaitForText("before leaving?"));
  Pane->Keys({"M-n"});
  ASSERT_TRUE(Pane->WaitForPrompt());
}

TEST_F(MessagePaneTest, EnterRunsTheEditorWithTheLineAndTheFileAsArgumentsAndRedrawsAfter) {
  const fs::path Record = Temp.Path() / "editor args";
  const fs::path Editor = Temp.Path() / "record editor.sh";
  WriteFile(Editor, "#!/bin/sh\nfor A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"" + Record.string() +
                        "\"\necho EDITING HERE\nsleep 1\n");
  fs::permissions(Editor, fs::perms::owner_all);
  // The variable holds arguments, and a path with a blank, quoted for the shell.
  Start("hello.tpr", {{"NO_COLOR", "1"}, {"VISUAL", ""}, {"EDITOR", "'" + Editor.string() + "' --wait"}});
  Build();
  ChooseRow("hello.tpr(13,26) Warning: (5044)");
  Pane->Keys({"Enter"});
  ASSERT_TRUE(Pane->WaitForText("EDITING HERE"));
  ASSERT_TRUE(Pane->WaitUntilGone("EDITING HERE"));
  ASSERT_TRUE(Pane->WaitForText("Compiler messages"));
  EXPECT_TRUE(RowIsChosen("hello.tpr(13,26) Warning: (5044)"));
  EXPECT_EQ(ReadFile(Record), "--wait\n+13\n" + (Temp.Path() / "hello.tpr").string() + "\n");
  // A line that names no place offers nothing to open.
  fs::remove(Record);
  ChooseRow("(1002) Target OS");
  Pane->Keys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(Record));
  Exit();
}
