// The bridge to the Free Pascal compiler: runs `fpc` without a shell, hands its output on line by
// line while it runs, and knows which of its message numbers the six project warnings are.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "host/LineSplitter.h"
#include "host/WarningTable.h"  // the warnings a request switches, by their index
#include "host/host.h"
#include "rtl/FileHandle.h"
#include "rtl/SysUtils.h"

class ECompilerError : public Exception {
  using Exception::Exception;
};
// `fpc` is not on the PATH, or is there but cannot be started.
class ECompilerNotFound : public ECompilerError {
  using ECompilerError::ECompilerError;
};

// The name the compiler is looked up by on the PATH.
constexpr char CompilerProgram[] = "fpc";

// How the compiler's output reaches the caller: what the compiler itself would have had.
enum TCompilerOutput {
  // A pseudo-terminal, on which the compiler writes each line as it prints it: for a person who
  // watches the lines arrive (and the step the compiler is at).
  coTerminal,
  // A pipe, read in gathered pieces: the compiler buffers its output as it does into a file, and
  // nothing is woken for each of its writes. For output that goes to a file or another program.
  coPipe
};

// The transport for output that ends up on Fd: a terminal for a terminal, a pipe otherwise.
TCompilerOutput CompilerOutputFor(int Fd);

// The most a project's .cfg is read to: its switches become the compiler's arguments, and the
// system passes no more than a few hundred KB of those to a program in all.
constexpr std::size_t MaxConfigFileSize = 1024 * 1024;

struct TCompileRequest {
  std::string MainFile;  // the project's main file; made absolute before it is passed on
  bool Build = false;    // true: recompile every unit (-B); false: make, only what changed
  // True: the warning is reported. False hides it, but the compiler still prints it so that a
  // TCompilerMessageLog can count it and show it again; only where ExtraSwitches make warnings
  // errors, or CompilerHides is set, does the compiler hide it itself (-vm).
  std::array<bool, CompilerWarningCount> WarningSwitches{true, true, true, true, true, true};
  // The compiler hides the switched-off warnings itself: the IDE could not be sure that hiding
  // them from its output gives what the compiler gives (see host/CompilerTrust.h).
  bool CompilerHides = false;
  // Message numbers this compiler does not know: never passed to -vm, which would reject them.
  std::vector<int> UnknownNumbers;
  // The project's own message numbers hidden (host/MessageSettings.h), hidden as the switched-off
  // warnings are, and the warnings its message file makes errors, for counting them.
  std::vector<int> HiddenNumbers;
  std::vector<int> ErrorNumbers;
  // The -Fr line of the project's own message file among ExtraSwitches: it changes only the
  // kinds of ErrorNumbers, so it leaves the counting to the IDE.
  std::string OwnMessageSwitch;
  // Further switches, one argument each, after the bridge's own so that they can override them.
  std::vector<std::string> ExtraSwitches;
  // Where ExtraSwitches come from, for messages ("hello.cfg"); empty: "the project's switches".
  std::string SwitchesOrigin;
  // Executable and units go here; empty means "out" in the main file's folder. Created if missing.
  std::string OutputDir;
  TCompilerOutput Output = coTerminal;
  // False: the result's Messages stay empty, for a caller that keeps the lines it needs itself.
  bool KeepMessages = true;
};

struct TCompileResult {
  int ExitCode = 0;  // the compiler's exit status; 128 + n when signal n ended it
  int Signal = 0;    // the signal that ended the compiler, 0 when it exited
  bool Succeeded = false;
  std::vector<std::string> Messages;  // every line the compiler printed, without line ends
};

// "SIGSEGV (Segmentation fault)": a signal's name and what it means, for a person.
std::string SignalDescription(int Signal);

// The full path of Program as the PATH finds it (a name with a "/" is taken as it is), or empty.
std::string FindOnPath(std::string_view Program);

// Raises EFOpenError ("Cannot compile "<file>". No such file or directory") unless MainFile is a
// readable file.
void CheckMainFile(const std::string& MainFile);

// True when a switch makes the compiler stop at warnings ("-Sew", "-Se5wn").
bool WarningsAreErrors(const std::vector<std::string>& Switches);

// The arguments the bridge passes to the compiler for Request, main file last.
std::vector<std::string> CompilerArguments(const TCompileRequest& Request);

// The compiler running as a child, beside the caller: its standard output and error are one
// stream, a pseudo-terminal or a pipe (TCompilerOutput), and it leads a process group of its
// own, so that Stop ends it and every program it started. The caller waits on Fd() (or calls
// Wait) and calls Poll; nothing but Wait blocks.
class TCompilerProcess {
public:
  // Starts the compiler with Args (its own name not among them) in Dir. Raises
  // ECompilerNotFound without `fpc` or when it cannot be started, ECompilerError when Dir or the
  // pseudo-terminal or pipe cannot be had. KeepMessages false leaves Result().Messages empty.
  TCompilerProcess(const std::vector<std::string>& Args, const std::string& Dir, TCompilerOutput Output = coTerminal,
                   bool KeepMessages = true);
  // Stops it, if it still runs, and reaps it.
  ~TCompilerProcess();
  TCompilerProcess(const TCompilerProcess&) = delete;
  TCompilerProcess& operator=(const TCompilerProcess&) = delete;

  // Readable when the compiler printed something or ended.
  int Fd() const noexcept { return FOutput.Get(); }
  pid_t Pid() const noexcept { return FPid; }
  // Hands OnMessage each complete line printed so far. False once the output has ended and the
  // child is reaped: Result() holds its exit status then. An exception from OnMessage passes on.
  bool Poll(const std::function<void(const std::string&)>& OnMessage);
  // Waits at most TimeoutMs (-1: as long as it takes) for Poll to have something to do. On a
  // pipe, while the compiler is printing, it lets the pipe fill for a few milliseconds instead of
  // waking at its first byte, and returns at once when the compiler ends.
  void Wait(int TimeoutMs);
  // Ends the compiler's whole process group (SIGTERM, SIGKILL after a moment) and reaps it; the
  // lines printed until then stay in Result(), whose ExitCode says how it ended.
  void Stop();
  bool Running() const noexcept { return FPid > 0; }
  TCompilerOutput Output() const noexcept { return FTransport; }
  const TCompileResult& Result() const noexcept { return FResult; }

private:
  void Reap(bool Block);
  void Deliver(std::string Line);

  pid_t FPid = -1;
  const TCompilerOutput FTransport;
  const bool FKeepMessages;
  TFileHandle FOutput;
  // Readable once the compiler has ended (a pipe's gathering waits on it); -1 where the system
  // has none, and gathering then waits out its time.
  TFileHandle FEnded;
  std::string FBuffer;
  // What the last Poll saw: bytes read, and whether it read the pipe empty.
  std::size_t FLastRead = 0;
  bool FDrained = true;
  bool FChildEnded = false;
  std::size_t FPipeBytes = 0;  // the pipe's capacity
  int FGatherMs = 0;           // how long Wait lets the pipe fill
  TCompileResult FResult;
  // The handler of the Poll under way, which the splitter's lines go to.
  const std::function<void(const std::string&)>* FOnMessage = nullptr;
  TLineSplitter FLines{[this](std::string Line) { Deliver(std::move(Line)); }};
};

// What RunCompiler checks and makes before it runs the compiler: the main file, the output
// folder. Returns the folder to compile in, the main file's.
std::string PrepareCompile(const TCompileRequest& Request);

// The compiler ran for longer than it was given and was stopped.
class ECompilerTimeout : public ECompilerError {
  using ECompilerError::ECompilerError;
};

// Runs the compiler with Args (its own name not among them) in Dir, as RunCompiler does, without
// checking a main file or making an output folder. With a LimitMs above 0, a compiler still
// running after that long is stopped (its whole process group) and ECompilerTimeout raised.
TCompileResult RunCompilerIn(const std::vector<std::string>& Args, const std::string& Dir,
                             const std::function<void(const std::string&)>& OnMessage,
                             TCompilerOutput Output = coTerminal, bool KeepMessages = true, int LimitMs = 0);

// Compiles in the main file's folder, so relative switches mean the project's folder. Standard
// output and standard error come as one stream; OnMessage (may be empty) gets each line as the
// compiler prints it. Raises ECompilerNotFound without `fpc`, EFOpenError for a main file that
// cannot be opened, and ECompilerError when the output folder cannot be made or the compiler
// cannot be run. An exception from OnMessage stops the compiler and passes on.
TCompileResult RunCompiler(const TCompileRequest& Request, const std::function<void(const std::string&)>& OnMessage);

// "Free Pascal 3.2.2 (/usr/bin/fpc)", asked of the compiler on the PATH; says so when there is none.
std::string CompilerVersionLine();
