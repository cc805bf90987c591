// The package as the IDE loads it: a shared library found at run time.
#include <dlfcn.h>

#include "expert/tests/ExpertFixture.h"
#include "host/HostErrors.h"

namespace {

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
