// What every front end of the IDE (the terminal, the window, a session script) gives it: the
// IDE decides what to ask and when; a front end only puts the question to its person.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "rtl/SysUtils.h"

class TIde;

// The paths File > New and File > Open ask for.
enum TPathKind { pkNewProject, pkOpenProject };

// The answers to "Save the changes before leaving?"; saNobodyToAsk is a session without a person
// (a script), where the IDE applies its own rule.
enum TSaveAnswer { saSave, saDontSave, saCancel, saNobodyToAsk };

// The answers to "Restore the unsaved changes that a recovery note kept?"; raNobodyToAsk leaves
// the note where it is for a session that has a person.
enum TRestoreAnswer { raRestore, raDiscard, raNobodyToAsk };

// How a compile stands, for a front end to show.
enum TCompileState { csRunning, csSucceeded, csFailed, csStopped };
struct TCompileStatus {
  TCompileState State = csRunning;
  bool Build = false;
  std::string Project;  // its display name
  std::string Doing;    // the compiler's own words: "Compiling audience.pas"
  double Seconds = 0;   // since it started; at the end, how long it took
};

// "1.2 s", as front ends show a compile's time.
std::string SecondsText(double Seconds);

class IIdeUi {
public:
  virtual ~IIdeUi() = default;
  // A line for the person: compiler output, what a command did.
  virtual void Notice(const std::string& Line) = 0;
  // Asks Question (Title names the command: "Open", "Exit") with the answers Save, Don't save
  // and Cancel.
  virtual TSaveAnswer AskSaveChanges(const std::string& Title, const std::string& Question) = 0;
  // A project path of that kind; raises EPromptCancelled when the person gives none.
  virtual std::string AskPath(TPathKind Kind) = 0;
  // File > Exit, once the project is left: the front end ends its session.
  virtual void Quit() = 0;
  // Asks whether to restore the unsaved changes a recovery note beside the project kept.
  virtual TRestoreAnswer AskRestore(const std::string& Question) = 0;
  // Called while another process holds the project's save lock: at once and then about every
  // 50 ms, Message saying who holds it. The front end shows it and lets its person cancel: false
  // gives up the wait (and the command with it).
  virtual bool KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) = 0;
  // The life of a compile, which runs beside the front end: Started once, Progress after each
  // line the compiler printed (the line itself comes as a Notice when it is shown) and as time
  // passes, Ended once, however it ended. The front end keeps handling its person's input
  // meanwhile, watches TIde::CompileFd() and calls TIde::PollCompile() when it is readable.
  virtual void CompileStarted(const TCompileStatus& Status) = 0;
  virtual void CompileProgress(const TCompileStatus& Status) = 0;
  virtual void CompileEnded(const TCompileStatus& Status) = 0;
  // Shows Text (lines) under Title until the person closes it: Help > About.
  virtual void ShowInformation(const std::string& Title, const std::string& Text) = 0;
  // Asks Question (Title names the command) with the answers Yes and No; true for Yes. A session
  // without a person answers Yes.
  virtual bool Confirm(const std::string& Title, const std::string& Question) = 0;

protected:
  IIdeUi() = default;
  IIdeUi(const IIdeUi&) = default;
  IIdeUi& operator=(const IIdeUi&) = default;
};

// The person gave up a prompt: the command ends without a word.
class EPromptCancelled : public Exception {
public:
  using Exception::Exception;
};

// What a front end shows as the title of a path prompt: "File > New", "File > Open".
const char* PathPromptTitle(TPathKind Kind);

// Unloads the packages and ends the IDE; a failure is written to Err as "tavrin: WHY". False
// when it failed.
bool ShutdownReporting(TIde& Ide, std::ostream& Err);
