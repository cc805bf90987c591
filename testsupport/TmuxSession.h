// A real terminal for the tests of the IDE on the terminal: tmux runs a shell in a pane of fixed
// size, a test types into it and reads the pane back.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

// The screen's rows one byte a cell, so that columns count cells: each character beyond ASCII
// (the frames' line characters) reads as '#'.
std::vector<std::string> Rows(const std::string& Screen);
std::string TrimRight(std::string S);

// A tmux server of its own with one pane running a shell, 100 by 30, in the folder Dir; Env is
// set in the pane. A failure of tmux fails the test.
class TTmux {
public:
  TTmux(const std::filesystem::path& Dir, const std::map<std::string, std::string>& Env);
  ~TTmux();
  TTmux(const TTmux&) = delete;
  TTmux& operator=(const TTmux&) = delete;

  // Keys as tmux names them ("Enter", "M-f", "C-c").
  void Keys(const std::vector<std::string>& Keys);
  void Type(const std::string& Text);
  // Text, then Enter.
  void Line(const std::string& Text);
  // A press and a release of the first mouse button (or the right one) on a cell, as an xterm
  // reports them.
  void Click(int Row, int Col, bool Right = false);
  std::string Screen(bool WithAttributes = false);
  // A tmux format about the pane, "#{alternate_on}", as tmux answers it.
  std::string Format(const std::string& Format);
  void Resize(int Cols, int RowCount);

  // Polls the pane until Ready says so; fails the test with the last screen when it never does.
  bool WaitFor(const std::function<bool(const std::string&)>& Ready, const std::string& What);
  bool WaitForText(const std::string& Text);
  // Opens a menu by its key, waits until Item shows, then presses Then: a menu command by keys.
  bool Choose(const std::string& MenuKey, const std::string& Item, const std::vector<std::string>& Then);
  bool WaitUntilGone(const std::string& Text);
  // The shell's prompt is the last line with text: whatever ran in the pane has ended.
  bool WaitForPrompt();
  // The exit status of the last command the shell ran.
  int LastStatus();
  // The first child of the pane's shell: the program it runs.
  pid_t ProgramPid();

private:
  TRun Tmux(const std::vector<std::string>& Args);

  std::string FTmux;
  std::string FSocket;
};
