// What keeping, filtering and showing a compile's messages costs, beside the compile itself: a
// large compile's output (the sample's lines over and over) kept, filtered anew and shown.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/CompilerMessages.h"

namespace {

std::vector<std::string> Output(std::size_t Repeats) {
  const std::vector<std::string> Sample = {
      "(3104) Compiling salute.pas",
      "hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated: \"write the greeting in the program\"",
      "hello.tpr(8,21) Warning: (5076) Unit \"HostInfo\" is not portable",
      "hello.tpr(12,32) Warning: (5065) Symbol \"LibraryVersion\" is belongs to a library",
      "hello.tpr(13,26) Warning: (5044) Symbol \"UserName\" is not portable",
  };
  std::vector<std::string> Lines;
  for (std::size_t I = 0; I < Repeats; ++I) Lines.insert(Lines.end(), Sample.begin(), Sample.end());
  Lines.push_back("(1021) " + std::to_string(4 * Repeats) + " warning(s) issued");
  return Lines;
}

constexpr std::array<bool, 6> TwoOff{true, false, true, true, false, true};

void KeepAndShow(benchmark::State& State) {
  const std::vector<std::string> Lines = Output(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) {
    TCompilerMessageLog Log;
    Log.Start(TwoOff);
    for (const std::string& L : Lines) Log.Add(L);
    Log.Finish();
    benchmark::DoNotOptimize(Log.Shown(false, ProjectSettingsNote));
  }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}
BENCHMARK(KeepAndShow)->Arg(10)->Arg(1000)->Arg(20000);

// A command's re-filtering and the pane's drawing of it, without the compile.
void FilterAnewAndShow(benchmark::State& State) {
  const std::vector<std::string> Lines = Output(static_cast<std::size_t>(State.range(0)));
  TCompilerMessageLog Log;
  Log.Start(TwoOff);
  for (const std::string& L : Lines) Log.Add(L);
  Log.Finish();
  bool Flip = false;
  for (auto _ : State) {
    Log.SetSwitches(Flip ? TwoOff : std::array<bool, 6>{true, false, false, true, false, true});
    Flip = !Flip;
    benchmark::DoNotOptimize(Log.Shown(true, ProjectSettingsNote));
  }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}
BENCHMARK(FilterAnewAndShow)->Arg(10)->Arg(1000)->Arg(20000);

// What the log holds for its lines against their bytes (the output without its line ends).
void HeldAgainstOutput(benchmark::State& State) {
  const std::vector<std::string> Lines = Output(static_cast<std::size_t>(State.range(0)));
  double Held = 0;
  for (auto _ : State) {
    TCompilerMessageLog Log;
    Log.Start(TwoOff);
    for (const std::string& L : Lines) Log.Add(L);
    Log.Finish();
    Held = static_cast<double>(Log.Bytes()) / static_cast<double>(Log.Messages().TextBytes());
  }
  State.counters["held/output"] = Held;
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Lines.size()));
}
BENCHMARK(HeldAgainstOutput)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
