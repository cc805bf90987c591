// The IDE on the terminal: the main menu, the active project, the compiler's messages and a
// status line; dialogs and message boxes through the terminal driver.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tavrin/terminal/MessagePane.h"
#include "drivers/MenuBar.h"
#include "drivers/terminal/TerminalDriver.h"
#include "host/IdeUi.h"

class TIde;
class TMenuItem;

class TTerminalIde final : private IIdeUi {
public:
  // Is the IDE's front end and takes over the application's error reports until it is destroyed.
  TTerminalIde(TIde& Ide, TTerminal& Terminal);
  ~TTerminalIde();
  TTerminalIde(const TTerminalIde&) = delete;
  TTerminalIde& operator=(const TTerminalIde&) = delete;

  // Opens Project (an error is shown, and the IDE starts without it), then handles the
  // terminal's input until File > Exit or the terminal goes away.
  void Run(const std::optional<std::string>& Project);

  // The IDE's screen, under any dialog.
  void Paint(TCellCanvas& Canvas) const;

  // The session ended without a person's word: the terminal went away, or SIGTERM or SIGHUP came.
  bool Lost() const noexcept { return FLost; }
  // That signal, or 0.
  int EndSignal() const noexcept { return FEndSignal; }

private:
  void PaintProject(TCellCanvas& Canvas) const;
  void PaintStatus(TCellCanvas& Canvas) const;
  int MessageRows() const;

  void RefreshActions();
  void HandleKey(const TTerminalEvent& Event);
  void HandleMouse(const TTerminalEvent& Event);
  // Hands the event to the messages pane, showing a command's failure.
  bool ToPane(const TTerminalEvent& Event);
  // A key while the messages' filter is typed: Enter keeps it, Esc clears it.
  void FilterKey(const TTerminalEvent& Event);
  std::string FilterStatus() const;
  void Choose(TMenuItem* Item);
  void OpenProjectAtStart(const std::string& Path);
  void Report(const std::string& Title, const std::string& Message);
  void Redraw();

  // The front end: notices on the notice row, questions in a message box, paths typed on the
  // status line.
  void Notice(const std::string& Line) override;
  TSaveAnswer AskSaveChanges(const std::string& Title, const std::string& Question) override;
  std::string AskPath(TPathKind Kind) override;
  void Quit() override;
  TRestoreAnswer AskRestore(const std::string& Question) override;
  // The notice row says who holds the lock; Esc gives up the wait. Other keys are not kept for
  // later: they were typed at a screen that could not take them.
  bool KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) override;
  // The compile runs beside the screen: its lines on the notice row and in the pane, what it
  // does on the status line.
  void CompileStarted(const TCompileStatus& Status) override;
  void CompileProgress(const TCompileStatus& Status) override;
  void CompileEnded(const TCompileStatus& Status) override;
  void ShowInformation(const std::string& Title, const std::string& Text) override;
  bool Confirm(const std::string& Title, const std::string& Question) override;
  void PollCompile();
  void StopCompile();
  // Enter on a message that names a place: the user's editor there, the screen given to it.
  void OpenChosenInEditor();

  TIde& FIde;
  TTerminal& FTerminal;
  TTerminalDriver FDriver;
  TMenuBar FMenuBar;
  std::string FNotice;  // the last, as it came
  TMessagePane FPane;
  std::optional<std::string> FPrompt;  // the status line's question while a path is typed
  std::string FPromptKeys;             // and what Enter and Esc do there
  // The messages' filter while it is typed on the status line (the pane shows it as it grows).
  std::optional<std::string> FFilterTyped;
  std::string FLastIdleError;
  bool FQuit = false;
  bool FReporting = false;
  bool FLost = false;
  int FEndSignal = 0;
};

// Runs the IDE on this process's terminal: the screen, then unloading the packages once it
// is given back. What goes wrong without a screen to show it goes to Err. Returns the exit
// status: 0, or 1 when the terminal could not be used or unloading failed.
int RunTerminalIde(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err);
