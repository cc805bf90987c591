#include "app/tavrin-cc/ProjectRun.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <regex>
#include <string_view>

#include "app/tavrin-cc/ConfigFile.h"
#include "app/tavrin-cc/Json.h"
#include "app/tavrin-cc/Sarif.h"
#include "host/HostErrors.h"
#include "host/MessageAgreement.h"
#include "host/MessageSettings.h"
#include "host/Project.h"
#include "host/ProjectLock.h"
#include "host/ProjectSource.h"
#include "host/WarningsAgreement.h"
#include "rtl/Application.h"
#include "rtl/PrintableText.h"

namespace {

constexpr int ExitFailure = 1;

const std::regex& PlaceRegex() {
  // As the messages pane reads a place: the last "(line[,col])" before the kind.
  static const std::regex Place(R"(^(.+)\((\d+)(?:,(\d+))?\) (Warning|Error|Fatal|Note|Hint):)");
  return Place;
}

void Compile(const TOptions& Options, TProjectRun& Run) {
  const std::string ConfigFile = ChangeFileExt(Run.MainFile, ".cfg");
  TCompilerConfig Config;
  std::string Disagreement;
  TProjectMessages Messages;
  {
    // Under the shared save lock: an IDE's save is seen before or after, never half done.
    TProjectLock Lock(Run.MainFile, TProjectLock::plShared,
                      WaitAtMost(Options.LockTimeout, [&Run](const std::string& Line) {
                        Run.Err("tavrin-cc: " + PrintableLines(Line) + "\n");
                      }));
    Config = ReadCompilerConfig(ConfigFile, [&Run](const std::string& Message) {
      Run.Err("tavrin-cc: warning: " + PrintableLines(Message) + "\n");
    });
    // Compared as compiled: by the switches just read, not by a second reading.
    std::array<bool, CompilerWarningCount> Off{};
    for (std::size_t I = 0; I < CompilerWarningCount; ++I) Off[I] = !Config.WarningSwitches[I];
    Disagreement = WarningsDisagreement(ChangeFileExt(Run.MainFile, ".tof"), ConfigFile, Off);
    Messages = ReadProjectMessages(Run.MainFile, Config.HiddenNumbers, Config.Switches);
    if (!Messages.Disagreement.empty()) Disagreement += (Disagreement.empty() ? "" : " ") + Messages.Disagreement;
  }
  if (Options.Check) {
    Run.Status = Disagreement.empty() ? "agree" : "disagree";
    if (Disagreement.empty()) return;
    Run.Err("tavrin-cc: " + PrintableLines(Disagreement) + "\n");
    Run.ExitCode = ExitFailure;
    return;
  }
  if (!Disagreement.empty()) Run.Err("tavrin-cc: warning: " + PrintableLines(Disagreement) + "\n");

  Run.Switches = Config.Switches;
  const bool Writing = Options.BaselineWrite || Options.BaselinePrune;
  if (!Options.BaselineWrite) Run.Baseline = BaselineFilterFor(Run.MainFile, Config.Switches);
  if (Options.BaselinePrune && !Run.Baseline)
    throw EFOpenError("There is no baseline \"" + BaselineFileName(Run.MainFile) + "\" to prune", ENOENT);
  Run.Log.SetAcceptor(Run.Baseline);
  // No line is kept: text is printed as it comes, JSON's messages and SARIF's results wait in a
  // temporary file for the head that says how the compile ended, a baseline written anew keeps
  // only its entries; so a compile's output of any length costs no memory a line.
  Run.Log.SetKeepLines(Options.KeepLines);
  if (!Options.KeepLines) {
    if (Options.Format == ofJson) Run.Json = std::make_shared<TJsonMessages>();
    if (!Options.Sarif.empty()) Run.Sarif = std::make_shared<TSarifResults>(Run, Options.ShowHidden);
  }
  const bool Keys = Options.BaselineWrite && !Options.KeepLines;

  TCompileRequest Request;
  Request.MainFile = Run.MainFile;
  // A baseline holds every unit's warnings: only a build that recompiles them all prints them.
  Request.Build = Options.Build || Writing;
  Request.WarningSwitches = Config.WarningSwitches;
  Request.ExtraSwitches = Config.Switches;
  Request.SwitchesOrigin = ConfigFile;
  Request.Output = Run.Output;
  Request.KeepMessages = false;  // Run.Log keeps what is read back
  Request.HiddenNumbers = KnownNumbers(Config.HiddenNumbers);
  if (Messages.OwnMessageFile) {
    // The .cfg names the project's message file; it is made current from the .tof's Errors=.
    TMessageSettings Settings;
    Settings.Errors = Messages.Errors;
    TCompileRequest Made;
    Made.MainFile = Run.MainFile;
    ApplyMessageSettings(Settings, Made);
    Request.ErrorNumbers = Made.ErrorNumbers;
    Request.OwnMessageSwitch = ProjectMessageSwitch(Run.MainFile);
  }
  if (Options.Werror) {
    // After the project's switches, so that the run's word is the last.
    Request.ExtraSwitches.push_back("-Sew");
    Request.SwitchesOrigin += " and --werror";
  }
  const bool Text = Options.Format == ofText;
  Run.Errors = 0;
  const TCompileResult Result = RunCompilerLogged(
      Request, Run.Log, Options.ShowHidden, ConfigFileNote(ExtractFileName(ConfigFile)),
      [&](const TShownMessage& Line) {
        // Counted as the lines come, beside the compiler, not after it.
        if (Line.Index >= 0 && !Line.Hidden && LineKind(Line.Text) == "error") ++Run.Errors;
        // Compared and counted as the compiler printed it; only the terminal sees it escaped.
        if (Text) Run.Out(PrintableText(Line.Text) + "\n");
      },
      [&](const TMessageView& View) {
        if (!Run.Json && !Run.Sarif && !Keys) return;
        const TCompilerMessage M = View.Copy();
        if (Run.Json) Run.Json->Add(M);
        if (Run.Sarif) Run.Sarif->Add(M);
        if (Keys && !M.Hidden && !M.Accepted)
          if (std::optional<TBaselineKey> Key = BaselineKeyOf(M.Text, Run.Folder, Run.Switches)) ++Run.Written[*Key];
      });
  Run.Compiled = true;
  Run.ExitCode = Result.ExitCode;
  if (Result.Signal != 0) {
    // The shell's 128 + n would read as the compiler's own verdict; the signal is named instead.
    Run.Err(Format("tavrin-cc: the compiler \"%s\" was ended by the signal %s\n",
                   {CompilerProgram, SignalDescription(Result.Signal)}));
    Run.ExitCode = ExitFailure;
  }
  Run.Status = Result.Succeeded ? "ok" : "failed";
  auto Note = [&](const std::string& Line) {
    if (!Line.empty()) Run.Err("tavrin-cc: " + PrintableLines(Line) + "\n");
  };
  if (Run.Baseline) {
    Note(AcceptedVerdictLine(Run.Log, Result.Succeeded));
    if (Request.Build && Result.Succeeded && !Options.BaselinePrune)
      Note(StaleLine(*Run.Baseline, "--baseline-prune removes them"));
  }
  if (Writing) {
    const std::string Name = ExtractFileName(BaselineFileName(Run.MainFile));
    if (!Result.Succeeded) {
      Note(Name + " not written: the compile failed, so it may not have printed every unit's warnings");
      return;
    }
    if (Options.BaselineWrite) {
      const TBaselineEntries Entries = Keys ? Run.Written : ShownWarnings(Run.Log, Run.Folder, Run.Switches);
      WriteBaseline(Run.MainFile, Entries);
      int Warnings = 0;
      for (const auto& Entry : Entries) Warnings += Entry.second;
      Note(Format("wrote %s: %d entries for %d warnings", {Name, static_cast<int>(Entries.size()), Warnings}));
    } else {
      const std::size_t Stale = Run.Baseline->Stale().size();
      if (Stale > 0) WriteBaseline(Run.MainFile, Run.Baseline->Pruned());
      Note(Format("pruned %s: %d stale entries removed or lowered, %d warnings not accepted left as they are",
                  {Name, static_cast<int>(Stale), Run.Log.ShownWarnings()}));
    }
  }
  if (Options.FailOnNew && Run.Log.ShownWarnings() > 0 && !Writing) {
    const int N = Run.Log.ShownWarnings();
    Note(Format("%d %s not accepted by %s (--fail-on-new)",
                {N, N == 1 ? "warning" : "warnings",
                 Run.Baseline ? Run.Baseline->Name()
                              : ExtractFileName(BaselineFileName(Run.MainFile)) + ", which is missing,"}));
    Run.Status = Result.Succeeded ? "new warnings" : Run.Status;
    if (Run.ExitCode == 0) Run.ExitCode = ExitFailure;
  }
}

}  // namespace

bool LinePlace(const std::string& Line, std::string& File, int& LineNo, int& Column) {
  std::smatch M;
  if (!std::regex_search(Line, M, PlaceRegex())) return false;
  File = M[1].str();
  if (!TryStrToInt(M[2].str(), LineNo)) return false;
  Column = 0;
  if (M[3].matched && !TryStrToInt(M[3].str(), Column)) return false;
  return true;
}

std::string LineKind(const std::string& Line) {
  // Asked of every line a compile prints: nothing is built to compare with.
  static constexpr struct {
    std::string_view Lead, Placed;
    const char* Kind;
  } Kinds[] = {{"Warning: ", ") Warning: ", "warning"},
               {"Error: ", ") Error: ", "error"},
               {"Fatal: ", ") Fatal: ", "error"},
               {"Note: ", ") Note: ", "note"},
               {"Hint: ", ") Hint: ", "hint"}};
  const std::string_view Text(Line);
  for (const auto& K : Kinds)
    if (Text.starts_with(K.Lead) || Text.find(K.Placed) != std::string_view::npos) return K.Kind;
  return {};
}

void RunProject(const TOptions& Options, TProjectRun& Run) {
  try {
    // Absolute, so that messages name the file whatever the current folder; as the IDE reads a
    // project name, so that a folder or a missing folder is the same error.
    Run.MainFile = ProjectPath(Run.Given);
    Run.Folder = ExtractFilePath(Run.MainFile);
    if (Options.Check && access(Run.MainFile.c_str(), F_OK) != 0 && errno == ENOENT)
      throw EProjectError(Format("The project \"%s\" is missing: there is nothing to check", {Run.MainFile}));
    CheckMainFile(Run.MainFile);
    CheckNotUnit(Run.MainFile);
    Compile(Options, Run);
  } catch (...) {
    Run.Err("tavrin-cc: " + PrintableLines(DescribeException(std::current_exception())) + "\n");
    Run.ExitCode = ExitFailure;
    Run.Status = "error";
  }
}
