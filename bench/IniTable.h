// Collecting the benchmark's runs and printing them as one table of ratios to the floors.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

inline constexpr const char* KindOpen = "open";
inline constexpr const char* KindRead = "read-floor";
inline constexpr const char* KindSave = "save";
inline constexpr const char* KindReplace = "replace-floor";

// One call in a fresh process.
struct TFresh {
  double Seconds = 0;
  size_t PeakBytes = 0;  // resident memory the call added at its peak, the code it runs already loaded
};

// Per case ("<shape>/<size>"): the median time of each kind in the timed runs, and the fresh calls.
class TResults {
public:
  void Expect(const std::string& Case, int64_t Size);
  void SetTime(const std::string& Kind, const std::string& Case, double Seconds);
  void SetFresh(const std::string& Case, const std::string& Kind, const TFresh& Fresh);
  // The median of the ratios of batches run in turn (Kind's batch, then its floor's): what the
  // table shows, since a ratio of two runs far apart in time measures the machine's drift too.
  void SetInterleaved(const std::string& Case, const std::string& Kind, double Ratio);
  bool HasTimes(const std::string& Case) const;
  // Only the cases with times.
  void Print(std::FILE* Out) const;

private:
  struct TRow {
    int64_t Size = 0;
    std::map<std::string, double> Time;
    std::map<std::string, TFresh> Fresh;
    std::map<std::string, double> Interleaved;
  };
  std::vector<std::string> FOrder;
  std::map<std::string, TRow> FRows;
};

// Passes every run to the console as usual and keeps each benchmark's time: the median of its
// repetitions, or its one run.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
  TCollectingReporter(TResults& Results, bool Color)
      : ConsoleReporter(Color ? OO_ColorTabular : OO_Tabular), FResults(Results) {}
  void ReportRuns(const std::vector<Run>& Runs) override;

private:
  TResults& FResults;
};
