// What the IDE (a session script) and tavrin-cc show, and how each ends, against the real `fpc`
// told to hide the switched-off warnings itself (-vm): for sources with {$WARN} and {$WARNINGS}
// directives in every place, warnings made errors from every configuration, Compile and Build.
// A table of rows, and programs generated from a seed (TAVRIN_DIFFERENTIAL_COUNT and
// TAVRIN_DIFFERENTIAL_SEED choose how many and which; `./run differential` runs a large set).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* KindNames[6] = {"SYMBOL_DEPRECATED", "SYMBOL_LIBRARY", "SYMBOL_PLATFORM",
                                      "UNIT_LIBRARY",      "UNIT_PLATFORM",  "UNIT_DEPRECATED"};
constexpr const char* TofKeys[6] = {"SymbolDeprecated", "SymbolLibrary", "SymbolPlatform",
                                    "UnitLibrary",      "UnitPlatform",  "UnitDeprecated"};

enum TPlace { plMainBeforeUses, plMainAfterUses, plUnitBeforeUses, plUnitAfterUses, plPlaceCount };
constexpr const char* PlaceNames[plPlaceCount] = {"MainBeforeUses", "MainAfterUses", "UnitBeforeUses", "UnitAfterUses"};
// Where "-Sew" is: nowhere, the project's switches (tavrin-cc's .cfg), an fpc.cfg in the
// project's folder, ~/.fpc.cfg.
enum TSew { swNone, swSwitches, swProjectFpcCfg, swHomeFpcCfg };
constexpr const char* SewNames[] = {"NoSew", "SewInSwitches", "SewInProjectFpcCfg", "SewInHomeFpcCfg"};

struct TCase;
void PrintTo(const TCase& Case, std::ostream* Out);

struct TCase {
  std::string Name;
  std::array<std::string, plPlaceCount> Directives;  // source text put at each place
  std::array<bool, 6> Switches{true, true, true, true, true, true};
  TSew Sew = swNone;
  bool Build = false;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

// A unit that itself uses the three hint units, so that directives in it decide about warnings.
std::string GreeterUnit(const std::string& BeforeUses, const std::string& AfterUses) {
  return "unit Greeter;\n{$mode objfpc}{$H+}\ninterface\n" + BeforeUses + "\nuses\n  Salute, Audience, HostInfo;\n" +
         AfterUses +
         "\nfunction Greeting: string;\nimplementation\nfunction Greeting: string;\nbegin\n"
         "  Result := OldSalutation + LibraryVersion + UserName;\nend;\nend.\n";
}

std::string MainProgram(const std::string& BeforeUses, const std::string& AfterUses) {
  return "program Hello;\n{$mode objfpc}{$H+}\n" + BeforeUses + "\nuses\n  Greeter, Salute, Audience, HostInfo;\n" +
         AfterUses + "\nbegin\n  WriteLn(Greeting, OldSalutation, ', ', Everyone, LibraryVersion, UserName);\nend.\n";
}

const fs::file_time_type Epoch = fs::file_time_type::clock::now() - std::chrono::hours(1);

// Every file under Dir gets the time Age before Epoch... after it: sources at Epoch, what the
// compiler made later, so a Compile sees exactly the files that were changed since.
void SetTimes(const fs::path& Dir) {
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Dir))
    if (E.is_regular_file()) {
      const bool Made = E.path().parent_path().filename() == "out";
      fs::last_write_time(E.path(), Made ? Epoch + std::chrono::minutes(1) : Epoch);
    }
}

std::string Joined(const std::vector<std::string>& Lines) { return JoinLines(Lines); }

// The lines to compare: the compile time and the compiler's count cut; our count and note left out.
struct TNormalized {
  std::vector<std::string> Lines;
  int Warnings = -1;  // counted: the compiler's (1021) or our count line; -1 for neither
  int Notes = 0;      // "hidden warnings not counted" lines
};

TNormalized Normalize(const std::vector<std::string>& Raw) {
  static const std::regex Count("^(No warnings|([0-9]+) warnings?); [0-9]+ hidden by .*");
  static const std::regex Own("^\\(1021\\) ([0-9]+) warning\\(s\\) issued$");
  TNormalized N;
  std::smatch M;
  for (const std::string& L : WithoutCompileTime(Raw)) {
    if (L.rfind("hidden warnings not counted: ", 0) == 0) {
      ++N.Notes;
    } else if (std::regex_match(L, M, Count)) {
      N.Warnings = M[2].matched ? std::stoi(M[2]) : 0;
    } else if (std::regex_match(L, M, Own)) {
      N.Warnings = std::stoi(M[1]);
    } else {
      N.Lines.push_back(L);
    }
  }
  return N;
}

class TDifferential {
public:
  explicit TDifferential(const TCase& Case) : FCase(Case) {
    FFpc = FindInPath("fpc");
    fs::create_directories(FTemp.Path() / "home");
    // The state before: every unit built once from the sources without directives, and without
    // the -Sew of a configuration.
    Write(FTemp.Path() / "base", true);
    fs::remove(FTemp.Path() / "base" / "fpc.cfg");
    SetTimes(FTemp.Path() / "base");
    if (!Case.Build) {
      const TRun Pre = Fpc(FTemp.Path() / "base", Switches(false), {}, true);
      EXPECT_EQ(Pre.ExitCode, 0) << Pre.Out;
    }
    if (Case.Sew == swHomeFpcCfg) WriteFile(FTemp.Path() / "home" / ".fpc.cfg", "#INCLUDE /etc/fpc.cfg\n-Sew\n");
  }

  void Check() {
    ASSERT_FALSE(FFpc.empty()) << "fpc is not installed (apt-get install fp-compiler)";
    std::string Vm;
    for (std::size_t I = 0; I < 6; ++I)
      for (const int N : ExpectedWarningNumbers[I])
        if (!FCase.Switches[I]) Vm += (Vm.empty() ? "-vm" : ",") + std::to_string(N);
    // The compiler's hints about its own configuration files, which both sides keep out of sight.
    for (const int N : {11030, 11031}) Vm += (Vm.empty() ? "-vm" : ",") + std::to_string(N);
    for (const bool Cc : {true, false}) {
      SCOPED_TRACE(Cc ? "tavrin-cc" : "the IDE's script");
      const fs::path Theirs = Copy(Cc ? "fpc-cc" : "fpc-ide");
      const TRun Reference = Fpc(Theirs, Switches(Cc), Vm, FCase.Build);
      const fs::path Ours = Copy(Cc ? "cc" : "ide");
      const TRun Run = Cc ? TavrinCc(Ours) : Script(Ours);
      const std::vector<std::string> Shown = Cc ? SplitLines(Run.Out) : ScriptMessages(Run.Out);
      // The compiler's lines name the main file as the bridge passes it: absolute.
      std::vector<std::string> Expected = SplitLines(Reference.Out);
      for (std::string& L : Expected) L = std::regex_replace(L, std::regex(Theirs.string()), Ours.string());
      SCOPED_TRACE("shown:\n" + Joined(Shown) + "fpc " + Vm + ":\n" + Joined(Expected) + Run.Err);
      const TNormalized A = Normalize(Shown), B = Normalize(Expected);
      EXPECT_EQ(A.Lines, B.Lines);
      // A count, ours or the compiler's, is of the warnings the compiler shows.
      const auto ShownWarnings = std::count_if(B.Lines.begin(), B.Lines.end(), [](const std::string& L) {
        return L.find(" Warning: (") != std::string::npos;
      });
      if (A.Warnings >= 0) EXPECT_EQ(A.Warnings, ShownWarnings);
      if (B.Warnings >= 0) EXPECT_EQ(A.Warnings, B.Warnings);
      EXPECT_LE(A.Notes, 1);
      EXPECT_EQ(B.Notes, 0);
      if (Cc)
        EXPECT_EQ(Run.ExitCode, Reference.ExitCode);
      else
        EXPECT_EQ(Run.ExitCode, Reference.ExitCode == 0 ? 0 : 1);
      EXPECT_EQ(Run.Out.find("[hidden]"), std::string::npos);
    }
  }

private:
  // The project's switches as each front end passes them: the IDE's from the .tof.
  std::vector<std::string> Switches(bool Cc) const {
    std::vector<std::string> S{"-Mobjfpc", "-O1"};
    if (Cc && FCase.Sew == swSwitches) S.push_back("-Sew");
    return S;
  }

  void Write(const fs::path& Dir, bool Plain) const {
    const fs::path Sample = fs::path(TAVRIN_SOURCE_DIR) / "examples" / "hello";
    fs::create_directories(Dir / "out");
    for (const char* Name : {"salute.pas", "audience.pas", "hostinfo.pas"})
      fs::copy_file(Sample / Name, Dir / Name, fs::copy_options::overwrite_existing);
    const auto& D = FCase.Directives;
    WriteFile(Dir / "hello.tpr", Plain ? MainProgram("", "") : MainProgram(D[plMainBeforeUses], D[plMainAfterUses]));
    WriteFile(Dir / "greeter.pas", Plain ? GreeterUnit("", "") : GreeterUnit(D[plUnitBeforeUses], D[plUnitAfterUses]));
    std::string Cfg = "-Mobjfpc\r\n-O1\r\n", Tof = "[Compiler]\r\nSyntaxMode=objfpc\r\nOptimization=1\r\n";
    if (FCase.Sew == swSwitches) Cfg += "-Sew\r\n";
    Tof += "[Warnings]\r\n";
    for (std::size_t I = 0; I < 6; ++I) {
      if (!FCase.Switches[I]) Cfg += std::string("-w-") + KindNames[I] + "\r\n";
      Tof += std::string(TofKeys[I]) + "=" + (FCase.Switches[I] ? "1" : "0") + "\r\n";
    }
    WriteFile(Dir / "hello.cfg", Cfg);
    WriteFile(Dir / "hello.tof", Tof);
    if (FCase.Sew == swProjectFpcCfg) WriteFile(Dir / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n-Sew\n");
  }

  // A copy of the state before, then the sources with their directives, changed since the build.
  fs::path Copy(const std::string& Name) const {
    fs::path Dir = FTemp.Path() / Name;
    fs::copy(FTemp.Path() / "base", Dir, fs::copy_options::recursive);
    SetTimes(Dir);
    Write(Dir, false);
    for (const char* Changed : {"hello.tpr", "greeter.pas"})
      fs::last_write_time(Dir / Changed, Epoch + std::chrono::minutes(2));
    return Dir;
  }

  TRunOptions Options(const fs::path& Dir) const {
    TRunOptions O;
    O.Dir = Dir;
    O.Env["HOME"] = (FTemp.Path() / "home").string();
    return O;
  }

  TRun Fpc(const fs::path& Dir, std::vector<std::string> Args, const std::string& Vm, bool Build) const {
    Args.insert(Args.begin(), {"-vwhq", "-FE" + (Dir / "out").string()});
    if (!Vm.empty()) Args.push_back(Vm);
    if (Build) Args.push_back("-B");
    Args.push_back((Dir / "hello.tpr").string());
    TRun R = RunProgram(FFpc, Args, Options(Dir));
    R.Out += R.Err;
    return R;
  }

  TRun TavrinCc(const fs::path& Dir) const {
    std::vector<std::string> Args;
    if (FCase.Build) Args.push_back("-B");
    Args.push_back("hello");
    return RunProgram(BuiltProgram("tavrin-cc"), Args, Options(Dir));
  }

  TRun Script(const fs::path& Dir) const {
    TRunOptions O = Options(Dir);
    O.Input = "open " + (Dir / "hello.tpr").string() + "\n" + (FCase.Build ? "build" : "compile") +
              "\nsay @@@\nmessages\nsay @@@\n";
    return RunProgram(BuiltProgram("tavrin"), {"--script", "-"}, O);
  }

  // The lines of "messages", between the two markers.
  static std::vector<std::string> ScriptMessages(const std::string& Out) {
    int Marks = 0;
    std::vector<std::string> Lines = LinesBetween(Out, "== @@@", &Marks);
    EXPECT_EQ(Marks, 2) << Out;
    return Lines;
  }

  TCase FCase;
  TTempFolder FTemp{"tavrin-diff"};
  std::string FFpc;
};

std::vector<TCase> TableCases() {
  const std::vector<std::pair<std::string, std::string>> Directives = {
      {"WarnOn", "{$WARN SYMBOL_PLATFORM ON}"},
      {"WarnOff", "{$WARN SYMBOL_PLATFORM OFF}"},
      {"WarnError", "{$WARN SYMBOL_PLATFORM ERROR}"},
      {"WarningsOff", "{$WARNINGS OFF}"},
  };
  // The directive's own kind off; it and another off; only another off.
  const std::vector<std::pair<std::string, std::array<bool, 6>>> SwitchSets = {
      {"PlatformSymbolOff", {true, true, false, true, true, true}},
      {"PlatformSymbolAndLibraryUnitOff", {true, true, false, false, true, true}},
      {"DeprecatedUnitOff", {true, true, true, true, true, false}},
  };
  std::vector<TCase> Cases;
  auto Add = [&](const std::string& What, const std::array<std::string, plPlaceCount>& D, TSew Sew) {
    for (const auto& [SetName, Switches] : SwitchSets)
      for (const bool Build : {false, true}) {
        TCase C;
        C.Name = What + "_" + SetName + (Build ? "_Build" : "_Compile");
        C.Directives = D;
        C.Switches = Switches;
        C.Sew = Sew;
        C.Build = Build;
        Cases.push_back(C);
      }
  };
  for (const auto& [Name, Text] : Directives)
    for (int P = 0; P < plPlaceCount; ++P) {
      std::array<std::string, plPlaceCount> D;
      D[static_cast<std::size_t>(P)] = Text;
      Add(Name + "_" + PlaceNames[P], D, swNone);
    }
  for (const TSew Sew : {swNone, swSwitches, swProjectFpcCfg, swHomeFpcCfg}) Add(SewNames[Sew], {}, Sew);
  return Cases;
}

// Random directives for random kinds at random places, random switches, -Sew somewhere or not.
TCase GeneratedCase(std::mt19937& Random, int Number) {
  TCase C;
  C.Name = "program " + std::to_string(Number);
  auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
  for (std::string& D : C.Directives) {
    const int Count = Pick(4) == 0 ? 0 : Pick(3);
    for (int I = 0; I < Count; ++I) {
      if (Pick(5) == 0) {
        D += Pick(2) ? "{$WARNINGS OFF}" : "{$WARNINGS ON}";
      } else {
        static const char* States[] = {"ON", "OFF", "ERROR", "+", "-"};
        D += std::string("{$WARN ") + KindNames[Pick(6)] + " " + States[Pick(5)] + "}";
      }
      D += Pick(2) ? "\n" : " ";
    }
  }
  for (bool& S : C.Switches) S = Pick(2) == 0;
  C.Sew = Pick(3) == 0 ? static_cast<TSew>(Pick(4)) : swNone;
  C.Build = Pick(2) == 0;
  return C;
}

int EnvNumber(const char* Name, int Default) {
  const char* Value = std::getenv(Name);
  return Value && *Value ? std::atoi(Value) : Default;
}

}  // namespace

class DifferentialTable : public ::testing::TestWithParam<TCase> {};

TEST_P(DifferentialTable, ShowsAndEndsAsTheCompilerToldToHide) {
  TDifferential Diff(GetParam());
  Diff.Check();
}

INSTANTIATE_TEST_SUITE_P(Rows, DifferentialTable, ::testing::ValuesIn(TableCases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return Info.param.Name; });

TEST(DifferentialGenerated, RandomProgramsShowAndEndAsTheCompilerToldToHide) {
  const int Count = EnvNumber("TAVRIN_DIFFERENTIAL_COUNT", 6);
  const int Seed = EnvNumber("TAVRIN_DIFFERENTIAL_SEED", 1);
  std::mt19937 Random(static_cast<unsigned>(Seed));
  for (int I = 0; I < Count; ++I) {
    const TCase Case = GeneratedCase(Random, I);
    std::string Where;
    for (int P = 0; P < plPlaceCount; ++P)
      if (!Case.Directives[static_cast<std::size_t>(P)].empty())
        Where += std::string(PlaceNames[P]) + ": " + Case.Directives[static_cast<std::size_t>(P)] + "\n";
    std::string Off;
    for (std::size_t K = 0; K < 6; ++K)
      if (!Case.Switches[K]) Off += std::string(KindNames[K]) + " ";
    SCOPED_TRACE("seed " + std::to_string(Seed) + ", program " + std::to_string(I) +
                 (Case.Build ? " Build" : " Compile") + ", " + SewNames[Case.Sew] + ", off: " + Off + "\n" + Where);
    TDifferential Diff(Case);
    Diff.Check();
    if (::testing::Test::HasFailure()) break;
  }
}
