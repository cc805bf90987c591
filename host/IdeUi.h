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
  // Called while the compiler runs, after each line it shows: the front end keeps its screen alive.
  virtual void PumpEvents() = 0;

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
