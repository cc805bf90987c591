#include "host/Ide.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

#include "host/Baseline.h"
#include "host/Compiler.h"
#include "host/CompilerTrust.h"
#include "host/HostErrors.h"
#include "host/HostMessageCommands.h"
#include "host/MessageCommandGuard.h"
#include "host/MessageFile.h"
#include "host/MessagesForm.h"
#include "host/PackageLeftovers.h"
#include "host/ProjectLock.h"
#include "host/ProjectSource.h"
#include "host/RecoveryNote.h"
#include "host/WarningTable.h"
#include "host/WarningsAgreement.h"
#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"

namespace {
TIde* CurrentIde = nullptr;

// What a message command changed of the project's warnings, in a person's words: "Library symbol
// hidden for hello.tpr; save to keep it"; empty when it changed none.
std::string SwitchesChangeNote(const std::array<bool, CompilerWarningCount>& Before,
                               const std::array<bool, CompilerWarningCount>& After, const std::string& Project) {
  std::string Hidden, Shown;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    if (Before[I] == After[I]) continue;
    std::string& To = After[I] ? Shown : Hidden;
    To += (To.empty() ? "" : ", ") + std::string(WarningCaption(I));
  }
  std::string Note;
  if (!Hidden.empty()) Note = Hidden + " hidden";
  if (!Shown.empty()) Note += (Note.empty() ? "" : "; ") + Shown + " shown again";
  return Note.empty() ? Note : Note + " for " + Project + "; save to keep it";
}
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
  for (const std::string& Path : FOptions.Packages) LoadPackage(Path);
  FAnnounced = true;
  RaiseReporting(MainFormCreated, "A package, as the IDE started", static_cast<TObject*>(FMainWindow));
}

void TIde::RegisterHostCommands() const {
  if (FHostCommandsTried || !FAnnounced || FShutDown) return;
  FHostCommandsTried = true;
  // Without the compiler's message file no number can be known to be good for -vm.
  if (const auto File = CompilerMessageFile()) FHostCommands = std::make_unique<THostMessageCommands>(*File);
}

void TIde::LoadPackage(const std::string& Path) {
  RegisterHostCommands();
  auto Package = std::make_unique<TPackage>(Path);
  for (const auto& Other : FPackages)
    if (Other->Path() == Package->Path())
      throw EPackageError("The package \"" + Package->Path() + "\" is loaded already.");
  TPackage* Loaded = Package.get();
  FPackages.push_back(std::move(Package));
  Loaded->Register();
  if (!FAnnounced) return;
  const TPackageImage& Image = Loaded->Image();
  MainFormCreated.DispatchTo(
      [&](const TNotifyEvent& H) { return Image.Holds(H); },
      [](std::exception_ptr E) { Application->ShowException("A package, as it was loaded into the IDE", E); },
      static_cast<TObject*>(FMainWindow));
  // The open project, to this package only: the others have read it, and a reader only adds, so
  // reading again would undo choices made since. For the same reason not twice to one package.
  if (!FProject || FProject->ReadByPackage(Loaded->Path())) return;
  TInterfacePtr<TProject> Project = FProject;
  const std::string Title = "A package, as it was loaded into the IDE with " + Project->DisplayName() + " open";
  EvProjectCreated.DispatchTo([&](const TProjectEvent::THandler& H) { return Image.Holds(H); },
                              [&](std::exception_ptr E) { Application->ShowException(Title, E); },
                              static_cast<TObject*>(this), static_cast<IProject*>(Project.Get()));
}

namespace {
bool Subscribed(TProjectEvent& Event, const TPackage& Package) {
  return Event.HasHandlerWhere([&](const TProjectEvent::THandler& H) { return Package.Image().Holds(H); });
}

// A package that subscribed to the project events keeps a part of the project's files of its own.
bool KeepsProjectFiles(const std::unique_ptr<TPackage>& Package) {
  return Subscribed(EvProjectCreated, *Package) || Subscribed(EvProjectSaved, *Package);
}

std::string LeftoversMessage(const std::string& Path, const std::vector<std::string>& Found) {
  std::string List;
  for (size_t I = 0; I < Found.size(); ++I) List += (I == 0 ? "" : I + 1 == Found.size() ? " and " : ", ") + Found[I];
  return "The package \"" + Path + "\" did not take back everything when it was unloaded. The IDE removed " + List +
         ".";
}
}  // namespace

void TIde::UnloadPackages() {
  StopCompile();  // what it greyed may be a package's
  // Last loaded goes first, as packages may build on earlier ones.
  std::string Failure;
  auto Fail = [&](const std::string& Message) { Failure += (Failure.empty() ? "" : "\n") + Message; };
  while (!FPackages.empty()) {
    std::unique_ptr<TPackage> Package = std::move(FPackages.back());
    FPackages.pop_back();
    // It has read the open project: loaded again, it must not read it anew.
    if (FProject && Subscribed(EvProjectCreated, *Package)) FProject->SetReadByPackage(Package->Path());
    try {
      Package->Unload();
    } catch (const Exception& E) {
      Fail(E.Message());
      continue;  // still resident: nothing points into code that is gone
    }
    const std::vector<std::string> Found = RemovePackageLeftovers(Package->Image(), FMainWindow);
    if (!Found.empty()) Fail(LeftoversMessage(Package->Path(), Found));
  }
  if (!Failure.empty()) throw EPackageError(Failure);
}

void TIde::Shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  FProject = TInterfacePtr<TProject>();
  FHostCommands.reset();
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
  if (FUi) FUi->Notice(Line);
}

std::string TIde::PromptPath(TPathKind Kind) {
  if (!FUi) throw EHostError(std::string(PathPromptTitle(Kind)) + " needs a path, and this session cannot ask for one");
  return FUi->AskPath(Kind);
}

namespace {
const char* LeaveTitle(TLeaveReason Reason) {
  switch (Reason) {
    case lrNew:
      return "New";
    case lrOpen:
      return "Open";
    case lrClose:
      return "Close";
    case lrExit:
      return "Exit";
  }
  return "Leave";
}
}  // namespace

bool TIde::LeaveProject(TLeaveReason Reason) {
  if (FJob) {
    const std::string Question = "A compile of " + FCompiled->DisplayName() + " is running. Stop it?";
    if (FUi && !FUi->Confirm(LeaveTitle(Reason), Question)) return false;
    StopCompile();
  }
  if (!FProject) return true;
  if (FProject->State().Modified) {
    const std::string Name = FProject->DisplayName();
    const TSaveAnswer Answer =
        FUi ? FUi->AskSaveChanges(LeaveTitle(Reason), "Save the changes to " + Name + " before leaving?")
            : saNobodyToAsk;
    switch (Answer) {
      case saSave:
        SaveProject();  // a failure raises: the project stays open, modified
        break;
      case saDontSave:
        break;
      case saCancel:
        return false;
      case saNobodyToAsk:
        // Opening over them would lose them without anyone having said so.
        if (Reason == lrNew || Reason == lrOpen)
          throw EProjectError(Name +
                              " has unsaved changes, and nobody is here to say whether to save them. Save or "
                              "close it first.");
        break;
    }
  }
  if (Reason == lrNew || Reason == lrOpen) return true;
  const std::string Name = FProject->FileName();
  const bool Discarded = DropProject();
  // On the way out only what was lost needs a word.
  if (Reason == lrClose || Discarded) Message("Closed " + Name + (Discarded ? " (unsaved changes discarded)" : ""));
  return true;
}

void TIde::NewProject(const std::string& Path) {
  // A unit given by mistake costs the project that is open nothing.
  CheckNotUnit(ProjectPath(Path));
  if (!LeaveProject(lrNew)) return;
  TInterfacePtr<TProject> Project = TProject::New(Path);
  Activate(Project, "New project ");
  if (Project->OptionsKept()) {
    std::string Switches;
    for (const std::string& S : Project->ConfigSwitches()) Switches += " " + S;
    Message("Kept the options of the existing \"" + Project->OptionsFileName() + "\":" + Switches);
  }
}

void TIde::OpenProject(const std::string& Path) {
  CheckNotUnit(ProjectPath(Path));
  if (!LeaveProject(lrOpen)) return;
  // Read under the shared lock, so that no save is seen half done.
  const std::string MainFile = ProjectPath(Path);
  TProjectLock Lock(MainFile, TProjectLock::plShared, LockWait());
  TInterfacePtr<TProject> Project = TProject::Open(MainFile);
  // Only a package that keeps [Warnings] writes both files anew on a save; without one, a
  // disagreement is the files' author's and no save of this IDE would change it.
  const bool Judged = std::any_of(FPackages.begin(), FPackages.end(), KeepsProjectFiles);
  std::string Disagreement;
  try {
    if (Judged) Disagreement = WarningsDisagreement(Project->OptionsFileName(), Project->ConfigFileName());
  } catch (const Exception& E) {
    // A .cfg that cannot be read is the save's problem to report; the project still opens.
    Disagreement = "The warnings of \"" + Project->ConfigFileName() + "\" cannot be compared with \"" +
                   Project->OptionsFileName() + "\". " + E.Message() + ".";
  }
  Activate(Project, "Opened ");
  if (const std::string Unknown = UnknownMessageNumbers(Project->MessageSettings()); !Unknown.empty())
    Message(Project->OptionsFileName() + ": " + Unknown + "; they are left out of every compile");
  if (!Disagreement.empty()) {
    // The next save writes both files anew, which repairs them.
    MarkProjectModified(Project.Get());
    Message(Disagreement + " The project is marked modified.");
  }
  OfferRecovery(*Project.Get());
}

void TIde::OfferRecovery(TProject& Project) {
  std::optional<TOptionValues> Kept;
  try {
    Kept = ReadRecoveryNote(Project.FileName());
  } catch (const Exception& E) {
    Message(E.Message() + "; it is left as it is.");
    return;
  }
  if (!Kept) return;
  const std::string Note = RecoveryNoteFile(Project.FileName());
  const TRestoreAnswer Answer =
      FUi ? FUi->AskRestore("The IDE had to end with unsaved changes to " + Project.DisplayName() +
                            ", and kept them in \"" + ExtractFileName(Note) + "\". Restore them?")
          : raNobodyToAsk;
  switch (Answer) {
    case raRestore:
      // Into the IDE only: the project's files change when the person saves.
      Project.Values() = *Kept;
      MarkProjectModified(&Project);
      RemoveRecoveryNote(Project.FileName());
      Message("Restored the unsaved changes to " + Project.DisplayName() + " from \"" + Note +
              "\"; they are not saved yet");
      break;
    case raDiscard:
      if (!RemoveRecoveryNote(Project.FileName()))
        Message("Cannot remove the recovery note \"" + Note + "\". " + SysErrorMessage(errno));
      break;
    case raNobodyToAsk:
      Message("\"" + Note + "\" keeps unsaved changes to " + Project.DisplayName() +
              " from an IDE that had to end; it is left for the IDE on the terminal or in a window to offer back");
      break;
  }
}

std::string TIde::KeepForRecovery() {
  // Only the compiler: the front end may be half gone, and the compile's end is told to nobody.
  if (FJob) FJob->Stop();
  if (!FProject || !FProject->State().Modified) return {};
  WriteRecoveryNote(FProject->FileName(), FProject->Values());
  return RecoveryNoteFile(FProject->FileName());
}

TProjectLock::TWait TIde::LockWait() {
  if (FUi) return [this](const TProjectLock::TWaiting& W) { return FUi->KeepWaiting(W.Message, W.Waited); };
  return WaitAtMost(std::chrono::seconds(10), nullptr);
}

void TIde::Activate(TInterfacePtr<TProject> Project, const std::string& Verb) {
  std::string Closed;
  if (FProject) {
    const std::string Name = FProject->FileName();
    // One notice for both, so that the one that lost changes is not hidden by the next.
    if (DropProject()) Closed = " (closed " + Name + ", unsaved changes discarded)";
  }
  FProject = Project;
  Message(Verb + Project->FileName() + Closed);
  RaiseReporting(EvProjectCreated, "A package, as " + Project->DisplayName() + " became the active project",
                 static_cast<TObject*>(this), static_cast<IProject*>(Project.Get()));
}

bool TIde::DropProject() {
  StopCompile();
  const bool Unsaved = FProject->State().Modified;
  FProject = TInterfacePtr<TProject>();
  FMessageLog = TCompilerMessageLog();
  FLastOutcome.clear();
  ++FMessagesVersion;
  ++FMessagesListVersion;
  return Unsaved;
}

bool TIde::CloseProject() { return LeaveProject(lrClose); }

void TIde::SaveProject() {
  if (!FProject) throw EHostError("No project is open to save");
  TInterfacePtr<TProject> Project = FProject;
  try {
    Project->CheckSaveTargets();  // all or none: no file is written when one would be refused
    Project->WriteFirstProgram();
    SaveLocked(*Project.Get());
  } catch (const Exception& E) {
    // Whatever failed, the files on disk are not what the project holds: Close and Exit must ask.
    MarkProjectModified(Project.Get());
    throw EProjectError("The project \"" + Project->DisplayName() + "\" was not saved and is marked modified. " +
                        E.Message());
  }
  Project->State().Modified = false;
  Message("Saved " + Project->FileName());
}

void TIde::SaveLocked(TProject& Project) {
  TProjectLock Lock(Project.FileName(), TProjectLock::plExclusive, LockWait());
  // No other save of this project runs now: temporaries of its files are left over from a killed one.
  for (const std::string& File : {Project.FileName(), Project.OptionsFileName(), Project.ConfigFileName()})
    RemoveStaleTemporaries(File);
  // The packages write into the files the IDE has just replaced (their contract is the files, by
  // name); the old contents stay aside until they are through, so that a failing step takes the
  // whole save back.
  TSaveBackups Backups = Project.Save();
  try {
    // The message file the new .cfg names, so that the compiler run on it alone finds it.
    TCompileRequest Made;
    Made.MainFile = Project.FileName();
    ApplyMessageSettings(Project.MessageSettings(), Made);
    if (RaiseReporting(EvProjectSaved, "A package, saving " + Project.DisplayName(), static_cast<TObject*>(this),
                       static_cast<IProject*>(&Project)) > 0)
      throw EProjectError("A package's step of the save failed.");
    // The packages append to the .cfg; their lines must last a crash as the replaced files do.
    TFileStream Config(Project.ConfigFileName(), fmOpenRead);
    while (fsync(Config.Handle()) != 0)
      if (errno != EINTR)
        throw EWriteError("Cannot write file \"" + Project.ConfigFileName() + "\". " + SysErrorMessage(errno), errno);
  } catch (const Exception& E) {
    const std::string Undone = RestoreSaved(Backups);
    if (Undone.empty())
      throw EProjectError(E.Message() + " \"" + Project.OptionsFileName() + "\" and \"" + Project.ConfigFileName() +
                          "\" were put back as they were.");
    throw EProjectError(E.Message() + " " + Undone + " " + Project.MayDisagree());
  } catch (...) {
    RestoreSaved(Backups);
    throw;
  }
}
TCompileRequest TIde::CompileRequest(const TProject& Project) const {
  TCompileRequest Request;
  Request.MainFile = Project.FileName();
  Request.WarningSwitches = DefOptions.WarningSwitches;
  Request.ExtraSwitches = Project.ConfigSwitches();
  ApplyMessageSettings(Project.MessageSettings(), Request);
  return Request;
}

bool TIde::StartCompile(TCompileType Kind) {
  if (!FProject) throw EHostError("No project is open to compile");
  if (FJob) throw EHostError("A compile of " + FCompiled->DisplayName() + " is running already");
  TInterfacePtr<TProject> Project = FProject;
  bool Cancel = false;
  RaiseReporting(EvBeforeCompile, "A package, before compiling " + Project->DisplayName(), static_cast<TObject*>(this),
                 static_cast<IProject*>(Project.Get()), Kind, Cancel);
  if (Cancel) {
    Message("Compile cancelled");
    return false;
  }
  TCompileRequest Request = CompileRequest(*Project.Get());
  Request.Build = Kind == ctBuild;
  Request.Output = FCompilerOutput;
  // The IDE reads the project's baseline of accepted warnings but never writes it.
  FMessageLog.SetAcceptor(BaselineFilterFor(Request.MainFile, Request.ExtraSwitches));
  Message(std::string(Kind == ctBuild ? "Building " : "Compiling ") + Project->DisplayName());
  ++FMessagesVersion;
  ++FMessagesListVersion;
  FLastOutcome.clear();
  FJob = std::make_unique<TCompileJob>(Request, FMessageLog, ProjectSettingsNote, [this](const TShownMessage& Line) {
    ++FMessagesVersion;
    Message(Line.Text);
  });
  FCompiled = Project;
  FJobBuild = Request.Build;
  if (FUi) FUi->CompileStarted(CompileStatus());
  return true;
}

int TIde::CompileFd() const noexcept { return FJob ? FJob->Fd() : -1; }
pid_t TIde::CompilePid() const noexcept { return FJob ? FJob->Pid() : -1; }

void TIde::PollCompile() {
  if (!FJob) return;
  bool More = false;
  try {
    More = FJob->Poll();
  } catch (...) {
    FJob->Stop();
    EndCompile();
    throw;
  }
  if (!More) {
    EndCompile();
    return;
  }
  if (FUi) FUi->CompileProgress(CompileStatus());
}

void TIde::StopCompile() {
  if (!FJob) return;
  FJob->Stop();
  EndCompile();
}

void TIde::EndCompile() {
  TCompileStatus Status = CompileStatus();
  Status.State = FJob->Stopped() ? csStopped : FJob->Result().Succeeded ? csSucceeded : csFailed;
  const int Signal = FJob->Result().Signal;  // the compiler's own end, not StopCompile's
  FJob.reset();
  TInterfacePtr<TProject> Project = FCompiled;
  FCompiled = TInterfacePtr<TProject>();
  for (TAction* Action : FGreyedActions) Action->SetEnabled(true);
  for (TMenuItem* Item : FGreyedItems) Item->SetEnabled(true);
  FGreyedActions.clear();
  FGreyedItems.clear();
  // A stopped compile may have left half of its output: not compiled, whatever it was before.
  if (Project) Project->State().UpToDate = Status.State == csSucceeded;
  ++FMessagesVersion;
  FLastStatus = Status;
  switch (Status.State) {
    case csSucceeded:
      FLastOutcome = "Compiled successfully";
      break;
    case csFailed:
      FLastOutcome = "Compile failed";
      if (Signal != 0) FLastOutcome += ": the compiler was ended by the signal " + SignalDescription(Signal);
      break;
    case csStopped:
      FLastOutcome = "Compile stopped after " + SecondsText(Status.Seconds);
      break;
    case csRunning:
      break;
  }
  BaselineNotes(Status.State == csSucceeded, Status.State != csStopped && FJobBuild);
  Message(FLastOutcome);
  if (FUi) FUi->CompileEnded(Status);
}

void TIde::BaselineNotes(bool Succeeded, bool Rebuilt) {
  const auto* Filter = dynamic_cast<const TBaselineFilter*>(FMessageLog.Acceptor().get());
  if (!Filter) return;
  if (const std::string Verdict = AcceptedVerdictLine(FMessageLog, Succeeded); !Verdict.empty()) Message(Verdict);
  // Only a build that recompiled every unit printed every warning: after a make, the units it did
  // not compile would make their entries look stale.
  if (Rebuilt && Succeeded)
    if (const std::string Stale = StaleLine(*Filter, "tavrin-cc --baseline-prune removes them"); !Stale.empty())
      Message(Stale);
}

TCompileStatus TIde::CompileStatus() const {
  if (!FJob) return FLastStatus;
  TCompileStatus Status;
  Status.Build = FJobBuild;
  Status.Project = FCompiled ? FCompiled->DisplayName() : std::string();
  Status.Doing = FJob->Doing();
  Status.Seconds = FJob->Seconds();
  return Status;
}

bool TIde::Compile(TCompileType Kind) { return StartCompile(Kind) && WaitForCompile(); }

bool TIde::WaitForCompile() {
  if (!FJob) return FLastStatus.State == csSucceeded;
  while (FJob) {
    int Wait = 250;  // progress, also while the compiler prints nothing
    if (FCompileTimeout > 0) {
      const double Left = FCompileTimeout - FJob->Seconds();
      if (Left <= 0) {
        const std::string Name = FCompiled->DisplayName();
        StopCompile();
        throw ECompilerError("The compile of " + Name + " took longer than " + SecondsText(FCompileTimeout) +
                             " and was stopped");
      }
      Wait = std::min(Wait, static_cast<int>(Left * 1000) + 1);
    }
    FJob->Wait(Wait);
    PollCompile();
  }
  return FLastStatus.State == csSucceeded;
}

void TIde::UpdateCommands() {
  Application->Idle();
  if (!FJob) return;
  // While the compiler runs only what leaves the project and its files alone stays.
  static const char* const Allowed[] = {"FileExitCmd", "ProjectStopCmd", "HelpAboutCmd", "ProjectOptionsCmd",
                                        "ProjectCommandLineCmd"};
  auto IsAllowed = [](const std::string& Name) {
    return std::any_of(std::begin(Allowed), std::end(Allowed), [&](const char* A) { return Name == A; });
  };
  std::function<void(TMenuItem*)> Grey = [&](TMenuItem* Menu) {
    for (int I = 0; I < Menu->Count(); ++I) {
      TMenuItem* Item = Menu->Items(I);
      if (Item->Count() > 0) {
        Grey(Item);
      } else if (TAction* Action = Item->Action()) {
        if (IsAllowed(Action->Name()) || !Action->Enabled()) continue;
        Action->SetEnabled(false);
        if (std::find(FGreyedActions.begin(), FGreyedActions.end(), Action) == FGreyedActions.end())
          FGreyedActions.push_back(Action);
      } else if (Item->Enabled()) {
        Item->SetEnabled(false);
        FGreyedItems.push_back(Item);
      }
    }
  };
  Grey(FMainWindow->MainMenu()->Items());
}

std::string TIde::CompilerCommandLine() const {
  if (!FProject) throw EHostError("No project is open");
  TCompileRequest Request = CompileRequest(*FProject.Get());
  const TCompilerTrust Trust = AssessCompile(Request);
  Request.CompilerHides = !Trust.NotCounted.empty();
  Request.UnknownNumbers = Trust.UnknownNumbers;
  auto Quoted = [](const std::string& Arg) {
    if (!Arg.empty() &&
        Arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=,:+@%") ==
            std::string::npos)
      return Arg;
    std::string Out = "'";
    for (const char C : Arg) Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Out + "'";
  };
  std::string Line = CompilerProgram;
  for (const std::string& Arg : CompilerArguments(Request)) Line += " " + Quoted(Arg);
  return Line;
}

std::string TIde::AboutText() const {
  std::string Text = std::string("Tavrin 6 IDE ") + TAVRIN_VERSION + ", a host for packages (API version " +
                     std::to_string(HostApiVersion) + ")\nCompiler: " + CompilerVersionLine();
  Text += "\nPackages:";
  if (FPackages.empty()) Text += " none";
  for (const auto& Package : FPackages)
    Text += "\n  " + Package->Path() + " (API version " +
            (Package->ApiVersion() ? std::to_string(Package->ApiVersion()) : std::string("not declared")) + ")";
  return Text;
}

std::vector<TShownMessage> TIde::ShownMessages(bool WithHidden) const {
  return FMessageLog.Shown(WithHidden, ProjectSettingsNote);
}

std::optional<TSourcePlace> TIde::SourceOf(std::size_t Index) const {
  if (!FProject || Index >= FMessageLog.Messages().size()) return std::nullopt;
  const std::filesystem::path Main = std::filesystem::absolute(FProject->FileName()).lexically_normal();
  return MessagePlace(std::string(FMessageLog.Messages()[Index].Text), Main.parent_path().string(),
                      FProject->ConfigSwitches());
}

TShownMessage TIde::ShownMessageAt(std::size_t Row, bool WithHidden) const {
  return FMessageLog.ShownAt(Row, WithHidden, ProjectSettingsNote);
}

std::vector<TMessageCommand> TIde::MessageCommandsOn(std::size_t Index) const {
  return MessageCommandsOn(FMessageLog.Messages().at(Index).Copy());
}

std::vector<TMessageCommand> TIde::MessageCommandsOn(const TCompilerMessage& Message) const {
  // A line without a number is offered nothing: no reason yet to look for the message file.
  if (Message.Number > 0) RegisterHostCommands();
  return MessageCommands.OfferedOn(Message);
}

void TIde::RunMessageCommand(const TMessageCommand& Command, std::size_t Index) {
  // A copy: the command may change what is kept.
  const TCompilerMessage Message = FMessageLog.Messages().at(Index).Copy();
  const std::array<bool, CompilerWarningCount> Before = DefOptions.WarningSwitches;
  try {
    RunMessageCommandGuarded(Command, Message);
  } catch (...) {
    // What it changed before it failed is shown as it is now.
    FMessageLog.SetSwitches(DefOptions.WarningSwitches);
    ++FMessagesVersion;
    ++FMessagesListVersion;
    throw;
  }
  FMessageLog.SetSwitches(DefOptions.WarningSwitches);
  if (FProject)
    FMessageLog.SetNumbers(KnownNumbers(FProject->MessageSettings().Hidden), FProject->MessageSettings().Errors);
  ++FMessagesVersion;
  ++FMessagesListVersion;
  if (FProject) {
    const std::string Note = SwitchesChangeNote(Before, DefOptions.WarningSwitches, FProject->DisplayName());
    if (!Note.empty()) this->Message(Note);
  }
}

void TIde::FileNewCmdExecute(TObject*) { NewProject(PromptPath(pkNewProject)); }
void TIde::FileOpenCmdExecute(TObject*) { OpenProject(PromptPath(pkOpenProject)); }
void TIde::FileSaveCmdExecute(TObject*) { SaveProject(); }
void TIde::FileCloseCmdExecute(TObject*) { CloseProject(); }

void TIde::FileExitCmdExecute(TObject*) {
  if (LeaveProject(lrExit) && FUi) FUi->Quit();
}

void TIde::ProjectOptionsCmdExecute(TObject*) {
  if (!FProject) throw EHostError("No project is open");
  std::string Line = "Options of " + FProject->DisplayName() + ":";
  for (const std::string& S : FProject->ConfigSwitches()) Line += " " + S;
  Message(Line);
}

// From the menu the compile runs beside the front end, which has a person to answer meanwhile.
void TIde::ProjectCompileCmdExecute(TObject*) { StartCompile(ctMake); }
void TIde::ProjectBuildCmdExecute(TObject*) { StartCompile(ctBuild); }
void TIde::ProjectStopCmdExecute(TObject*) { StopCompile(); }
void TIde::ProjectCommandLineCmdExecute(TObject*) { Message(CompilerCommandLine()); }

void TIde::ProjectMessagesCmdExecute(TObject*) {
  if (!FProject) throw EHostError("No project is open");
  std::string Why;
  std::shared_ptr<const TMessageFile> File = CompilerMessageFile(&Why);
  std::map<int, int> Seen;
  for (const TMessageView M : FMessageLog.Messages())
    if (M.Number > 0) ++Seen[M.Number];
  TMessagesForm Form(nullptr, FProject->MessageSettings(), File, Why, FMessageLog.HiddenNumberCounts(), Seen);
  if (Form.ShowModal() != mrOk) return;
  const TMessageSettings Chosen = Form.Result();
  if (Chosen == FProject->MessageSettings()) return;
  FProject->MessageSettings() = Chosen;
  MarkProjectModified(FProject.Get());
  // The kept messages are filtered again, as after a message command.
  FMessageLog.SetNumbers(KnownNumbers(Chosen.Hidden), Chosen.Errors);
  ++FMessagesVersion;
}

void TIde::HelpAboutCmdExecute(TObject*) {
  if (FUi)
    FUi->ShowInformation("About", AboutText());
  else
    Message(AboutText());
}
