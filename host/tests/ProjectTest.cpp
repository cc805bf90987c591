/*
 * Exercises TProject directly, without an IDE object, on files written to a temporary folder.
 * Opening a main file reads its options from the .tof of the same stem into Values, and saving
 * writes them back there and derives the .cfg from them. The tests follow that round trip, then
 * the paths that Open and New must refuse without touching a file, and last a new project, which
 * exists in memory until its first save. Each test has a folder of its own, so none depends on
 * another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(Project, OpenStartsThePackageElementsClearAndKeepsTheHostsFromTheOptionsFile) {
  TTempFolder F;
  WriteFile(F / "p.tpr", "program p; begin end.\n");
  WriteFile(F / "p.tof",
            "[Compiler]\r\nOptimization=2\r\nRangeChecks=1\r\nHostWarnings=FF0000000000000000000000C0\r\n");
  auto P = TProject::Open(F / "p.tpr");
  const TWarningSet& S = P->Values().WarningSet;
  // HostWarnings holds two hex digits a byte, the first pair being Bytes[0]. The stored FF comes
  // back as C0 because clearing bits 0 to 5 takes 0x3F away from 0xFF. The last pair is Bytes[12]
  // and comes back as stored.
  EXPECT_EQ(S.Bytes[0], 0xC0);  // 0 to 5 clear, the stored host bits 6 and 7 kept
  EXPECT_EQ(S.Bytes[12], 0xC0);
  EXPECT_EQ(P->Values().Optimization, 2);
  EXPECT_TRUE(P->Values().RangeChecks);
  // The file names no syntax mode, so -Mobjfpc is the default, while -O2 and -Cr come from the two
  // stored options.
  EXPECT_EQ(P->ConfigSwitches(), (std::vector<std::string>{"-Mobjfpc", "-O2", "-Cr"}));
}

TEST(Project, SaveWritesTheHostsSectionAndTheConfigurationAnew) {
  TTempFolder F;
  WriteFile(F / "p.tpr", "program p; begin end.\n");
  WriteFile(F / "p.tof", "; kept\r\n[Warnings]\r\nSymbolLibrary=0\r\n");
  // The doubled line is there to be lost: no package takes part in this test, so the .cfg saved
  // below must hold the host's switches and no "-w-" line at all.
  WriteFile(F / "p.cfg", "-w-SYMBOL_LIBRARY\r\n-w-SYMBOL_LIBRARY\r\n");
  auto P = TProject::Open(F / "p.tpr");
  MarkProjectModified(P.Get());
  EXPECT_TRUE(P->State().Modified);
  EXPECT_FALSE(P->State().UpToDate);
  P->Save();
  EXPECT_TRUE(P->State().Modified);  // until the IDE's whole save has succeeded
  EXPECT_EQ(ReadFile(F / "p.cfg"), "-Mobjfpc\r\n-O1\r\n");
  const std::string Tof = ReadFile(F / "p.tof");
  // Position 0 makes this a check of the beginning. The comment and the foreign section stay in
  // place, [Compiler] is added after them with the default level 1, and whatever keys follow are
  // left open.
  EXPECT_EQ(Tof.find("; kept\r\n[Warnings]\r\nSymbolLibrary=0\r\n[Compiler]\r\nOptimization=1\r\n"), 0u) << Tof;
  // Saving again and reopening gives the same host elements.
  P->Values().WarningSet.Bytes[5] = 0x5A;
  P->Save();
  // Byte 5 lies outside the elements that opening clears, so all its bits return. The same 0x5A in
  // byte 0 would come back as 0x40.
  EXPECT_EQ(TProject::Open(F / "p.tpr")->Values().WarningSet.Bytes[5], 0x5A);
}

TEST(Project, BadProjectsAreClearErrorsAndChangeNothing) {
  TTempFolder F;
  mkdir((F / "dir.tpr").c_str(), 0755);
  // Gives the folder hello a project inside it, which the message for that folder must then
  // suggest by its full path.
  WriteFile(F / "hello/hello.tpr", "program hello; begin end.\n");
  WriteFile(F / "bad.tpr", "program bad; begin end.\n");
  WriteFile(F / "bad.tof", "[Compiler]\r\nOptimization=9\r\n");
  WriteFile(F / "hex.tpr", "program hex; begin end.\n");
  WriteFile(F / "hex.tof", "[Compiler]\nHostWarnings=zz\n");
  WriteFile(F / "p.tof", "[Compiler]\r\nOptimization=2\r\n");
  WriteFile(F / "p.cfg", "-O2\r\n");
  // Nothing ever writes to this pipe, so an open for reading that waits for a writer would hang
  // the test instead of failing it.
  mkfifo((F / "pipe.tpr").c_str(), 0644);
  symlink("p.tof", (F / "p.tpr").c_str());  // a save would write the options over the program
  // Path is a std::string so that it can carry a zero byte. The last case passes the length 6 for
  // p, the zero byte and ".tpr"; without it the name would end after "p" and the check would never
  // be reached.
  const struct {
    std::string Path;
    std::string Says;
  } Cases[] = {
      {F / "missing.tpr", "No such file or directory"},
      {F / "dir.tpr", "\"" + F / "dir.tpr" + "\" is a folder, not a project file"},
      {F / "hello", "\"" + F / "hello" + "\" is a folder, not a project file: open \"" + F / "hello/hello.tpr" + "\""},
      {F / "hello/", "is a folder, not a project file: open \"" + F / "hello/hello.tpr" + "\""},
      {F / "nofolder/p.tpr", "Cannot open the folder \"" + F / "nofolder/" + "\" of project \"" + F / "nofolder/p.tpr" +
                                 "\". " + SysErrorMessage(ENOENT)},
      {F / "bad.tpr", "Invalid value \"9\" for Optimization"},
      {F / "hex.tpr", "Invalid value \"zz\" for HostWarnings"},
      {F / "p.tof", "cannot be a project's main file: a project keeps its options in \"p.tof\""},
      {F / "p.cfg", "cannot be a project's main file"},
      {F / "p.tpr", "It is the same file as \"" + F / "p.tof" + "\", which a save would overwrite"},
      {F / "pipe.tpr", "It is a named pipe (FIFO), not a regular file"},
      {F / std::string("p\0.tpr", 6), "The project file name holds a zero byte"},
  };
  for (const auto& C : Cases) {
    try {
      TProject::Open(C.Path);
      ADD_FAILURE() << C.Path;
    } catch (const EProjectError& E) {
      // A search, because Says gives just the telling part of each message.
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
    }
  }
  // The invalid value must still be there: a refused open neither corrects the options file nor,
  // as the next check shows, creates one.
  EXPECT_EQ(ReadFile(F / "bad.tof"), "[Compiler]\r\nOptimization=9\r\n");
  EXPECT_FALSE(std::filesystem::exists(F / "missing.tof"));
  EXPECT_THROW(TProject::New(F / "bad.tpr"), EProjectError);  // exists already
  // No new.tof exists here, so it is the extension that is refused, unlike the line above, where
  // the file is in the way.
  EXPECT_THROW(TProject::New(F / "new.tof"), EProjectError);
  EXPECT_THROW(TProject::New(F / "new.cfg"), EProjectError);
  EXPECT_EQ(ReadFile(F / "p.tof"), "[Compiler]\r\nOptimization=2\r\n");
  EXPECT_EQ(ReadFile(F / "p.cfg"), "-O2\r\n");
  EXPECT_EQ(ReadFile(F / "bad.tpr"), "program bad; begin end.\n");
}

TEST(Project, NewProjectIsWrittenOnSaveWithAProgramThatNamesIt) {
  TTempFolder F;
  auto P = TProject::New(F / "my-app");
  // A name without an extension gets .tpr; the file itself must not appear before the save.
  EXPECT_EQ(P->FileName(), F / "my-app.tpr");
  EXPECT_FALSE(std::filesystem::exists(F / "my-app.tpr"));
  P->WriteFirstProgram();
  P->Save();
  // The hyphen becomes an underscore because a Pascal identifier cannot contain a hyphen. As rfind
  // starts at position 0, this too checks the beginning of the text.
  EXPECT_EQ(ReadFile(F / "my-app.tpr").rfind("program my_app;", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(F / "my-app.tof"));
  EXPECT_TRUE(std::filesystem::exists(F / "my-app.cfg"));
  // Only the first program: afterwards the main file is the user's, even when it is gone.
  std::filesystem::remove(F / "my-app.tpr");
  // The same call on the same object as before, now after a save: it must not bring the removed
  // file back.
  P->WriteFirstProgram();
  P->Save();
  EXPECT_FALSE(std::filesystem::exists(F / "my-app.tpr"));
}

}  // namespace
