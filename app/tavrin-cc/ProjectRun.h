// One project's compile (or check) by tavrin-cc: its output, its messages and how it ended, for
// the text, the table, SARIF and JSON alike.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tavrin-cc/Options.h"
#include "host/Baseline.h"
#include "host/CompilerMessages.h"

class TJsonMessages;
class TSarifResults;

struct TProjectRun {
  std::string Given;     // as named on the command line
  std::string MainFile;  // absolute; empty when it could not be made
  std::string Folder;    // the main file's folder, with a trailing "/"
  std::vector<std::string> Switches;
  TCompilerMessageLog Log;
  std::shared_ptr<TBaselineFilter> Baseline;
  bool Compiled = false;  // the compiler ran to its end
  int ExitCode = 0;
  std::string Status;  // for the table: "ok", "new warnings", "failed", "error", "agree", ...
  int Errors = 0;      // shown lines of kind Error or Fatal

  // Where the run's lines go: standard output, standard error.
  std::function<void(std::string_view)> Out, Err;
  // A terminal only where Out is one and prints each line as it comes.
  TCompilerOutput Output = coPipe;
  // What the sinks kept, for a run whose output waits its turn.
  std::string Kept;

  // Without kept lines, what JSON, SARIF and a baseline written anew need, made as the lines come:
  // the messages' objects, the results, the shown warnings' keys. Null or empty when not asked for.
  std::shared_ptr<TJsonMessages> Json;
  std::shared_ptr<TSarifResults> Sarif;
  TBaselineEntries Written;
  std::string SarifBase = "PROJECT";  // the base its SARIF results' files are relative to
};

// Compiles (or with --check compares) Run.Given as Options say, writing to Run's sinks. Every
// failure is caught and ends in Run.ExitCode and Run.Status, its message written to Err.
void RunProject(const TOptions& Options, TProjectRun& Run);

// Where a compiler line points: file (as printed), line, column; false for a line without a place.
bool LinePlace(const std::string& Line, std::string& File, int& LineNo, int& Column);
// "warning", "error", "note", "hint" by the line's kind; empty for a line without one.
std::string LineKind(const std::string& Line);
