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
#include <vector>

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
  TChild(const std::string& Program, const std::vector<std::string>& Args, const std::vector<std::string>& Env,
         const fs::path& Dir = {}, int KeepFd = -1) {
    FPid = fork();
    if (FPid == 0) {
      if (!Dir.empty() && chdir(Dir.c_str()) != 0) _exit(127);
      for (const std::string& E : Env) putenv(const_cast<char*>(E.c_str()));
      const int Null = open("/dev/null", O_RDWR);
      dup2(Null, STDIN_FILENO);
      if (KeepFd < 0) dup2(Null, STDOUT_FILENO);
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

}  // namespace

TEST(GuiOnXServer, RealKeysAndAClickSwitchTwoWarningsOffBuildAndSave) {
  const std::string Xvfb = InPath("Xvfb");
  const std::string Xdotool = InPath("xdotool");
  ASSERT_FALSE(Xvfb.empty()) << "Xvfb is missing (tools/ensure-deps.sh installs it)";
  ASSERT_FALSE(Xdotool.empty()) << "xdotool is missing (tools/ensure-deps.sh installs it)";

  // A display of its own: test programs of other sessions may share /tmp but not see each
  // other's processes, so a server would take their display :0 as stale. The number is chosen
  // from the process id, away from the low ones, and one whose lock or socket exists is passed
  // over; the server writes the number to the pipe once it listens.
  std::unique_ptr<TChild> Server;
  std::string Number;
  for (int Attempt = 0; Attempt < 20 && Number.empty(); ++Attempt) {
    const int Candidate = 300 + static_cast<int>((getpid() * 7 + Attempt * 131) % 5000);
    const std::string Name = std::to_string(Candidate);
    if (fs::exists("/tmp/.X" + Name + "-lock") || fs::exists("/tmp/.X11-unix/X" + Name)) continue;
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    Server =
        std::make_unique<TChild>(Xvfb,
                                 std::vector<std::string>{":" + Name, "-displayfd", std::to_string(Pipe[1]), "-screen",
                                                          "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                                 std::vector<std::string>{}, fs::path{}, Pipe[1]);
    close(Pipe[1]);
    for (char C; read(Pipe[0], &C, 1) == 1 && C != '\n';) Number += C;
    close(Pipe[0]);
  }
  ASSERT_FALSE(Number.empty()) << "Xvfb did not start";
  const std::string Display = ":" + Number;

  TRunOptions X;
  X.Env = {{"DISPLAY", Display}};
  const auto Xdo = [&](const std::vector<std::string>& Args) { return RunProgram(Xdotool, Args, X); };
  // The number comes as the server starts; on a busy machine it answers a moment later.
  ASSERT_TRUE(WaitFor([&] { return Xdo({"getdisplaygeometry"}).ExitCode == 0; }))
      << "Xvfb on " << Display << " does not answer";

  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  const auto Window = [&](const std::string& Name) {
    const TRun Found = Xdo({"search", "--onlyvisible", "--name", Name});
    if (Found.ExitCode != 0) return std::string();
    return std::string(Trim(Found.Out.substr(0, Found.Out.find('\n'))));
  };
  const auto Keys = [&](const std::string& Id, const std::vector<std::string>& Names) {
    Xdo({"windowfocus", "--sync", Id});
    std::vector<std::string> Args{"key", "--delay", "60"};
    Args.insert(Args.end(), Names.begin(), Names.end());
    EXPECT_EQ(Xdo(Args).ExitCode, 0);
  };

  // On a loaded machine the first connection of a new server has been seen refused ("could not
  // connect to display"): an IDE that ends before its window shows is started again, twice at most.
  std::unique_ptr<TChild> Ide;
  std::string Main_;
  std::vector<int> EarlyExits;
  for (int Attempt = 0; Attempt < 3 && Main_.empty(); ++Attempt) {
    Ide = std::make_unique<TChild>(BuiltProgram("tavrin"), std::vector<std::string>{"--gui", "hello.tpr"},
                                   std::vector<std::string>{"DISPLAY=" + Display, "QT_QPA_PLATFORM=",
                                                            "LSAN_OPTIONS=suppressions=" TAVRIN_SOURCE_DIR
                                                            "/app/tavrin/window/tests/desktop-leaks.supp"},
                                   fs::path(Main).parent_path());
    std::optional<int> Ended;
    WaitFor([&] { return !(Main_ = Window("^Tavrin 6 - hello.tpr$")).empty() || (Ended = Ide->Wait(0ms)); });
    if (Ended) EarlyExits.push_back(*Ended);
    if (!Ended && Main_.empty()) break;
  }
  ASSERT_FALSE(Main_.empty()) << "no main window; the IDE ended early " << EarlyExits.size() << " times";
  if (!EarlyExits.empty())
    std::cerr << "note: the IDE could not reach the new display " << EarlyExits.size() << " time(s)\n";
  // Project > Warnings...: the menu opens on its first entry, Options...; Warnings... follows.
  Keys(Main_, {"alt+p", "Down", "Return"});
  std::string Dialog;
  ASSERT_TRUE(WaitFor([&] { return !(Dialog = Window("^Warnings$")).empty(); })) << "no Warnings window";
  // A real click on the check of "Library symbol" (the list at 8, 32; rows 13 pixels, frame 2).
  Xdo({"windowfocus", "--sync", Dialog});
  EXPECT_EQ(Xdo({"mousemove", "--sync", "--window", Dialog, "30", std::to_string(32 + 2 + 13 + 6)}).ExitCode, 0);
  EXPECT_EQ(Xdo({"click", "1"}).ExitCode, 0);
  // "Platform unit" by the keyboard; Enter is OK.
  Keys(Dialog, {"Down", "Down", "Down", "space", "Return"});
  ASSERT_TRUE(WaitFor([&] { return Window("^Warnings$").empty(); })) << "the Warnings window stayed";

  Keys(Main_, {"alt+p", "b"});  // Build
  Keys(Main_, {"alt+f", "s"});  // Save
  const fs::path Dir = fs::path(Main).parent_path();
  ASSERT_TRUE(WaitFor([&] { return TextOf(Dir / "hello.cfg").find("-w-UNIT_PLATFORM") != std::string::npos; }))
      << TextOf(Dir / "hello.cfg");
  Keys(Main_, {"alt+f", "x"});  // Exit: saved, so no question
  EXPECT_EQ(Ide->Wait(Patience), std::optional<int>(0));

  EXPECT_NE(TextOf(Dir / "hello.tof").find("SymbolLibrary=0\nSymbolPlatform=1\nUnitLibrary=1\nUnitPlatform=0\n"),
            std::string::npos)
      << TextOf(Dir / "hello.tof");
  EXPECT_NE(TextOf(Dir / "hello.cfg").find("-w-SYMBOL_LIBRARY\n-w-UNIT_PLATFORM\n"), std::string::npos);
  const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {Main});
  EXPECT_EQ(ReportedWarnings(Cc.Out + Cc.Err), (std::array<bool, 6>{true, false, true, true, false, true}));
}
