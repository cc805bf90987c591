#include "host/Ide.h"

#include "host/Compiler.h"
#include "host/HostErrors.h"

namespace {
TIde* CurrentIde = nullptr;
}  // namespace

TProject* TIde::ActiveIdeProject() noexcept { return CurrentIde ? CurrentIde->ActiveProject() : nullptr; }

TIde::TIde(const TIdeOptions& Options) : TComponent(nullptr), FOptions(Options) {
  if (CurrentIde) throw EHostError("An IDE is running already");
  SetName("Ide");
  FMainWindow = new TMainWindow(this, *this, FOptions.WithOptionsItem);
  CurrentIde = this;
  VantorIDE = FMainWindow;
}

TIde::~TIde() {
  try {
    Shutdown();
  } catch (...) {
    Application->ShowException("Error while shutting down the IDE", std::current_exception());
  }
  if (VantorIDE == FMainWindow) VantorIDE = nullptr;
  if (CurrentIde == this) CurrentIde = nullptr;
}

void TIde::Start() {
  if (FStarted) throw EHostError("The IDE has started already");
  FStarted = true;
  for (const std::string& Path : FOptions.Packages) {
    auto Package = std::make_unique<TPackage>(Path);
    TPackage* Loaded = Package.get();
    FPackages.push_back(std::move(Package));
    Loaded->Register();
  }
  RaiseReporting(MainFormCreated, "MainFormCreated", static_cast<TObject*>(FMainWindow));
}

void TIde::UnloadPackages() {
  // Last loaded goes first, as packages may build on earlier ones.
  std::string Failure;
  while (!FPackages.empty()) {
    std::unique_ptr<TPackage> Package = std::move(FPackages.back());
    FPackages.pop_back();
    try {
      Package->Unload();
    } catch (const Exception& E) {
      if (Failure.empty()) Failure = E.Message();
    }
  }
  if (!Failure.empty()) throw EPackageError(Failure);
}

void TIde::Shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  FProject = TInterfacePtr<TProject>();
  std::exception_ptr Failure;
  try {
    UnloadPackages();
  } catch (...) {
    Failure = std::current_exception();
  }
  Application->Terminate();
  if (Failure) std::rethrow_exception(Failure);
}

void TIde::Message(const std::string& Line) {
  if (OnMessage) OnMessage(Line);
}

std::string TIde::PromptPath(const std::string& Prompt) {
  if (!OnPromptPath) throw EHostError(Prompt + " needs a path, and this session cannot ask for one");
  return OnPromptPath(Prompt);
}

void TIde::NewProject(const std::string& Path) { Activate(TProject::New(Path), "New project "); }

void TIde::OpenProject(const std::string& Path) { Activate(TProject::Open(Path), "Opened "); }

void TIde::Activate(TInterfacePtr<TProject> Project, const std::string& Verb) {
  CloseProject();
  FProject = Project;
  Message(Verb + Project->FileName());
  RaiseReporting(EvProjectCreated, "EvProjectCreated", static_cast<TObject*>(this), static_cast<IProject*>(Project.Get()));
}

void TIde::CloseProject() {
  if (!FProject) return;
  const std::string Name = FProject->FileName();
  const bool Unsaved = FProject->State().Modified;
  FProject = TInterfacePtr<TProject>();
  FMessageLog = TCompilerMessageLog();
  ++FMessagesVersion;
  Message("Closed " + Name + (Unsaved ? " (unsaved changes discarded)" : ""));
}

void TIde::SaveProject() {
  if (!FProject) throw EHostError("No project is open to save");
  TInterfacePtr<TProject> Project = FProject;
  Project->Save();
  Message("Saved " + Project->FileName());
  RaiseReporting(EvProjectSaved, "EvProjectSaved", static_cast<TObject*>(this), static_cast<IProject*>(Project.Get()));
}

bool TIde::Compile(TCompileType Kind) {
  if (!FProject) throw EHostError("No project is open to compile");
  TInterfacePtr<TProject> Project = FProject;
  bool Cancel = false;
  RaiseReporting(EvBeforeCompile, "EvBeforeCompile", static_cast<TObject*>(this),
                 static_cast<IProject*>(Project.Get()), Kind, Cancel);
  if (Cancel) {
    Message("Compile cancelled");
    return false;
  }
  TCompileRequest Request;
  Request.MainFile = Project->FileName();
  Request.Build = Kind == ctBuild;
  Request.WarningSwitches = DefOptions.WarningSwitches;
  Request.ExtraSwitches = Project->ConfigSwitches();
  Message(std::string(Kind == ctBuild ? "Building " : "Compiling ") + Project->DisplayName());
  ++FMessagesVersion;
  const TCompileResult Result = RunCompilerLogged(Request, FMessageLog, false, ProjectSettingsNote,
                                                  [this](const TShownMessage& Line) { Message(Line.Text); });
  ++FMessagesVersion;
  Project->State().UpToDate = Result.Succeeded;
  Message(Result.Succeeded ? "Compiled successfully" : "Compile failed");
  return Result.Succeeded;
}

std::vector<TShownMessage> TIde::ShownMessages(bool WithHidden) const {
  return FMessageLog.Shown(WithHidden, ProjectSettingsNote);
}

std::vector<std::string> TIde::CompilerMessages() const {
  std::vector<std::string> Lines;
  for (TShownMessage& Line : ShownMessages()) Lines.push_back(std::move(Line.Text));
  return Lines;
}

std::vector<TMessageCommand> TIde::MessageCommandsOn(std::size_t Index) const {
  return MessageCommands.OfferedOn(FMessageLog.Messages().at(Index));
}

void TIde::RunMessageCommand(const TMessageCommand& Command, std::size_t Index) {
  // A copy: the command may change what is kept.
  const TCompilerMessage Message = FMessageLog.Messages().at(Index);
  Command.OnExecute(Message);
  FMessageLog.SetSwitches(DefOptions.WarningSwitches);
  ++FMessagesVersion;
}

void TIde::FileNewCmdExecute(TObject*) { NewProject(PromptPath("File > New")); }
void TIde::FileOpenCmdExecute(TObject*) { OpenProject(PromptPath("File > Open")); }
void TIde::FileSaveCmdExecute(TObject*) { SaveProject(); }
void TIde::FileCloseCmdExecute(TObject*) { CloseProject(); }

void TIde::FileExitCmdExecute(TObject*) {
  if (OnExit) OnExit();
}

void TIde::ProjectOptionsCmdExecute(TObject*) {
  if (!FProject) throw EHostError("No project is open");
  std::string Line = "Options of " + FProject->DisplayName() + ":";
  for (const std::string& S : FProject->ConfigSwitches()) Line += " " + S;
  Message(Line);
}

void TIde::ProjectCompileCmdExecute(TObject*) { Compile(ctMake); }
void TIde::ProjectBuildCmdExecute(TObject*) { Compile(ctBuild); }

void TIde::HelpAboutCmdExecute(TObject*) { Message("Tavrin 6 IDE, a host for packages, compiling with Free Pascal"); }
