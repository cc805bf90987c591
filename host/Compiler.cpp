#include "host/Compiler.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/CompilerGroups.h"
#include "host/IdeUi.h"
#include "host/LineSplitter.h"
#include "host/MessageSettings.h"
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

void Pipe(TFileHandle& Read, TFileHandle& Write) {
  int Fds[2];
  if (pipe2(Fds, O_CLOEXEC) != 0) {
    const int Error = errno;
    throw ECompilerError(Format("Cannot run the compiler: no pipe for its output. %s", {SysErrorMessage(Error)}));
  }
  Read.Reset(Fds[0]);
  Write.Reset(Fds[1]);
}

// The pipe's capacity asked for: the most the system lets a program have without privileges.
constexpr int WantedPipeBytes = 1 << 20;
// The compiler prints up to about 10 KB a millisecond on this machine: a gathering wait lets the
// pipe fill to about a quarter at that rate, so that the compiler never waits for room.
constexpr std::size_t FastCompilerBytesPerMs = 16 * 1024;
constexpr std::size_t TerminalReadBytes = 4096;
constexpr std::size_t PipeReadBytes = 64 * 1024;

// In the child between fork and exec only async-signal-safe calls are made: everything it needs
// is prepared before the fork. The child leads a session of its own (the IDE's Ctrl+C never
// reaches it); a pseudo-terminal becomes its controlling terminal, so that it gets SIGHUP if the
// IDE dies, as a pipe's writer gets SIGPIPE.
[[noreturn]] void RunChild(const char* Program, char* const* Argv, const char* Dir, int OutFd, bool Terminal,
                           int NullFd, int ErrorFd, const sigset_t& Mask) {
  // What failed (0: preparing, 1: the exec) and errno.
  int Report[2] = {0, 0};
  if (sigprocmask(SIG_SETMASK, &Mask, nullptr) != 0 || setsid() < 0 || chdir(Dir) != 0 ||
      dup2(NullFd, STDIN_FILENO) < 0 || dup2(OutFd, STDOUT_FILENO) < 0 || dup2(OutFd, STDERR_FILENO) < 0) {
    Report[1] = errno;
  } else {
    if (Terminal) (void)ioctl(STDOUT_FILENO, TIOCSCTTY, 0);
    execv(Program, Argv);
    Report[0] = 1;
    Report[1] = errno;
  }
  const ssize_t Ignored = write(ErrorFd, Report, sizeof Report);
  (void)Ignored;
  _exit(127);
}

// A pseudo-terminal that passes the compiler's bytes as they are (no CR before each LF); the
// master end is non-blocking, for a caller that polls it.
void OpenPseudoTerminal(TFileHandle& Master, TFileHandle& Slave) {
  auto Fail = [](const char* What) {
    const int Error = errno;
    throw ECompilerError(
        Format("Cannot run the compiler: no pseudo-terminal for its output (%s). %s", {What, SysErrorMessage(Error)}));
  };
  Master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (Master.Get() < 0) Fail("posix_openpt");
  if (grantpt(Master.Get()) != 0 || unlockpt(Master.Get()) != 0) Fail("unlockpt");
  char Name[128];
  if (ptsname_r(Master.Get(), Name, sizeof Name) != 0) Fail("ptsname");
  Slave.Reset(open(Name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (Slave.Get() < 0) Fail(Name);
  termios Modes{};
  if (tcgetattr(Slave.Get(), &Modes) == 0) {
    Modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    Modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG);
    (void)tcsetattr(Slave.Get(), TCSANOW, &Modes);
  }
  const int Flags = fcntl(Master.Get(), F_GETFL);
  if (Flags < 0 || fcntl(Master.Get(), F_SETFL, Flags | O_NONBLOCK) != 0) Fail("O_NONBLOCK");
}

// A pipe for the compiler's output, as large as the system allows, its reading end
// non-blocking; its capacity goes to Bytes.
void OpenOutputPipe(TFileHandle& Read, TFileHandle& Write, std::size_t& Bytes) {
  Pipe(Read, Write);
  // Smaller when the user's pipes already hold their share: the gathering then waits less.
  (void)fcntl(Write.Get(), F_SETPIPE_SZ, WantedPipeBytes);
  const int Size = fcntl(Write.Get(), F_GETPIPE_SZ);
  Bytes = Size > 0 ? static_cast<std::size_t>(Size) : 4096;
  const int Flags = fcntl(Read.Get(), F_GETFL);
  if (Flags < 0 || fcntl(Read.Get(), F_SETFL, Flags | O_NONBLOCK) != 0) {
    const int Error = errno;
    throw ECompilerError(
        Format("Cannot run the compiler: its output pipe cannot be read as it comes. %s", {SysErrorMessage(Error)}));
  }
}

// The exit status, and the signal that ended the child (0 when it exited).
void SetExitOf(int Status, TCompileResult& Result) {
  Result.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
  if (WIFEXITED(Status))
    Result.ExitCode = WEXITSTATUS(Status);
  else if (Result.Signal != 0)
    Result.ExitCode = 128 + Result.Signal;
  else
    Result.ExitCode = 1;
}

}  // namespace

TCompilerOutput CompilerOutputFor(int Fd) { return isatty(Fd) ? coTerminal : coPipe; }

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
  // Warnings and hints on and numbered, whatever the system's configuration says; the numbers let
  // a reader match a message with its switch.
  std::vector<std::string> Args{"-vwhq", "-FE" + OutputFolder(Request, Main).string()};
  Args.insert(Args.end(), Request.ExtraSwitches.begin(), Request.ExtraSwitches.end());
  std::string Hidden;
  const bool CompilerHides = Request.CompilerHides || WarningsAreErrors(Request.ExtraSwitches);
  auto Hide = [&](int Number) {
    if (std::find(Request.UnknownNumbers.begin(), Request.UnknownNumbers.end(), Number) != Request.UnknownNumbers.end())
      return;
    if (!Hidden.empty()) Hidden += ',';
    Hidden += IntToStr(Number);
  };
  for (std::size_t I = 0; CompilerHides && I < CompilerWarningCount; ++I) {
    if (Request.WarningSwitches[I]) continue;
    for (const int Number : WarningMessageNumbers(I)) Hide(Number);
  }
  if (CompilerHides) {
    for (const int Number : Request.HiddenNumbers) Hide(Number);
    for (const int Number : NoiseMessageNumbers) Hide(Number);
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
  return RunCompilerIn(CompilerArguments(Request), PrepareCompile(Request), OnMessage, Request.Output,
                       Request.KeepMessages);
}

std::string PrepareCompile(const TCompileRequest& Request) {
  const std::filesystem::path Main = AbsoluteMainFile(Request.MainFile);
  CheckMainPath(Main);
  MakeOutputFolder(OutputFolder(Request, Main));
  return Main.parent_path().string();
}

TCompilerProcess::TCompilerProcess(const std::vector<std::string>& Arguments, const std::string& Dir,
                                   TCompilerOutput Output, bool KeepMessages)
    : FTransport(Output), FKeepMessages(KeepMessages) {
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

  // Master: the caller's end; Slave: the compiler's.
  TFileHandle Master, Slave, ErrorRead, ErrorWrite;
  switch (FTransport) {
    case coTerminal:
      OpenPseudoTerminal(Master, Slave);
      FBuffer.resize(TerminalReadBytes);
      break;
    case coPipe:
      OpenOutputPipe(Master, Slave, FPipeBytes);
      FBuffer.resize(PipeReadBytes);
      FGatherMs = static_cast<int>(std::max<std::size_t>(1, FPipeBytes / 4 / FastCompilerBytesPerMs));
      break;
  }
  Pipe(ErrorRead, ErrorWrite);
  TFileHandle Null(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (Null.Get() < 0) {
    const int Error = errno;
    throw ECompilerError(Format("Cannot run the compiler: cannot open \"/dev/null\". %s", {SysErrorMessage(Error)}));
  }

  // No signal that ends this process comes between the start and the note (host/CompilerGroups.h).
  const sigset_t Ending = EndingSignals();
  sigset_t Former;
  pthread_sigmask(SIG_BLOCK, &Ending, &Former);
  const pid_t Pid = fork();
  if (Pid == 0)
    RunChild(Program.c_str(), Argv.data(), Dir.c_str(), Slave.Get(), FTransport == coTerminal, Null.Get(),
             ErrorWrite.Get(), Former);
  const int ForkError = errno;
  if (Pid > 0) NoteCompilerGroup(Pid);
  pthread_sigmask(SIG_SETMASK, &Former, nullptr);
  if (Pid < 0)
    throw ECompilerError(Format("Cannot run the compiler \"%s\". %s", {Program, SysErrorMessage(ForkError)}));

  FPid = Pid;
  // Only this process reaps the child, so the pid names it until then.
  // (The system call itself: this C library's declaration of it cannot be linked from C++.)
  if (FTransport == coPipe) FEnded.Reset(static_cast<int>(syscall(SYS_pidfd_open, Pid, 0)));
  FOutput.Reset(Master.Release());
  Slave.Close();
  ErrorWrite.Close();
  Null.Close();

  // The error pipe closes on a successful exec; a report arrives when the child could not start.
  int Report[2] = {0, 0};
  ssize_t Got;
  while ((Got = read(ErrorRead.Get(), Report, sizeof Report)) < 0 && errno == EINTR) {
  }
  if (Got == static_cast<ssize_t>(sizeof Report)) {
    Reap(true);
    FOutput.Close();
    if (Report[0] == 1)
      throw ECompilerNotFound(Format("Cannot start the compiler \"%s\". %s", {Program, SysErrorMessage(Report[1])}));
    throw ECompilerError(Format("Cannot run the compiler in \"%s\". %s", {Dir, SysErrorMessage(Report[1])}));
  }
}

TCompilerProcess::~TCompilerProcess() { Stop(); }

void TCompilerProcess::Reap(bool Block) {
  if (FPid <= 0) return;
  int Status = 0;
  pid_t Got;
  while ((Got = waitpid(FPid, &Status, Block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (Got == 0) return;  // still running
  ForgetCompilerGroup(FPid);
  FPid = -1;
  if (Got < 0)
    FResult.ExitCode = 1;
  else
    SetExitOf(Status, FResult);
  FResult.Succeeded = FResult.ExitCode == 0;
}

void TCompilerProcess::Deliver(std::string Line) {
  const std::string* Kept = &Line;
  if (FKeepMessages) {
    FResult.Messages.push_back(std::move(Line));
    Kept = &FResult.Messages.back();
  }
  if (FOnMessage && *FOnMessage) (*FOnMessage)(*Kept);
}

bool TCompilerProcess::Poll(const std::function<void(const std::string&)>& OnMessage) {
  if (FOutput.Get() < 0) return false;
  FOnMessage = &OnMessage;
  FLastRead = 0;
  FDrained = false;
  // A bounded share per call, so that a flood of output leaves the caller time for its person.
  for (int Reads = 0; Reads < 16; ++Reads) {
    const ssize_t Count = read(FOutput.Get(), FBuffer.data(), FBuffer.size());
    if (Count > 0) {
      FLastRead += static_cast<std::size_t>(Count);
      FLines.Add(std::string_view(FBuffer.data(), static_cast<std::size_t>(Count)));
      continue;
    }
    if (Count < 0 && errno == EINTR) continue;
    if (Count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      FDrained = true;
      // The pipe was half full: gather for a shorter while, so that the compiler never waits.
      if (FTransport == coPipe && FLastRead >= FPipeBytes / 2) FGatherMs = std::max(1, FGatherMs / 2);
      return true;
    }
    // End of output: 0, or EIO once every writer of the pseudo-terminal has closed it.
    if (Count < 0 && errno != EIO) {
      const int Error = errno;
      throw ECompilerError(Format("Cannot read the compiler's output. %s", {SysErrorMessage(Error)}));
    }
    FOutput.Close();
    FLines.Finish();
    Reap(true);
    return false;
  }
  return true;
}

void TCompilerProcess::Wait(int TimeoutMs) {
  if (FOutput.Get() < 0 || !FDrained) return;  // ended, or Poll left bytes to read
  if (FTransport == coPipe && FLastRead > 0 && !FChildEnded) {
    // The compiler is printing: each of its writes would wake a reader that waits on the pipe.
    const int Gather = TimeoutMs < 0 ? FGatherMs : std::min(TimeoutMs, FGatherMs);
    if (FEnded.Get() < 0) {
      usleep(static_cast<useconds_t>(Gather) * 1000);
      return;
    }
    pollfd End{FEnded.Get(), POLLIN, 0};
    if (poll(&End, 1, Gather) > 0) FChildEnded = true;
    return;
  }
  pollfd Ready{FOutput.Get(), POLLIN, 0};
  while (poll(&Ready, 1, TimeoutMs) < 0 && errno == EINTR) {
  }
}

void TCompilerProcess::Stop() {
  if (FPid <= 0) return;
  // The group is the child's pid for as long as the child is not reaped, so no other process
  // can be hit: look with WNOWAIT, end the group, and reap only then.
  kill(-FPid, SIGTERM);
  siginfo_t Info{};
  for (int Tries = 0; Tries < 100; ++Tries) {
    Info.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(FPid), &Info, WEXITED | WNOHANG | WNOWAIT) == 0 && Info.si_pid != 0) break;
    usleep(10000);
  }
  kill(-FPid, SIGKILL);  // what ignored SIGTERM, or outlived the leader
  Reap(true);
}

TCompileResult RunCompilerIn(const std::vector<std::string>& Arguments, const std::string& Dir,
                             const std::function<void(const std::string&)>& OnMessage, TCompilerOutput Output,
                             bool KeepMessages, int LimitMs) {
  TCompilerProcess Child(Arguments, Dir, Output, KeepMessages);
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
  while (Child.Poll(OnMessage)) {
    int Wait = -1;
    if (LimitMs > 0) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now());
      if (Left.count() <= 0) {
        Child.Stop();
        throw ECompilerTimeout("The compiler did not end within " + SecondsText(LimitMs / 1000.0) + " and was stopped");
      }
      Wait = static_cast<int>(Left.count()) + 1;
    }
    Child.Wait(Wait);
  }
  return Child.Result();
}

std::string CompilerVersionLine() {
  const std::string Program = FindOnPath(CompilerProgram);
  if (Program.empty()) return "Free Pascal (\"fpc\") is not on the PATH";
  std::string Version;
  try {
    const TCompileResult Result = RunCompilerIn(
        {"-iV"}, "/",
        [&](const std::string& Line) {
          if (Version.empty()) Version = Line;
        },
        coPipe);
    if (!Result.Succeeded || Version.empty()) return Program + " (its version cannot be told)";
  } catch (const Exception& E) {
    return Program + " (" + E.Message() + ")";
  }
  return "Free Pascal " + Version + " (" + Program + ")";
}
