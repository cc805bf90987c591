// The plug-in's two INI uses on options files of 1 KB, 1 MB and 64 MB, beside the floor: reading the
// file's bytes, and writing them by the same atomic replacement.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"

namespace {

const char* const WarningKeys[] = {"SymbolDeprecated", "SymbolLibrary", "SymbolPlatform",
                                   "UnitLibrary",      "UnitPlatform",  "UnitDeprecated"};

std::string GFolder;
std::map<int64_t, std::string> GFiles;  // size -> file name

// An options file as a host writes it: a few fixed sections, one per unit of a large project,
// and the warnings section half way.
std::string MakeOptions(size_t Size) {
  std::string S =
      "[Compiler]\r\nA=8\r\nB=0\r\nC=1\r\nD=1\r\nO=1\r\nRangeChecks=0\r\nStackFrames=0\r\n"
      "[Linker]\r\nMapFile=0\r\nMinStackSize=16384\r\nMaxStackSize=1048576\r\nImageBase=4194304\r\n"
      "[Directories]\r\nOutputDir=\r\nUnitOutputDir=\r\nSearchPath=$(TAVRIN)\\Lib;C:\\src\\shared\r\n"
      "[Parameters]\r\nRunParams=\r\nHostApplication=\r\n";
  bool WarningsDone = false;
  for (int Unit = 0; S.size() < Size; ++Unit) {
    if (!WarningsDone && S.size() >= Size / 2) {
      S += "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\nSymbolPlatform=1\r\n"
           "UnitLibrary=1\r\nUnitPlatform=0\r\nUnitDeprecated=1\r\n\r\n";
      WarningsDone = true;
    }
    const std::string N = std::to_string(Unit);
    S += "[Unit" + N + "]\r\nPath=C:\\src\\project\\units\\Unit" + N + ".pas\r\nForm=Form" + N +
         "\r\nModified=0\r\nCursorLine=" + std::to_string(Unit * 7 % 900) + "\r\nTopLine=1\r\n";
  }
  if (!WarningsDone)
    S += "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\nSymbolPlatform=1\r\n"
         "UnitLibrary=1\r\nUnitPlatform=0\r\nUnitDeprecated=1\r\n";
  return S;
}

const std::string& FileOf(const benchmark::State& State) { return GFiles.at(State.range(0)); }

void BM_OpenHook(benchmark::State& State) {
  for (auto _ : State) {
    TIniFile Ini(FileOf(State));
    for (const char* Key : WarningKeys) benchmark::DoNotOptimize(Ini.ReadBool("Warnings", Key, true));
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// Each round flips the six values, so that every save has something to write.
void BM_SaveHook(benchmark::State& State) {
  bool Value = false;
  for (auto _ : State) {
    TIniFile Ini(FileOf(State));
    for (const char* Key : WarningKeys) Ini.WriteBool("Warnings", Key, Value);
    Ini.UpdateFile();
    Value = !Value;
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// The values the file already has: the save finds nothing to write.
void BM_SaveHookUnchanged(benchmark::State& State) {
  {
    TIniFile Ini(FileOf(State));
    for (const char* Key : WarningKeys) Ini.WriteBool("Warnings", Key, true);
    Ini.UpdateFile();
  }
  for (auto _ : State) {
    TIniFile Ini(FileOf(State));
    for (const char* Key : WarningKeys) Ini.WriteBool("Warnings", Key, true);
    Ini.UpdateFile();
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// The floor of reading: open, size, read the bytes into a buffer of that size, close.
void BM_ReadFloor(benchmark::State& State) {
  for (auto _ : State) {
    const int Handle = open(FileOf(State).c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0) throw std::runtime_error("cannot open " + FileOf(State));
    struct stat Info {};
    fstat(Handle, &Info);
    const size_t Size = static_cast<size_t>(Info.st_size);
    auto Buffer = std::make_unique_for_overwrite<char[]>(Size + 1);
    size_t Done = 0;
    for (ssize_t N; (N = read(Handle, Buffer.get() + Done, Size + 1 - Done)) > 0;) Done += static_cast<size_t>(N);
    close(Handle);
    benchmark::DoNotOptimize(Buffer.get());
  }
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

// The floor of writing: the same bytes by the same atomic replacement (temporary, fsync, rename).
void BM_WriteFloor(benchmark::State& State) {
  const TFileContent Content = ReadFileContent(FileOf(State));
  const std::string_view Bytes(Content.Data.get(), Content.Size);
  for (auto _ : State) AtomicWriteFile(FileOf(State), Bytes);
  State.SetBytesProcessed(State.iterations() * State.range(0));
}

constexpr int64_t Sizes[] = {1 << 10, 1 << 20, 64 << 20};

void Register(const char* Name, void (*Fn)(benchmark::State&)) {
  auto* B = benchmark::RegisterBenchmark(Name, Fn);
  for (int64_t Size : Sizes) B->Arg(Size);
  B->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string Pattern = (std::filesystem::temp_directory_path() / "ini-bench-XXXXXX").string();
  if (!mkdtemp(Pattern.data())) return 1;
  GFolder = Pattern;
  for (int64_t Size : Sizes) {
    GFiles[Size] = GFolder + "/p" + std::to_string(Size) + ".tof";
    AtomicWriteFile(GFiles[Size], MakeOptions(static_cast<size_t>(Size)));
  }
  Register("OpenHook", BM_OpenHook);
  Register("ReadFloor", BM_ReadFloor);
  Register("SaveHook", BM_SaveHook);
  Register("SaveHookUnchanged", BM_SaveHookUnchanged);
  Register("WriteFloor", BM_WriteFloor);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(GFolder);
  return 0;
}
