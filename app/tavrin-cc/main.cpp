// tavrin-cc: compiles projects with Free Pascal, honouring the switches of their .cfg files.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/tavrin-cc/Json.h"
#include "app/tavrin-cc/MultiProject.h"
#include "app/tavrin-cc/Options.h"
#include "app/tavrin-cc/ProjectRun.h"
#include "app/tavrin-cc/Sarif.h"
#include "host/Compiler.h"
#include "host/CompilerGroups.h"
#include "rtl/Application.h"
#include "rtl/FileStreams.h"
#include "rtl/PacedOutput.h"
#include "rtl/PrintableText.h"
#include "rtl/SysUtils.h"

#ifndef TAVRIN_VERSION
// Must be a string literal, because main joins it to another literal for --version.
#define TAVRIN_VERSION "0.0.0"
#endif

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Starts the compiler once more, only to ask its version, so it is called after the projects' own
// runs are over.
void WriteSarif(const TOptions& Options, const std::vector<const TProjectRun*>& Runs) {
  TSarifTool Tool;
  Tool.Version = TAVRIN_VERSION;
  try {
    RunCompilerIn(
        {"-iV"}, "/",
        [&](const std::string& Line) {
          // Only the first non-empty line counts; later ones are ignored.
          if (Tool.CompilerVersion.empty()) Tool.CompilerVersion = Line;
        },
        coPipe);
  } catch (const Exception&) {
    // Without a compiler every run has said so; the log names no version.
  }
  Tool.Messages = CompilerMessageFile();
  WriteSarifLog(Options.Sarif, Runs, Tool, Options.ShowHidden);
}

// One project: its lines as they come, as ever.
int RunOne(const TOptions& Options) {
  // Needs at least one entry in Options.Projects, which main ensures by passing the expanded list
  // of exactly one.
  TProjectRun Run;
  Run.Given = Options.Projects.front();
  // Out writes to the descriptor, past stdio's buffer, so anything stdio still holds must leave
  // first to keep the order.
  std::fflush(stdout);
  // The lines are kept and written in large pieces, and soon enough that a slow compile's
  // progress shows; standard error waits for what is kept to be out.
  TPacedOutput Out(STDOUT_FILENO);
  Run.Out = [&Out](std::string_view S) { Out.Write(S); };
  Run.Err = [&Out](std::string_view S) {
    Out.Flush();
    std::fwrite(S.data(), 1, S.size(), stderr);
    std::fflush(stderr);
  };
  // JSON keeps the default coPipe even on a terminal.
  if (Options.Format == ofText) Run.Output = CompilerOutputFor(STDOUT_FILENO);
  RunProject(Options, Run);
  if (Options.Format == ofJson) WriteProjectJson(Run, [&Out](std::string_view S) { Out.Write(S); });
  // Puts the report out before the SARIF step, which may take time or throw.
  Out.Flush();
  if (!Options.Sarif.empty()) WriteSarif(Options, {&Run});
  return Run.ExitCode;
}

int RunMany(const TOptions& Options, const std::vector<std::string>& Projects) {
  // hardware_concurrency may return 0 when the count is unknown; max makes that one job.
  const int Jobs =
      Options.Jobs > 0 ? Options.Jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const bool Json = Options.Format == ofJson;
  const auto Runs = RunProjects(Options, Projects, Jobs, [&](const TProjectRun& Run) {
    if (Json) {
      // In JSON mode the kept lines go to standard error, so that standard output carries JSON
      // alone.
      if (!Run.Kept.empty()) std::fwrite(Run.Kept.data(), 1, Run.Kept.size(), stderr);
      WriteProjectJson(Run, [](std::string_view S) { std::fwrite(S.data(), 1, S.size(), stdout); });
    } else {
      const std::string Block = "== " + Run.Given + "\n" + Run.Kept;
      std::fwrite(Block.data(), 1, Block.size(), stdout);
    }
    std::fflush(stdout);
  });
  // The largest exit code decides: runs ending in 0, 2 and 1 make the whole return 2.
  int Worst = 0;
  for (const auto& Run : Runs) Worst = std::max(Worst, Run->ExitCode);
  if (!Json) {
    const std::string Table = "\n" + SummaryTable(Runs);
    std::fwrite(Table.data(), 1, Table.size(), stdout);
    std::fflush(stdout);
  }
  if (!Options.Sarif.empty()) {
    std::vector<const TProjectRun*> All;
    // Borrowed from Runs, which lives until the function returns.
    for (const auto& Run : Runs) All.push_back(Run.get());
    WriteSarif(Options, All);
  }
  return Worst;
}

}  // namespace

int main(int Argc, char** Argv) {
  // Called before anything below can start a compiler.
  EndCompilersWithTheProcess();
  try {
    TOptions Options = ParseCommandLine(Argc, Argv);
    const char* Keep = std::getenv("TAVRIN_CC_KEEP_LINES");
    // Only the exact value "1" turns this on; "true" or "01" leaves it off.
    Options.KeepLines = Keep != nullptr && std::string_view(Keep) == "1";
    if (Options.Help) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (Options.Version) {
      std::puts("tavrin-cc " TAVRIN_VERSION);
      return 0;
    }
    const std::vector<std::string> Projects = ExpandProjects(Options);
    // With Recursive, even a single project found takes the path with headings and a summary
    // table.
    if (Projects.size() == 1 && !Options.Recursive) {
      // RunOne reads Projects.front(), so the copy must carry the expanded name and not what was
      // typed.
      TOptions One = Options;
      One.Projects = Projects;
      return RunOne(One);
    }
    return RunMany(Options, Projects);
  } catch (const EUsageError& E) {
    // This handler must stay ahead of the catch-all, which would otherwise turn usage errors into
    // exit code 1.
    std::fprintf(stderr, "tavrin-cc: %s; see \"tavrin-cc --help\"\n", PrintableLines(E.Message()).c_str());
    return ExitUsage;
  } catch (...) {
    // Lets output already produced appear before the error message.
    std::fflush(stdout);
    std::fprintf(stderr, "tavrin-cc: %s\n", PrintableLines(DescribeException(std::current_exception())).c_str());
    return ExitFailure;
  }
}
