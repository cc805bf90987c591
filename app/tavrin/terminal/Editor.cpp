#include "app/tavrin/terminal/Editor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/Compiler.h"  // FindOnPath
#include "rtl/SysUtils.h"

namespace {
bool IsSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value && *Value;
}
}  // namespace

std::vector<std::string> EditorCommand(const TSourcePlace& Place) {
  // The variable's text is the user's own command, read by the shell as git reads it (quotes
  // and arguments work); what the IDE adds, the line and the file, are arguments of their own.
  std::string Editor;
  if (IsSet("VISUAL"))
    Editor = std::getenv("VISUAL");
  else if (IsSet("EDITOR"))
    Editor = std::getenv("EDITOR");
  else if (!FindOnPath("sensible-editor").empty())
    Editor = "sensible-editor";
  else
    Editor = "vi";
  return {"/bin/sh", "-c", Editor + " \"$@\"", Editor, "+" + std::to_string(Place.Line), Place.File};
}

int RunEditor(const std::vector<std::string>& Command) {
  std::vector<std::string> Args = Command;
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  // As system() does: the editor has the terminal's Ctrl+C and Ctrl+\ to itself.
  struct sigaction Ignore = {}, FormerInt = {}, FormerQuit = {};
  Ignore.sa_handler = SIG_IGN;
  sigemptyset(&Ignore.sa_mask);
  sigaction(SIGINT, &Ignore, &FormerInt);
  sigaction(SIGQUIT, &Ignore, &FormerQuit);
  const pid_t Pid = fork();
  if (Pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execv(Argv[0], Argv.data());
    _exit(127);
  }
  const int ForkError = errno;
  int Status = 0;
  if (Pid > 0)
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
  sigaction(SIGINT, &FormerInt, nullptr);
  sigaction(SIGQUIT, &FormerQuit, nullptr);
  if (Pid < 0) throw Exception("Cannot start the editor. " + SysErrorMessage(ForkError));
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
}
