// Session scripts: one command a line, "#" begins a comment.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include "host/Compiler.h"
#include "host/IdeUi.h"

class TIde;
class TScriptedDriver;

// The IDE's front end while a script runs: nobody is there to answer a question.
class TScriptRunner final : private IIdeUi {
public:
  TScriptRunner(TIde& Ide, TScriptedDriver& Driver, std::ostream& Out, std::ostream& Err);
  ~TScriptRunner() override;
  TScriptRunner(const TScriptRunner&) = delete;
  TScriptRunner& operator=(const TScriptRunner&) = delete;

  // Runs every line; a failing command is reported with the script's name and line, and the
  // script goes on. At its end (or "quit") the project is left as File > Exit leaves it: unsaved
  // changes are discarded, with a line that says so. Returns the number of failures (commands
  // and event errors).
  int Run(std::istream& Script, const std::string& ScriptName);

  // Reports an error raised inside the IDE (an event handler's) at the current line.
  void ReportIdeError(const std::string& Title, const std::string& Message);

private:
  // The error stream, with Out flushed first.
  std::ostream& Err();
  // Notices go to Out; a question has nobody to answer it, a path is given on the command's line.
  void Notice(const std::string& Line) override;
  TSaveAnswer AskSaveChanges(const std::string& Title, const std::string& Question) override;
  std::string AskPath(TPathKind Kind) override;
  void Quit() override;
  // A recovery note is left where it is, with a line that says so.
  TRestoreAnswer AskRestore(const std::string&) override { return raNobodyToAsk; }
  // Nobody can cancel: the wait is said once and given up after ten seconds.
  bool KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) override;
  // A script's compile waits (TIde::Compile): the compiler's lines are written as they come.
  void CompileStarted(const TCompileStatus&) override {}
  void CompileProgress(const TCompileStatus&) override {}
  void CompileEnded(const TCompileStatus&) override {}
  void ShowInformation(const std::string& Title, const std::string& Text) override;
  // Nobody to ask: yes.
  bool Confirm(const std::string&, const std::string&) override { return true; }

  void Execute(const std::string& Command, const std::string& Rest);
  void PrintWarnings();
  void PrintSwitches();
  void PrintFile(const std::string& Which);
  void PrintMessages(const std::string& Which);
  void MessageCommand(const std::string& Rest);
  std::string Where() const;

  TIde& FIde;
  TScriptedDriver& FDriver;
  std::ostream& FOut;
  std::ostream& FErr;
  std::string FScriptName;
  int FLine = 0;
  int FFailures = 0;
  bool FQuit = false;
  TCompilerOutput FCompilerOutput;  // the IDE's, put back at the end
};

// Splits a script line into its command and the rest, without the comment; empty command for
// a blank or comment line. A rest that starts with a double quote is one argument up to the
// closing quote, with \" \\ \n and \t as escapes; only a comment may follow it. A quote left
// open, an unknown escape or text after the closing quote is an EArgumentError saying which.
void SplitScriptLine(const std::string& Line, std::string& Command, std::string& Rest);

// Text as a quoted argument that SplitScriptLine reads back as Text.
std::string QuoteScriptArgument(const std::string& Text);

// The longest script line read; a longer one is an error, and the next line is read after it.
constexpr std::size_t MaxScriptLine = 1024 * 1024;

// Reads the next line of In without its line break, and at most MaxScriptLine bytes of it: a
// longer line is read to its end and raises EArgumentError naming the limit. False at the end.
bool ReadScriptLine(std::istream& In, std::string& Line);
