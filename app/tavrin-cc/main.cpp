// tavrin-cc: compiles a project with Free Pascal, honouring the switches of its .cfg file.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tavrin-cc/ConfigFile.h"
#include "host/CompilerMessages.h"
#include "host/MessageAgreement.h"
#include "host/MessageSettings.h"
#include "host/Project.h"
#include "host/ProjectLock.h"
#include "host/WarningsAgreement.h"
#include "rtl/Application.h"
#include "rtl/PacedOutput.h"
#include "rtl/SysUtils.h"

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0.0.0"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "Usage: tavrin-cc [-B] [--show-hidden] [--] PROJECT\n"
    "       tavrin-cc --check [--] PROJECT\n"
    "Compiles the project PROJECT (its main file, \"hello.tpr\"; a name without an extension gets\n"
    "\".tpr\") with the Free Pascal compiler \"fpc\", using the switches in the project's .cfg file\n"
    "beside it (\"hello.cfg\"). A line \"-w-NAME\" there hides one warning; the names are\n"
    "SYMBOL_DEPRECATED, SYMBOL_LIBRARY, SYMBOL_PLATFORM, UNIT_LIBRARY, UNIT_PLATFORM and\n"
    "UNIT_DEPRECATED. Every other line is passed on to the compiler as one switch. The program\n"
    "and its units go to the folder \"out\" beside the main file. When warnings are hidden, the\n"
    "compiler's count of warnings is replaced by one that says how many each line hid. Where a\n"
    "source's {$WARN} or {$WARNINGS}, a -Sew in any configuration the compiler reads, or a -Fr\n"
    "could decide about them, the compiler hides them itself and a first line says why.\n"
    "\n"
    "Before compiling it compares the .cfg's \"-w-\" lines with the section [Warnings] of the\n"
    "project's .tof and warns when they disagree, as a save that was cut short leaves them.\n"
    "\n"
    "  -B, --build   recompile every unit, not only those that changed\n"
    "      --show-hidden  print the hidden warnings too, marked \"[hidden]\"\n"
    "      --check   only compare the .cfg with the .tof: exit 0 when they agree, 1 when not\n"
    "  -h, --help    show this help and exit\n"
    "      --version show the version and exit\n"
    "\n"
    "Exit status: the compiler's (0 when it succeeded), 2 for a wrong command line, 1 for any\n"
    "other error; with --check 0 or 1 as above.\n";

class EUsageError : public Exception {
  using Exception::Exception;
};

struct TOptions {
  bool Help = false;
  bool Version = false;
  bool Build = false;
  bool ShowHidden = false;
  bool Check = false;
  std::string Project;
};

TOptions ParseCommandLine(int Argc, char** Argv) {
  TOptions Options;
  bool OptionsEnded = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
      if (Arg == "--")
        OptionsEnded = true;
      else if (Arg == "--help" || Arg == "-h")
        Options.Help = true;
      else if (Arg == "--version")
        Options.Version = true;
      else if (Arg == "-B" || Arg == "--build")
        Options.Build = true;
      else if (Arg == "--show-hidden")
        Options.ShowHidden = true;
      else if (Arg == "--check")
        Options.Check = true;
      else
        throw EUsageError(Format("Unknown option \"%s\"", {Arg}));
      continue;
    }
    if (!Options.Project.empty()) throw EUsageError(Format("Only one project can be compiled, not also \"%s\"", {Arg}));
    if (Arg.empty()) throw EUsageError("The project name is empty");
    Options.Project = Arg;
  }
  if (!Options.Help && !Options.Version && Options.Project.empty()) throw EUsageError("No project given");
  return Options;
}

int Compile(const TOptions& Options) {
  // Absolute, so that messages name the file whatever the current folder; as the IDE reads a
  // project name, so that a folder or a missing folder is the same error.
  const std::string MainFile = ProjectPath(Options.Project);
  CheckMainFile(MainFile);
  const std::string ConfigFile = ChangeFileExt(MainFile, ".cfg");
  TCompilerConfig Config;
  std::string Disagreement;
  TProjectMessages Messages;
  {
    // Under the shared save lock: an IDE's save is seen before or after, never half done.
    TProjectLock Lock(MainFile, TProjectLock::plShared);
    Config = ReadCompilerConfig(ConfigFile, [](const std::string& Message) {
      std::fprintf(stderr, "tavrin-cc: warning: %s\n", Message.c_str());
    });
    // Compared as compiled: by the switches just read, not by a second reading.
    std::array<bool, CompilerWarningCount> Off{};
    for (std::size_t I = 0; I < CompilerWarningCount; ++I) Off[I] = !Config.WarningSwitches[I];
    Disagreement = WarningsDisagreement(ChangeFileExt(MainFile, ".tof"), ConfigFile, Off);
    Messages = ReadProjectMessages(MainFile, Config.HiddenNumbers, Config.Switches);
    if (!Messages.Disagreement.empty()) Disagreement += (Disagreement.empty() ? "" : " ") + Messages.Disagreement;
  }
  if (Options.Check) {
    if (Disagreement.empty()) return 0;
    std::fprintf(stderr, "tavrin-cc: %s\n", Disagreement.c_str());
    return ExitFailure;
  }
  if (!Disagreement.empty()) std::fprintf(stderr, "tavrin-cc: warning: %s\n", Disagreement.c_str());

  TCompileRequest Request;
  Request.MainFile = MainFile;
  Request.Build = Options.Build;
  Request.WarningSwitches = Config.WarningSwitches;
  Request.ExtraSwitches = Config.Switches;
  Request.SwitchesOrigin = ConfigFile;
  Request.HiddenNumbers = KnownNumbers(Config.HiddenNumbers);
  if (Messages.OwnMessageFile) {
    TMessageSettings Settings;
    Settings.Errors = Messages.Errors;
    TCompileRequest Made;
    Made.MainFile = MainFile;
    ApplyMessageSettings(Settings, Made);  // makes the file current; the .cfg names it already
    Request.ErrorNumbers = Made.ErrorNumbers;
    Request.OwnMessageSwitch = ProjectMessageSwitch(MainFile);
  }
  std::fflush(stderr);
  std::fflush(stdout);
  // The lines are kept and written in large pieces, and soon enough that a slow compile's
  // progress shows; an error below unwinds through the flush before it is printed.
  TPacedOutput Out(STDOUT_FILENO);
  TCompilerMessageLog Log;
  const TCompileResult Result = RunCompilerLogged(
      Request, Log, Options.ShowHidden, ConfigFileNote(ExtractFileName(ConfigFile)), [&Out](const TShownMessage& Line) {
        Out.Write(Line.Text);
        Out.Write("\n");
      });
  Out.Flush();
  return Result.ExitCode;
}

}  // namespace

int main(int Argc, char** Argv) {
  try {
    const TOptions Options = ParseCommandLine(Argc, Argv);
    if (Options.Help) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (Options.Version) {
      std::puts("tavrin-cc " TAVRIN_VERSION);
      return 0;
    }
    return Compile(Options);
  } catch (const EUsageError& E) {
    std::fprintf(stderr, "tavrin-cc: %s\nTry \"tavrin-cc --help\".\n", E.Message().c_str());
    return ExitUsage;
  } catch (...) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavrin-cc: %s\n", DescribeException(std::current_exception()).c_str());
    return ExitFailure;
  }
}
