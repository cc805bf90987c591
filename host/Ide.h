// The IDE session: main window, packages, the open project, and the commands of the menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CompileJob.h"
#include "host/CompilerMessages.h"
#include "host/IdeUi.h"
#include "host/MainWindow.h"
#include "host/Package.h"
#include "host/Project.h"
#include "host/ProjectLock.h"
#include "host/SourcePlace.h"
#include "rtl/Application.h"

struct TIdeOptions {
  std::vector<std::string> Packages;
  // False builds a Project menu without "ProjectOptionsItem".
  bool WithOptionsItem = true;
};

// Why the open project is being left.
enum TLeaveReason { lrNew, lrOpen, lrClose, lrExit };

class THostMessageCommands;

class TIde final : public TComponent {
public:
  // One IDE at a time: it is what TWorkspace and VantorIDE answer for.
  explicit TIde(const TIdeOptions& Options = {});
  ~TIde() override;

  // Loads the packages (each registers), then announces the main window. A package that
  // does not load is an error; an error from an event handler is reported and start-up
  // goes on.
  void Start();
  // Unloads every package (their teardown runs) and frees what the application owns.
  void Shutdown();
  // Loads a package and registers it; once the IDE has started, the main window and then the open
  // project (unless the package read it while loaded before) are announced to that package's
  // handlers only. A package loaded already is an error.
  void LoadPackage(const std::string& Path);
  // Unloads every package, the last loaded first. Whatever a package left pointing into its code,
  // in any extension point (host/PackageLeftovers.h), is removed and reported in the
  // EPackageError raised at the end.
  void UnloadPackages();
  const std::vector<std::unique_ptr<TPackage>>& Packages() const noexcept { return FPackages; }

  TMainWindow* MainWindow() const noexcept { return FMainWindow; }
  TProject* ActiveProject() const noexcept { return FProject.Get(); }
  static TProject* ActiveIdeProject() noexcept;

  // Each leaves the open project first (LeaveProject) and does nothing more on Cancel.
  void NewProject(const std::string& Path);
  void OpenProject(const std::string& Path);
  // False on Cancel.
  bool CloseProject();
  // The one way out of the open project, for every front end: New, Open, Close, Exit and the
  // window's close box. Unsaved changes ask the front end Save, Don't save or Cancel; a save that
  // fails raises, and the project stays open. With nobody to ask, New and Open raise, naming the
  // project (a script saves or closes first), and Close and Exit discard the changes, saying so.
  // Close and Exit close the project here; New and Open leave that to the project that replaces
  // it, so that one that fails to open keeps it. False when the answer was Cancel.
  bool LeaveProject(TLeaveReason Reason);
  void SaveProject();
  // The IDE is ending without a person's word (a signal, its terminal or display gone): a running
  // compile is ended, as its process group, a session of its own, would outlive the IDE; the open
  // project's unsaved changes go into a recovery note beside it (host/RecoveryNote.h), which the
  // next open offers back; the project's own files stay as they are. Returns the note's path, or
  // empty when nothing was unsaved. Raises when the note cannot be written.
  std::string KeepForRecovery();
  // Compiles and waits for the end, as a session script does; true when the compiler succeeded.
  // A compile that runs longer than the timeout (SetCompileTimeout) is stopped and is an error.
  // No project, or no compiler, is an error.
  bool Compile(TCompileType Kind);
  // Starts a compile beside the front end and returns; the front end then watches CompileFd()
  // and calls PollCompile(). False when a package cancelled it. One compile at a time.
  bool StartCompile(TCompileType Kind);
  // Waits for the running compile (none: at once), as Compile does; true when it succeeded.
  bool WaitForCompile();
  bool Compiling() const noexcept { return FJob != nullptr; }
  // Readable while a compile runs when the compiler printed something or ended; -1 when none runs.
  int CompileFd() const noexcept;
  // The running compiler's process (its group has the same number); -1 when none runs.
  pid_t CompilePid() const noexcept;
  // Takes in what the compiler printed, tells the front end, and ends the compile once the
  // compiler has ended. Also when nothing is readable: the time so far is progress too.
  void PollCompile();
  // Ends the running compile and every process it started: "Compile stopped after 1.2 s", the
  // project is not compiled. Nothing when none runs.
  void StopCompile();
  TCompileStatus CompileStatus() const;
  // How the last compile ended, for the end of the messages: "Compiled successfully", "Compile
  // failed", "Compile stopped after 1.2 s"; empty while one runs or before the first.
  const std::string& CompileOutcome() const noexcept { return FLastOutcome; }
  // Seconds a waiting compile (Compile) may take; 0 for no limit.
  void SetCompileTimeout(double Seconds) noexcept { FCompileTimeout = Seconds; }
  // How the compiler's output reaches the IDE: a terminal (the default) for a front end whose
  // person watches the lines arrive, a pipe for one whose output is a log.
  void SetCompilerOutput(TCompilerOutput Output) noexcept { FCompilerOutput = Output; }
  TCompilerOutput CompilerOutput() const noexcept { return FCompilerOutput; }
  // Runs the actions' updates, then greys what may not run while a compile does: what would
  // change the project or start another compile. Front ends call it before showing the menus.
  void UpdateCommands();
  // The compiler and the arguments the next compile of the open project runs, every switch the
  // IDE adds included, as one line a shell would read back.
  std::string CompilerCommandLine() const;
  // What Help > About shows: the program and its version, the compiler found, the packages.
  std::string AboutText() const;
  // The last compile's messages, with the project's hidden warnings marked.
  const TCompilerMessageLog& MessageLog() const noexcept { return FMessageLog; }
  // The last compile's lines as shown: the hidden ones left out (or, WithHidden, marked) and
  // the IDE's count line in place of the compiler's.
  std::vector<TShownMessage> ShownMessages(bool WithHidden = false) const;
  // The same rows one at a time, for a view that draws only those in sight (a list model's
  // rowCount and data): ShownMessageCount and ShownMessageAt cost the same for 10 messages and
  // for 100,000, ShownMessageRow (the row of kept message Index, -1 where it does not show) a
  // binary search. While MessagesVersion stays the same, rows are only added at the end (the
  // lines of a compile as they arrive); a new version is a new list.
  std::size_t ShownMessageCount(bool WithHidden = false) const noexcept { return FMessageLog.ShownCount(WithHidden); }
  TShownMessage ShownMessageAt(std::size_t Row, bool WithHidden = false) const;
  int ShownMessageRow(std::size_t Index, bool WithHidden = false) const { return FMessageLog.RowOf(Index, WithHidden); }
  // Changes whenever the messages do (a compile, a close, a filtering anew).
  unsigned MessagesVersion() const noexcept { return FMessagesVersion; }
  // Changes only when the list starts anew (a compile, a close, a filtering anew): between two
  // changes rows are only added at the end, so that a view inserts them.
  unsigned MessagesListVersion() const noexcept { return FMessagesListVersion; }
  // Where the kept message Index points in the sources; nothing when it names no place there.
  std::optional<TSourcePlace> SourceOf(std::size_t Index) const;
  // The commands offered on the kept message Index (of MessageLog().Messages()), or on Message:
  // the packages' and the host's own, which the first such question registers.
  std::vector<TMessageCommand> MessageCommandsOn(std::size_t Index) const;
  std::vector<TMessageCommand> MessageCommandsOn(const TCompilerMessage& Message) const;
  // Runs Command on the kept message Index, then filters the messages anew with
  // DefOptions.WarningSwitches.
  void RunMessageCommand(const TMessageCommand& Command, std::size_t Index);

  // The front end the IDE talks to, set by it for as long as it runs. None (the tests, pictures
  // of a form) is a session whose notices go nowhere and with nobody to ask.
  void SetUi(IIdeUi* Ui) noexcept { FUi = Ui; }
  IIdeUi* Ui() const noexcept { return FUi; }

  // Menu commands.
  void FileNewCmdExecute(TObject* Sender);
  void FileOpenCmdExecute(TObject* Sender);
  void FileSaveCmdExecute(TObject* Sender);
  void FileCloseCmdExecute(TObject* Sender);
  void FileExitCmdExecute(TObject* Sender);
  void ProjectOptionsCmdExecute(TObject* Sender);
  void ProjectCompileCmdExecute(TObject* Sender);
  void ProjectBuildCmdExecute(TObject* Sender);
  void ProjectStopCmdExecute(TObject* Sender);
  void ProjectCommandLineCmdExecute(TObject* Sender);
  // Project > Messages...: the project's hidden numbers and warnings made errors, in a dialog.
  void ProjectMessagesCmdExecute(TObject* Sender);
  void HelpAboutCmdExecute(TObject* Sender);

private:
  void Message(const std::string& Line);
  std::string PromptPath(TPathKind Kind);
  // Makes Project the open one (closing the one before, whose changes the user gave up) and
  // announces it.
  void Activate(TInterfacePtr<TProject> Project, const std::string& Verb);
  // Forgets the open project and its messages. True when it had unsaved changes.
  bool DropProject();
  // Writes the project's files and runs EvProjectSaved, all under the project's save lock.
  void SaveLocked(TProject& Project);
  // Also makes the project's message file current when it makes warnings errors.
  // How a wait for another process's save lock goes: the front end's to show and cancel, and
  // without one at most ten seconds.
  TProjectLock::TWait LockWait();
  // Offers back what a recovery note kept of the project just opened.
  void OfferRecovery(TProject& Project);
  TCompileRequest CompileRequest(const TProject& Project) const;
  // The compile has ended (Stopped: by StopCompile): the project's state, the notice, the front end.
  void EndCompile();
  // After a compile: what the baseline of accepted warnings has to say, if the project has one.
  void BaselineNotes(bool Succeeded, bool Rebuilt);
  // Registers the host's message commands, once the IDE has started and until it shuts down.
  // They need the compiler's message file, which takes running the compiler to find, so not at
  // start but when a command is first looked for (or a package loaded later registers its own
  // after them, as it would have at start).
  void RegisterHostCommands() const;

  TIdeOptions FOptions;
  IIdeUi* FUi = nullptr;
  TMainWindow* FMainWindow = nullptr;
  std::vector<std::unique_ptr<TPackage>> FPackages;
  TInterfacePtr<TProject> FProject;
  TCompilerMessageLog FMessageLog;
  unsigned FMessagesVersion = 0;
  unsigned FMessagesListVersion = 0;
  std::unique_ptr<TCompileJob> FJob;
  mutable std::unique_ptr<THostMessageCommands> FHostCommands;
  mutable bool FHostCommandsTried = false;
  TInterfacePtr<TProject> FCompiled;  // the project FJob compiles
  bool FJobBuild = false;
  double FCompileTimeout = 0;
  TCompilerOutput FCompilerOutput = coTerminal;
  // What UpdateCommands greyed for the running compile, enabled again once it ends.
  std::vector<TAction*> FGreyedActions;
  std::vector<TMenuItem*> FGreyedItems;
  TCompileStatus FLastStatus;
  std::string FLastOutcome;
  bool FStarted = false;
  bool FAnnounced = false;
  bool FShutDown = false;
};

// Raises an IDE event; an exception from a handler is reported under Title, which says what the
// IDE was doing in a person's words, and the remaining handlers still run. Returns how many
// handlers failed.
template <typename... Args, typename... TActual>
int RaiseReporting(TEventOf<Args...>& Event, const std::string& Title, TActual&&... A) {
  int Failures = 0;
  Event.Dispatch(
      [&](std::exception_ptr E) {
        ++Failures;
        Application->ShowException(Title, E);
      },
      std::forward<TActual>(A)...);
  return Failures;
}
