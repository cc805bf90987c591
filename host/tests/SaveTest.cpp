// A save as one step: under the project's lock, failing as a whole, and found when it was cut short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/ProjectLock.h"
#include "host/RecoveryNote.h"
#include "host/WarningsAgreement.h"
#include "rtl/FileFault.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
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
  void CompileStarted(const TCompileStatus&) override {}
  void CompileProgress(const TCompileStatus&) override {}
  void CompileEnded(const TCompileStatus&) override {}
  void ShowInformation(const std::string&, const std::string& Text) override { Notice(Text); }
  bool Confirm(const std::string&, const std::string&) override { return true; }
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
    if (FOldPath) setenv("PATH", FOldPath->c_str(), 1);
  }
  // A stand-in `fpc`, the shell script Script, first on the PATH until the test ends.
  void UseCompiler(const std::string& Script) {
    WriteFile(Folder / "bin/fpc", "#!/bin/sh\n" + Script, true);
    if (!FOldPath) FOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (Folder / "bin" + ":/usr/bin:/bin").c_str(), 1);
  }
  // A compile of hello.tpr that runs for half a minute. The question about the compiler's
  // configuration (no main file among the arguments) is answered at once.
  static constexpr const char* SleepingCompiler = "case \"$*\" in *hello.tpr) exec sleep 30;; esac\n";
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

private:
  std::optional<std::string> FOldPath;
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
       "A package's step of the save failed. \"" + Tof + "\" and \"" + Cfg + "\" were put back as they were."},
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

// Only names with the runtime's own mark are its temporaries; a person's files of the same shape stay.
TEST_F(TSaveTest, TheNextSaveRemovesTemporariesAKilledSaveLeftAndNothingElse) {
  const struct {
    const char* Name;
    bool Removed;
  } Cases[] = {
      {".hello.tof.tavrin-save-AbC123", true},
      {".hello.cfg.tavrin-save-x1Y2z3", true},
      {".hello.tpr.tavrin-save-QQQQQQ", true},
      {".hello.tof.backup", false},  // a person's, of the shape temporaries once had
      {".hello.cfg.before", false},
      {".hello.tof.AbC123", false},
      {".hello.tof.tavrin-save-AbC12", false},
      {".hello.tof.tavrin-save-AbC1234", false},
      {".hello.tof.tavrin-save-Ab-123", false},
      {".other.tof.tavrin-save-AbC123", false},
      {"hello.tof.tavrin-save-AbC123", false},
  };
  WriteFile(Cfg, "-Mobjfpc\r\n");
  for (const auto& C : Cases) WriteFile(Folder / C.Name, "left\n");
  Ide.OpenProject(Main);
  Ide.SaveProject();
  const std::vector<std::string> Left = Folder.Names();
  for (const auto& C : Cases) EXPECT_EQ(std::find(Left.begin(), Left.end(), C.Name) == Left.end(), C.Removed) << C.Name;
  EXPECT_EQ(Left.size(), 3 + std::count_if(std::begin(Cases), std::end(Cases), [](auto& C) { return !C.Removed; }));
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

// Two of the project's files that are one (a link between them) would lose one's content to the
// other's; the save is refused before anything is written, naming both.
TEST_F(TSaveTest, ASaveRefusesFilesThatAreOneFile) {
  auto SymLink = [](const char* Target, const std::string& Link) {
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Target, Link);
  };
  auto HardLink = [](const std::string& Target, const std::string& Link) {
    std::filesystem::remove(Link);
    std::filesystem::create_hard_link(Target, Link);
  };
  const struct {
    const char* Name;
    std::function<void()> Link;  // made after the project opened
    std::string Written, SameAs;
  } Cases[] = {
      {"the .cfg links to the .tof", [&] { SymLink("hello.tof", Cfg); }, Cfg, Tof},
      {"the .tof links to the .cfg", [&] { SymLink("hello.cfg", Tof); }, Cfg, Tof},
      {"the .cfg is a hard link of the .tof", [&] { HardLink(Tof, Cfg); }, Cfg, Tof},
      {"the .cfg links to the main file", [&] { SymLink("hello.tpr", Cfg); }, Main, Cfg},
      {"the .tof is a hard link of the main file", [&] { HardLink(Main, Tof); }, Main, Tof},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove(Tof);
    std::filesystem::remove(Cfg);
    WriteFile(Main, "program hello; begin end.\n");
    WriteFile(Tof, "[Compiler]\r\nOptimization=2\r\n[Mine]\r\nKept=1\r\n");
    WriteFile(Cfg, "-O2\r\n");
    Ide.OpenProject(Main);
    MarkProjectModified(Ide.ActiveProject());
    C.Link();
    const std::map<std::string, std::string> Before{{Main, ReadFile(Main)}, {Tof, ReadFile(Tof)}, {Cfg, ReadFile(Cfg)}};
    const std::vector<std::string> Names = Folder.Names();
    const std::string Error = SaveError();
    EXPECT_EQ(Error.find("The project \"hello.tpr\" was not saved and is marked modified. Cannot write file \"" +
                         C.Written + "\". It is the same file as \"" + C.SameAs + "\""),
              0u)
        << Error;
    EXPECT_TRUE(Error.ends_with(". None of the project's files was written")) << Error;
    for (const auto& [File, Bytes] : Before) EXPECT_EQ(ReadFile(File), Bytes) << File;
    EXPECT_EQ(Folder.Names(), Names);
    Ide.CloseProject();
  }
}

// The IDE's two new contents are ready on disk before either file changes, and a step that fails
// after the first replacement (the second, or a package's) takes the save back: both files as they
// were, or, where the old content cannot be put back, an error that says so.
TEST_F(TSaveTest, AFailedSaveLeavesBothFilesAsTheyWere) {
  const std::string OldTof = "[Compiler]\r\nOptimization=2\r\n; mine\r\n", OldCfg = "-Mobjfpc\r\n-O2\r\n";
  const struct {
    const char* Name;
    TFileStep Step;
    bool OfTof;  // the step of the .tof, else of the .cfg
    int Call;    // the how-manieth such step fails, from 1; 0 for none
    int Code;
    bool InSavedFails;  // a package writes both files, then fails
    bool PutBack;       // both files as they were
    std::string Says;
  } Cases[] = {
      {"a read-only .tof", fsCreateTemp, true, 1, EACCES, false, true, "\"" + Tof + "\". Permission denied"},
      {"a full disk at the .tof", fsWrite, true, 1, ENOSPC, false, true, "\"" + Tof + "\". No space left on device"},
      {"a full disk at the .cfg", fsWrite, false, 1, ENOSPC, false, true, "\"" + Cfg + "\". No space left on device"},
      {"the .cfg cannot be flushed", fsSync, false, 1, EIO, false, true, "\"" + Cfg + "\". Input/output error"},
      {"the .cfg cannot be renamed", fsRename, false, 1, EXDEV, false, true,
       "\"" + Cfg + "\". Invalid cross-device link. \"" + Tof + "\" was put back as it was"},
      {"a package fails after writing both", fsOpen, false, 0, 0, true, true,
       "A package's step of the save failed. \"" + Tof + "\" and \"" + Cfg + "\" were put back as they were."},
      {"the .cfg cannot be renamed, nor the .tof put back", fsRename, true, 2, EIO, false, false,
       "The old content of \"" + Tof + "\" could not be put back. Input/output error."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(Tof, OldTof);
    WriteFile(Cfg, OldCfg);
    Ide.OpenProject(Main);
    Ide.ActiveProject()->Values().Optimization = 3;
    MarkProjectModified(Ide.ActiveProject());
    int Calls = 0;
    TFileFaultScope Faults([&](TFileStep Step, const std::string& File, int64_t&) {
      // The last case fails the .cfg's rename and then the .tof's second rename, its putting back.
      if (!C.PutBack && Step == fsRename && File == Cfg) return EXDEV;
      if (Step != C.Step || File != (C.OfTof ? Tof : Cfg)) return 0;
      return ++Calls == C.Call ? C.Code : 0;
    });
    Listener.OnSaved = [&] {
      if (!C.InSavedFails) return;
      TIniFile Ini(Tof);
      Ini.WriteBool("Warnings", "UnitLibrary", false);
      Ini.UpdateFile();
      TFileStream Stream(Cfg, fmOpenWrite);
      Stream.Seek(0, soEnd);
      Stream.Write("-w-UNIT_LIBRARY\r\n", 17);
      throw Exception("the package broke");
    };
    const std::string Error = SaveError();
    Listener.OnSaved = nullptr;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << Error;
    EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
    EXPECT_EQ(ReadFile(Cfg), OldCfg);
    if (C.PutBack) {
      EXPECT_EQ(ReadFile(Tof), OldTof);
    } else {
      EXPECT_EQ(ReadFile(Tof).find("[Compiler]\r\nOptimization=3\r\n; mine\r\n"), 0u);  // the new one stays
      EXPECT_TRUE(Error.ends_with("\"" + Tof + "\" and \"" + Cfg +
                                  "\" may disagree; the next open compares them and names what differs."))
          << Error;
    }
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"hello.cfg", "hello.tof", "hello.tpr"}));
    Ide.CloseProject();
  }
}

// File > New where a .tof is there already: its [Compiler] options are the project's and last the
// first save, and a notice says so.
TEST_F(TSaveTest, NewOverAnExistingTofKeepsItsOptions) {
  const std::string Fresh = Folder / "fresh.tpr", FreshTof = Folder / "fresh.tof", FreshCfg = Folder / "fresh.cfg";
  const struct {
    const char* Name;
    const char* Tof;     // null: none
    const char* Notice;  // null: none
    const char* Cfg;
  } Cases[] = {
      {"no .tof", nullptr, nullptr, "-Mobjfpc\r\n-O1\r\n"},
      {"a .tof with options", "[Mine]\r\nx=1\r\n[Compiler]\r\nOptimization=3\r\nRangeChecks=1\r\n", "-Mobjfpc -O3 -Cr",
       "-Mobjfpc\r\n-O3\r\n-Cr\r\n"},
      {"a .tof with a mark and a mode", "\xEF\xBB\xBF[Compiler]\nSyntaxMode=delphi\n", "-Mdelphi -O1",
       "-Mdelphi\r\n-O1\r\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const std::string& F : {Fresh, FreshTof, FreshCfg}) std::filesystem::remove(F);
    if (C.Tof) WriteFile(FreshTof, C.Tof);
    Ide.NewProject(Fresh);
    const std::string Kept = "Kept the options of the existing \"" + FreshTof + "\": ";
    EXPECT_EQ(Messages.back(), C.Notice ? Kept + C.Notice : "New project " + Fresh);
    EXPECT_EQ(SaveError(), "");
    EXPECT_EQ(ReadFile(FreshCfg), C.Cfg);
    if (C.Tof) {
      const std::string After = ReadFile(FreshTof);
      EXPECT_EQ(After.find(C.Tof), 0u) << After;  // every byte kept, the host's keys added
      EXPECT_EQ(After.find("[Compiler]", After.find("[Compiler]") + 1), std::string::npos) << After;
    }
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
      {"a byte-order mark before the section", "\xEF\xBB\xBF[Warnings]\r\nUnitLibrary=0\r\n", "-O1\r\n",
       "switches off UNIT_LIBRARY, but"},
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
  // At least the limit: a loaded machine may have waited a little longer before it gave up.
  EXPECT_NE(Error.find("Gave up after 0."), std::string::npos) << Error;
  EXPECT_NE(Error.find(" s waiting for the save lock of hello.tpr (on its folder \"" + Folder.Path().string() +
                       "\"), held by " + Process),
            std::string::npos)
      << Error;
  ASSERT_GE(Ui.Waits.size(), 2u);  // asked again and again while it lasted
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

// The interactive front ends watch the lines arrive: a terminal unless told otherwise.
TEST_F(TSaveTest, TheIdeCompilesThroughTheOutputItIsGiven) {
  UseCompiler("if [ -t 1 ]; then echo 'on a terminal'; else echo 'on a pipe'; fi\n");
  Ide.OpenProject(Main);
  EXPECT_EQ(Ide.CompilerOutput(), coTerminal);
  std::vector<std::string> Seen;
  for (const TCompilerOutput Output : {coTerminal, coPipe}) {
    Ide.SetCompilerOutput(Output);
    Ide.Compile(ctMake);
    Seen.push_back(std::string(Ide.MessageLog().Messages().at(0).Text));
  }
  EXPECT_EQ(Seen, (std::vector<std::string>{"on a terminal", "on a pipe"}));
}

// The compiler on the PATH here is a stand-in that ends itself with SIGSEGV; that the real fpc
// ended by a signal is seen as such is shown in CompilerTest.
TEST_F(TSaveTest, ACompilerEndedByASignalIsNamedInTheIde) {
  UseCompiler("kill -SEGV $$\n");
  Ide.OpenProject(Main);
  for (const TCompilerOutput Output : {coTerminal, coPipe}) {
    SCOPED_TRACE(Output);
    Ide.SetCompilerOutput(Output);
    const bool Succeeded = Ide.Compile(ctMake);
    EXPECT_FALSE(Succeeded);
    EXPECT_EQ(Messages.back(), "Compile failed: the compiler was ended by the signal SIGSEGV (Segmentation fault)");
    EXPECT_EQ(Ide.CompileOutcome(), Messages.back());
  }
}

// The IDE ends a compile by its Stop command, and when it ends without a word (a signal, the
// terminal or display gone): the compiler leads a session of its own and would outlive it. Either
// way with a signal, which is a stop, not a compiler's fault.
TEST_F(TSaveTest, ACompileTheIdeEndsIsGoneAndReportedAsStopped) {
  UseCompiler(SleepingCompiler);
  Ide.OpenProject(Main);
  const struct {
    const char* Way;
    std::function<void()> End;
  } Ways[] = {{"Stop", [&] { Ide.StopCompile(); }}, {"an end without a word", [&] {
                                                       EXPECT_EQ(Ide.KeepForRecovery(), "");  // nothing unsaved
                                                       Ide.PollCompile();  // where a front end still there hears of it
                                                     }}};
  for (const auto& W : Ways)
    for (const TCompilerOutput Output : {coTerminal, coPipe}) {
      SCOPED_TRACE(std::string(W.Way) + (Output == coPipe ? ", pipe" : ", terminal"));
      Ide.SetCompilerOutput(Output);
      ASSERT_TRUE(Ide.StartCompile(ctMake));
      const pid_t Compiler = Ide.CompilePid();
      ASSERT_GT(Compiler, 0);
      W.End();
      EXPECT_FALSE(IsRunning(Compiler));
      EXPECT_FALSE(Ide.Compiling());
      EXPECT_EQ(Ide.CompileOutcome().rfind("Compile stopped after ", 0), 0u) << Ide.CompileOutcome();
      EXPECT_EQ(Ide.CompileOutcome().find("signal"), std::string::npos) << Ide.CompileOutcome();
    }
}

}  // namespace
