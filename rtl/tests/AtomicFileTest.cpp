/*
 * Checks that a save either replaces a file whole or leaves it as it was with no temporary behind,
 * whether it goes through AtomicWriteFile, TAtomicFile or TIniFile::UpdateFile. Faults come from a
 * hook held by TFileFaultScope, which sees the step, the file name and the byte count: it returns
 * 0 to go on or an errno value to fail, and may lower the count to shorten a write. The
 * parameterized tests run the fault cases against an old, a large and a new file; the plain ones
 * cover step order, copies, modes, owners, links and paths.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "rtl/AtomicFile.h"
#include "rtl/FileFault.h"
#include "rtl/IniFiles.h"
#include "rtl/tests/FileTestSupport.h"

namespace {

using filetest::IsLink;
using filetest::ModeOf;
using filetest::TTempFolder;

// Fails every call of one step with an errno value.
TFileFaultHook FailStep(TFileStep Failing, int Error) {
  // Both values are captured by copy, because the hook outlives this call. Steps other than the
  // failing one get 0 and run as usual.
  return [=](TFileStep Step, const std::string&, int64_t&) { return Step == Failing ? Error : 0; };
}

// A disk that fills up: the first write stores only a few bytes, the next one finds no room.
TFileFaultHook DiskFillsUp() {
  // The counter sits behind a shared pointer because std::function copies its target, and copies
  // of the hook must go on counting together. Each call of DiskFillsUp starts a new count.
  auto Writes = std::make_shared<int>(0);
  return [=](TFileStep Step, const std::string&, int64_t& Count) {
    if (Step != fsWrite) return 0;
    // The first write sees 0 and goes on to store 3 bytes; the second sees 1 and fails, and so
    // does any later one. The data must therefore be longer than 3 bytes for the case to fail at
    // all.
    if ((*Writes)++ > 0) return ENOSPC;
    Count = 3;
    return 0;
  };
}

// Hook makes a hook instead of being one, so that a case with a counter starts afresh in each
// test. Step and Error are what ExpectError derives the expected exception from, so they must
// match what the hook really does.
struct TFaultCase {
  const char* Name;
  std::function<TFileFaultHook()> Hook;
  TFileStep Step;
  int Error;
};

const std::vector<TFaultCase>& FaultCases() {
  static const std::vector<TFaultCase> Cases = {
      // What a read-only folder or a read-only file does to a user without root's rights.
      {"NoRightToCreateTheTemporary", [] { return FailStep(fsCreateTemp, EACCES); }, fsCreateTemp, EACCES},
      {"FolderOutOfInodes", [] { return FailStep(fsCreateTemp, ENOSPC); }, fsCreateTemp, ENOSPC},
      {"DiskFullOnWrite", [] { return FailStep(fsWrite, ENOSPC); }, fsWrite, ENOSPC},
      {"DiskFillsUpDuringTheWrite", DiskFillsUp, fsWrite, ENOSPC},
      {"IoErrorOnWrite", [] { return FailStep(fsWrite, EIO); }, fsWrite, EIO},
      {"IoErrorOnSync", [] { return FailStep(fsSync, EIO); }, fsSync, EIO},
      {"QuotaOnSync", [] { return FailStep(fsSync, EDQUOT); }, fsSync, EDQUOT},
      {"RenameRefused", [] { return FailStep(fsRename, EACCES); }, fsRename, EACCES},
      {"RenameAcrossDevices", [] { return FailStep(fsRename, EXDEV); }, fsRename, EXDEV},
  };
  return Cases;
}

// The line ends are CR LF and the comment line holds the byte E9, which is not valid UTF-8 here,
// so a save that converts text or line ends shows up as a difference.
const std::string OldContent = "[Host]\r\nPath=/p\r\n[Warnings]\r\nSymbolLibrary=1\r\n; \xE9t\xE9\r\n";

class AtomicFault : public testing::TestWithParam<TFaultCase> {
protected:
  // UpdateFile under the case's fault: it must fail with the case's error.
  void SaveFails(TIniFile& Ini, const std::string& File) {
    // The fault lasts only until this function returns, so a later UpdateFile in the same test
    // meets a working disk.
    TFileFaultScope Fault(GetParam().Hook());
    try {
      Ini.UpdateFile();
      ADD_FAILURE() << "the save succeeded";
    } catch (const EOSError& E) {
      ExpectError(E, File, true);
    }
  }
  // The text an error must carry: the file as named, and the reason in the OS's words.
  void ExpectError(const EOSError& E, const std::string& File, bool Existed) {
    const TFaultCase& C = GetParam();
    // Only a failure to make the temporary for a file that did not exist counts as a failed
    // creation. EACCES at fsCreateTemp thus reads "Cannot write file" over an old file and "Cannot
    // create file" for a new one, while a refused rename is a write error in both.
    const bool Creating = C.Step == fsCreateTemp && !Existed;
    EXPECT_EQ(E.ClassName(), Creating ? "EFCreateError" : "EWriteError");
    EXPECT_EQ(E.ErrorCode(), C.Error);
    EXPECT_EQ(E.Message(),
              (Creating ? "Cannot create file \"" : "Cannot write file \"") + File + "\". " + SysErrorMessage(C.Error));
  }
};

TEST_P(AtomicFault, IniSaveLeavesTheOldFileAndNoTemporary) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.tof";
  WriteFile(File, OldContent);
  // A umask of 022 would give a new file 0644, so finding 0640 afterwards shows that the mode was
  // carried over.
  ASSERT_EQ(chmod(File.c_str(), 0640), 0);
  TIniFile Ini(File);
  // One key that the file has and one that it lacks, so the later successful save must both change
  // a line and add one.
  Ini.WriteBool("Warnings", "SymbolLibrary", false);
  Ini.WriteBool("Warnings", "UnitPlatform", false);
  SaveFails(Ini, File);
  // Content, mode and folder listing are checked separately: a failed save could spare the text
  // and still change the mode or leave its temporary.
  EXPECT_EQ(ReadFile(File), OldContent);
  EXPECT_EQ(ModeOf(File), 0640u);
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"hello.tof"});

  // The changes stay pending: once the disk is fine, the same save goes through.
  Ini.UpdateFile();
  // The known key changes in its place, the new one goes to the end of its section after the
  // comment line, and the E9 bytes come through unchanged.
  EXPECT_EQ(ReadFile(File), "[Host]\r\nPath=/p\r\n[Warnings]\r\nSymbolLibrary=0\r\n; \xE9t\xE9\r\nUnitPlatform=0\r\n");
  EXPECT_EQ(ModeOf(File), 0640u);
}

// A large file is saved by copying its unchanged ranges file to file; every fault ends the same way.
TEST_P(AtomicFault, LargeIniSaveLeavesTheOldFileAndNoTemporary) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.tof";
  // The long line sits in a section that the change does not touch, which makes nearly the whole
  // file an unchanged range.
  const std::string Tail = "[Tail]\r\n; " + std::string(300000, 't') + "\r\n";
  WriteFile(File, OldContent + Tail);
  TIniFile Ini(File);
  Ini.WriteBool("Warnings", "SymbolLibrary", false);
  SaveFails(Ini, File);
  EXPECT_EQ(ReadFile(File), OldContent + Tail);
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"hello.tof"});
  Ini.UpdateFile();
  std::string Expected = OldContent + Tail;
  // 15 is the length of "SymbolLibrary=1"; the replacement is equally long, so the tail keeps its
  // offset.
  Expected.replace(Expected.find("SymbolLibrary=1"), 15, "SymbolLibrary=0");
  EXPECT_EQ(ReadFile(File), Expected);
}

TEST_P(AtomicFault, NewFileIsNotLeftHalfMade) {
  TTempFolder Temp;
  const std::string File = Temp / "new.tof";
  {
    TFileFaultScope Fault(GetParam().Hook());
    try {
      // No old file exists here, so the only acceptable result of a failure is an empty folder.
      // The content is far longer than 3 bytes, so the disk that fills up gets its second write.
      AtomicWriteFile(File, std::string(100000, 'n'));
      ADD_FAILURE() << "the write succeeded";
    } catch (const EOSError& E) {
      ExpectError(E, File, false);
    }
  }
  EXPECT_TRUE(Temp.Names().empty());
}

// The case name becomes the last part of the test name, so it must be unique and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Steps, AtomicFault, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<TFaultCase>& I) { return std::string(I.param.Name); });

TEST(AtomicFile, StepsRunInOrderWithTheTemporaryBesideTheTarget) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.tof";
  WriteFile(File, "old");
  std::vector<TFileStep> Steps;
  std::vector<std::string> AtSync;
  {
    // The hook only watches: it returns 0 for every step and leaves the count alone. The name it
    // is given is that of the target, even while the temporary is being written.
    TFileFaultScope Record([&](TFileStep Step, const std::string& Name, int64_t&) {
      EXPECT_EQ(Name, File);
      // Repeats of a step in a row are recorded once, so the test does not depend on how many
      // writes the content takes.
      if (Steps.empty() || Steps.back() != Step) Steps.push_back(Step);
      // The sync is the moment when the temporary is complete but not yet renamed, so both names
      // must be in the folder.
      if (Step == fsSync) AtSync = Temp.Names();
      return 0;
    });
    AtomicWriteFile(File, "new");
  }
  EXPECT_EQ(Steps, (std::vector<TFileStep>{fsCreateTemp, fsWrite, fsSync, fsRename}));
  ASSERT_EQ(AtSync.size(), 2u);
  // The prefix is a period, the 9 characters of "hello.tof" and the 13 of ".tavrin-save-", 23 in
  // all; six varying characters bring the name to 29. The leading period also puts it ahead of
  // "hello.tof" in the listing.
  EXPECT_EQ(AtSync[0].substr(0, 23), ".hello.tof.tavrin-save-");
  EXPECT_EQ(AtSync[0].size(), 29u);
  EXPECT_EQ(AtSync[1], "hello.tof");
  EXPECT_EQ(ReadFile(File), "new");
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"hello.tof"});
}

TEST(AtomicFile, ShortWritesAndInterruptionsAreCarriedThrough) {
  TTempFolder Temp;
  const std::string File = Temp / "big.bin";
  std::string Content;
  // As 7 and 256 have no common factor, the pattern runs through all 256 byte values before it
  // repeats, zero bytes included, and a lost or doubled byte shifts everything after it.
  for (int I = 0; I < 300000; ++I) Content += static_cast<char>(I * 7);
  struct {
    const char* Name;
    TFileFaultHook Hook;
  } Cases[] = {
      {"OneByteAtATime",
       [](TFileStep S, const std::string&, int64_t& Count) {
         // Lowering the count makes the write short without an error, so the writer has to carry
         // on from the byte after the one stored.
         if (S == fsWrite) Count = 1;
         return 0;
       }},
      {"EveryOtherWriteInterrupted",
       [Odd = false](TFileStep S, const std::string&, int64_t& Count) mutable {
         if (S != fsWrite) return 0;
         // Only writes flip the flag. The first one is interrupted, the second goes through, and
         // so on, so each retry after EINTR succeeds.
         Odd = !Odd;
         if (Odd) return EINTR;
         // Adding 1 keeps the count above zero: 10 bytes become 6 and 1 stays 1, so the writing
         // always moves forward and comes to an end.
         Count = Count / 2 + 1;
         return 0;
       }},
  };
  for (auto& C : Cases) {
    {
      TFileFaultScope Fault(C.Hook);
      AtomicWriteFile(File, Content);
    }
    EXPECT_EQ(ReadFile(File), Content) << C.Name;
  }
}

TEST(AtomicFile, PiecesSmallAndLargeArriveInOrder) {
  TTempFolder Temp;
  const std::string File = Temp / "pieces";
  std::string Expected;
  {
    TAtomicFile Out(File);
    EXPECT_EQ(Out.FileName(), File);
    for (int I = 0; I < 5000; ++I) {
      // Pieces 999, 1999, 2999, 3999 and 4999 are 100000 bytes of one letter; the others are
      // short, such as "0;". A large piece must not reach the file ahead of small ones that are
      // still being gathered.
      const std::string Piece =
          I % 1000 == 999 ? std::string(100000, static_cast<char>('a' + I % 26)) : std::to_string(I) + ";";
      Out.Write(Piece);
      Expected += Piece;
    }
    Out.Commit();
  }
  EXPECT_EQ(ReadFile(File), Expected);
}

TEST(AtomicFile, WithoutCommitNothingChanges) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "old");
  {
    TAtomicFile Out(File);
    // Without Commit the destructor must drop the temporary, even after this much data.
    Out.Write(std::string(200000, 'x'));
  }
  EXPECT_EQ(ReadFile(File), "old");
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"f"});

  // A failed write ends the replacement; what follows cannot bring a half file in.
  TAtomicFile Out(File);
  {
    TFileFaultScope Fault(FailStep(fsWrite, ENOSPC));
    // The piece must be large enough to reach the disk within Write, as the fault is gone once
    // this block ends.
    EXPECT_THROW(Out.Write(std::string(100000, 'y')), EWriteError);
  }
  // The disk works again here, so these errors come from the object remembering its failure.
  // Otherwise Commit could put a file in place that lacks the failed piece.
  EXPECT_THROW(Out.Write("z"), EWriteError);
  EXPECT_THROW(Out.Commit(), EWriteError);
  EXPECT_EQ(ReadFile(File), "old");
  // Out is still alive, so the temporary went with the failure and did not wait for the
  // destructor.
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"f"});
}

// Ranges of another file, on the same file system or another, longer than a piece of the copy and
// shorter than the gathered writes, with writes as short as the disk allows.
TEST(AtomicFile, CopyFromAnotherFileKeepsItsBytes) {
  TTempFolder Temp;
  std::string Content(500000, '\0');
  // The pattern repeats every 251 bytes, a prime, so a block copied to or from an offset wrong by
  // a power of two does not match by chance.
  for (size_t I = 0; I < Content.size(); ++I) Content[I] = static_cast<char>(I * 131 % 251);
  std::vector<std::string> Sources = {Temp / "source"};
  // The shared memory folder is usually a file system of its own, where a copy within one file
  // system may not work. It is left out where it cannot be written, and the process number keeps
  // parallel runs apart.
  if (access("/dev/shm", W_OK) == 0) Sources.push_back("/dev/shm/tavrin-copy-" + std::to_string(getpid()));
  const std::string File = Temp / "f";
  for (const std::string& Source : Sources) {
    WriteFile(Source, Content);
    const int Handle = open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Handle, 0);
    for (const bool Short : {false, true}) {
      SCOPED_TRACE(Source + (Short ? ", short writes" : ""));
      TFileFaultScope Fault([&](TFileStep S, const std::string&, int64_t& Count) {
        // min can only shorten a write, never ask for more than the caller has.
        if (Short && S == fsWrite) Count = std::min<int64_t>(Count, 7777);
        return 0;
      });
      TAtomicFile Out(File);
      Out.Write("head:");
      // The arguments after the name are offset and length, so this takes bytes 1000 to 400999.
      // The "head:" written before must be in the file first, although it is short enough to be
      // still gathered.
      Out.CopyFrom(Handle, Source, 1000, 400000);
      Out.Write(":tail");
      // Going back to offset 0 shows that a copy starts at the offset it is given, not where the
      // last one ended.
      Out.CopyFrom(Handle, Source, 0, 10);
      Out.Commit();
      EXPECT_EQ(ReadFile(File), "head:" + Content.substr(1000, 400000) + ":tail" + Content.substr(0, 10));
    }
    // A source that ends before the bytes asked for has changed under the copy.
    {
      TAtomicFile Out(File);
      try {
        // The range starts 10 bytes before the end and asks for 20, so half of it does not exist.
        // The error is a read error and names the source, not the target.
        Out.CopyFrom(Handle, Source, Content.size() - 10, 20);
        ADD_FAILURE() << "copied past the end";
      } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Cannot read file \"" + Source + "\". It changed while it was open");
      }
    }
    close(Handle);
    EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"f", "source"}));
    // This source lies outside the temporary folder and has to be removed by hand.
    if (Source != Sources[0]) unlink(Source.c_str());
  }
}

TEST(AtomicFile, ModeOfTheOldFileIsKept) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  // The last mode is 0644. All five let the owner write, so WriteFile can put "old" back in the
  // next round without root's rights.
  for (mode_t Mode : {0600, 0640, 0604, 0755, 0444 | 0200}) {
    WriteFile(File, "old");
    ASSERT_EQ(chmod(File.c_str(), Mode), 0);
    AtomicWriteFile(File, "new");
    EXPECT_EQ(ModeOf(File), Mode) << std::oct << Mode;
    EXPECT_EQ(ReadFile(File), "new");
  }
}

TEST(AtomicFile, NewFileGetsTheUmasksMode) {
  TTempFolder Temp;
  for (mode_t Mask : {022, 027, 077}) {
    // The umask belongs to the whole process, so it is put back right after the save and before
    // the check.
    const mode_t Old = umask(Mask);
    // Each mask needs a new file, since an existing one would keep its mode. The number in the
    // name is decimal: 022 gives "f18".
    const std::string File = Temp / ("f" + std::to_string(Mask));
    AtomicWriteFile(File, "new");
    umask(Old);
    // 022 gives 0644, 027 gives 0640 and 077 gives 0600.
    EXPECT_EQ(ModeOf(File), 0666u & ~Mask) << std::oct << Mask;
  }
}

TEST(AtomicFile, OwnerIsKeptWhereTheWriterMayKeepIt) {
  if (!filetest::RunningAsRoot()) GTEST_SKIP() << "only root may give a file to another user";
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "old");
  // Root may use numbers that belong to no account, so the test needs no particular users on the
  // system.
  ASSERT_EQ(chown(File.c_str(), 4321, 4322), 0);
  AtomicWriteFile(File, "new");
  struct stat Info {};
  ASSERT_EQ(stat(File.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_uid, 4321u);
  EXPECT_EQ(Info.st_gid, 4322u);
}

TEST(AtomicFile, SymbolicLinksAreFollowedAndStayLinks) {
  TTempFolder Temp;
  ASSERT_EQ(mkdir((Temp / "sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((Temp / "other").c_str(), 0700), 0);
  WriteFile(Temp / "other/real.tof", "old");
  ASSERT_EQ(chmod((Temp / "other/real.tof").c_str(), 0604), 0);
  // A chain: relative, into a subfolder, then absolute.
  ASSERT_EQ(symlink("sub/mid", (Temp / "p.tof").c_str()), 0);
  ASSERT_EQ(symlink((Temp / "other/real.tof").c_str(), (Temp / "sub/mid").c_str()), 0);

  TIniFile Ini(Temp / "p.tof");
  Ini.WriteBool("Warnings", "UnitLibrary", false);
  Ini.UpdateFile();
  EXPECT_TRUE(IsLink(Temp / "p.tof"));
  EXPECT_TRUE(IsLink(Temp / "sub/mid"));
  // The old text had no line end, so one is added before the new section; without it the header
  // would run on from "old".
  EXPECT_EQ(ReadFile(Temp / "other/real.tof"), "old\r\n[Warnings]\r\nUnitLibrary=0\r\n");
  EXPECT_EQ(ModeOf(Temp / "other/real.tof"), 0604u);
  // All three folders are listed, because a temporary could be left beside either link as well as
  // beside the real file.
  EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"other", "p.tof", "sub"}));
  EXPECT_EQ(Temp.Names("sub"), std::vector<std::string>{"mid"});
  EXPECT_EQ(Temp.Names("other"), std::vector<std::string>{"real.tof"});

  TAtomicFile Out(Temp / "p.tof");
  // The target is the file at the end of the chain. Out is never committed, so it changes nothing.
  EXPECT_EQ(Out.TargetName(), Temp / "other/real.tof");
}

TEST(AtomicFile, DanglingLinkGetsItsTargetCreated) {
  TTempFolder Temp;
  ASSERT_EQ(symlink("target.tof", (Temp / "p.tof").c_str()), 0);
  TIniFile Ini(Temp / "p.tof");
  EXPECT_TRUE(Ini.ReadBool("Warnings", "UnitLibrary", true));  // a dangling link reads as a missing file
  Ini.WriteBool("Warnings", "UnitLibrary", false);
  Ini.UpdateFile();
  EXPECT_TRUE(IsLink(Temp / "p.tof"));
  // The link's text is relative, so the new file appears beside the link, whatever the current
  // folder is.
  EXPECT_EQ(ReadFile(Temp / "target.tof"), "[Warnings]\r\nUnitLibrary=0\r\n");
}

TEST(AtomicFile, LinkLoopIsAnError) {
  TTempFolder Temp;
  ASSERT_EQ(symlink("b", (Temp / "a").c_str()), 0);
  ASSERT_EQ(symlink("a", (Temp / "b").c_str()), 0);
  try {
    AtomicWriteFile(Temp / "a", "x");
    ADD_FAILURE() << "wrote through a loop of links";
  } catch (const EWriteError& E) {
    // The division binds more tightly than the additions, so the path is joined before the message
    // is put together.
    EXPECT_EQ(E.Message(), "Cannot write file \"" + Temp / "a" + "\". " + SysErrorMessage(ELOOP));
  }
  EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"a", "b"}));
}

TEST(AtomicFile, FolderInPlaceOfTheFileIsAnError) {
  TTempFolder Temp;
  ASSERT_EQ(mkdir((Temp / "d").c_str(), 0700), 0);
  EXPECT_THROW(AtomicWriteFile(Temp / "d", "x"), EWriteError);
  // The folder must also stay empty: the temporary belongs beside the target, never inside it.
  EXPECT_EQ(Temp.Names("d"), std::vector<std::string>{});
  try {
    AtomicWriteFile(Temp / "missing/f", "x");
    ADD_FAILURE() << "created a file in a missing folder";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + Temp / "missing/f" + "\". " + SysErrorMessage(ENOENT));
  }
}

TEST(AtomicFile, LongNameStillFindsRoomForItsTemporary) {
  TTempFolder Temp;
  // With the 20 characters a temporary adds, the name would be 270 long, above the usual limit of
  // 255, so it has to be shortened. The first save creates the file and the second replaces it.
  const std::string File = Temp / std::string(250, 'n');
  AtomicWriteFile(File, "one");
  AtomicWriteFile(File, "two");
  EXPECT_EQ(ReadFile(File), "two");
  EXPECT_EQ(Temp.Names().size(), 1u);
}

// A path that fits only without the temporary's 8 more bytes opens but cannot be replaced: the
// error says so before anything is made, naming the temporary, and the file stays as it was.
TEST(AtomicFile, APathTooLongForItsTemporaryIsRefusedNamingTheTemporary) {
  TTempFolder Temp;
  std::string Folder = Temp.Path();
  // Short names, so that the file's own name stays far from NAME_MAX.
  while (Folder.size() < PATH_MAX - 150) {
    Folder += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(Folder.c_str(), 0755), 0) << Folder.size();
  }
  // The temporary adds a leading period, its mark and six characters.
  const std::string Mark = ".tavrin-save-XXXXXX";
  const size_t Extra = 1 + Mark.size();
  // The mark is 19 bytes and the period 1, so 20 are added. One byte of PATH_MAX goes to the
  // closing zero: 4096 - 1 - 20 = 4075.
  const size_t Fits = PATH_MAX - 1 - Extra;  // the longest path whose temporary fits
  for (const size_t Length : {Fits - 1, Fits, Fits + 1, Fits + 4, size_t{PATH_MAX} - 1}) {
    SCOPED_TRACE("a path of " + std::to_string(Length) + " bytes");
    const std::string File = Folder + "/" + std::string(Length - Folder.size() - 1, 'f');
    ASSERT_EQ(File.size(), Length);
    WriteFile(File, "old");
    try {
      AtomicWriteFile(File, "new");
      // The two branches check opposite sides of the limit, so a refusal at 4075 fails the test as
      // surely as a save at 4076.
      EXPECT_LE(Length, Fits) << "saved";
      EXPECT_EQ(ReadFile(File), "new");
    } catch (const EFCreateError& E) {
      EXPECT_GT(Length, Fits) << E.Message();
      const std::string Dot = Folder + "/." + std::string(Length - Folder.size() - 1, 'f') + Mark;
      // A path of 4076 bytes is reported as needing 4096. The temporary appears with its XXXXXX
      // unfilled, as none has been made yet.
      EXPECT_EQ(E.Message(), "Cannot write file \"" + File + "\": its temporary \"" + Dot + "\" would have a path of " +
                                 std::to_string(Length + Extra) + " bytes, more than the 4095 the system allows");
      EXPECT_EQ(ReadFile(File), "old");
    }
    unlink(File.c_str());
  }
}

// The real thing where the user is not root; the injected cases above stand for it under root.
TEST(AtomicFile, ReadOnlyFolderAndReadOnlyFile) {
  if (filetest::RunningAsRoot()) GTEST_SKIP() << "root writes into read-only folders and files";
  TTempFolder Temp;
  ASSERT_EQ(mkdir((Temp / "ro").c_str(), 0700), 0);
  // One file is writable in a locked folder, the other is locked in a writable folder. A rename
  // asks only for rights on the folder, so the second would be replaced if the file's own mode
  // were not respected.
  const std::string InFolder = Temp / "ro/p.tof", ReadOnly = Temp / "p.tof";
  WriteFile(InFolder, OldContent);
  WriteFile(ReadOnly, OldContent);
  // The folder is locked only after its file is made. 0500 still allows listing and reading, which
  // the checks below need.
  ASSERT_EQ(chmod((Temp / "ro").c_str(), 0500), 0);
  ASSERT_EQ(chmod(ReadOnly.c_str(), 0444), 0);
  for (const std::string& File : {InFolder, ReadOnly}) {
    TIniFile Ini(File);
    Ini.WriteBool("Warnings", "SymbolLibrary", false);
    try {
      Ini.UpdateFile();
      ADD_FAILURE() << "wrote " << File;
    } catch (const EWriteError& E) {
      EXPECT_EQ(E.Message(), "Cannot write file \"" + File + "\". " + SysErrorMessage(EACCES));
    }
    EXPECT_EQ(ReadFile(File), OldContent);
  }
  EXPECT_EQ(Temp.Names("ro"), std::vector<std::string>{"p.tof"});
  EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"p.tof", "ro"}));
}

}  // namespace
