/*
 * Gathers benchmark figures per case and prints two tables of ratios to the floors, the second
 * showing how those ratios grow with file size. Expect has to register a case first, because the
 * setters drop figures for a case they don't find. TCollectingReporter feeds SetTime as runs are
 * reported, and Print works from whatever is stored by then. A missing ratio travels as -1 and
 * prints as n/a.
 */
#include "bench/IniTable.h"

#include <algorithm>

// A repeated case keeps its place and its figures and only takes the new size. FOrder therefore
// holds no duplicates and each name in it has a row, which lets Print use at().
void TResults::Expect(const std::string& Case, int64_t Size) {
  if (FRows.emplace(Case, TRow{}).second) FOrder.push_back(Case);
  FRows[Case].Size = Size;
}

void TResults::SetTime(const std::string& Kind, const std::string& Case, double Seconds) {
  auto It = FRows.find(Case);
  if (It != FRows.end()) It->second.Time[Kind] = Seconds;
}

void TResults::SetFresh(const std::string& Case, const std::string& Kind, const TFresh& Fresh) {
  auto It = FRows.find(Case);
  if (It != FRows.end()) It->second.Fresh[Kind] = Fresh;
}

void TResults::SetInterleaved(const std::string& Case, const std::string& Kind, double Ratio) {
  auto It = FRows.find(Case);
  if (It != FRows.end()) It->second.Interleaved[Kind] = Ratio;
}

bool TResults::HasTimes(const std::string& Case) const {
  auto It = FRows.find(Case);
  return It != FRows.end() && !It->second.Time.empty();
}

namespace {

// Gives -1 when either time is absent or the floor's is not positive, which also rules out a
// division by zero. Cell recognises the negative value.
double Ratio(const std::map<std::string, double>& T, const char* Top, const char* Bottom) {
  auto A = T.find(Top), B = T.find(Bottom);
  return A == T.end() || B == T.end() || B->second <= 0 ? -1 : A->second / B->second;
}

double FreshRatio(const std::map<std::string, TFresh>& F, const char* Top, const char* Bottom) {
  auto A = F.find(Top), B = F.find(Bottom);
  return A == F.end() || B == F.end() || B->second.Seconds <= 0 ? -1 : A->second.Seconds / B->second.Seconds;
}

double PeakPerSize(const std::map<std::string, TFresh>& F, const char* Kind, int64_t Size) {
  auto A = F.find(Kind);
  return A == F.end() ? -1 : static_cast<double>(A->second.PeakBytes) / static_cast<double>(Size);
}

// A ratio, marked "*" when it misses its target.
std::string Cell(double Value, double Target) {
  if (Value < 0) return "n/a";
  char Text[32];
  // The unrounded value is compared, so 1.204 against 1.2 prints as "1.20*", while a value equal
  // to the target gets no mark.
  std::snprintf(Text, sizeof Text, "%.2f%s", Value, Value > Target ? "*" : "");
  return Text;
}

std::string Size(int64_t Bytes) {
  return Bytes >= (1 << 20) ? std::to_string(Bytes >> 20) + " MB" : std::to_string(Bytes >> 10) + " KB";
}

}  // namespace

void TResults::Print(std::FILE* Out) const {
  std::fprintf(Out,
               "\nRatios to the floors (open/rd, save/rp: medians of batches run in turn with the floor; fresh: "
               "first call in a new process); the floor reads into a buffer kept across calls; peak: resident "
               "memory the call added over the file's size; * misses its target (open <= 1.2 at 1 KB, 1.3 at 1 MB, "
               "1.0 from 16 MB; save <= 1.1; peak <= 0.1 from 16 MB, else 256 KB + 0.25 of the file)\n");
  std::fprintf(Out, "%-22s %6s %10s %10s %7s %10s %10s %7s %7s %7s %7s %7s\n", "shape", "size", "open us", "read us",
               "open/rd", "save us", "repl us", "save/rp", "fr o/r", "fr s/r", "pk open", "pk save");
  for (const std::string& Case : FOrder) {
    const TRow& R = FRows.at(Case);
    if (R.Time.empty()) continue;
    const double OpenTarget = R.Size >= (16 << 20) ? 1.0 : R.Size >= (1 << 20) ? 1.3 : 1.2;
    const double SaveTarget = 1.1;
    // The fixed 256 KB becomes a share of the file: at 1 MB the limit is 0.25 + 0.25 = 0.5, at 1
    // KB it is 0.25 + 256 = 256.25.
    const double PeakTarget =
        R.Size >= (16 << 20) ? 0.1 : 0.25 + static_cast<double>(256 << 10) / static_cast<double>(R.Size);
    auto Us = [&](const char* Kind) {
      auto It = R.Time.find(Kind);
      return It == R.Time.end() ? -1.0 : It->second * 1e6;
    };
    // Prefers the ratio from batches run in turn and falls back to dividing the two separate times
    // when none was set.
    auto Turns = [&](const char* Kind, const char* Floor) {
      auto It = R.Interleaved.find(Kind);
      return It == R.Interleaved.end() ? Ratio(R.Time, Kind, Floor) : It->second;
    };
    std::fprintf(Out, "%-22s %6s %10.1f %10.1f %7s %10.1f %10.1f %7s %7s %7s %7s %7s\n",
                 Case.substr(0, Case.find('/')).c_str(), Size(R.Size).c_str(), Us(KindOpen), Us(KindRead),
                 Cell(Turns(KindOpen, KindRead), OpenTarget).c_str(), Us(KindSave), Us(KindReplace),
                 Cell(Turns(KindSave, KindReplace), SaveTarget).c_str(),
                 Cell(FreshRatio(R.Fresh, KindOpen, KindRead), OpenTarget).c_str(),
                 Cell(FreshRatio(R.Fresh, KindSave, KindReplace), SaveTarget).c_str(),
                 Cell(PeakPerSize(R.Fresh, KindOpen, R.Size), PeakTarget).c_str(),
                 Cell(PeakPerSize(R.Fresh, KindSave, R.Size), PeakTarget).c_str());
  }
  // Growth from 1 MB to 64 MB beside the floor's own: the ratio at 64 MB over the ratio at 1 MB.
  std::fprintf(Out, "\nGrowth from 1 MB to 64 MB over the floor's own growth (target at most 1.2)\n%-22s %8s %8s\n",
               "shape", "open", "save");
  for (const std::string& Case : FOrder) {
    if (FRows.at(Case).Size != (1 << 20)) continue;
    const std::string Shape = Case.substr(0, Case.find('/'));
    // Keys carry the size in bytes, so the partner of "last-crlf/1048576" is "last-crlf/67108864".
    // There is no fallback to separate times here: a shape without interleaved ratios at both
    // sizes gets no row.
    auto Big = FRows.find(Shape + "/" + std::to_string(64 << 20));
    if (Big == FRows.end() || Big->second.Interleaved.empty() || FRows.at(Case).Interleaved.empty()) continue;
    // A ratio of 1.10 at 1 MB and 1.21 at 64 MB gives 1.10: the cost grew a tenth more than the
    // floor's.
    auto Growth = [&](const char* Kind) {
      auto A = Big->second.Interleaved.find(Kind), B = FRows.at(Case).Interleaved.find(Kind);
      return A == Big->second.Interleaved.end() || B == FRows.at(Case).Interleaved.end() ? -1.0 : A->second / B->second;
    };
    std::fprintf(Out, "%-22s %8s %8s\n", Shape.c_str(), Cell(Growth(KindOpen), 1.2).c_str(),
                 Cell(Growth(KindSave), 1.2).c_str());
  }
}

void TCollectingReporter::ReportRuns(const std::vector<Run>& Runs) {
  ConsoleReporter::ReportRuns(Runs);
  for (const Run& R : Runs) {
    // "<kind>/<shape>/<size>", with "_median" and the like after the aggregates.
    const bool Aggregate = R.run_type == Run::RT_Aggregate;
    // Other aggregates, such as the mean, would overwrite the median under the same key.
    if (Aggregate && R.aggregate_name != "median") continue;
    const std::string Name = R.run_name.function_name;
    // Only the first slash splits: "open/last-crlf/1048576" gives the kind "open" and the case
    // "last-crlf/1048576", which must match the name passed to Expect.
    const size_t Slash = Name.find('/');
    if (Slash == std::string::npos || R.iterations == 0) continue;
    // The adjusted time is per iteration in the run's own unit; 250 in microseconds becomes 250 /
    // 1e6 = 0.00025 s.
    const double Seconds = R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit);
    // A single run stands until a median replaces it.
    FResults.SetTime(Name.substr(0, Slash), Name.substr(Slash + 1), Seconds);
  }
}
