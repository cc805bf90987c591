#include "bench/IniShapes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/AtomicFile.h"
#include "rtl/IniFiles.h"

namespace {

const char* const WarningKeys[] = {"SymbolDeprecated", "SymbolLibrary", "SymbolPlatform",
                                   "UnitLibrary",      "UnitPlatform",  "UnitDeprecated"};

std::string Lines(std::initializer_list<std::string_view> List, const std::string& Eol) {
  std::string S;
  for (std::string_view L : List) {
    S += L;
    S += Eol;
  }
  return S;
}

std::string SixKeys(const std::string& Eol, char Value = '1') {
  std::string S;
  for (const char* K : WarningKeys) S += std::string(K) + "=" + Value + Eol;
  return S;
}

std::string Warnings(const std::string& Eol, char Value = '1') { return "[Warnings]" + Eol + SixKeys(Eol, Value); }

std::string HostSections(const std::string& Eol) {
  return Lines({"[Compiler]",
                "A=8",
                "B=0",
                "C=1",
                "D=1",
                "O=1",
                "RangeChecks=0",
                "StackFrames=0",
                "[Linker]",
                "MapFile=0",
                "MinStackSize=16384",
                "MaxStackSize=1048576",
                "ImageBase=4194304",
                "[Directories]",
                "OutputDir=",
                "UnitOutputDir=",
                "SearchPath=$(TAVRIN)\\Lib;C:\\src\\shared",
                "[Parameters]",
                "RunParams=",
                "HostApplication="},
               Eol);
}

std::string Unit(int N, const std::string& Eol) {
  const std::string I = std::to_string(N);
  return "[Unit" + I + "]" + Eol + "Path=C:\\src\\project\\units\\Unit" + I + ".pas" + Eol + "Form=Form" + I + Eol +
         "Modified=0" + Eol + "CursorLine=" + std::to_string(N * 7 % 900) + Eol + "TopLine=1" + Eol;
}

// The host's sections, one section per unit up to Size, and [Warnings] where Where says (0..1; <0: none).
std::string Units(size_t Size, const std::string& Eol, double Where) {
  std::string S = HostSections(Eol);
  bool Done = Where < 0;
  if (!Done && Where == 0) S += Warnings(Eol), Done = true;
  for (int N = 0; S.size() < Size; ++N) {
    if (!Done && Where < 1 && S.size() >= Size * Where) S += Warnings(Eol) + Eol, Done = true;
    S += Unit(N, Eol);
  }
  if (!Done) S += Warnings(Eol);
  return S;
}

std::string Current(size_t Size, const std::string& Eol) { return Units(Size, Eol, 0.5); }
std::string First(size_t Size, const std::string& Eol) { return Units(Size, Eol, 0); }
std::string Last(size_t Size, const std::string& Eol) { return Units(Size, Eol, 1); }
std::string Absent(size_t Size, const std::string& Eol) { return Units(Size, Eol, -1); }

// Sections of 16 bytes (with CR LF) each, [Warnings] at the end.
std::string Small(size_t Size, const std::string& Eol) {
  std::string S;
  char Header[16];
  for (unsigned N = 0; S.size() < Size; ++N) {
    snprintf(Header, sizeof Header, "[s%06x]", N & 0xFFFFFF);
    S += Header + Eol + "A=1" + Eol;
  }
  return S + Warnings(Eol);
}

// One section name over and over, then [Warnings] twice: the first counts.
std::string Duplicates(size_t Size, const std::string& Eol) {
  std::string S;
  while (S.size() < Size) S += "[Unit]" + Eol + "Path=C:\\src\\project\\units\\Unit.pas" + Eol;
  return S + Warnings(Eol) + Warnings(Eol, '0');
}

// Nearly all of the file is one line, [Warnings] after it.
std::string LongLine(size_t Size, const std::string& Eol) {
  return "[Host]" + Eol + "Blob=" + std::string(Size, 'x') + Eol + Warnings(Eol);
}

// Lines full of "[", [Warnings] at the end.
std::string Brackets(size_t Size, const std::string& Eol) {
  std::string S;
  const std::string Line = std::string(62, '[') + Eol;
  while (S.size() < Size) S += Line;
  return S + Warnings(Eol);
}

// A [Warnings] of millions of keys, the six at its end.
std::string ManyKeys(size_t Size, const std::string& Eol) {
  std::string S = "[Warnings]" + Eol;
  char Key[24];
  for (unsigned N = 0; S.size() < Size; ++N) {
    snprintf(Key, sizeof Key, "Key%08u=1", N);
    S += Key + Eol;
  }
  return S + SixKeys(Eol);
}

// Nothing but empty section headers, [Warnings] at the end.
std::string EmptySections(size_t Size, const std::string& Eol) {
  std::string S;
  const std::string Line = "[]" + Eol;
  S.reserve(Size + Line.size());
  while (S.size() < Size) S += Line;
  return S + Warnings(Eol);
}

const TShape Shapes[] = {{"current", Current},
                         {"first", First},
                         {"last", Last},
                         {"absent", Absent},
                         {"small-sections", Small},
                         {"duplicates", Duplicates},
                         {"long-line", LongLine},
                         {"brackets", Brackets},
                         {"many-keys", ManyKeys},
                         {"empty-sections", EmptySections}};

}  // namespace

std::string TShapeCase::Name() const { return std::string(Shape->Name) + (Eol == "\n" ? "-lf" : "-crlf"); }

const std::vector<TShapeCase>& ShapeCases() {
  static const std::vector<TShapeCase> Cases = [] {
    std::vector<TShapeCase> V;
    for (const TShape& S : Shapes)
      for (const char* Eol : {"\r\n", "\n"}) V.push_back({&S, Eol});
    return V;
  }();
  return Cases;
}

void OpenHook(const std::string& FileName) {
  // As the package's hook reads them: the six in one call.
  static const std::vector<std::string_view> Keys(std::begin(WarningKeys), std::end(WarningKeys));
  std::vector<bool> On;
  TIniFile(FileName).ReadBools("Warnings", Keys, true, On);
  bool Any = false;
  for (const bool B : On) Any |= B;
  benchmark::DoNotOptimize(Any);
}

void SaveHook(const std::string& FileName, bool Value) {
  TIniFile Ini(FileName);
  for (const char* Key : WarningKeys) Ini.WriteBool("Warnings", Key, Value);
  Ini.UpdateFile();
}

namespace {

// Into a buffer kept across calls, grown only when a file is larger: a floor that allocates
// anew each call pays the kernel's page faults on every call (16,000 at 64 MB), which the code
// measured against it does not.
std::string_view ReadAll(const std::string& FileName) {
  static std::vector<char> Buffer;
  const int Handle = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Handle < 0) throw std::runtime_error("cannot open " + FileName);
  struct stat Info {};
  fstat(Handle, &Info);
  const size_t Size = static_cast<size_t>(Info.st_size);
  if (Buffer.size() < Size + 1) Buffer.resize(Size + 1);
  size_t Done = 0;
  for (ssize_t N; (N = read(Handle, Buffer.data() + Done, Size + 1 - Done)) > 0;) Done += static_cast<size_t>(N);
  close(Handle);
  return std::string_view(Buffer.data(), Done);
}

}  // namespace

void ReadFloor(const std::string& FileName) {
  const std::string_view Bytes = ReadAll(FileName);
  benchmark::DoNotOptimize(Bytes.data());
}

void ReplaceFloor(const std::string& FileName) { AtomicWriteFile(FileName, ReadAll(FileName)); }
