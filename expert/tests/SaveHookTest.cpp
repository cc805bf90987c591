// The save hook: the options file's section first, then one "-w-" line per switched-off
// warning appended to the configuration file.
#include <cerrno>
#include <filesystem>
#include <set>

#include "expert/WarningCatalogue.h"
#include "expert/tests/ExpertFixture.h"
#include "host/HostErrors.h"
#include "rtl/FileFault.h"
#include "rtl/IniFiles.h"

namespace {

using namespace std::string_literals;

constexpr std::uint8_t PackageBits = 0x3F;
// What the IDE writes into hello.cfg for a project with its default options.
const char* const HostCfg = "-Mobjfpc\r\n-O1\r\n";

const char* const AllSixLines =
    "-w-SYMBOL_DEPRECATED\r\n-w-SYMBOL_LIBRARY\r\n-w-SYMBOL_PLATFORM\r\n-w-UNIT_LIBRARY\r\n-w-UNIT_PLATFORM\r\n"
    "-w-UNIT_DEPRECATED\r\n";

void SetBits0To5(TProject* P, std::uint8_t Bits) {
  std::uint8_t& B = P->Values().WarningSet.Bytes[0];
  B = static_cast<std::uint8_t>((B & ~PackageBits) | Bits);
}

std::set<std::string> FolderEntries(const std::filesystem::path& Dir) {
  std::set<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) Names.insert(E.path().filename().string());
  return Names;
}

// Subscribed before the package, so it runs where the package's part of a save begins.
struct THostSavedProbe : TObject {
  std::function<void()> Action;
  void Saved(TObject*, IProject*) {
    if (Action) Action();
  }
};

class TSaveHookTest : public TExpertTest {
protected:
  void SetUp() override {
    TExpertTest::SetUp();
    EvProjectSaved.Add(Bind(&Probe, &THostSavedProbe::Saved));
    StartPackage();
    ASSERT_TRUE(Reports.Titles.empty());
    P = OpenProject("", HostCfg);
    ASSERT_NE(P, nullptr);
    Tof = P->OptionsFileName();
    Cfg = P->ConfigFileName();
  }

  void Save() { ProductStartup->ProjectSavedHandler(Ide.get(), P); }

  void TearDown() override {
    EvProjectSaved.Remove(Bind(&Probe, &THostSavedProbe::Saved));
    TExpertTest::TearDown();
  }

  // Runs Action when the IDE has written the project's files, before the package's part of the save.
  void OnHostSaved(std::function<void()> Action) { Probe.Action = std::move(Action); }

  THostSavedProbe Probe;
  TProject* P = nullptr;
  std::string Tof, Cfg;
};

TEST_F(TSaveHookTest, AppendsOneLinePerSwitchedOffWarningInCatalogueOrder) {
  const struct {
    const char* Name;
    TWarningSet Set;
    const char* Lines;
  } Cases[] = {
      {"the worked example", {{0x2D}}, "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n"},
      {"all six off", {{0x00}}, AllSixLines},
      {"all six on, no host element", {{0x3F}}, ""},
      {"only the first off", {{0x3E}}, "-w-SYMBOL_DEPRECATED\r\n"},
      {"only the third off", {{0x3B}}, "-w-SYMBOL_PLATFORM\r\n"},
      {"only the fourth off", {{0x37}}, "-w-UNIT_LIBRARY\r\n"},
      {"only the last off", {{0x1F}}, "-w-UNIT_DEPRECATED\r\n"},
      {"host elements all present, the six too",
       {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
       ""},
      {"host elements all present, the six absent",
       {{0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
       AllSixLines},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(Cfg, HostCfg);
    P->Values().WarningSet = C.Set;
    Save();
    EXPECT_EQ(ReadFile(Cfg), std::string(HostCfg) + C.Lines);
    EXPECT_EQ(P->Values().WarningSet, C.Set) << "saving changes no element";
  }
  // The two sizes the command-line compiler's users count on.
  EXPECT_EQ(std::string("-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n").size(), 37u);
  EXPECT_EQ(std::string(AllSixLines).size(), 116u);
}

TEST_F(TSaveHookTest, WorkedExampleThroughTheIdesSave) {
  SetBits0To5(P, 0x2D);
  Ide->SaveProject();
  EXPECT_TRUE(Reports.Titles.empty());
  EXPECT_EQ(ReadFile(Cfg), std::string(HostCfg) + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
  TIniFile Ini(Tof);
  const bool Expected[] = {true, false, true, true, false, true};
  for (const TWarningInfo& W : WarningCatalogue) {
    SCOPED_TRACE(W.OptionKey);
    EXPECT_EQ(Ini.ReadString("Warnings", W.OptionKey, "?"), Expected[W.Kind] ? "1" : "0");
  }
  // The IDE writes its own file anew on each save, so the lines stand there once.
  Ide->SaveProject();
  EXPECT_EQ(ReadFile(Cfg), std::string(HostCfg) + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
}

// The lines go after the last byte; a last line without its break gets one first, and only
// when there is something to append.
TEST_F(TSaveHookTest, WhereTheLinesGoInTheFileAsItWas) {
  const struct {
    const char* Name;
    std::string Before;
    std::uint8_t Bits;
    std::string After;
  } Cases[] = {
      {"an empty file", "", 0x3E, "-w-SYMBOL_DEPRECATED\r\n"},
      {"a last line ended by CR LF", "-Mobjfpc\r\n", 0x3E, "-Mobjfpc\r\n-w-SYMBOL_DEPRECATED\r\n"},
      {"a last line ended by LF", "-Mobjfpc\n", 0x3E, "-Mobjfpc\n-w-SYMBOL_DEPRECATED\r\n"},
      {"a last line ended by a lone CR", "-Mobjfpc\r", 0x3E, "-Mobjfpc\r-w-SYMBOL_DEPRECATED\r\n"},
      {"a last line without a break", "-Mobjfpc", 0x3E, "-Mobjfpc\r\n-w-SYMBOL_DEPRECATED\r\n"},
      {"one byte without a break", "x", 0x1E, "x\r\n-w-SYMBOL_DEPRECATED\r\n-w-UNIT_DEPRECATED\r\n"},
      {"no break and nothing to append", "-Mobjfpc", 0x3F, "-Mobjfpc"},
      {"lines already there are not looked for", "-w-UNIT_DEPRECATED\r\n", 0x1F,
       "-w-UNIT_DEPRECATED\r\n-w-UNIT_DEPRECATED\r\n"},
      {"bytes above 127 and a NUL kept", "-Fu\xC3\xA9\0z\n"s, 0x3E, "-Fu\xC3\xA9\0z\n-w-SYMBOL_DEPRECATED\r\n"s},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(Cfg, C.Before);
    SetBits0To5(P, C.Bits);
    Save();
    EXPECT_EQ(ReadFile(Cfg), C.After);
  }
}

// Each save appends from the set as it is then; the hook never removes a line.
TEST_F(TSaveHookTest, RepeatedSavesAppendAgainAndRemoveNothing) {
  SetBits0To5(P, 0x2D);
  Save();
  Save();
  const std::string Twice =
      std::string(HostCfg) + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n" + "-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n";
  EXPECT_EQ(ReadFile(Cfg), Twice);
  SetBits0To5(P, 0x3F);  // both back on
  Save();
  EXPECT_EQ(ReadFile(Cfg), Twice);
  SetBits0To5(P, 0x1F);
  Save();
  EXPECT_EQ(ReadFile(Cfg), Twice + "-w-UNIT_DEPRECATED\r\n");
}

// The configuration file must be there: it is neither created nor truncated, even when nothing
// would be appended, and the options file is written all the same.
TEST_F(TSaveHookTest, MissingConfigurationFileIsTheOpenErrorNamingIt) {
  for (std::uint8_t Bits : {std::uint8_t{0x3F}, std::uint8_t{0x00}}) {
    SCOPED_TRACE(static_cast<int>(Bits));
    std::filesystem::remove(Tof);
    std::filesystem::remove(Cfg);
    SetBits0To5(P, Bits);
    try {
      Save();
      ADD_FAILURE() << "no error raised";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), "Cannot open file \"" + Cfg + "\". " + SysErrorMessage(ENOENT));
    }
    EXPECT_FALSE(std::filesystem::exists(Cfg));
    TIniFile Ini(Tof);
    EXPECT_EQ(Ini.ReadString("Warnings", "UnitDeprecated", "?"), Bits ? "1" : "0");
  }
  // Through the IDE: the host is told, naming the file.
  OnHostSaved([this] { std::filesystem::remove(Cfg); });
  EXPECT_THROW(Ide->SaveProject(), EProjectError);  // a failed save leaves the project modified
  EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
  ASSERT_EQ(Reports.Titles.size(), 1u);
  EXPECT_EQ(Reports.Titles[0], "A package, saving hello.tpr");
  EXPECT_EQ(Reports.Messages[0], "Cannot open file \"" + Cfg + "\". " + SysErrorMessage(ENOENT));
}

// A configuration file that cannot be opened, read for its last byte, or stored to whole is an
// error naming it, and the whole save is taken back: both files as they were before it, no
// partial line, and none of this save's lines.
TEST_F(TSaveHookTest, ConfigurationFileFaultsAreErrorsAndLeaveTheOldLength) {
  WriteFile(Tof, "; the person's\r\n");
  const struct {
    const char* Name;
    const char* CfgAtSave;  // what the file holds when the hook runs; null: as the IDE wrote it
    TFileStep Step;
    int ShortenFirstTo;  // bytes the first call takes; -1 leaves it whole
    int FailAtCall;      // the call that fails, counted from 1; 0 for none
    int Code;
    const char* Error;   // the start of the message, before the file
    const char* Reason;  // null: the OS's words for Code
  } Cases[] = {
      {"the disk fills up inside the first line", nullptr, fsWrite, 3, 2, ENOSPC, "Cannot write file", nullptr},
      {"the disk is full at once", nullptr, fsWrite, -1, 1, ENOSPC, "Cannot write file", nullptr},
      {"an I/O error on the second line", nullptr, fsWrite, -1, 2, EIO, "Cannot write file", nullptr},
      {"a device that stores nothing and says nothing", nullptr, fsWrite, 0, 0, 0, "Cannot write file",
       "Only 0 of 19 bytes were written"},
      {"a missing break before the lines", "-Mobjfpc", fsWrite, -1, 1, ENOSPC, "Cannot write file", nullptr},
      {"no permission to open", nullptr, fsOpen, -1, 1, EACCES, "Cannot open file", nullptr},
      {"the last byte cannot be read", "-Mobjfpc", fsRead, -1, 1, EIO, "Cannot read file", nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reports.Titles.clear();
    Reports.Messages.clear();
    SetBits0To5(P, 0x2D);
    bool Armed = false;
    int Calls = 0;
    const std::string CfgBefore = ReadFile(Cfg), TofBefore = ReadFile(Tof);
    TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t& Count) {
      if (!Armed || Step != C.Step || File != Cfg) return 0;
      ++Calls;
      if (Calls == C.FailAtCall) return C.Code;
      if (C.ShortenFirstTo == 0 || (Calls == 1 && C.ShortenFirstTo > 0)) Count = C.ShortenFirstTo;
      return 0;
    });
    OnHostSaved([&] {
      if (C.CfgAtSave) WriteFile(Cfg, C.CfgAtSave);
      Armed = true;
    });
    EXPECT_THROW(Ide->SaveProject(), EProjectError);  // a failed save leaves the project modified
    EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
    Armed = false;
    EXPECT_GE(Calls, 1);
    EXPECT_EQ(ReadFile(Cfg), CfgBefore);
    EXPECT_EQ(ReadFile(Tof), TofBefore);
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::set<std::string>{"hello.cfg", "hello.tof", "hello.tpr"}));
    ASSERT_EQ(Reports.Titles.size(), 1u);
    EXPECT_EQ(Reports.Titles[0], "A package, saving hello.tpr");
    const std::string& M = Reports.Messages[0];
    EXPECT_EQ(M.find(std::string(C.Error) + " \"" + Cfg + "\". "), 0u) << M;
    EXPECT_NE(M.find(C.Reason ? std::string(C.Reason) : SysErrorMessage(C.Code)), std::string::npos) << M;
  }
}

// Out of memory while the lines go in: the same error naming the file, the same old length.
TEST_F(TSaveHookTest, OutOfMemoryWhileAppendingNamesTheFileAndCutsItBack) {
  SetBits0To5(P, 0x2D);
  bool Armed = false;
  std::string CfgBefore;
  TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t&) {
    if (Armed && Step == fsWrite && File == Cfg) throw std::bad_alloc();
    return 0;
  });
  OnHostSaved([&] {
    CfgBefore = ReadFile(Cfg);
    Armed = true;
  });
  EXPECT_THROW(Ide->SaveProject(), EProjectError);
  Armed = false;
  EXPECT_EQ(ReadFile(Cfg), CfgBefore);
  ASSERT_EQ(Reports.Messages.size(), 1u);
  EXPECT_EQ(Reports.Messages[0], "Cannot write file \"" + Cfg + "\". Cannot allocate memory");
}

// A failure at any step of writing the options file loses nothing: both files keep the bytes they
// had before the save (the .cfg that the IDE had already written anew, without its "-w-" lines, is
// put back too), no temporary stays behind, and the host hears of it.
TEST_F(TSaveHookTest, OptionsFileFaultsLoseNothing) {
  const struct {
    const char* Name;
    TFileStep Step;
    int Code;
    bool ShortFirst;  // a short write before the failure, as a filling disk gives
  } Cases[] = {
      {"opening the old file", fsOpen, EACCES, false},
      {"reading the old file", fsRead, EIO, false},
      {"a read-only file", fsCreateTemp, EACCES, false},
      {"a read-only folder", fsCreateTemp, EROFS, false},
      {"creating the temporary", fsCreateTemp, EMFILE, false},
      {"writing the temporary", fsWrite, EIO, false},
      {"a full disk", fsWrite, ENOSPC, true},
      {"flushing the temporary", fsSync, EIO, false},
      {"renaming over the old file", fsRename, EXDEV, false},
  };
  // A file with bytes of the host's and the user's that a rewrite must keep.
  WriteFile(Tof, "; kept\r\n[Warnings]\r\nSymbolDeprecated=1\r\nMine=x\r\n");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reports.Titles.clear();
    Reports.Messages.clear();
    SetBits0To5(P, 0x00);
    bool Armed = false;
    bool Shortened = false, Failed = false;
    const std::string TofBefore = ReadFile(Tof), CfgBefore = ReadFile(Cfg);
    TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t& Count) {
      if (!Armed || Step != C.Step || File != Tof) return 0;
      if (C.ShortFirst && !Shortened) {
        Shortened = true;
        Count = Count > 1 ? Count / 2 : Count;
        return 0;
      }
      // Once: putting the old file back is a rename too, and it has no reason to fail.
      if (Failed) return 0;
      Failed = true;
      return C.Code;
    });
    OnHostSaved([&] { Armed = true; });
    EXPECT_THROW(Ide->SaveProject(), EProjectError);  // a failed save leaves the project modified
    EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
    Armed = false;
    ASSERT_FALSE(TofBefore.empty());
    EXPECT_EQ(ReadFile(Tof), TofBefore);
    EXPECT_EQ(ReadFile(Cfg), CfgBefore);
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::set<std::string>{"hello.cfg", "hello.tof", "hello.tpr"}));
    ASSERT_EQ(Reports.Titles.size(), 1u);
    EXPECT_EQ(Reports.Titles[0], "A package, saving hello.tpr");
    EXPECT_NE(Reports.Messages[0].find("\"" + Tof + "\""), std::string::npos) << Reports.Messages[0];
    EXPECT_NE(Reports.Messages[0].find(SysErrorMessage(C.Code)), std::string::npos) << Reports.Messages[0];
  }
  // Nothing is stuck: the next save stores everything.
  Reports.Titles.clear();
  OnHostSaved(nullptr);
  Ide->SaveProject();
  EXPECT_TRUE(Reports.Titles.empty());
  EXPECT_EQ(ReadFile(Cfg), std::string(HostCfg) + AllSixLines);
  const std::string After = ReadFile(Tof);
  EXPECT_EQ(After.find("; kept\r\n[Warnings]\r\nSymbolDeprecated=0\r\nMine=x\r\n"), 0u) << After;
}

TEST_F(TSaveHookTest, NullProjectDoesNothingAndTouchesNoFile) {
  int Steps = 0;
  TFileFaultScope Count([&](TFileStep, const std::string&, int64_t&) {
    ++Steps;
    return 0;
  });
  EXPECT_NO_THROW(ProductStartup->ProjectSavedHandler(Ide.get(), nullptr));
  RaiseReporting(EvProjectSaved, "EvProjectSaved", static_cast<TObject*>(Ide.get()), static_cast<IProject*>(nullptr));
  EXPECT_TRUE(Reports.Titles.empty());
  EXPECT_EQ(Steps, 0);
  EXPECT_FALSE(std::filesystem::exists(Tof));
  EXPECT_EQ(ReadFile(Cfg), HostCfg);
}

}  // namespace
