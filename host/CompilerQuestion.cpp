#include "host/CompilerQuestion.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

#include "host/Compiler.h"

namespace fs = std::filesystem;

namespace {

// What the compiler says about the files it depends on, under -vt.
constexpr std::string_view Searched = "Configfile search: ";
constexpr std::string_view Reading = "Reading options from file ";
// "Error: /usr/bin/ppcx64 returned an error exitcode": the compiler proper, which the question
// (it names no source) always makes fail.
constexpr std::string_view ErrorPrefix = "Error: ";
constexpr std::string_view ReturnedError = " returned an error exitcode";

// More answers than projects a process compiles is a sign of a changing environment; the
// oldest are of no more use than the newest.
constexpr std::size_t MostKept = 64;

struct TStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};
};

bool Same(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }
bool Before(const timespec& A, const timespec& B) {
  return A.tv_sec < B.tv_sec || (A.tv_sec == B.tv_sec && A.tv_nsec < B.tv_nsec);
}

bool operator==(const TStamp& A, const TStamp& B) {
  return A.Exists == B.Exists && A.Device == B.Device && A.Inode == B.Inode && A.Size == B.Size &&
         Same(A.Modified, B.Modified) && Same(A.Changed, B.Changed);
}

TStamp StampOf(const std::string& Path) {
  struct stat S {};
  if (stat(Path.c_str(), &S) != 0) return {};
  return {true, S.st_dev, S.st_ino, S.st_size, S.st_mtim, S.st_ctim};
}

// A file system that keeps whole seconds (two, for FAT) cannot tell changes within one apart.
bool ChangedSince(const TStamp& Stamp, const timespec& Start) {
  if (Stamp.Changed.tv_nsec == 0) return Stamp.Changed.tv_sec + 2 > Start.tv_sec;
  return !Before(Stamp.Changed, Start);
}

struct TAnswer {
  std::vector<std::pair<std::string, TStamp>> Files;
  std::vector<std::string> Lines;
};

std::string InFolder(std::string_view Path, const std::string& Dir) {
  return (fs::path(Dir) / fs::path(std::string(Path))).lexically_normal().string();
}

// The files whose change can change the answer, named by the switches, by the compiler, or
// looked for without a word.
std::vector<std::string> FilesDeciding(const std::string& Compiler, const std::vector<std::string>& Args,
                                       const std::string& Dir, const std::vector<std::string>& Lines) {
  std::vector<std::string> Files{Compiler, InFolder("fpc.cfg", Dir)};
  for (const std::string& Arg : Args) {
    if (Arg.size() > 1 && Arg[0] == '@') Files.push_back(InFolder(std::string_view(Arg).substr(1), Dir));
    if (Arg.size() > 3 && Arg.starts_with("-Fr")) Files.push_back(InFolder(std::string_view(Arg).substr(3), Dir));
  }
  for (const std::string& Line : Lines) {
    for (const std::string_view Tag : {Searched, Reading})
      if (const std::size_t At = Line.find(Tag); At != std::string::npos)
        Files.push_back(InFolder(std::string_view(Line).substr(At + Tag.size()), Dir));
    if (Line.starts_with(ErrorPrefix) && Line.ends_with(ReturnedError))
      Files.push_back(std::string(
          std::string_view(Line).substr(ErrorPrefix.size(), Line.size() - ErrorPrefix.size() - ReturnedError.size())));
  }
  std::sort(Files.begin(), Files.end());
  Files.erase(std::unique(Files.begin(), Files.end()), Files.end());
  return Files;
}

// The whole environment, in order: which of its variables the compiler and its configuration
// files read is the compiler's business.
std::string Environment() {
  std::vector<std::string_view> Variables;
  for (char** V = environ; V && *V; ++V) Variables.emplace_back(*V);
  std::sort(Variables.begin(), Variables.end());
  std::string All;
  for (const std::string_view V : Variables) (All += V) += '\0';
  return All;
}

std::mutex Lock;
std::map<std::string, TAnswer>& Answers() {
  static std::map<std::string, TAnswer> Kept;
  return Kept;
}

}  // namespace

std::vector<std::string> AskCompiler(const std::vector<std::string>& Args, const std::string& Dir) {
  const std::string Compiler = FindOnPath(CompilerProgram);
  if (Compiler.empty()) return RunCompilerIn(Args, Dir, nullptr, coPipe).Messages;  // which says so
  std::string Key = Compiler + '\n' + Dir + '\n';
  for (const std::string& Arg : Args) (Key += Arg) += '\0';
  (Key += '\n') += Environment();
  {
    const std::lock_guard<std::mutex> Guard(Lock);
    const auto Found = Answers().find(Key);
    if (Found != Answers().end() && std::all_of(Found->second.Files.begin(), Found->second.Files.end(),
                                                [](const auto& File) { return StampOf(File.first) == File.second; }))
      return Found->second.Lines;
  }

  // A file changed at or after this instant may have changed after the compiler read it, or
  // change again within the same tick of the file system's clock and look the same.
  timespec Start{};
  clock_gettime(CLOCK_REALTIME_COARSE, &Start);
  TAnswer Answer;
  // Nobody watches these lines arrive: a pipe, not a terminal.
  Answer.Lines = RunCompilerIn(Args, Dir, nullptr, coPipe).Messages;
  for (std::string& File : FilesDeciding(Compiler, Args, Dir, Answer.Lines)) {
    const TStamp Stamp = StampOf(File);
    if (Stamp.Exists && ChangedSince(Stamp, Start)) return Answer.Lines;
    Answer.Files.emplace_back(std::move(File), Stamp);
  }
  const std::lock_guard<std::mutex> Guard(Lock);
  if (Answers().size() >= MostKept) Answers().clear();
  return Answers().insert_or_assign(Key, std::move(Answer)).first->second.Lines;
}
