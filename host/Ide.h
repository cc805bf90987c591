// The IDE session: main window, packages, the open project, and the commands of the menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/CompilerMessages.h"
#include "host/MainWindow.h"
#include "host/Package.h"
#include "host/Project.h"
#include "rtl/Application.h"

struct TIdeOptions {
  std::vector<std::string> Packages;
  // False builds a Project menu without "ProjectOptionsItem".
  bool WithOptionsItem = true;
};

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

  void NewProject(const std::string& Path);
  void OpenProject(const std::string& Path);
  void CloseProject();
  void SaveProject();
  // True when the compiler succeeded. No project, or no compiler, is an error.
  bool Compile(TCompileType Kind);
  // The last compile's messages, with the project's hidden warnings marked.
  const TCompilerMessageLog& MessageLog() const noexcept { return FMessageLog; }
  // The last compile's lines as shown: the hidden ones left out (or, WithHidden, marked) and
  // the IDE's count line in place of the compiler's.
  std::vector<TShownMessage> ShownMessages(bool WithHidden = false) const;
  // Changes whenever the messages do (a compile, a close, a filtering anew).
  unsigned MessagesVersion() const noexcept { return FMessagesVersion; }
  // The packages' commands offered on the kept message Index (of MessageLog().Messages()).
  std::vector<TMessageCommand> MessageCommandsOn(std::size_t Index) const;
  // Runs Command on the kept message Index, then filters the messages anew with
  // DefOptions.WarningSwitches.
  void RunMessageCommand(const TMessageCommand& Command, std::size_t Index);

  // The user interface around the IDE.
  std::function<void(const std::string& Line)> OnMessage;              // compiler output and notices
  std::function<std::string(const std::string& Prompt)> OnPromptPath;  // File > New and Open
  // The prompts OnPromptPath is given, so that a user interface can say what Enter does.
  static constexpr const char* NewPrompt = "File > New";
  static constexpr const char* OpenPrompt = "File > Open";
  std::function<void()> OnExit;   // File > Exit
  std::function<void()> OnClose;  // File > Close, to ask about unsaved changes; none closes at once

  // Menu commands.
  void FileNewCmdExecute(TObject* Sender);
  void FileOpenCmdExecute(TObject* Sender);
  void FileSaveCmdExecute(TObject* Sender);
  void FileCloseCmdExecute(TObject* Sender);
  void FileExitCmdExecute(TObject* Sender);
  void ProjectOptionsCmdExecute(TObject* Sender);
  void ProjectCompileCmdExecute(TObject* Sender);
  void ProjectBuildCmdExecute(TObject* Sender);
  void HelpAboutCmdExecute(TObject* Sender);

private:
  void Message(const std::string& Line);
  std::string PromptPath(const std::string& Prompt);
  // Makes Project the open one (closing the one before) and announces it.
  void Activate(TInterfacePtr<TProject> Project, const std::string& Verb);
  // Writes the project's files and runs EvProjectSaved, all under the project's save lock.
  void SaveLocked(TProject& Project);

  TIdeOptions FOptions;
  TMainWindow* FMainWindow = nullptr;
  std::vector<std::unique_ptr<TPackage>> FPackages;
  TInterfacePtr<TProject> FProject;
  TCompilerMessageLog FMessageLog;
  unsigned FMessagesVersion = 0;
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
