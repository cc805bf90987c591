// One compile of the IDE's, run beside its front end: the compiler is a child process whose lines
// are kept in the messages log as it prints them, while the front end goes on with its person.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/Compiler.h"
#include "host/CompilerMessages.h"

class TCompileJob {
public:
  // Starts the compiler for Request (through its Output); Log is started with the request's
  // switches, as RunCompilerLogged does, and OnShown gets each line as it is to be shown. The
  // lines are kept in Log only: Result().Messages stays empty.
  TCompileJob(const TCompileRequest& Request, TCompilerMessageLog& Log, THiddenNote Note,
              std::function<void(const TShownMessage&)> OnShown);

  // Readable when the compiler printed something or ended.
  int Fd() const noexcept { return FChild->Fd(); }
  pid_t Pid() const noexcept { return FChild->Pid(); }
  // Takes in what the compiler printed so far. False once it has ended: the log is finished.
  bool Poll();
  // Waits at most TimeoutMs for Poll to have something to do, the way the transport wants
  // (TCompilerProcess::Wait).
  void Wait(int TimeoutMs);
  // Ends the compiler and every program it started; the log keeps the lines printed until then.
  void Stop();
  bool Running() const noexcept { return !FEnded; }
  bool Stopped() const noexcept { return FStopped; }
  const TCompileResult& Result() const noexcept { return FChild->Result(); }

  // What the compiler says it does: "Compiling audience.pas", "Linking out/hello"; "Starting
  // the compiler" before its first such line.
  const std::string& Doing() const noexcept { return FDoing; }
  double Seconds() const;

private:
  void Finish();

  TCompilerMessageLog& FLog;
  THiddenNote FNote;
  std::function<void(const TShownMessage&)> FOnShown;
  std::unique_ptr<TCompilerProcess> FChild;
  std::chrono::steady_clock::time_point FStart, FEnd;
  std::string FDoing = "Starting the compiler";
  bool FEnded = false;
  bool FStopped = false;
};

// The compiler's own "(3104) Compiling audience.pas" and "(9015) Linking out/hello", without the
// number; empty for any other line.
std::string CompilerActivity(const std::string& Line);
