// The package as the IDE loads it: a shared library found at run time.
#include <dlfcn.h>

#include "expert/WarningCatalogue.h"
#include "expert/tests/ExpertFixture.h"
#include "host/HostErrors.h"
#include "host/IdeUi.h"

namespace {

// Keeps what the IDE says; nothing here asks a question.
struct TSaidUi final : IIdeUi {
  std::vector<std::string> Lines;
  void Notice(const std::string& Line) override { Lines.push_back(Line); }
  TSaveAnswer AskSaveChanges(const std::string&, const std::string&) override { return saNobodyToAsk; }
  std::string AskPath(TPathKind) override { throw EPromptCancelled("No path in this test"); }
  void Quit() override {}
  TRestoreAnswer AskRestore(const std::string&) override { return raNobodyToAsk; }
  bool KeepWaiting(const std::string&, std::chrono::milliseconds) override { return false; }
  void CompileStarted(const TCompileStatus&) override {}
  void CompileProgress(const TCompileStatus&) override {}
  void CompileEnded(const TCompileStatus&) override {}
  void ShowInformation(const std::string&, const std::string& Text) override { Notice(Text); }
  bool Confirm(const std::string&, const std::string&) override { return true; }
};

const std::string PackagePath = std::string(TAVRIN_LIB_DIR) + "/tavrinwarnexpert.so";

size_t HandlerCount() {
  return MainFormCreated.Count() + EvBeforeCompile.Count() + EvProjectSaved.Count() + EvProjectCreated.Count();
}

class TPackageLoadingTest : public TExpertTest {
protected:
  void StartWithPackage(bool WithOptionsItem = true) {
    TIdeOptions O;
    O.Packages.push_back(PackagePath);
    O.WithOptionsItem = WithOptionsItem;
    Ide = std::make_unique<TIde>(O);
    Ide->Start();
  }
};

// The host and the package see one copy of each global: the package's subscriptions land in
// the host's events, it obeys the host's prefix, and its compile hook writes the host's
// switches.
TEST_F(TPackageLoadingTest, HostAndPackageShareOneCopyOfEachGlobal) {
  ASSERT_EQ(HandlerCount(), 0u);
  StartWithPackage();
  EXPECT_EQ(MainFormCreated.Count(), 1u);
  EXPECT_EQ(EvBeforeCompile.Count(), 1u);
  EXPECT_EQ(EvProjectSaved.Count(), 1u);
  EXPECT_EQ(EvProjectCreated.Count(), 1u);
  EXPECT_NE(Application->FindComponent("WarningCmds"), nullptr);
  EXPECT_NE(Ide->MainWindow()->FindMenuItem("Project/Warnings..."), nullptr);
  TProject* P = OpenProject("[Warnings]\nUnitPlatform=0\n");
  bool Cancel = false;
  EvBeforeCompile.Raise(Ide.get(), P, ctMake, Cancel);
  EXPECT_EQ(DefOptions.WarningSwitches, (std::array<bool, 6>{true, true, true, true, false, true}));
  Ide->Shutdown();
  EXPECT_EQ(HandlerCount(), 0u);
}

// Unloading really unloads: the library leaves the process (the IDE checks that), and its
// teardown took every subscription back. Repeated, so leaks and stale state would show.
TEST_F(TPackageLoadingTest, RepeatedLoadAndUnloadInEveryState) {
  const struct {
    const char* Prefix;
    bool WithOptionsItem;
    bool Announce;
  } States[] = {
      {"$", true, false},  // waiting: the main window was never announced
      {"0x", true, true},  // idle
      {"$", true, true},   // active
      {"$", false, true},  // hooks only: the placement failed
  };
  for (int Round = 0; Round < 2; ++Round) {
    for (const auto& S : States) {
      SCOPED_TRACE(std::string(S.Prefix) + (S.WithOptionsItem ? " with" : " without") + " options item" +
                   (S.Announce ? "" : ", waiting"));
      HexDisplayPrefix = S.Prefix;
      TIdeOptions O;
      O.WithOptionsItem = S.WithOptionsItem;
      Ide = std::make_unique<TIde>(O);
      Ide->Start();
      auto Package = std::make_unique<TPackage>(PackagePath);
      Package->Register();
      EXPECT_EQ(MainFormCreated.Count(), 1u);
      if (S.Announce) RaiseReporting(MainFormCreated, "MainFormCreated", static_cast<TObject*>(Ide->MainWindow()));
      EXPECT_NO_THROW(Package->Unload());
      EXPECT_EQ(HandlerCount(), 0u);
      EXPECT_EQ(Application->FindComponent("WarningCmds"), nullptr);
      EXPECT_EQ(dlopen(PackagePath.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
      Ide.reset();
      Application->Terminate();
    }
  }
}

// The package's command leaves the menu with it, so it can be loaded again into the same IDE.
TEST_F(TPackageLoadingTest, LoadsAgainIntoTheSameIdeWithItsCommand) {
  StartWithPackage();
  OpenProject("[Warnings]\nUnitPlatform=0\n");
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    EXPECT_NO_THROW(Ide->UnloadPackages());
    EXPECT_EQ(Ide->MainWindow()->FindMenuItem("Project/Warnings..."), nullptr);
    EXPECT_EQ(Ide->MainWindow()->FindComponent("WarningsItem"), nullptr);
    EXPECT_EQ(HandlerCount(), 0u);
    Ide->LoadPackage(PackagePath);
    EXPECT_EQ(HandlerCount(), 4u);
    TMenuItem* Item = Ide->MainWindow()->FindMenuItem("Project/Warnings...");
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->Parent()->Items(Item->MenuIndex() - 1)->Name(), "ProjectOptionsItem");
    Application->Idle();
    EXPECT_TRUE(Item->Enabled());
  }
  EXPECT_TRUE(Reports.Messages.empty()) << Reports.Messages.front();
}

// The main window is announced to a package loaded later, and only to it: the one loaded before
// does not start a second time.
TEST_F(TPackageLoadingTest, APackageLoadedLaterStartsAloneWithoutRestartingTheOthers) {
  StartWithPackage();
  Ide->LoadPackage(std::string(TAVRIN_LIB_DIR) + "/carelesspackage.so");
  EXPECT_EQ(EvBeforeCompile.Count(), 1u);
  EXPECT_EQ(EvProjectCreated.Count(), 1u);
  EXPECT_EQ(EvProjectSaved.Count(), 2u);  // the package's and the careless one's
  EXPECT_NE(Ide->MainWindow()->FindMenuItem("Project/Careless"), nullptr);
  TMenuItem* Project = Ide->MainWindow()->FindMenuItem("Project");
  int Warnings = 0;
  for (int I = 0; I < Project->Count(); ++I) Warnings += Project->Items(I)->Caption() == "Warnings..." ? 1 : 0;
  EXPECT_EQ(Warnings, 1);
  EXPECT_TRUE(Reports.Messages.empty()) << Reports.Messages.front();
  EXPECT_THROW(Ide->UnloadPackages(), EPackageError);  // the careless one leaves things behind
  EXPECT_EQ(HandlerCount(), 0u);
}

// A package loaded into an IDE with a project open reads that project's choice, so a save keeps it.
TEST_F(TPackageLoadingTest, APackageLoadedWhileAProjectIsOpenReadsItsChoiceAndTheSaveKeepsIt) {
  // The files as a save with the package writes them, SymbolLibrary switched off.
  StartWithPackage();
  OpenProject("[Warnings]\r\nSymbolLibrary=0\r\n");
  Ide->SaveProject();
  const std::string Tof = ReadFile(Folder / "hello.tof"), Cfg = ReadFile(Folder / "hello.cfg");
  ASSERT_NE(Tof.find("SymbolLibrary=0"), std::string::npos) << Tof;
  ASSERT_NE(Cfg.find("-w-SYMBOL_LIBRARY"), std::string::npos) << Cfg;
  Ide.reset();
  Application->Terminate();

  StartIde();
  Ide->OpenProject(Folder / "hello.tpr");
  Ide->LoadPackage(PackagePath);
  Ide->SaveProject();
  EXPECT_EQ(ReadFile(Folder / "hello.tof"), Tof);
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), Cfg);
  EXPECT_TRUE(Reports.Messages.empty()) << Reports.Messages.front();
}

// What was changed and not saved stays when the package is unloaded and loaded again: the project
// is not read a second time, which would only add warnings back.
TEST_F(TPackageLoadingTest, AChoiceNotYetSavedOutlastsUnloadingAndLoadingThePackageAgain) {
  for (const bool LoadedFirst : {true, false}) {
    SCOPED_TRACE(LoadedFirst ? "loaded as the IDE started" : "loaded after the project was opened");
    if (LoadedFirst)
      StartWithPackage();
    else
      StartIde();
    TProject* P = OpenProject("[Warnings]\r\nSymbolLibrary=0\r\n");
    if (!LoadedFirst) Ide->LoadPackage(PackagePath);
    ASSERT_TRUE(ProjectHasWarning(P, wkUnitPlatform));
    ExcludeProjectWarning(P, wkUnitPlatform);  // as the Warnings dialog does
    ASSERT_NO_THROW(Ide->UnloadPackages());
    Ide->LoadPackage(PackagePath);
    EXPECT_FALSE(ProjectHasWarning(P, wkUnitPlatform));
    EXPECT_FALSE(ProjectHasWarning(P, wkSymbolLibrary));
    EXPECT_TRUE(ProjectHasWarning(P, wkSymbolPlatform));
    Ide->SaveProject();
    EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
    Ide.reset();
    Application->Terminate();
  }
}

// The .tof's [Warnings] and the .cfg's "-w-" lines apart: said and marked on open only where the
// package keeps them, which it does not in a "0x" IDE.
TEST_F(TPackageLoadingTest, AnOpenedProjectsCfgIsComparedWithItsTofOnlyWhereThePackageIsActive) {
  const struct {
    const char* Name;
    const char* Prefix;
    bool WithPackage;
    bool Judged;
  } Cases[] = {
      {"with the package", "$", true, true},
      {"the package inactive in a 0x IDE", "0x", true, false},
      {"without a package", "$", false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    HexDisplayPrefix = C.Prefix;
    if (C.WithPackage)
      StartWithPackage();
    else
      StartIde();
    TSaidUi Ui;
    const std::vector<std::string>& Said = Ui.Lines;
    Ide->SetUi(&Ui);
    TProject* P = OpenProject("[Warnings]\r\nSymbolLibrary=0\r\n", "-Mobjfpc\r\n-O1\r\n");
    EXPECT_EQ(P->State().Modified, C.Judged);
    const std::string Main = Folder / "hello.tpr";
    if (C.Judged)
      EXPECT_EQ(Said, (std::vector<std::string>{
                          "Opened " + Main,
                          "\"" + Folder / "hello.cfg" + "\" does not agree with \"" + Folder / "hello.tof" +
                              "\" on the warnings: the section [Warnings] switches off SYMBOL_LIBRARY, but the .cfg "
                              "has no \"-w-\" line for it. A save was probably cut short; saving the project again "
                              "writes both anew. The project is marked modified."}));
    else
      EXPECT_EQ(Said, std::vector<std::string>{"Opened " + Main});
    Ide->SetUi(nullptr);
    Ide.reset();
    Application->Terminate();
  }
}

TEST_F(TPackageLoadingTest, BadPackagesAreClearErrorsNamingTheFile) {
  const struct {
    std::string Path;
    const char* Says;
  } Cases[] = {
      {Folder / "missing.so", "Cannot load package"},
      {std::string(TAVRIN_LIB_DIR) + "/librtl.so", "has no entry point IDERegister"},
      {std::string(TAVRIN_SOURCE_DIR) + "/README.md", "Cannot load package"},
  };
  for (const auto& C : Cases) {
    try {
      TPackage P(C.Path);
      ADD_FAILURE() << "loaded " << C.Path;
    } catch (const EPackageError& E) {
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(ExtractFileName(C.Path)), std::string::npos) << E.Message();
    }
  }
}

}  // namespace
