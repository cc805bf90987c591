// What the tests of every layer share: temporary folders, whole files, running programs.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it, also
// after a test made parts of it read-only.
class TTempFolder {
public:
  explicit TTempFolder(const std::string& Prefix = "tavrin-test");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const noexcept { return FPath; }
  std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }
  // The names in the folder (or its sub-folder Sub), sorted: shows no temporary was left.
  std::vector<std::string> Names(const std::string& Sub = "") const;

private:
  std::filesystem::path FPath;
};

// Writes Bytes as the whole file (folders made as needed); raises on failure.
void WriteFile(const std::filesystem::path& File, const std::string& Bytes, bool Executable = false);
// The whole file; raises when it cannot be read.
std::string ReadFile(const std::filesystem::path& File);
std::vector<std::string> SplitLines(const std::string& Text);
// The lines of Text between the first two lines that equal Mark (a script's "say" marker prints
// as "== TEXT"); Marks, when given, gets how many such lines there were.
std::vector<std::string> LinesBetween(const std::string& Text, const std::string& Mark, int* Marks = nullptr);
// The lines, each ended with "\n".
std::string JoinLines(const std::vector<std::string>& Lines);
// A compiler output for comparing: the time its "(1008) 82 lines compiled, 0.1 sec" took is cut.
std::vector<std::string> WithoutCompileTime(std::vector<std::string> Lines);

struct TRun {
  int ExitCode = -1;  // 128 + n when signal n ended it
  std::string Out;
  std::string Err;
};

struct TRunOptions {
  std::filesystem::path Dir;                              // working folder; empty: the current one
  std::map<std::string, std::optional<std::string>> Env;  // set (or, with no value, unset) these
  std::string Input;                                      // standard input
};

// Runs Program (a path) with Args, without a shell, and waits for it.
TRun RunProgram(const std::string& Program, const std::vector<std::string>& Args, const TRunOptions& Options = {});
// Program's path in a folder of PATH; empty when it is in none.
std::string FindInPath(const std::string& Program);
// A program of the build: build/bin/NAME.
std::string BuiltProgram(const std::string& Name);
// A stand-in `fpc` in Folder/bin that appends its arguments, as a line, to Folder/calls, runs the
// shell line Extra, and then the compiler Real with its arguments.
void WriteLoggingCompiler(const TTempFolder& Folder, const std::string& Real, const std::string& Extra = "");

// The compiler's message numbers of the six warnings (deprecated, library, platform symbol;
// library, platform, deprecated unit), written out here so that no test reads them from the
// table it tests.
extern const std::array<std::vector<int>, 6> ExpectedWarningNumbers;
// Which of the six warnings a compiler output reports, by those numbers.
std::array<bool, 6> ReportedWarnings(const std::string& CompilerOutput);

// The sample project copied into Folder; returns the main file.
std::string CopySample(const TTempFolder& Folder);
// The test projects of testsupport/fixtures copied into the folder Dir (made as needed); returns
// the main file of the one named, Dir/NAME.tpr. "plain": deprecated unit and symbol (twice)
// without a reason, a library symbol and an uninitialised variable; "broken": warnings, then an
// error; "notes": notes, hints (a parameter and a unit not used) and an uninitialised variable.
std::string CopyFixture(const std::string& Name, const std::filesystem::path& Dir);
// A program that makes the compiler print Warnings warnings, in turn a deprecated symbol whose
// message is long enough to wrap on an 80-column pane and a library symbol, written as Dir/many.tpr
// with an empty .tof; returns the main file.
std::string WriteWarningProgram(const std::filesystem::path& Dir, int Warnings);

// A program whose one unit takes the compiler seconds: time enough to act during its compile
// (slow.tpr and bulk.pas in Folder).
void WriteSlowProject(const std::filesystem::path& Folder);
// Pid and all its descendants, as /proc lists them now.
std::vector<pid_t> ProcessTree(pid_t Pid);
// True while Pid runs: it exists and is no zombie waiting to be reaped.
bool IsRunning(pid_t Pid);
// Whether Condition holds within Limit, asked every 10 ms: for what the system finishes after a
// call returns, such as a killed process's end.
bool Within(std::chrono::milliseconds Limit, const std::function<bool()>& Condition);
