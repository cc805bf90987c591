// A save as one step: under the project's lock, failing as a whole, and found when it was cut short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/ProjectLock.h"
#include "host/RecoveryNote.h"
#include "host/WarningsAgreement.h"
#include "rtl/FileFault.h"
#include "testsupport/ComponentTestSupport.h"
#include "testsupport/StoppedLockHolder.h"
#include "testsupport/TestSupport.h"

namespace {

const std::string CarelessPackage = std::string(TAVRIN_LIB_DIR) + "/carelesspackage.so";

struct TSaveListener : TObject {
  std::function<void()> OnSaved, OnCreated;
  void Saved(TObject*, IProject*) {
    if (OnSaved) OnSaved();
  }
  void Created(TObject*, IProject*) {
    if (OnCreated) OnCreated();
  }
};

// The notices of the session; a change left unsaved is given up when another project opens.
struct TNoticeUi final : IIdeUi {
  std::vector<std::string> Lines;
  void Notice(const std::string& Line) override { Lines.push_back(Line); }
  TSaveAnswer AskSaveChanges(const std::string&, const std::string&) override { return saDontSave; }
  std::string AskPath(TPathKind) override { throw EPromptCancelled("No path in this test"); }
  void Quit() override {}
  void PumpEvents() override {}
  TRestoreAnswer RestoreAnswer = raNobodyToAsk;
  std::vector<std::string> Questions;
  TRestoreAnswer AskRestore(const std::string& Question) override {
    Questions.push_back(Question);
    return RestoreAnswer;
  }
  // Gives up a wait for the lock after this long, keeping what it was told.
  std::chrono::milliseconds WaitLimit{0};
  std::vector<std::string> Waits;
  bool KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) override {
    Waits.push_back(Message);
    return Waited < WaitLimit;
  }
};

// What another program asking for the lock without waiting would get: true when it may have it.
bool MayLock(const std::string& MainFile, int Operation) {
  const int Fd = open(TProjectLock::LockedFolder(MainFile).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return false;
  const bool Got = flock(Fd, Operation | LOCK_NB) == 0;
  close(Fd);
  return Got;
}

class TSaveTest : public ::testing::Test {
protected:
  void SetUp() override {
    Ide.SetUi(&Ui);
    Ide.Start();
    EvProjectSaved.Add(Bind(&Listener, &TSaveListener::Saved));
    EvProjectCreated.Add(Bind(&Listener, &TSaveListener::Created));
    WriteFile(Main, "program hello; begin end.\n");
  }
  void TearDown() override {
    Ide.SetUi(nullptr);
    EvProjectSaved.Remove(Bind(&Listener, &TSaveListener::Saved));
    EvProjectCreated.Remove(Bind(&Listener, &TSaveListener::Created));
  }
  std::string SaveError() {
    try {
      Ide.SaveProject();
    } catch (const Exception& E) {
      return E.Message();
    }
    return "";
  }

  TTempFolder Folder{"tavrin-save"};
  const std::string Main = Folder / "hello.tpr", Tof = Folder / "hello.tof", Cfg = Folder / "hello.cfg";
  TIde Ide;
  TSaveListener Listener;
  TReportLog Reports;
  TNoticeUi Ui;
  std::vector<std::string>& Messages = Ui.Lines;
};

TEST_F(TSaveTest, AFailedSaveNamesTheFileAndLeavesTheProjectModified) {
  const struct {
    const char* Name;
    std::function<void()> Break;  // before the save
    std::function<void()> InSaved;
    std::string Says;
  } Cases[] = {
      {"the host cannot write the .cfg", [&] { std::filesystem::create_directory(Cfg); }, nullptr,
       "Cannot write file \"" + Cfg + "\". Is a directory"},
      {"the host cannot write the .tof", [&] { std::filesystem::create_directory(Tof); }, nullptr,
       "\"" + Tof + "\". Is a directory"},
      {"a package's step fails", nullptr, [] { throw Exception("the package broke"); },
       "\"" + Cfg + "\" is not up to date: a package's step of the save failed."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove_all(Cfg);
    std::filesystem::remove_all(Tof);
    Reports.Titles.clear();
    Reports.Messages.clear();
    Ide.OpenProject(Main);
    ASSERT_FALSE(Ide.ActiveProject()->State().Modified);
    if (C.Break) C.Break();
    Listener.OnSaved = C.InSaved;
    const std::string Error = SaveError();
    Listener.OnSaved = nullptr;
    EXPECT_EQ(Error.find("The project \"hello.tpr\" was not saved and is marked modified. "), 0u) << Error;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << Error;
    EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
    EXPECT_EQ(Messages.back().rfind("Saved ", 0), std::string::npos) << Messages.back();
    // The handler's own error is reported as any event's is.
    EXPECT_EQ(Reports.Titles.size(), C.InSaved ? 1u : 0u);
    std::filesystem::remove_all(Cfg);
    std::filesystem::remove_all(Tof);
    EXPECT_EQ(SaveError(), "");  // nothing is stuck
    EXPECT_FALSE(Ide.ActiveProject()->State().Modified);
    EXPECT_EQ(Messages.back(), "Saved " + Main);
  }
}

TEST_F(TSaveTest, TheLockIsExclusiveFromTheFirstWriteToTheEndOfTheSavedEventAndSharedWhileOpening) {
  bool SharedWhileOpening = false, ExclusiveWhileOpening = true;
  Listener.OnCreated = [&] {
    SharedWhileOpening = MayLock(Main, LOCK_SH);
    ExclusiveWhileOpening = MayLock(Main, LOCK_EX);
  };
  Ide.OpenProject(Main);
  Listener.OnCreated = nullptr;
  EXPECT_TRUE(SharedWhileOpening);  // readers read side by side
  EXPECT_FALSE(ExclusiveWhileOpening);
  int ProbedWrites = 0, Locked = 0;
  TFileFaultScope Probe([&](TFileStep Step, const std::string&, int64_t&) {
    if (Step == fsCreateTemp) {
      ++ProbedWrites;
      Locked += MayLock(Main, LOCK_SH) ? 0 : 1;
    }
    return 0;
  });
  bool SharedInSaved = true;
  Listener.OnSaved = [&] { SharedInSaved = MayLock(Main, LOCK_SH); };
  Ide.SaveProject();
  EXPECT_EQ(ProbedWrites, 2);  // .tof and .cfg
  EXPECT_EQ(Locked, 2);
  EXPECT_FALSE(SharedInSaved);
  EXPECT_TRUE(MayLock(Main, LOCK_EX));  // and free again after the save
}

TEST_F(TSaveTest, AnOpenedProjectsProgramIsNeverWritten) {
  Ide.OpenProject(Main);
  std::filesystem::remove(Main);
  const std::string Error = SaveError();
  EXPECT_NE(Error.find("Cannot open project \"" + Main + "\". No such file or directory"), std::string::npos) << Error;
  EXPECT_FALSE(std::filesystem::exists(Main));
}

TEST_F(TSaveTest, TheNextSaveRemovesTemporariesAKilledSaveLeftAndNothingElse) {
  WriteFile(Cfg, "-Mobjfpc\r\n");
  for (const char* Name : {".hello.tof.AbC123", ".hello.cfg.x1Y2z3", ".hello.tpr.QQQQQQ", ".hello.tof.AbC12",
                           ".hello.tof.AbC1234", ".other.tof.AbC123", "hello.tof.AbC123", ".hello.tof.Ab-123"})
    WriteFile(Folder / Name, "left\n");
  Ide.OpenProject(Main);
  Ide.SaveProject();
  EXPECT_EQ(Folder.Names(),
            (std::vector<std::string>{".hello.tof.Ab-123", ".hello.tof.AbC12", ".hello.tof.AbC1234",
                                      ".other.tof.AbC123", "hello.cfg", "hello.tof", "hello.tof.AbC123", "hello.tpr"}));
}

// The .tof's [Warnings] and the .cfg's "-w-" lines are kept by a package: only where one
// subscribed to the project events does a disagreement mean a save cut short, which its next save
// repairs. Here the careless package stands for it, subscribed to EvProjectSaved.
TEST_F(TSaveTest, OpenComparesTheCfgWithTheTofOnlyWhereAPackageKeepsThem) {
  WriteFile(Tof, "[Warnings]\r\nSymbolLibrary=0\r\nUnitPlatform=0\r\n");
  WriteFile(Cfg, "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n");  // killed between two lines
  Ide.OpenProject(Main);
  EXPECT_FALSE(Ide.ActiveProject()->State().Modified);
  EXPECT_EQ(Messages.back(), "Opened " + Main);

  Ide.LoadPackage(CarelessPackage);
  Ide.OpenProject(Main);
  EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
  EXPECT_EQ(Messages.back(), "\"" + Cfg + "\" does not agree with \"" + Tof +
                                 "\" on the warnings: the section [Warnings] switches off UNIT_PLATFORM, but the .cfg "
                                 "has no \"-w-\" line for it. A save was probably cut short; saving the project again "
                                 "writes both anew. The project is marked modified.");
  // What agrees opens unmodified.
  WriteFile(Cfg, "-Mobjfpc\r\n-w-UNIT_PLATFORM\r\n-w-SYMBOL_LIBRARY\r\n");
  Ide.CloseProject();
  Ide.OpenProject(Main);
  EXPECT_FALSE(Ide.ActiveProject()->State().Modified);
  EXPECT_EQ(Messages.back(), "Opened " + Main);
  EXPECT_THROW(Ide.UnloadPackages(), EPackageError);  // careless, as ever

  WriteFile(Cfg, "-Mobjfpc\r\n");
  Ide.OpenProject(Main);
  EXPECT_FALSE(Ide.ActiveProject()->State().Modified) << "judged after the package was unloaded";
}

// Every file a save writes is checked before the first is: one refused leaves all as they were.
TEST_F(TSaveTest, ASaveThatWouldRefuseOneFileWritesNone) {
  TTempFolder Outside{"tavrin-outside"};
  const std::string Elsewhere = Outside / "elsewhere.cfg";
  const std::string Fresh = Folder / "fresh.tpr";
  auto Relink = [](const std::string& Target, const std::string& Link) {
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Target, Link);
  };
  const struct {
    const char* Name;
    std::function<void()> Prepare;
    std::string Project;
    std::string Says;  // after "Cannot write file "
  } Cases[] = {
      {"the .cfg links outside the folder", [&] { Relink(Elsewhere, Cfg); }, Main,
       "\"" + Cfg + "\". The link \"" + Cfg + "\" leads to \"" + Elsewhere + "\", outside the folder \"" +
           Folder.Path().string() + "\"; files are written through links only inside their folder."},
      {"the .tof links outside the folder", [&] { Relink(Elsewhere, Tof); }, Main,
       "\"" + Tof + "\". The link \"" + Tof + "\" leads to \"" + Elsewhere + "\""},
      {"the .cfg is a named pipe",
       [&] {
         std::filesystem::remove(Cfg);
         ASSERT_EQ(mkfifo(Cfg.c_str(), 0644), 0);
       },
       Main, "\"" + Cfg + "\". It is a named pipe (FIFO), not a regular file; only regular files are replaced."},
      {"the .cfg links inside to a pipe",
       [&] {
         ASSERT_EQ(mkfifo((Folder / "pipe").c_str(), 0644), 0);
         Relink("pipe", Cfg);
       },
       Main, "\"" + Cfg + "\". It leads to \"" + Folder / "pipe" + "\", which is a named pipe (FIFO)"},
      {"a new project whose .cfg links outside: not even its program", [&] { Relink(Elsewhere, Folder / "fresh.cfg"); },
       Fresh, "\"" + Folder / "fresh.cfg" + "\". The link"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const std::string& File : {Tof, Cfg, Folder / "pipe", Folder / "fresh.cfg"}) std::filesystem::remove(File);
    WriteFile(Tof, "[Compiler]\r\nOptimization=2\r\n");
    WriteFile(Cfg, "-O2\r\n");
    WriteFile(Elsewhere, "-Mdelphi\r\n");
    if (C.Project == Main)
      Ide.OpenProject(Main);
    else
      Ide.NewProject(C.Project);
    MarkProjectModified(Ide.ActiveProject());
    C.Prepare();
    const std::vector<std::string> Names = Folder.Names();
    std::map<std::string, std::string> Before;
    for (const std::string& File : {Tof, Cfg, Elsewhere})
      if (std::filesystem::is_regular_file(File)) Before[File] = ReadFile(File);

    const std::string Error = SaveError();
    EXPECT_EQ(Error.find("The project \"" + ExtractFileName(C.Project) +
                         "\" was not saved and is marked modified. Cannot write file " + C.Says),
              0u)
        << Error;
    EXPECT_TRUE(Error.ends_with(". None of the project's files was written")) << Error;
    EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
    EXPECT_EQ(Folder.Names(), Names);  // nothing new, no temporary
    for (const auto& [File, Bytes] : Before) EXPECT_EQ(ReadFile(File), Bytes) << File;
    EXPECT_FALSE(std::filesystem::exists(Fresh));
    Ide.CloseProject();
  }
}

// A link that stays inside the folder is written through, as before.
TEST_F(TSaveTest, ALinkInsideTheFolderIsWrittenThrough) {
  WriteFile(Folder / "shared/hello.cfg", "-O2\r\n");
  std::filesystem::create_symlink("shared/hello.cfg", Cfg);
  Ide.OpenProject(Main);
  EXPECT_EQ(SaveError(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(Cfg));
  EXPECT_EQ(ReadFile(Folder / "shared/hello.cfg"), "-Mobjfpc\r\n-O1\r\n");
}

TEST(WarningsAgreement, ComparesTheCfgsLinesWithTheTofsSection) {
  TTempFolder F;
  const std::string Tof = F / "p.tof", Cfg = F / "p.cfg";
  const struct {
    const char* Name;
    const char* Tof;  // null: no file
    const char* Cfg;
    const char* Says;  // null: they agree
  } Cases[] = {
      {"both say all on", "[Warnings]\nSymbolLibrary=1\n", "-O1\n", nullptr},
      {"no section: nothing to compare", "[Compiler]\n", "-w-UNIT_LIBRARY\n", nullptr},
      {"no .tof", nullptr, "-w-UNIT_LIBRARY\n", nullptr},
      {"lines in any order, case and spacing", "[Warnings]\nUnitLibrary=0\nSymbolPlatform=0\n",
       "\xEF\xBB\xBF  -w-symbol_platform \r-w-UNIT_LIBRARY\r-w-UNIT_LIBRARY", nullptr},
      {"the .cfg rewritten, its lines not appended", "[Warnings]\nUnitLibrary=0\nSymbolPlatform=0\n", "-O1\r\n",
       "the section [Warnings] switches off SYMBOL_PLATFORM, UNIT_LIBRARY, but the .cfg has no \"-w-\" line for them."},
      {"a line the section does not have", "[Warnings]\nSymbolDeprecated=1\n", "-w-SYMBOL_DEPRECATED\n",
       "the .cfg switches off SYMBOL_DEPRECATED, which the section [Warnings] leaves on."},
      {"no .cfg", "[Warnings]\nUnitDeprecated=0\n", nullptr, "switches off UNIT_DEPRECATED, but"},
      {"unknown names do not count", "[Warnings]\nUnitDeprecated=1\n", "-w-UNIT_EXPERIMENTAL\n", nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(Tof);
    std::filesystem::remove(Cfg);
    if (C.Tof) WriteFile(Tof, C.Tof);
    if (C.Cfg) WriteFile(Cfg, C.Cfg);
    const std::string Result = WarningsDisagreement(Tof, Cfg);
    if (!C.Says) {
      EXPECT_EQ(Result, "");
      continue;
    }
    EXPECT_EQ(Result.find("\"" + Cfg + "\" does not agree with \"" + Tof + "\" on the warnings: "), 0u) << Result;
    EXPECT_NE(Result.find(C.Says), std::string::npos) << Result;
  }
}

// hello.tpr and hello.pas share hello.tof and hello.cfg, so they share the lock; an editor that
// replaces the main file by renaming a new one over it leaves the lock where it was.
TEST_F(TSaveTest, EveryMainFileOfOneStemTakesTheSameLockAndARenameDoesNotMoveIt) {
  const std::string Pas = Folder / "hello.pas";
  WriteFile(Pas, "program hello; begin end.\n");
  const struct {
    const char* Name;
    std::function<void()> Between;  // after the holder has the lock
  } Cases[] = {
      {"the other main file holds it", nullptr},
      {"the main file replaced by renaming",
       [&] {
         WriteFile(Folder / "new.tpr", "program hello; begin end.\n");
         std::filesystem::rename(Folder / "new.tpr", Main);
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProjectLock Holder(Pas, TProjectLock::plExclusive);
    if (C.Between) C.Between();
    std::vector<std::string> Told;
    auto GiveUp = [&](const TProjectLock::TWaiting& W) {
      Told.push_back(W.Message);
      return false;
    };
    EXPECT_THROW(TProjectLock(Main, TProjectLock::plShared, GiveUp), ELockWaitGivenUp);
    EXPECT_THROW(TProjectLock(Main, TProjectLock::plExclusive, GiveUp), ELockWaitGivenUp);
    ASSERT_EQ(Told.size(), 2u);
    EXPECT_EQ(Told[0].rfind("Waiting for another process saving hello.tpr\u2026", 0), 0u) << Told[0];
  }
  // Free again: nothing was left behind that blocks, and nothing was created in the folder.
  TProjectLock Again(Main, TProjectLock::plExclusive);
  EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"hello.pas", "hello.tpr"}));
}

// A stopped holder is waited for with a word that names it; the person gives up, the save fails
// and names the lock, and once the holder is gone the save goes through.
TEST_F(TSaveTest, AStoppedHolderIsWaitedForWithAWordAndTheWaitCanBeGivenUp) {
  Ide.OpenProject(Main);
  MarkProjectModified(Ide.ActiveProject());
  auto Holder = std::make_unique<TStoppedLockHolder>(TProjectLock::LockedFolder(Main));
  ASSERT_GT(Holder->Pid(), 0);
  const std::string Process = "process " + std::to_string(Holder->Pid());
  Ui.WaitLimit = std::chrono::milliseconds(300);
  const auto Began = std::chrono::steady_clock::now();
  const std::string Error = SaveError();
  EXPECT_GE(std::chrono::steady_clock::now() - Began, std::chrono::milliseconds(300));
  EXPECT_NE(Error.find("Gave up after 0.3 s waiting for the save lock of hello.tpr (on its folder \"" +
                       Folder.Path().string() + "\"), held by " + Process),
            std::string::npos)
      << Error;
  ASSERT_GE(Ui.Waits.size(), 3u);  // asked again and again while it lasted
  EXPECT_EQ(Ui.Waits.front().rfind("Waiting for another process saving hello.tpr\u2026 (" + Process, 0), 0u)
      << Ui.Waits.front();
  EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
  EXPECT_FALSE(std::filesystem::exists(Tof));
  // Opening waits the same way.
  Ui.Waits.clear();
  EXPECT_THROW(Ide.OpenProject(Main), ELockWaitGivenUp);
  EXPECT_FALSE(Ui.Waits.empty());
  Holder.reset();
  Ui.Waits.clear();
  EXPECT_EQ(SaveError(), "");
  EXPECT_TRUE(Ui.Waits.empty());
}

// What the IDE had to leave without a person's word is kept beside the project, never in it, and
// the next open offers it back.
TEST_F(TSaveTest, UnsavedChangesKeptForRecoveryAreOfferedBackOnTheNextOpen) {
  const struct {
    const char* Name;
    TRestoreAnswer Answer;
    bool Restored, NoteLeft;
  } Cases[] = {{"restore", raRestore, true, false},
               {"discard", raDiscard, false, false},
               {"nobody to ask", raNobodyToAsk, false, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(RecoveryNoteFile(Main));
    Ide.OpenProject(Main);
    ASSERT_EQ(Ide.KeepForRecovery(), "");  // nothing unsaved, nothing kept
    Ide.ActiveProject()->Values().Optimization = 3;
    Ide.ActiveProject()->Values().WarningSet.Exclude(2);
    MarkProjectModified(Ide.ActiveProject());
    const std::string Note = Ide.KeepForRecovery();
    EXPECT_EQ(Note, Folder / ".hello.tpr.recovery");
    ASSERT_TRUE(std::filesystem::exists(Note));
    EXPECT_FALSE(std::filesystem::exists(Tof));  // the project itself is not saved
    Ide.CloseProject();
    Ui.RestoreAnswer = C.Answer;
    Ui.Questions.clear();
    Ide.OpenProject(Main);
    ASSERT_EQ(Ui.Questions.size(), 1u);
    EXPECT_NE(Ui.Questions[0].find("unsaved changes to hello.tpr"), std::string::npos) << Ui.Questions[0];
    TProject& P = *Ide.ActiveProject();
    EXPECT_EQ(P.Values().Optimization, C.Restored ? 3 : 1);
    EXPECT_EQ(P.State().Modified, C.Restored);
    EXPECT_EQ(std::filesystem::exists(Note), C.NoteLeft);
    EXPECT_FALSE(std::filesystem::exists(Tof));
    if (C.NoteLeft) {
      EXPECT_NE(Messages.back().find("\"" + Note + "\" keeps unsaved changes"), std::string::npos) << Messages.back();
    }
    Ide.CloseProject();
  }
}

// The compiler on the PATH here is a stand-in that ends itself with SIGSEGV; that the real fpc
// ended by a signal is seen as such is shown in CompilerTest.
TEST_F(TSaveTest, ACompilerEndedByASignalIsNamedInTheIde) {
  WriteFile(Folder / "bin/fpc", "#!/bin/sh\nkill -SEGV $$\n", true);
  const std::string OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (Folder / "bin" + ":/usr/bin:/bin").c_str(), 1);
  Ide.OpenProject(Main);
  const bool Succeeded = Ide.Compile(ctMake);
  setenv("PATH", OldPath.c_str(), 1);
  EXPECT_FALSE(Succeeded);
  EXPECT_EQ(Messages.back(), "Compile failed: the compiler was ended by the signal SIGSEGV (Segmentation fault)");
}

}  // namespace
