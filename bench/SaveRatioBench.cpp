// The save hook against the replace floor on every shape at one size, in many rounds of a batch of
// each in turn (the order swapped each round): the syncs to disk that both wait on vary from call
// to call, so a ratio needs more rounds than ini_bench's table runs. Prints per shape the median
// ratio and the ratios at the first and ninth tenth of the rounds, which show the noise.
// Usage: save_ratio_bench [--rounds N] [--filter TEXT] [SIZE]   (SIZE in bytes, 1 MB unless given)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/IniShapes.h"
#include "rtl/AtomicFile.h"
#include "rtl/IniFiles.h"

namespace {

using TClock = std::chrono::steady_clock;

template <class TCall>
double BatchSeconds(int Calls, TCall Call) {
  const auto Start = TClock::now();
  for (int I = 0; I < Calls; ++I) Call();
  return std::chrono::duration<double>(TClock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  size_t Size = 1 << 20;
  int Rounds = 41;
  std::string Filter;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (A == "--rounds" && I + 1 < argc)
      Rounds = std::max(1, std::atoi(argv[++I]));
    else if (A == "--filter" && I + 1 < argc)
      Filter = argv[++I];
    else
      Size = std::stoull(A);
  }
  std::string Folder = (std::filesystem::temp_directory_path() / "save-ratio-XXXXXX").string();
  if (!mkdtemp(Folder.data())) return 1;
  std::printf("%zu bytes, %d rounds; save/replace floor: median, 1st and 9th tenth\n", Size, Rounds);
  std::vector<double> All;
  for (const TShapeCase& Case : ShapeCases()) {
    if (!Filter.empty() && Case.Name().find(Filter) == std::string::npos) continue;
    const std::string File = Folder + "/" + Case.Name() + ".tof";
    AtomicWriteFile(File, Case.Shape->Make(Size, Case.Eol));
    bool Value = !TIniFile(File).ReadBool("Warnings", "SymbolDeprecated", true);
    auto Save = [&] { SaveHook(File, Value = !Value); };
    auto Floor = [&] { ReplaceFloor(File); };
    // About 10 ms a batch.
    const double One = std::max(1e-6, BatchSeconds(1, Save));
    BatchSeconds(1, Floor);
    const int Calls = static_cast<int>(std::clamp(1e-2 / One, 1.0, 200.0));
    std::vector<double> Ratios;
    for (int R = 0; R < Rounds; ++R) {
      double A = 0, B = 0;
      if (R % 2 == 0) {
        A = BatchSeconds(Calls, Save);
        B = BatchSeconds(Calls, Floor);
      } else {
        B = BatchSeconds(Calls, Floor);
        A = BatchSeconds(Calls, Save);
      }
      Ratios.push_back(A / B);
    }
    std::sort(Ratios.begin(), Ratios.end());
    const size_t Tenth = Ratios.size() / 10;
    const double Median = Ratios[Ratios.size() / 2];
    All.push_back(Median);
    std::printf("  %-22s %6.3f  %6.3f %6.3f\n", Case.Name().c_str(), Median, Ratios[Tenth],
                Ratios[Ratios.size() - 1 - Tenth]);
    std::filesystem::remove(File);
  }
  std::filesystem::remove_all(Folder);
  if (!All.empty())
    std::printf("  highest median %.3f, lowest %.3f\n", *std::max_element(All.begin(), All.end()),
                *std::min_element(All.begin(), All.end()));
  return 0;
}
