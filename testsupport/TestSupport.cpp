/*
 * Gives tests their disk and process tools: temporary folders, whole-file reading and writing,
 * generated or copied projects, a program runner and looks into /proc. RunProgram builds on the
 * others, since it keeps a program's three standard streams as files in a TTempFolder of its own
 * and reads them back once the program has ended. File helpers throw on failure, so a broken setup
 * stops a test at its cause.
 */
#include "testsupport/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
extern char** environ;

TTempFolder::TTempFolder(const std::string& Prefix) {
  // mkdtemp overwrites the six X's in this buffer with the name it chose, so the string must be
  // writable and is kept as the path afterwards.
  std::string Pattern = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  FPath = Pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  // Entries of a folder without write permission cannot be deleted, so the owner's rights come
  // back first. The walk visits a folder before it descends into it, which lets the loop open up
  // each level in time.
  fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, Ignored);
  for (auto& E : fs::recursive_directory_iterator(FPath, Ignored))
    if (E.is_directory(Ignored)) fs::permissions(E.path(), fs::perms::owner_all, fs::perm_options::add, Ignored);
  fs::remove_all(FPath, Ignored);
}

std::vector<std::string> TTempFolder::Names(const std::string& Sub) const {
  std::vector<std::string> Result;
  for (auto& E : fs::directory_iterator(Sub.empty() ? FPath : FPath / Sub))
    Result.push_back(E.path().filename().string());
  std::sort(Result.begin(), Result.end());
  return Result;
}

void WriteFile(const fs::path& File, const std::string& Bytes, bool Executable) {
  if (File.has_parent_path()) fs::create_directories(File.parent_path());
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out << Bytes;
  // Closing flushes the buffer, so a full disk shows in the stream's state only after this; the
  // check has to follow it.
  Out.close();
  if (!Out) throw std::runtime_error("cannot write " + File.string());
  if (Executable) fs::permissions(File, fs::perms::owner_all);
}

std::string ReadFile(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + File.string());
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A final line break adds no empty line: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

TRun RunProgram(const std::string& Program, const std::vector<std::string>& Args, const TRunOptions& Options) {
  TTempFolder Io("tavrin-run");
  // Files rather than pipes: a program that writes much to both outputs can't block on a full pipe
  // while the parent waits for its end.
  const std::string InFile = Io / "in", OutFile = Io / "out", ErrFile = Io / "err";
  WriteFile(InFile, Options.Input);

  // Argv points into these strings, so Owned must be complete before the pointers are taken and
  // must live until the spawn. EnvOwned and Envp follow the same rule.
  std::vector<std::string> Owned{Program};
  Owned.insert(Owned.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& A : Owned) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  std::vector<std::string> EnvOwned;
  for (char** E = environ; *E; ++E) {
    const std::string Entry(*E);
    const std::string Name = Entry.substr(0, Entry.find('='));
    // Inherited variables named in Options.Env are left out here; the next loop adds back those
    // that have a value. A name without a value is thereby unset, and no name appears twice.
    if (!Options.Env.count(Name)) EnvOwned.push_back(Entry);
  }
  for (const auto& [Name, Value] : Options.Env)
    if (Value) EnvOwned.push_back(Name + "=" + *Value);
  std::vector<char*> Envp;
  for (std::string& E : EnvOwned) Envp.push_back(E.data());
  Envp.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (!Options.Dir.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Options.Dir.c_str());
  posix_spawn_file_actions_addopen(&Actions, 0, InFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t Pid = 0;
  const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) throw std::runtime_error("cannot start " + Program + ": " + std::strerror(Error));
  int Status = 0;
  // A signal caught by the test process can interrupt the wait, which is then simply repeated.
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  TRun Run;
  // A program killed by signal 9 gives 128 + 9 = 137, as a shell would report it.
  Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  Run.Out = ReadFile(OutFile);
  Run.Err = ReadFile(ErrFile);
  return Run;
}

// Takes the first match in PATH order, as a shell does, but skips empty entries, which a shell
// would read as the current folder.
std::string FindInPath(const std::string& Program) {
  const char* Path = std::getenv("PATH");
  std::istringstream In(Path ? Path : "");
  for (std::string Dir; std::getline(In, Dir, ':');)
    if (!Dir.empty() && access((fs::path(Dir) / Program).c_str(), X_OK) == 0) return (fs::path(Dir) / Program).string();
  return {};
}

std::string BuiltProgram(const std::string& Name) { return (fs::path(TAVRIN_BIN_DIR) / Name).string(); }

// "$*" joins the arguments into one line for the log, while "$@" hands them on unchanged. Because
// of exec the real compiler replaces the shell, so its exit status is what the caller sees. Extra
// runs after the logging and before the compiler.
void WriteLoggingCompiler(const TTempFolder& Folder, const std::string& Real, const std::string& Extra) {
  WriteFile(Folder.Path() / "bin" / "fpc",
            "#!/bin/sh\necho \"$*\" >>'" + (Folder / "calls") + "'\n" + Extra + "\nexec '" + Real + "' \"$@\"\n", true);
}

const std::array<std::vector<int>, 6> ExpectedWarningNumbers{
    {{5043, 5066}, {5065}, {5044}, {5077}, {5076}, {5074, 5075}}};

std::array<bool, 6> ReportedWarnings(const std::string& Output) {
  const std::string Mark = "Warning: (";
  std::array<bool, 6> Reported{};
  // atoi stops at the closing bracket: "Warning: (5066)" yields 5066, found in the first list, so
  // Reported[0] is set. Numbers in none of the lists are ignored.
  for (size_t At = Output.find(Mark); At != std::string::npos; At = Output.find(Mark, At + 1)) {
    const int Number = std::atoi(Output.c_str() + At + Mark.size());
    for (std::size_t I = 0; I < 6; ++I)
      if (std::find(ExpectedWarningNumbers[I].begin(), ExpectedWarningNumbers[I].end(), Number) !=
          ExpectedWarningNumbers[I].end())
        Reported[I] = true;
  }
  return Reported;
}

std::string CopySample(const TTempFolder& Folder) {
  for (const auto& Entry : fs::directory_iterator(fs::path(TAVRIN_SOURCE_DIR) / "examples" / "hello"))
    if (Entry.is_regular_file()) fs::copy_file(Entry.path(), Folder.Path() / Entry.path().filename());
  return Folder / "hello.tpr";
}

std::string WriteWarningProgram(const fs::path& Dir, int Warnings) {
  // In routines of a thousand calls: one block of 100,000 statements is more than the compiler
  // takes.
  constexpr int PerRoutine = 1000;
  std::string Source =
      "program many;\n"
      "procedure Old; deprecated 'call the routine that replaced this one, which the unit of greetings offers';\n"
      "begin\nend;\n"
      "procedure Lib; library;\nbegin\nend;\n";
  // Rounds up: 2500 warnings need (2500 + 999) / 1000 = 3 routines, of which P0 and P1 hold 1000
  // calls each and P2 the last 500. With 0 there are no routines and the main block is empty.
  const int Routines = (Warnings + PerRoutine - 1) / PerRoutine;
  for (int R = 0; R < Routines; ++R) {
    Source += "procedure P" + std::to_string(R) + ";\nbegin\n";
    for (int I = R * PerRoutine; I < std::min(Warnings, (R + 1) * PerRoutine); ++I)
      Source += I % 2 == 0 ? "  Old;\n" : "  Lib;\n";
    Source += "end;\n";
  }
  Source += "begin\n";
  for (int R = 0; R < Routines; ++R) Source += "  P" + std::to_string(R) + ";\n";
  Source += "end.\n";
  fs::create_directories(Dir);
  WriteFile(Dir / "many.tpr", Source);
  WriteFile(Dir / "many.tof", "");
  return (Dir / "many.tpr").string();
}

std::string CopyFixture(const std::string& Name, const fs::path& Dir) {
  fs::create_directories(Dir);
  for (const auto& Entry : fs::directory_iterator(fs::path(TAVRIN_SOURCE_DIR) / "testsupport" / "fixtures"))
    if (Entry.is_regular_file())
      fs::copy_file(Entry.path(), Dir / Entry.path().filename(), fs::copy_options::overwrite_existing);
  return (Dir / (Name + ".tpr")).string();
}

std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\n";
  return Text;
}

// "(1008) 82 lines compiled, 0.1 sec" becomes "(1008) 82 lines compiled". A line with that start
// but no comma stays whole.
std::vector<std::string> WithoutCompileTime(std::vector<std::string> Lines) {
  for (std::string& L : Lines)
    if (L.rfind("(1008) ", 0) == 0) L = L.substr(0, L.find(','));
  return Lines;
}

// The time goes into compiling 40,000 small functions; none is called, so the program itself does
// next to nothing.
void WriteSlowProject(const std::filesystem::path& Folder) {
  std::string Unit = "unit bulk;\ninterface\nprocedure Run;\nimplementation\n";
  for (int I = 0; I < 40000; ++I)
    Unit += "function F" + std::to_string(I) + "(A: Integer): Integer;\nbegin\n  F" + std::to_string(I) + " := A * " +
            std::to_string(I % 7) + " + 1;\nend;\n";
  Unit += "procedure Run;\nbegin\nend;\nend.\n";
  WriteFile(Folder / "bulk.pas", Unit);
  WriteFile(Folder / "slow.tpr", "program slow;\nuses bulk;\nbegin\n  Run;\nend.\n");
}

std::vector<pid_t> ProcessTree(pid_t Pid) {
  std::vector<pid_t> All{Pid};
  // The list grows while it is walked, which reaches grandchildren too. An index is used because
  // push_back may invalidate iterators. A process that has gone just adds no children.
  for (std::size_t I = 0; I < All.size(); ++I) {
    std::ifstream Children("/proc/" + std::to_string(All[I]) + "/task/" + std::to_string(All[I]) + "/children");
    for (pid_t Child; Children >> Child;) All.push_back(Child);
  }
  return All;
}

bool IsRunning(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line)) return false;
  // The state letter follows the program's name, which stands in brackets and may itself hold
  // spaces or brackets, so the last ')' is the one to count from. In "123 (a) b) S 1" this finds
  // 'S'. Z is a zombie, X a dead process.
  const std::size_t Close = Line.rfind(')');
  return Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] != 'Z' && Line[Close + 2] != 'X';
}

std::vector<std::string> LinesBetween(const std::string& Text, const std::string& Mark, int* Marks) {
  std::vector<std::string> Lines;
  int Seen = 0;
  for (const std::string& L : SplitLines(Text)) {
    if (L == Mark) {
      ++Seen;
      continue;
    }
    // Only lines after the first mark and before the second are kept. Counting goes on to the end,
    // so the caller can tell a missing mark (0, no lines) or an open end (1, all lines to the end)
    // from a proper pair.
    if (Seen == 1) Lines.push_back(L);
  }
  if (Marks) *Marks = Seen;
  return Lines;
}

bool Within(std::chrono::milliseconds Limit, const std::function<bool()>& Condition) {
  for (const auto Until = std::chrono::steady_clock::now() + Limit; std::chrono::steady_clock::now() < Until;
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (Condition()) return true;
  // One last question after the limit, so a condition that came true during the final sleep still
  // counts, and a limit of zero asks once.
  return Condition();
}
