// The plug-in's open and save hooks on options files of every shape and of 1 KB to 64 MB, beside the
// floors measured in the same run: reading the file, and reading it and writing it by atomic
// replacement. After the timed runs, each case runs once more in a process of its own, as the IDE
// calls the hook, for the time of that first call and the memory it adds; then one table of it all.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/IniShapes.h"
#include "bench/IniTable.h"
#include "rtl/AtomicFile.h"
#include "rtl/IniFiles.h"

namespace {

constexpr int64_t Sizes[] = {1 << 10, 1 << 20, 16 << 20, 64 << 20};

std::string GFolder;

// The case's file, written when first asked for: a run of a few cases writes only theirs.
std::string FileOf(const TShapeCase& Case, int64_t Size) {
  static std::map<std::string, bool> Written;
  std::string File = GFolder + "/" + Case.Name() + "-" + std::to_string(Size) + ".tof";
  if (!Written[File]) {
    AtomicWriteFile(File, Case.Shape->Make(static_cast<size_t>(Size), Case.Eol));
    Written[File] = true;
  }
  return File;
}

void Register(TResults& Results) {
  for (const TShapeCase& Case : ShapeCases())
    for (int64_t Size : Sizes) {
      const std::string Key = Case.Name() + "/" + std::to_string(Size);
      // Wall time, and short runs: the table's ratios come from the batches in turn below, these
      // only give the times in microseconds. A run to half a second of CPU time kept a save, which
      // waits on the disk's syncs most of its time, going for minutes; a save runs a fixed number
      // of calls instead (fewer for a larger file), a read for a twentieth of a second.
      const int64_t Saves = Size >= (16 << 20) ? 3 : Size >= (1 << 20) ? 8 : 16;
      auto Add = [&](const char* Kind, bool Writes, auto Body) {
        benchmark::internal::Benchmark* B = benchmark::RegisterBenchmark(
            (std::string(Kind) + "/" + Key).c_str(), [&Case, Size, Body](benchmark::State& State) {
              const std::string File = FileOf(Case, Size);
              // Each save writes the opposite of what is stored.
              bool Value = TIniFile(File).ReadBool("Warnings", "SymbolDeprecated", true);
              // One call first, so that a short run does not time a floor growing its kept buffer.
              Body(File, Value = !Value);
              for (auto _ : State) Body(File, Value = !Value);
            });
        B->Unit(benchmark::kMicrosecond)->UseRealTime();
        if (Writes)
          B->Iterations(Saves);
        else
          B->MinTime(0.05);
      };
      Add(KindOpen, false, [](const std::string& F, bool) { OpenHook(F); });
      Add(KindRead, false, [](const std::string& F, bool) { ReadFloor(F); });
      Add(KindSave, true, [](const std::string& F, bool V) { SaveHook(F, V); });
      Add(KindReplace, true, [](const std::string& F, bool) { ReplaceFloor(F); });
      Results.Expect(Key, Size);
    }
}

// Peak and current resident memory of this process, in bytes.
size_t StatusBytes(const char* Field) {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.rfind(Field, 0) == 0) return std::stoull(Line.substr(Line.find(':') + 1)) * 1024;
  return 0;
}

void Call(const std::string& Kind, const std::string& File, bool Value) {
  if (Kind == KindOpen)
    OpenHook(File);
  else if (Kind == KindSave)
    SaveHook(File, Value);
  else if (Kind == KindRead)
    ReadFloor(File);
  else
    ReplaceFloor(File);
}

// In the child: the time of the first call, then "<nanoseconds> <bytes a second call added at its
// peak>" (the second on the same file, so that the pages of the program's code that the first call
// brought in do not count as the call's memory).
int RunOnce(const std::string& Kind, const std::string& File, bool Value) {
  const auto Start = std::chrono::steady_clock::now();
  Call(Kind, File, Value);
  const auto Ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - Start).count();
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const size_t Before = StatusBytes("VmRSS");
  Call(Kind, File, !Value);
  const size_t Peak = StatusBytes("VmHWM");
  std::printf("%lld %zu\n", static_cast<long long>(Ns), Peak > Before ? Peak - Before : 0);
  return 0;
}

// Runs one call in a fresh process of this program.
bool RunFresh(const char* Self, const std::string& Kind, const std::string& File, bool Value, TFresh& Out) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  const pid_t Child = fork();
  if (Child == 0) {
    dup2(Pipe[1], STDOUT_FILENO);
    close(Pipe[0]);
    close(Pipe[1]);
    execl(Self, Self, "--once", Kind.c_str(), File.c_str(), Value ? "1" : "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(Pipe[1]);
  char Text[128] = {};
  const ssize_t N = read(Pipe[0], Text, sizeof Text - 1);
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  long long Ns = 0;
  size_t Peak = 0;
  if (N <= 0 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || std::sscanf(Text, "%lld %zu", &Ns, &Peak) != 2)
    return false;
  Out.Seconds = static_cast<double>(Ns) * 1e-9;
  Out.PeakBytes = Peak;
  return true;
}

using TClock = std::chrono::steady_clock;

template <class TCall>
double BatchSeconds(int Calls, TCall Call) {
  const auto Start = TClock::now();
  for (int I = 0; I < Calls; ++I) Call();
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Kind and its floor in turn, batch after batch (the order swapped each round, so that neither
// always runs on a warm cache), and the median of the batch ratios.
double InterleavedRatio(const std::string& Kind, const std::string& Floor, const std::string& File) {
  bool Value = !TIniFile(File).ReadBool("Warnings", "SymbolDeprecated", true);
  auto Top = [&] { Call(Kind, File, Value = !Value); };
  auto Bottom = [&] { Call(Floor, File, Value); };
  const double One = std::max(1e-7, BatchSeconds(1, Top));
  const int Calls = static_cast<int>(std::clamp(2e-3 / One, 1.0, 1000.0));
  // A batch of one call (a save, which waits on the disk's syncs) swings by a third from call to
  // call: the median of nine such ratios moved by 0.1 between runs, of forty-one by a few hundredths
  // (fifteen for the largest files, whose calls take a tenth of a second). Batches of reads take
  // 21 rounds, which cost a few seconds in all.
  const int Rounds = Calls > 1 ? 21 : One > 0.05 ? 15 : 41;
  std::vector<double> Ratios;
  for (int R = 0; R < Rounds; ++R) {
    double A = 0, B = 0;
    if (R % 2 == 0) {
      A = BatchSeconds(Calls, Top);
      B = BatchSeconds(Calls, Bottom);
    } else {
      B = BatchSeconds(Calls, Bottom);
      A = BatchSeconds(Calls, Top);
    }
    Ratios.push_back(A / B);
  }
  std::nth_element(Ratios.begin(), Ratios.begin() + Ratios.size() / 2, Ratios.end());
  return Ratios[Ratios.size() / 2];
}

}  // namespace

// Keeps this process on the processor it runs on: moved between processors mid-batch, a call
// starts on cold caches, and the hook's and the floor's batches then differ by where they ran.
// The fresh processes inherit it.
void StayOnThisProcessor() {
  const int Here = sched_getcpu();
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (Here >= 0) CPU_SET(Here, &Set);
  if (Here < 0 || sched_setaffinity(0, sizeof Set, &Set) != 0) std::perror("ini_bench: staying on one processor");
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--once") return RunOnce(argv[2], argv[3], argv[4][0] == '1');
  benchmark::Initialize(&argc, argv);
  StayOnThisProcessor();
  std::string Pattern = (std::filesystem::temp_directory_path() / "ini-bench-XXXXXX").string();
  if (!mkdtemp(Pattern.data())) return 1;
  GFolder = Pattern;

  TResults Results;
  Register(Results);
  TCollectingReporter Reporter(Results, isatty(STDOUT_FILENO) != 0);
  benchmark::RunSpecifiedBenchmarks(&Reporter);

  // The first call in a fresh process, each hook and floor; the save writes the opposite of what is stored.
  for (const TShapeCase& Case : ShapeCases())
    for (int64_t Size : Sizes) {
      const std::string Key = Case.Name() + "/" + std::to_string(Size);
      if (!Results.HasTimes(Key)) continue;  // not among the cases asked for
      const std::string File = FileOf(Case, Size);
      Results.SetInterleaved(Key, KindOpen, InterleavedRatio(KindOpen, KindRead, File));
      Results.SetInterleaved(Key, KindSave, InterleavedRatio(KindSave, KindReplace, File));
      for (const char* Kind : {KindRead, KindOpen, KindReplace, KindSave}) {
        const bool Value = !TIniFile(File).ReadBool("Warnings", "SymbolDeprecated", true);
        TFresh Fresh;
        if (RunFresh(argv[0], Kind, File, Value, Fresh)) Results.SetFresh(Key, Kind, Fresh);
      }
    }
  Results.Print(stdout);
  benchmark::Shutdown();
  std::filesystem::remove_all(GFolder);
  return 0;
}
