#include "host/Compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/LineSplitter.h"
#include "rtl/FileChecks.h"
#include "rtl/FileHandle.h"

namespace {

std::filesystem::path AbsoluteMainFile(const std::string& MainFile) {
  if (MainFile.empty()) throw ECompilerError("Cannot compile: no main file was given.");
  return std::filesystem::absolute(std::filesystem::path(MainFile)).lexically_normal();
}

std::filesystem::path OutputFolder(const TCompileRequest& Request, const std::filesystem::path& Main) {
  if (Request.OutputDir.empty()) return Main.parent_path() / "out";
  return std::filesystem::absolute(std::filesystem::path(Request.OutputDir)).lexically_normal();
}

void CheckMainPath(const std::filesystem::path& Main) {
  struct stat Info {};
  int Error = 0;
  if (stat(Main.c_str(), &Info) != 0)
    Error = errno;
  else if (S_ISDIR(Info.st_mode))
    Error = EISDIR;
  else if (!S_ISREG(Info.st_mode))  // the compiler would wait on a FIFO
    throw EFOpenError(
        Format("Cannot compile \"%s\". %s", {Main.string(), NotRegularReason(Main.string(), "", Info.st_mode)}),
        EINVAL);
  else if (access(Main.c_str(), R_OK) != 0)
    Error = errno;
  if (Error != 0)
    throw EFOpenError(Format("Cannot compile \"%s\". %s", {Main.string(), SysErrorMessage(Error)}), Error);
}

void MakeOutputFolder(const std::filesystem::path& Dir) {
  std::error_code Error;
  std::filesystem::create_directories(Dir, Error);
  if (!Error && !std::filesystem::is_directory(Dir, Error) && !Error)
    Error = std::make_error_code(std::errc::not_a_directory);
  if (Error)
    throw ECompilerError(
        Format("Cannot create the output folder \"%s\". %s", {Dir.string(), SysErrorMessage(Error.value())}));
}

// Stops and reaps the child on every exit, so an exception from a message handler leaves no
// compiler running and no zombie behind.
class TChildGuard {
public:
  explicit TChildGuard(pid_t Pid) noexcept : FPid(Pid) {}
  TChildGuard(const TChildGuard&) = delete;
  TChildGuard& operator=(const TChildGuard&) = delete;
  ~TChildGuard() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    Wait();
  }
  // The raw wait status.
  int Wait() noexcept {
    int Status = 0;
    while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
    }
    FPid = -1;
    return Status;
  }

private:
  pid_t FPid;
};

void Pipe(TFileHandle& Read, TFileHandle& Write) {
  int Fds[2];
  if (pipe2(Fds, O_CLOEXEC) != 0) {
    const int Error = errno;
    throw ECompilerError(Format("Cannot run the compiler: no pipe for its output. %s", {SysErrorMessage(Error)}));
  }
  Read.Reset(Fds[0]);
  Write.Reset(Fds[1]);
}

// In the child between fork and exec only async-signal-safe calls are made: everything it needs
// is prepared before the fork.
[[noreturn]] void RunChild(const char* Program, char* const* Argv, const char* Dir, int OutFd, int NullFd,
                           int ErrorFd) {
  // What failed (0: preparing, 1: the exec) and errno.
  int Report[2] = {0, 0};
  if (chdir(Dir) != 0 || dup2(NullFd, STDIN_FILENO) < 0 || dup2(OutFd, STDOUT_FILENO) < 0 ||
      dup2(OutFd, STDERR_FILENO) < 0) {
    Report[1] = errno;
  } else {
    execv(Program, Argv);
    Report[0] = 1;
    Report[1] = errno;
  }
  const ssize_t Ignored = write(ErrorFd, Report, sizeof Report);
  (void)Ignored;
  _exit(127);
}

}  // namespace

std::string SignalDescription(int Signal) {
  const char* Abbreviation = sigabbrev_np(Signal);
  const char* Meaning = strsignal(Signal);
  std::string Text = Abbreviation ? std::string("SIG") + Abbreviation : "number " + std::to_string(Signal);
  if (Meaning && *Meaning) Text += std::string(" (") + Meaning + ")";
  return Text;
}

bool WarningsAreErrors(const std::vector<std::string>& Switches) {
  for (const std::string& S : Switches)
    if (S.rfind("-Se", 0) == 0 && S.find('w', 3) != std::string::npos) return true;
  return false;
}

std::string FindOnPath(std::string_view Program) {
  auto Runnable = [](const std::string& Path) {
    struct stat Info {};
    return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && access(Path.c_str(), X_OK) == 0;
  };
  if (Program.empty()) return {};
  if (Program.find('/') != std::string_view::npos) {
    std::string Path(Program);
    return Runnable(Path) ? Path : std::string();
  }
  const char* Env = std::getenv("PATH");
  // No PATH at all means the system's default search, as the shell does it.
  const std::string_view Search = Env ? std::string_view(Env) : std::string_view("/usr/local/bin:/usr/bin:/bin");
  std::size_t Start = 0;
  for (;;) {
    const std::size_t End = Search.find(':', Start);
    std::string_view Dir = Search.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
    // An empty entry is the current folder.
    std::string Candidate = Dir.empty() ? std::string(".") : std::string(Dir);
    Candidate += '/';
    Candidate += Program;
    if (Runnable(Candidate)) return std::filesystem::absolute(Candidate).lexically_normal().string();
    if (End == std::string_view::npos) break;
    Start = End + 1;
  }
  return {};
}

void CheckMainFile(const std::string& MainFile) { CheckMainPath(AbsoluteMainFile(MainFile)); }

std::vector<std::string> CompilerArguments(const TCompileRequest& Request) {
  const std::filesystem::path Main = AbsoluteMainFile(Request.MainFile);
  // Warnings on and numbered, whatever the system's configuration says; the numbers let a reader
  // match a message with its switch.
  std::vector<std::string> Args{"-vwq", "-FE" + OutputFolder(Request, Main).string()};
  Args.insert(Args.end(), Request.ExtraSwitches.begin(), Request.ExtraSwitches.end());
  std::string Hidden;
  const bool CompilerHides = Request.CompilerHides || WarningsAreErrors(Request.ExtraSwitches);
  for (std::size_t I = 0; CompilerHides && I < CompilerWarningCount; ++I) {
    if (Request.WarningSwitches[I]) continue;
    for (const int Number : WarningMessageNumbers(I)) {
      if (std::find(Request.UnknownNumbers.begin(), Request.UnknownNumbers.end(), Number) !=
          Request.UnknownNumbers.end())
        continue;
      if (!Hidden.empty()) Hidden += ',';
      Hidden += IntToStr(Number);
    }
  }
  if (!Hidden.empty()) Args.push_back("-vm" + Hidden);
  if (Request.Build) Args.push_back("-B");
  // Absolute, so a name that starts with "-" is never read as a switch.
  Args.push_back(Main.string());
  return Args;
}

TCompileResult RunCompiler(const TCompileRequest& Request, const std::function<void(const std::string&)>& OnMessage) {
  const std::string Program = FindOnPath(CompilerProgram);
  if (Program.empty())
    throw ECompilerNotFound(
        "The Free Pascal compiler \"fpc\" is not on the PATH. Install it with \"apt-get install fp-compiler\".");
  const std::filesystem::path Main = AbsoluteMainFile(Request.MainFile);
  CheckMainPath(Main);
  MakeOutputFolder(OutputFolder(Request, Main));
  return RunCompilerIn(CompilerArguments(Request), Main.parent_path().string(), OnMessage);
}

TCompileResult RunCompilerIn(const std::vector<std::string>& Arguments, const std::string& Dir,
                             const std::function<void(const std::string&)>& OnMessage) {
  const std::string Program = FindOnPath(CompilerProgram);
  if (Program.empty())
    throw ECompilerNotFound(
        "The Free Pascal compiler \"fpc\" is not on the PATH. Install it with \"apt-get install fp-compiler\".");
  std::vector<std::string> Args = Arguments;
  Args.insert(Args.begin(), CompilerProgram);
  std::vector<char*> Argv;
  Argv.reserve(Args.size() + 1);
  for (std::string& Arg : Args) Argv.push_back(Arg.data());
  Argv.push_back(nullptr);

  TFileHandle OutRead, OutWrite, ErrorRead, ErrorWrite;
  Pipe(OutRead, OutWrite);
  Pipe(ErrorRead, ErrorWrite);
  TFileHandle Null(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (Null.Get() < 0) {
    const int Error = errno;
    throw ECompilerError(Format("Cannot run the compiler: cannot open \"/dev/null\". %s", {SysErrorMessage(Error)}));
  }

  const pid_t Pid = fork();
  if (Pid < 0) {
    const int Error = errno;
    throw ECompilerError(Format("Cannot run the compiler \"%s\". %s", {Program, SysErrorMessage(Error)}));
  }
  if (Pid == 0) RunChild(Program.c_str(), Argv.data(), Dir.c_str(), OutWrite.Get(), Null.Get(), ErrorWrite.Get());

  TChildGuard Child(Pid);
  OutWrite.Close();
  ErrorWrite.Close();
  Null.Close();

  // The error pipe closes on a successful exec; a report arrives when the child could not start.
  int Report[2] = {0, 0};
  ssize_t Got;
  while ((Got = read(ErrorRead.Get(), Report, sizeof Report)) < 0 && errno == EINTR) {
  }
  if (Got == static_cast<ssize_t>(sizeof Report)) {
    Child.Wait();
    if (Report[0] == 1)
      throw ECompilerNotFound(Format("Cannot start the compiler \"%s\". %s", {Program, SysErrorMessage(Report[1])}));
    throw ECompilerError(Format("Cannot run the compiler in \"%s\". %s", {Dir, SysErrorMessage(Report[1])}));
  }

  TCompileResult Result;
  TLineSplitter Lines([&](std::string Line) {
    Result.Messages.push_back(std::move(Line));
    if (OnMessage) OnMessage(Result.Messages.back());
  });
  char Buffer[4096];
  for (;;) {
    const ssize_t Count = read(OutRead.Get(), Buffer, sizeof Buffer);
    if (Count < 0) {
      if (errno == EINTR) continue;
      const int Error = errno;
      throw ECompilerError(Format("Cannot read the compiler's output. %s", {SysErrorMessage(Error)}));
    }
    if (Count == 0) break;
    Lines.Add(std::string_view(Buffer, static_cast<std::size_t>(Count)));
  }
  Lines.Finish();

  const int Status = Child.Wait();
  if (WIFEXITED(Status))
    Result.ExitCode = WEXITSTATUS(Status);
  else if (WIFSIGNALED(Status)) {
    Result.Signal = WTERMSIG(Status);
    Result.ExitCode = 128 + Result.Signal;
  } else {
    Result.ExitCode = 1;
  }
  Result.Succeeded = Result.ExitCode == 0;
  return Result;
}
