// The "Warnings" section of the project's options file: the reader run when a project is
// created or opened, and the writer the save hook calls.
#include <cerrno>
#include <filesystem>

#include "expert/tests/ExpertFixture.h"
#include "rtl/FileFault.h"

namespace {

constexpr std::uint8_t PackageBits = 0x3F;

std::uint8_t Bits0To5(TProject* P) { return P->Values().WarningSet.Bytes[0] & PackageBits; }

void SetBits0To5(TProject* P, std::uint8_t Bits) {
  std::uint8_t& B = P->Values().WarningSet.Bytes[0];
  B = static_cast<std::uint8_t>((B & ~PackageBits) | Bits);
}

// The host elements in a pattern no default would give.
TWarningSet HostPattern() {
  TWarningSet S;
  for (size_t I = 0; I < S.Bytes.size(); ++I) S.Bytes[I] = static_cast<std::uint8_t>(0x5A ^ (I * 37));
  S.Bytes[12] |= 0x80;                                                         // element 103
  S.Bytes[0] = static_cast<std::uint8_t>((S.Bytes[0] & ~PackageBits) | 0x40);  // element 6
  return S;
}

class TOptionsSectionTest : public TExpertTest {
protected:
  void SetUp() override {
    TExpertTest::SetUp();
    StartPackage();
    ASSERT_TRUE(Reports.Titles.empty());
  }

  // Opens hello.tpr in the IDE with the given options file; null leaves the folder without one.
  TProject* OpenWith(const char* Tof) {
    std::filesystem::remove(Folder / "hello.tof");
    if (Tof) WriteFile(Folder / "hello.tof", Tof);
    WriteFile(Folder / "hello.tpr", "program hello;\nbegin\nend.\n");
    Ide->CloseProject();  // the last case's project, changes and all: nobody is asked here
    Ide->OpenProject(Folder / "hello.tpr");
    return Ide->ActiveProject();
  }

  void CloseProjectAndClearReports() {
    Ide->CloseProject();
    Reports.Titles.clear();
    Reports.Messages.clear();
  }

  std::string TofName() const { return ChangeFileExt(ProjectPath(Folder / "hello.tpr"), ".tof"); }
};

// The host opens a project with elements 0 to 5 clear, so what was stored decides.
TEST_F(TOptionsSectionTest, OpeningReadsEachKeyWithTrueAsTheDefault) {
  const struct {
    const char* Name;
    const char* Tof;  // null: no options file
    std::uint8_t Expected;
  } Cases[] = {
      {"no options file", nullptr, 0x3F},
      {"an empty options file", "", 0x3F},
      {"no Warnings section", "[Compiler]\r\nOptimization=2\r\n", 0x3F},
      {"the keys in another section", "[Other]\r\nSymbolLibrary=0\r\nUnitPlatform=0\r\n", 0x3F},
      {"the worked example",
       "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\nSymbolPlatform=1\r\n"
       "UnitLibrary=1\r\nUnitPlatform=0\r\nUnitDeprecated=1\r\n",
       0x2D},
      {"all six off",
       "[Warnings]\r\nSymbolDeprecated=0\r\nSymbolLibrary=0\r\nSymbolPlatform=0\r\n"
       "UnitLibrary=0\r\nUnitPlatform=0\r\nUnitDeprecated=0\r\n",
       0x00},
      {"one key missing among zeros",
       "[Warnings]\r\nSymbolDeprecated=0\r\nSymbolLibrary=0\r\nSymbolPlatform=0\r\n"
       "UnitLibrary=0\r\nUnitDeprecated=0\r\n",
       0x10},
      {"the last key is the sixth element", "[Warnings]\nUnitDeprecated=0\n", 0x1F},
      {"names in other case", "[wARNINGS]\nsymbollibrary=0\nUNITPLATFORM=0\n", 0x2D},
      {"the section between others", "[A]\nX=1\n[Warnings]\nSymbolPlatform=0\n[B]\nSymbolLibrary=0\n", 0x3B},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProject* P = OpenWith(C.Tof);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(Bits0To5(P), C.Expected);
    EXPECT_EQ(std::filesystem::exists(Folder / "hello.tof"), C.Tof != nullptr) << "the reader creates no file";
  }
  EXPECT_TRUE(Reports.Titles.empty());
}

// Only an integer 0 switches a warning off; anything that is no integer keeps the default.
TEST_F(TOptionsSectionTest, StoredValuesThatReadAsFalseOrTrue) {
  const struct {
    const char* Value;
    bool Reported;
  } Cases[] = {{"0", false}, {"00", false}, {" 0 ", false}, {"-0", false},   {"1", true},   {"2", true},  {"-1", true},
               {"", true},   {"yes", true}, {"no", true},   {"false", true}, {"0.0", true}, {"0 0", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string("\"") + C.Value + "\"");
    TProject* P = OpenWith(("[Warnings]\r\nSymbolLibrary=" + std::string(C.Value) + "\r\n").c_str());
    EXPECT_EQ(Bits0To5(P), C.Reported ? 0x3F : 0x3D);
  }
}

// A stored 0 leaves the element as it was: the reader adds, it never removes.
TEST_F(TOptionsSectionTest, ReaderNeverRemovesAndLeavesHostElementsAlone) {
  TProject* P = OpenWith(nullptr);
  WriteFile(Folder / "hello.tof",
            "[Warnings]\r\nSymbolDeprecated=0\r\nSymbolLibrary=0\r\nSymbolPlatform=0\r\nUnitLibrary=0\r\n"
            "UnitPlatform=1\r\nUnitDeprecated=0\r\n");
  const struct {
    const char* Name;
    std::uint8_t Before, After;
  } Cases[] = {{"all six present", 0x3F, 0x3F}, {"none present", 0x00, 0x10}, {"some present", 0x21, 0x31}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    P->Values().WarningSet = HostPattern();
    SetBits0To5(P, C.Before);
    TWarningSet Expected = HostPattern();
    Expected.Bytes[0] = static_cast<std::uint8_t>((Expected.Bytes[0] & ~PackageBits) | C.After);
    ProductStartup->ProjectCreatedHandler(Ide.get(), P);
    EXPECT_EQ(P->Values().WarningSet, Expected);
  }
}

// The event's project is read into, not the IDE's active one.
TEST_F(TOptionsSectionTest, ReaderActsOnTheEventsProject) {
  TProject* Active = OpenWith("[Warnings]\r\nSymbolDeprecated=0\r\n");
  ASSERT_EQ(Bits0To5(Active), 0x3E);
  std::filesystem::create_directory(Folder / "other");
  WriteFile(Folder / "other/hello.tpr", "program hello;\nbegin\nend.\n");
  WriteFile(Folder / "other/hello.tof", "[Warnings]\r\nUnitDeprecated=0\r\n");
  TInterfacePtr<TProject> Other = TProject::Open(Folder / "other/hello.tpr");
  SetBits0To5(Active, 0);
  RaiseReporting(EvProjectCreated, "EvProjectCreated", static_cast<TObject*>(Ide.get()),
                 static_cast<IProject*>(Other.Get()));
  EXPECT_TRUE(Reports.Titles.empty());
  EXPECT_EQ(Bits0To5(Other.Get()), 0x1F);
  EXPECT_EQ(Bits0To5(Active), 0x00);
}

// The options file is the main file with ".tof" for its last extension, in the main file's folder.
TEST_F(TOptionsSectionTest, OptionsFileNameReplacesOnlyTheLastExtension) {
  const std::string Dir = Folder / "v1.2";
  std::filesystem::create_directory(Dir);
  WriteFile(Dir + "/my.app.tpr", "program app;\nbegin\nend.\n");
  WriteFile(Dir + "/my.app.tof", "[Warnings]\r\nSymbolLibrary=0\r\n");
  // Decoys a wrong rule would read.
  WriteFile(Dir + "/my.tof", "[Warnings]\r\nUnitLibrary=0\r\n");
  WriteFile(Folder / "v1.tof", "[Warnings]\r\nUnitPlatform=0\r\n");
  WriteFile(Dir + "/my.app.tpr.tof", "[Warnings]\r\nUnitDeprecated=0\r\n");
  Ide->OpenProject(Dir + "/my.app.tpr");
  EXPECT_EQ(Bits0To5(Ide->ActiveProject()), 0x3D);
}

// A file that is there but cannot be read is an error for the host, never a file of defaults.
TEST_F(TOptionsSectionTest, UnreadableOptionsFileIsAnErrorNotDefaults) {
  const struct {
    const char* Name;
    TFileStep Step;  // injected; fsOpen with Code 0 means a folder in the file's place
    int Code;
  } Cases[] = {{"a folder named hello.tof", fsOpen, 0},
               {"no permission to open", fsOpen, EACCES},
               {"an I/O error while reading", fsRead, EIO}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    CloseProjectAndClearReports();
    std::filesystem::remove_all(Folder / "hello.tof");
    std::filesystem::remove(Folder / "hello.tpr");
    if (C.Code == 0)
      std::filesystem::create_directory(Folder / "hello.tof");
    else
      WriteFile(Folder / "hello.tof", "[Warnings]\r\nSymbolLibrary=0\r\n");
    const std::string Tof = TofName();
    const int Reason = C.Code == 0 ? EISDIR : C.Code;
    {
      TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t&) {
        return C.Code != 0 && Step == C.Step && File == Tof ? C.Code : 0;
      });
      // A new project: the host reads nothing of it, so only the package meets the file.
      Ide->NewProject(Folder / "hello.tpr");
    }
    TProject* P = Ide->ActiveProject();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(Bits0To5(P), 0x00) << "no default may be read in";
    ASSERT_EQ(Reports.Titles.size(), 1u);
    EXPECT_EQ(Reports.Titles[0], "A package, as hello.tpr became the active project");
    EXPECT_NE(Reports.Messages[0].find("\"" + Tof + "\""), std::string::npos) << Reports.Messages[0];
    EXPECT_NE(Reports.Messages[0].find(SysErrorMessage(Reason)), std::string::npos) << Reports.Messages[0];
  }
}

TEST_F(TOptionsSectionTest, NullProjectDoesNothingAndTouchesNoFile) {
  TProject* P = OpenWith("[Warnings]\r\nSymbolLibrary=0\r\n");
  SetBits0To5(P, 0);
  int Steps = 0;
  TFileFaultScope Count([&](TFileStep, const std::string&, int64_t&) {
    ++Steps;
    return 0;
  });
  EXPECT_NO_THROW(ProductStartup->ProjectCreatedHandler(Ide.get(), nullptr));
  RaiseReporting(EvProjectCreated, "EvProjectCreated", static_cast<TObject*>(Ide.get()),
                 static_cast<IProject*>(nullptr));
  EXPECT_TRUE(Reports.Titles.empty());
  EXPECT_EQ(Steps, 0);
  EXPECT_EQ(Bits0To5(P), 0x00);
}

class TSectionWriterTest : public TOptionsSectionTest {
protected:
  void Write(TProject* P) { WriteWarningsSection(P->OptionsFileName(), P); }
};

TEST_F(TSectionWriterTest, NewFileHoldsTheSectionAloneInCatalogueOrder) {
  TProject* P = OpenWith(nullptr);
  SetBits0To5(P, 0x2D);  // all but SymbolLibrary and UnitPlatform
  Write(P);
  EXPECT_EQ(ReadFile(Folder / "hello.tof"),
            "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\nSymbolPlatform=1\r\nUnitLibrary=1\r\n"
            "UnitPlatform=0\r\nUnitDeprecated=1\r\n");
}

// Values change where they stand, missing keys join their section, and no other byte moves.
TEST_F(TSectionWriterTest, ReplacesInPlaceAndKeepsEverythingElse) {
  const char* Before =
      "; mine\n"
      "[Compiler]\n"
      "Optimization=2\n"
      "SymbolLibrary=1\n"
      "\n"
      "[warnings]\n"
      "UnitDeprecated = 0 \n"
      "Extra=keep\n"
      "symbollibrary=1\n"
      "; note\n"
      "\n"
      "[Tail]\n"
      "X=1";
  const char* After =
      "; mine\n"
      "[Compiler]\n"
      "Optimization=2\n"
      "SymbolLibrary=1\n"
      "\n"
      "[warnings]\n"
      "UnitDeprecated = 1 \n"
      "Extra=keep\n"
      "symbollibrary=0\n"
      "; note\n"
      "SymbolDeprecated=1\n"
      "SymbolPlatform=1\n"
      "UnitLibrary=1\n"
      "UnitPlatform=0\n"
      "\n"
      "[Tail]\n"
      "X=1";
  TProject* P = OpenWith(Before);
  SetBits0To5(P, 0x2D);
  Write(P);
  EXPECT_EQ(ReadFile(Folder / "hello.tof"), After);
  Write(P);  // the same values again change nothing
  EXPECT_EQ(ReadFile(Folder / "hello.tof"), After);
}

TEST_F(TSectionWriterTest, WriterChangesNoElement) {
  TProject* P = OpenWith(nullptr);
  for (std::uint8_t Bits : {std::uint8_t{0x00}, std::uint8_t{0x3F}, std::uint8_t{0x12}}) {
    P->Values().WarningSet = HostPattern();
    SetBits0To5(P, Bits);
    const TWarningSet Expected = P->Values().WarningSet;
    Write(P);
    EXPECT_EQ(P->Values().WarningSet, Expected);
  }
}

// The first failure ends the writer and is the one raised, also when the flush after it fails
// too; a failing flush alone raises its own error. The file keeps its old bytes every time.
TEST_F(TSectionWriterTest, FailuresRaiseTheFirstErrorAndKeepTheOldFile) {
  const char* Old = "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=1\r\n";
  const struct {
    const char* Name;
    bool FailRead;
    bool FailRename;
    bool ReadErrorExpected;  // else a write error
  } Cases[] = {
      {"the file cannot be read", true, false, true},
      {"the file cannot be read and the flush fails", true, true, true},
      {"the flush fails", false, true, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProject* P = OpenWith(Old);
    SetBits0To5(P, 0x00);
    const std::string Tof = P->OptionsFileName();
    TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t&) {
      if (File != Tof) return 0;
      if (Step == fsRead && C.FailRead) return EIO;
      if (Step == fsRename && C.FailRename) return EXDEV;
      return 0;
    });
    try {
      Write(P);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& E) {
      EXPECT_EQ(dynamic_cast<const EReadError*>(&E) != nullptr, C.ReadErrorExpected) << E.ClassName();
      EXPECT_EQ(dynamic_cast<const EWriteError*>(&E) != nullptr, !C.ReadErrorExpected) << E.ClassName();
      EXPECT_NE(E.Message().find("\"" + Tof + "\""), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(SysErrorMessage(C.ReadErrorExpected ? EIO : EXDEV)), std::string::npos) << E.Message();
    }
    EXPECT_EQ(ReadFile(Tof), Old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 2) << "a temporary was left";
  }
}

// What is written reads back the same, for every choice of the six.
TEST_F(TSectionWriterTest, RoundTripGivesTheSameSixElements) {
  TProject* P = OpenWith("[Compiler]\r\nOptimization=2\r\n");
  for (int Bits = 0; Bits <= PackageBits; ++Bits) {
    SCOPED_TRACE(Bits);
    SetBits0To5(P, static_cast<std::uint8_t>(Bits));
    Write(P);
    Ide->CloseProject();
    Ide->OpenProject(Folder / "hello.tpr");  // starts 0 to 5 clear and reads them back
    P = Ide->ActiveProject();
    ASSERT_EQ(Bits0To5(P), Bits);
  }
  EXPECT_TRUE(Reports.Titles.empty());
}

}  // namespace
