/*
 * Drives a shell in a private tmux server, so that tests can use terminal programs as a person
 * would. Keys, text and mouse clicks go in through send-keys, and the screen comes back through
 * capture-pane. Since the program reacts in its own time, tests send input and then poll with one
 * of the waiting methods, which all rest on WaitFor. The constructor returns after waiting for the
 * prompt; the destructor ends the server.
 */
#include "testsupport/TmuxSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr auto WaitLimit = 20s;
constexpr const char* Prompt = "tavrin-test$";

}  // namespace

// Turns each UTF-8 character beyond ASCII into one '#' by dropping its continuation bytes, so an
// index into a row matches a screen column for characters one cell wide. The three bytes of a
// frame line and an 'A' become "#A".
std::vector<std::string> Rows(const std::string& Screen) {
  std::string Cells;
  for (const char Ch : Screen) {
    const unsigned char B = static_cast<unsigned char>(Ch);
    if (B < 0x80) {
      Cells += Ch;
    } else if ((B & 0xC0) != 0x80) {
      Cells += '#';
    }
  }
  return SplitLines(Cells);
}

std::string TrimRight(std::string S) {
  // For a string of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // everything is erased.
  S.erase(S.find_last_not_of(" \t") + 1);
  return S;
}

TTmux::TTmux(const fs::path& Dir, const std::map<std::string, std::string>& Env) : FTmux(FindInPath("tmux")) {
  static std::atomic<int> Count{0};
  // The process id and the counter keep sessions apart, both between test programs running at once
  // and within one.
  FSocket = "tavrin-test-" + std::to_string(getpid()) + "-" + std::to_string(++Count);
  // -u: the pane's UTF-8 reads back as written, whatever locale the test runs in.
  std::vector<std::string> Args{"-u", "-L",  FSocket, "-f", "/dev/null", "new-session", "-d",
                                "-x", "100", "-y",    "30", "-c",        Dir.string()};
  for (const auto& [Key, Value] : Env) {
    Args.push_back("-e");
    Args.push_back(Key + "=" + Value);
  }
  Args.push_back("env PS1='" + std::string(Prompt) + " ' sh");
  const TRun Run = RunProgram(FTmux, Args);
  if (Run.ExitCode != 0) throw std::runtime_error("tmux did not start: " + Run.Err);
  WaitForPrompt();
}

// Calls RunProgram directly, so a server that has already gone does not fail the test as Tmux
// would.
TTmux::~TTmux() { RunProgram(FTmux, {"-L", FSocket, "kill-server"}); }

void TTmux::Keys(const std::vector<std::string>& Keys) {
  std::vector<std::string> Args{"-L", FSocket, "send-keys"};
  Args.insert(Args.end(), Keys.begin(), Keys.end());
  Tmux(Args);
}

// With -l the text is sent letter by letter: "Enter" is typed as a word here, whereas Keys would
// press the key.
void TTmux::Type(const std::string& Text) { Tmux({"-L", FSocket, "send-keys", "-l", Text}); }

void TTmux::Line(const std::string& Text) {
  Type(Text);
  Keys({"Enter"});
}

void TTmux::Click(int Row, int Col, bool Right) {
  // Sends a press and then button 3, the release, in the terminal's classic mouse report: ESC [ M,
  // then button + 32, column + 33 and row + 33. A left click at Row 4, Col 9 sends 20 2a 25 and
  // then 23 2a 25 after the prefix. Row and Col count from 0.
  for (const int Button : {Right ? 2 : 0, 3}) {
    char Hex[64];
    std::snprintf(Hex, sizeof Hex, "1b 5b 4d %02x %02x %02x", 32 + Button, 33 + Col, 33 + Row);
    std::vector<std::string> Args{"-L", FSocket, "send-keys", "-H"};
    std::istringstream Bytes(Hex);
    for (std::string B; Bytes >> B;) Args.push_back(B);
    Tmux(Args);
  }
}

std::string TTmux::Screen(bool WithAttributes) {
  std::vector<std::string> Args{"-L", FSocket, "capture-pane", "-p"};
  if (WithAttributes) Args.push_back("-e");
  return Tmux(Args).Out;
}

std::string TTmux::Format(const std::string& Format) {
  const std::string Out = Tmux({"-L", FSocket, "display", "-p", Format}).Out;
  return TrimRight(Out.substr(0, Out.find('\n')));
}

void TTmux::Resize(int Cols, int RowCount) {
  Tmux({"-L", FSocket, "resize-window", "-x", std::to_string(Cols), "-y", std::to_string(RowCount)});
}

bool TTmux::WaitFor(const std::function<bool(const std::string&)>& Ready, const std::string& What) {
  const auto Deadline = std::chrono::steady_clock::now() + WaitLimit;
  std::string Last;
  while (std::chrono::steady_clock::now() < Deadline) {
    Last = Screen();
    if (Ready(Last)) return true;
    std::this_thread::sleep_for(50ms);
  }
  // Records a failure with the last screen but lets the test go on, so callers should check the
  // result before they send more keys.
  ADD_FAILURE() << "waited " << WaitLimit.count() << " s for " << What << "; the screen:\n" << Last;
  return false;
}

bool TTmux::WaitForText(const std::string& Text) {
  return WaitFor([&](const std::string& S) { return S.find(Text) != std::string::npos; }, "\"" + Text + "\"");
}

bool TTmux::Choose(const std::string& MenuKey, const std::string& Item, const std::vector<std::string>& Then) {
  Keys({MenuKey});
  if (!WaitForText(Item)) return false;
  Keys(Then);
  return true;
}

bool TTmux::WaitUntilGone(const std::string& Text) {
  return WaitFor([&](const std::string& S) { return S.find(Text) == std::string::npos; }, "\"" + Text + "\" to go");
}

bool TTmux::WaitForPrompt() {
  return WaitFor(
      [](const std::string& S) {
        const std::vector<std::string> R = Rows(S);
        // The lowest row with text must be the bare prompt. A command still being typed or a
        // program's output below it makes the row differ.
        for (auto It = R.rbegin(); It != R.rend(); ++It)
          if (!TrimRight(*It).empty()) return TrimRight(*It) == Prompt;
        return false;
      },
      "the shell's prompt");
}

// Must be called at the prompt straight after the program of interest, since any other command
// would replace $?. Gives -1 when no number shows up in time.
int TTmux::LastStatus() {
  Line("echo tavrin-status=$?");
  int Status = -1;
  WaitFor(
      [&](const std::string& S) {
        // The typed command says "tavrin-status=$?"; its output has the number.
        const std::string Mark = "tavrin-status=";
        for (std::size_t At = S.find(Mark); At != std::string::npos; At = S.find(Mark, At + 1))
          if (std::isdigit(static_cast<unsigned char>(S[At + Mark.size()]))) {
            Status = std::atoi(S.c_str() + At + Mark.size());
            return true;
          }
        return false;
      },
      "the exit status");
  return Status;
}

// The program is the first child of the pane's shell; with no child the extraction fails and Pid
// stays -1.
pid_t TTmux::ProgramPid() {
  const std::string Shell = Format("#{pane_pid}");
  std::ifstream Children("/proc/" + Shell + "/task/" + Shell + "/children");
  pid_t Pid = -1;
  Children >> Pid;
  return Pid;
}

TRun TTmux::Tmux(const std::vector<std::string>& Args) {
  TRun Run = RunProgram(FTmux, Args);
  // Args[2] is the tmux command's name, as each list passed here begins with -L and the socket.
  EXPECT_EQ(Run.ExitCode, 0) << "tmux " << Args[2] << ": " << Run.Err;
  return Run;
}
