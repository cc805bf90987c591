// The program in a real X server (Xvfb, no window manager), driven by real X input from
// xdotool: the window and its dialogs work with a display server, not only offscreen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/Ide.h"
#include "host/RecoveryNote.h"
#include "rtl/Application.h"
#include "rtl/SysUtils.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto Patience = 20s;

std::string InPath(const std::string& Program) {
  const char* Path = std::getenv("PATH");
  std::string Dirs = Path ? Path : "";
  for (std::size_t Start = 0; Start <= Dirs.size();) {
    const std::size_t End = std::min(Dirs.find(':', Start), Dirs.size());
    const fs::path Candidate = fs::path(Dirs.substr(Start, End - Start)) / Program;
    if (access(Candidate.c_str(), X_OK) == 0) return Candidate.string();
    Start = End + 1;
  }
  return {};
}

// A program started in the background, ended (if it still runs) when this goes.
class TChild {
public:
  // Standard output goes to OutFile when one is named, else it is kept open when KeepFd is
  // (a descriptor the program writes to), else to /dev/null.
  TChild(const std::string& Program, const std::vector<std::string>& Args, const std::vector<std::string>& Env,
         const fs::path& Dir = {}, int KeepFd = -1, const fs::path& ErrFile = {}, const fs::path& OutFile = {}) {
    FPid = fork();
    if (FPid == 0) {
      if (!Dir.empty() && chdir(Dir.c_str()) != 0) _exit(127);
      for (const std::string& E : Env) putenv(const_cast<char*>(E.c_str()));
      const int Null = open("/dev/null", O_RDWR);
      dup2(Null, STDIN_FILENO);
      if (KeepFd < 0) dup2(Null, STDOUT_FILENO);
      for (const auto& [File, Fd] : {std::pair{ErrFile, STDERR_FILENO}, std::pair{OutFile, STDOUT_FILENO}}) {
        if (File.empty()) continue;
        const int Opened = open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Opened < 0) _exit(127);
        dup2(Opened, Fd);
      }
      std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
      for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
      Argv.push_back(nullptr);
      execv(Program.c_str(), Argv.data());
      _exit(127);
    }
  }
  ~TChild() {
    if (FPid > 0 && !FDone) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  pid_t Pid() const noexcept { return FPid; }
  // The exit status once it ended within the time, or nothing.
  std::optional<int> Wait(std::chrono::milliseconds Limit) {
    for (const auto Until = std::chrono::steady_clock::now() + Limit;; std::this_thread::sleep_for(20ms)) {
      int Status = 0;
      if (FDone) return FStatus;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FDone = true;
        FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        return FStatus;
      }
      if (std::chrono::steady_clock::now() >= Until) return std::nullopt;
    }
  }

private:
  pid_t FPid = -1;
  bool FDone = false;
  int FStatus = -1;
};

bool WaitFor(const std::function<bool()>& Condition) {
  for (auto Until = std::chrono::steady_clock::now() + Patience; std::chrono::steady_clock::now() < Until;) {
    if (Condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string TextOf(const fs::path& File) {
  std::string S = ReadFile(File);
  std::erase(S, '\r');
  return S;
}

// A display of its own, with xdotool to drive it, and the IDE started on it.
class GuiOnXServer : public ::testing::Test {
protected:
  void SetUp() override {
    Xvfb = InPath("Xvfb");
    Xdotool = InPath("xdotool");
    ASSERT_FALSE(Xvfb.empty()) << "Xvfb is missing (tools/ensure-deps.sh installs it)";
    ASSERT_FALSE(Xdotool.empty()) << "xdotool is missing (tools/ensure-deps.sh installs it)";

    // Test programs of other sessions may share /tmp but not see each other's processes, so a
    // server would take their display :0 as stale. The number is chosen from the process id,
    // away from the low ones, and one whose lock or socket exists is passed over; the server
    // writes the number to the pipe once it listens.
    std::string Number;
    for (int Attempt = 0; Attempt < 20 && Number.empty(); ++Attempt) {
      const int Candidate = 300 + static_cast<int>((getpid() * 7 + Attempt * 131) % 5000);
      const std::string Name = std::to_string(Candidate);
      if (fs::exists("/tmp/.X" + Name + "-lock") || fs::exists("/tmp/.X11-unix/X" + Name)) continue;
      int Pipe[2];
      ASSERT_EQ(pipe(Pipe), 0);
      Server = std::make_unique<TChild>(
          Xvfb,
          std::vector<std::string>{":" + Name, "-displayfd", std::to_string(Pipe[1]), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp", "-noreset"},
          std::vector<std::string>{}, fs::path{}, Pipe[1]);
      close(Pipe[1]);
      for (char C; read(Pipe[0], &C, 1) == 1 && C != '\n';) Number += C;
      close(Pipe[0]);
    }
    ASSERT_FALSE(Number.empty()) << "Xvfb did not start";
    Display = ":" + Number;
    // The number comes as the server starts; on a busy machine it answers a moment later.
    ASSERT_TRUE(WaitFor([&] { return Xdo({"getdisplaygeometry"}).ExitCode == 0; }))
        << "Xvfb on " << Display << " does not answer";
  }

  TRun Xdo(const std::vector<std::string>& Args) const {
    TRunOptions X;
    X.Env = {{"DISPLAY", Display}};
    return RunProgram(Xdotool, Args, X);
  }
  // The id of the visible window of that name, or empty.
  std::string Window(const std::string& Name) const {
    const TRun Found = Xdo({"search", "--onlyvisible", "--name", Name});
    if (Found.ExitCode != 0) return std::string();
    return std::string(Trim(Found.Out.substr(0, Found.Out.find('\n'))));
  }
  void Keys(const std::string& Id, const std::vector<std::string>& Names) const {
    Xdo({"windowfocus", "--sync", Id});
    std::vector<std::string> Args{"key", "--delay", "60"};
    Args.insert(Args.end(), Names.begin(), Names.end());
    EXPECT_EQ(Xdo(Args).ExitCode, 0);
  }

  // Starts `tavrin --gui hello.tpr` in Dir, its standard error into ErrFile when given; the id
  // of its main window, empty when none showed. Its standard output, in Dir's "out.txt", says
  // "built" as each compile ends. On a loaded machine the first connection of a new server has
  // been seen refused ("could not connect to display"): an IDE that ends before its window shows
  // is started again, twice at most.
  std::string StartIde(const fs::path& Dir, const fs::path& ErrFile = {}) {
    std::string Main;
    int EarlyExits = 0;
    for (int Attempt = 0; Attempt < 3 && Main.empty(); ++Attempt) {
      Ide = std::make_unique<TChild>(
          BuiltProgram("tavrin"), std::vector<std::string>{"--gui", "hello.tpr"},
          std::vector<std::string>{"DISPLAY=" + Display, "QT_QPA_PLATFORM=", "TAVRIN_WINDOW_READY=say",
                                   "LSAN_OPTIONS=suppressions=" TAVRIN_SOURCE_DIR
                                   "/app/tavrin/window/tests/desktop-leaks.supp"},
          Dir, -1, ErrFile, Dir / "out.txt");
      std::optional<int> Ended;
      WaitFor([&] { return !(Main = Window("^Tavrin 6 - hello.tpr$")).empty() || (Ended = Ide->Wait(0ms)); });
      if (Ended) ++EarlyExits;
      if (!Ended && Main.empty()) break;
    }
    if (EarlyExits > 0) std::cerr << "note: the IDE could not reach the new display " << EarlyExits << " time(s)\n";
    return Main;
  }

  // Project > Warnings...: the menu opens on its first entry, Options...; Warnings... follows.
  // "Platform unit" switched off by the keyboard; Enter is OK.
  void SwitchPlatformUnitOff(const std::string& Main) {
    Keys(Main, {"alt+p", "Down", "Return"});
    std::string Dialog;
    ASSERT_TRUE(WaitFor([&] { return !(Dialog = Window("^Warnings$")).empty(); })) << "no Warnings window";
    Keys(Dialog, {"Down", "Down", "Down", "Down", "space", "Return"});
    ASSERT_TRUE(WaitFor([&] { return Window("^Warnings$").empty(); })) << "the Warnings window stayed";
  }

  std::string Xvfb, Xdotool, Display;
  std::unique_ptr<TChild> Server, Ide;
};

}  // namespace

TEST_F(GuiOnXServer, RealKeysAndAClickSwitchTwoWarningsOffBuildAndSave) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  const std::string MainWindow = StartIde(fs::path(Main).parent_path());
  ASSERT_FALSE(MainWindow.empty()) << "no main window";
  // Project > Warnings...: the menu opens on its first entry, Options...; Warnings... follows.
  Keys(MainWindow, {"alt+p", "Down", "Return"});
  std::string Dialog;
  ASSERT_TRUE(WaitFor([&] { return !(Dialog = Window("^Warnings$")).empty(); })) << "no Warnings window";
  // A real click on the check of "Library symbol" (the list at 8, 32; rows 13 pixels, frame 2).
  Xdo({"windowfocus", "--sync", Dialog});
  EXPECT_EQ(Xdo({"mousemove", "--sync", "--window", Dialog, "30", std::to_string(32 + 2 + 13 + 6)}).ExitCode, 0);
  EXPECT_EQ(Xdo({"click", "1"}).ExitCode, 0);
  // "Platform unit" by the keyboard; Enter is OK.
  Keys(Dialog, {"Down", "Down", "Down", "space", "Return"});
  ASSERT_TRUE(WaitFor([&] { return Window("^Warnings$").empty(); })) << "the Warnings window stayed";

  Keys(MainWindow, {"alt+p", "b"});  // Build
  // While the compiler runs, Save is greyed: a slow compile would take the keys for nothing.
  const fs::path Dir = fs::path(Main).parent_path();
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Dir / "out.txt").find("\nbuilt ") != std::string::npos; }))
      << "the build did not end: " << ReadFile(Dir / "out.txt");
  Keys(MainWindow, {"alt+f", "s"});  // Save
  ASSERT_TRUE(WaitFor([&] { return TextOf(Dir / "hello.cfg").find("-w-UNIT_PLATFORM") != std::string::npos; }))
      << TextOf(Dir / "hello.cfg");
  Keys(MainWindow, {"alt+f", "x"});  // Exit: saved, so no question
  EXPECT_EQ(Ide->Wait(Patience), std::optional<int>(0));

  EXPECT_NE(TextOf(Dir / "hello.tof").find("SymbolLibrary=0\nSymbolPlatform=1\nUnitLibrary=1\nUnitPlatform=0\n"),
            std::string::npos)
      << TextOf(Dir / "hello.tof");
  EXPECT_NE(TextOf(Dir / "hello.cfg").find("-w-SYMBOL_LIBRARY\n-w-UNIT_PLATFORM\n"), std::string::npos);
  const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {Main});
  EXPECT_EQ(ReportedWarnings(Cc.Out + Cc.Err), (std::array<bool, 6>{true, false, true, true, false, true}));
}

// The session ending without a person's word, with a change unsaved: the display going away, or
// SIGTERM or SIGHUP. The change goes into the recovery note and standard error says where; the
// project's own files stay as they were.
TEST_F(GuiOnXServer, AnEndWithoutAWordKeepsTheUnsavedChangeInTheRecoveryNote) {
  enum TWay { wyDisplayGone, wyTerm, wyHangUp };
  const struct {
    const char* Name;
    TWay Way;
  } Cases[] = {{"the display gone", wyDisplayGone}, {"SIGTERM", wyTerm}, {"SIGHUP", wyHangUp}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Server) SetUp();
    TTempFolder Folder;
    const std::string Main = CopySample(Folder);
    const fs::path Dir = fs::path(Main).parent_path();
    const std::string Tof = TextOf(Dir / "hello.tof"), Cfg = TextOf(Dir / "hello.cfg");
    const fs::path Err = Dir / "err.txt";
    const std::string MainWindow = StartIde(Dir, Err);
    ASSERT_FALSE(MainWindow.empty()) << "no main window";
    SwitchPlatformUnitOff(MainWindow);
    switch (C.Way) {
      case wyDisplayGone:
        Server.reset();
        break;
      case wyTerm:
        kill(Ide->Pid(), SIGTERM);
        break;
      case wyHangUp:
        kill(Ide->Pid(), SIGHUP);
        break;
    }
    const std::optional<int> Status = Ide->Wait(Patience);
    ASSERT_TRUE(Status.has_value()) << "the IDE did not end";
    EXPECT_NE(*Status, 0);
    const std::string Note = RecoveryNoteFile(Main);
    EXPECT_NE(TextOf(Err).find("tavrin: the unsaved changes are kept in \"" + Note + "\""), std::string::npos)
        << TextOf(Err);
    const std::optional<TOptionValues> Kept = ReadRecoveryNote(Main);
    ASSERT_TRUE(Kept.has_value());
    EXPECT_EQ(TextOf(Dir / "hello.tof"), Tof);
    EXPECT_EQ(TextOf(Dir / "hello.cfg"), Cfg);

    // The note holds the project as saved but for the one warning switched off.
    TTempFolder Other;
    TIdeOptions Options;
    Options.Packages.push_back(std::string(TAVRIN_LIB_DIR) + "/tavrinwarnexpert.so");
    TIde Fresh(Options);
    Fresh.Start();
    Fresh.OpenProject(CopySample(Other));
    ASSERT_NE(Fresh.ActiveProject(), nullptr);
    const TOptionValues Saved = Fresh.ActiveProject()->Values();
    Fresh.Shutdown();
    Application->Terminate();
    int Cleared = 0, Added = 0;
    for (int E = 0; E <= TWarningSet::Last; ++E) {
      if (Saved.WarningSet.Has(E) && !Kept->WarningSet.Has(E)) ++Cleared;
      if (!Saved.WarningSet.Has(E) && Kept->WarningSet.Has(E)) ++Added;
    }
    EXPECT_EQ(Cleared, 1);
    EXPECT_EQ(Added, 0);
    EXPECT_EQ(Kept->Optimization, Saved.Optimization);
    EXPECT_EQ(Kept->SyntaxMode, Saved.SyntaxMode);
    Ide.reset();
  }
}
