#include "host/CompilerQuestion.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "host/Compiler.h"
#include "host/KeptAnswers.h"
#include "rtl/Sha256.h"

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

bool Before(const timespec& A, const timespec& B) {
  return A.tv_sec < B.tv_sec || (A.tv_sec == B.tv_sec && A.tv_nsec < B.tv_nsec);
}

// A file system that keeps whole seconds (two, for FAT) cannot tell changes within one apart.
bool ChangedSince(const TFileStamp& Stamp, const timespec& Start) {
  if (Stamp.Changed.tv_nsec == 0) return Stamp.Changed.tv_sec + 2 > Start.tv_sec;
  return !Before(Stamp.Changed, Start);
}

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

std::atomic<int> QuestionLimitMs{5000};

std::mutex Lock;
std::map<std::string, TCompilerAnswer>& Answers() {
  static std::map<std::string, TCompilerAnswer> Kept;
  return Kept;
}

bool StillHolds(const TCompilerAnswer& Answer) {
  return std::all_of(Answer.Files.begin(), Answer.Files.end(),
                     [](const auto& File) { return StampOf(File.first) == File.second; });
}

std::vector<std::string> Remember(const std::string& Key, TCompilerAnswer Answer) {
  const std::lock_guard<std::mutex> Guard(Lock);
  if (Answers().size() >= MostKept) Answers().clear();
  return Answers().insert_or_assign(Key, std::move(Answer)).first->second.Lines;
}

}  // namespace

int CompilerQuestionLimitMs() { return QuestionLimitMs; }
void SetCompilerQuestionLimitMs(int LimitMs) { QuestionLimitMs = LimitMs; }

std::vector<std::string> AskCompiler(const std::vector<std::string>& Args, const std::string& Dir) {
  const std::string Compiler = FindOnPath(CompilerProgram);
  if (Compiler.empty()) return RunCompilerIn(Args, Dir, nullptr, coPipe).Messages;  // which says so
  std::string Key = Compiler + '\n' + Dir + '\n';
  for (const std::string& Arg : Args) (Key += Arg) += '\0';
  (Key += '\n') += Environment();
  {
    const std::lock_guard<std::mutex> Guard(Lock);
    const auto Found = Answers().find(Key);
    if (Found != Answers().end() && StillHolds(Found->second)) return Found->second.Lines;
  }
  // Kept by an earlier run.
  const std::string Digest = Sha256Hex(Key);
  if (std::optional<TCompilerAnswer> Kept = ReadKeptAnswer(Digest); Kept && StillHolds(*Kept))
    return Remember(Key, std::move(*Kept));

  // A file changed at or after this instant may have changed after the compiler read it, or
  // change again within the same tick of the file system's clock and look the same.
  timespec Start{};
  clock_gettime(CLOCK_REALTIME_COARSE, &Start);
  TCompilerAnswer Answer;
  // Nobody watches these lines arrive: a pipe, not a terminal.
  Answer.Lines = RunCompilerIn(Args, Dir, nullptr, coPipe, true, QuestionLimitMs).Messages;
  for (std::string& File : FilesDeciding(Compiler, Args, Dir, Answer.Lines)) {
    const TFileStamp Stamp = StampOf(File);
    if (Stamp.Exists && ChangedSince(Stamp, Start)) return Answer.Lines;
    Answer.Files.emplace_back(std::move(File), Stamp);
  }
  KeepAnswer(Digest, Answer);
  return Remember(Key, std::move(Answer));
}
