/*
 * Checks TFileStream and ReadFileContent against real files in a temporary folder, from opening
 * and seeking to writing, resizing and reading whole files. System failures that are hard to cause
 * for real are injected through TFileFaultScope: its hook sees the step about to run, returns an
 * errno or 0, and may lower the byte count to force a partial transfer. A fault lasts as long as
 * its scope object, so a scope's place decides which calls it touches. Most tests then compare the
 * file's bytes or the exact error message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "rtl/FileFault.h"
#include "rtl/FileStreams.h"
#include "rtl/tests/FileTestSupport.h"

namespace {

using filetest::ModeOf;
using filetest::TTempFolder;

void AppendText(TFileStream& Stream, const std::string& Text) {
  Stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
}

TEST(FileStream, OpenWriteNeedsAnExistingFileAndKeepsIt) {
  TTempFolder Temp;
  const std::string Cfg = Temp / "hello.cfg";
  try {
    TFileStream Stream(Cfg, fmOpenWrite);
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + Cfg + "\". No such file or directory");
    EXPECT_EQ(E.ErrorCode(), ENOENT);
  }
  EXPECT_TRUE(Temp.Names().empty());

  WriteFile(Cfg, "-$A+\r\n-U\"/lib\"\r\n");
  {
    auto Stream = std::make_unique<TFileStream>(Cfg, fmOpenWrite);
    EXPECT_EQ(Stream->Position(), 0);
    // The two lines take 6 and 10 bytes, so the end is at 16. The stream opens at position 0, and
    // without this seek the appended lines would overwrite the old ones.
    EXPECT_EQ(Stream->Seek(0, soEnd), 16);
    AppendText(*Stream, "-w-SYMBOL_LIBRARY\r\n");
    AppendText(*Stream, "-w-UNIT_PLATFORM\r\n");
    // The appended lines are 19 and 18 bytes long, which makes the 37.
    EXPECT_EQ(Stream->Size(), 16 + 37);
  }
  EXPECT_EQ(ReadFile(Cfg), "-$A+\r\n-U\"/lib\"\r\n-w-SYMBOL_LIBRARY\r\n-w-UNIT_PLATFORM\r\n");
}

TEST(FileStream, SharedModesAreAcceptedAndLockNothing) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "abc");
  // All three streams stay open on one file at the same time; the exclusive mode of the first must
  // not make the later opens fail.
  TFileStream First(File, fmOpenReadWrite | fmShareExclusive);
  TFileStream Second(File, fmOpenRead | fmShareDenyNone);
  TFileStream Third(File, fmOpenWrite | fmShareDenyWrite);
  char Buffer[3];
  EXPECT_EQ(Second.Read(Buffer, 3), 3);
}

TEST(FileStream, ModesThatAreNoneAreRefused) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "abc");
  // The file exists, so the refusal can come from the mode value alone.
  for (unsigned Mode : {3u, 0x50u, 0x1000u, fmOpenRead | 0x0004u})
    EXPECT_THROW((TFileStream{File, Mode}), EArgumentError) << Mode;
}

TEST(FileStream, CreateMakesOrEmptiesTheFile) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  // The umask belongs to the whole process, so the old one is put back right after the file is
  // made. A request for 0666 cut by 027 gives the 0640 expected below.
  const mode_t Old = umask(027);
  { TFileStream Stream(File, fmCreate); }
  umask(Old);
  EXPECT_EQ(ModeOf(File), 0640u);
  WriteFile(File, "old content");
  {
    // The file now holds 11 bytes; size 0 straight after opening shows that fmCreate empties an
    // existing file.
    TFileStream Stream(File, fmCreate | fmShareExclusive);
    EXPECT_EQ(Stream.Size(), 0);
    Stream.WriteBuffer("new", 3);
    EXPECT_EQ(Stream.Seek(0, soBeginning), 0);
    char Buffer[3] = {};
    Stream.ReadBuffer(Buffer, 3);  // fmCreate opens for reading too
    EXPECT_EQ(std::string(Buffer, 3), "new");
  }
  EXPECT_EQ(ReadFile(File), "new");
  try {
    TFileStream Stream(Temp / "no/such/f", fmCreate);
    ADD_FAILURE() << "created a file in a missing folder";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + Temp / "no/such/f" + "\". No such file or directory");
  }
}

TEST(FileStream, SeekFromEachOrigin) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "0123456789");
  TFileStream Stream(File, fmOpenRead);
  // The rows run in order on one stream, and the soCurrent rows start where the row before them
  // stopped: 3 + 2 = 5, then 5 - 1 = 4. The file has 10 bytes, so -4 from the end is 6, and 5 past
  // the end is accepted as 15.
  struct {
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Expected;
  } Cases[] = {{3, soBeginning, 3}, {2, soCurrent, 5}, {-1, soCurrent, 4}, {0, soEnd, 10},
               {-4, soEnd, 6},      {5, soEnd, 15},    {0, soBeginning, 0}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Stream.Seek(C.Offset, C.Origin), C.Expected);
    EXPECT_EQ(Stream.Position(), C.Expected);
  }
  EXPECT_THROW(Stream.Seek(-1, soBeginning), EStreamError);
  // The refused seek leaves the position where the last row put it, at 0.
  EXPECT_EQ(Stream.Position(), 0);
  char Buffer[4];
  Stream.Seek(8, soBeginning);
  EXPECT_EQ(Stream.Read(Buffer, 4), 2);  // the end comes first
  try {
    // The read above moved the position to 10, so it goes back to 8. Two bytes are left for a
    // request of four: Read returns 2, while ReadBuffer must raise.
    Stream.Seek(8, soBeginning);
    Stream.ReadBuffer(Buffer, 4);
    ADD_FAILURE() << "a short read went unnoticed";
  } catch (const EReadError& E) {
    EXPECT_NE(E.Message().find("\"" + File + "\""), std::string::npos);
  }
}

TEST(FileStream, WriteReportsWhatWasStoredAndRaisesNothing) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.cfg";
  WriteFile(File, "-$A+\r\n");
  TFileStream Stream(File, fmOpenWrite);
  Stream.Seek(0, soEnd);
  const std::string Line = "-w-SYMBOL_LIBRARY\r\n";
  // Line is 19 bytes long. A hard error ends the write with the count stored so far (0 or 7),
  // while an interruption or a short transfer is carried on until all 19 are stored.
  struct {
    const char* Name;
    TFileFaultHook Hook;
    int64_t Stored;
  } Cases[] = {
      {"DiskFull", [](TFileStep S, const std::string&, int64_t&) { return S == fsWrite ? ENOSPC : 0; }, 0},
      {"FillsUpAfterSevenBytes",
       [Calls = 0](TFileStep S, const std::string&, int64_t& Count) mutable {
         // The first write step is cut to 7 bytes and the next one fails, so Write has to report 7
         // and not 0 or an error.
         if (S != fsWrite) return 0;
         if (Calls++ > 0) return ENOSPC;
         Count = 7;
         return 0;
       },
       7},
      {"InterruptedOnce",
       [Calls = 0](TFileStep S, const std::string&, int64_t&) mutable {
         return S == fsWrite && Calls++ == 0 ? EINTR : 0;
       },
       19},
      {"OneByteAtATime",
       [](TFileStep S, const std::string&, int64_t& Count) {
         if (S == fsWrite) Count = 1;
         return 0;
       },
       19},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each round starts at the end of the file, because the round before either stored the whole
    // line or cut its part off again.
    const int64_t Start = Stream.Position();
    int64_t Stored = 0;
    {
      TFileFaultScope Fault(C.Hook);
      Stored = Stream.Write(Line.data(), static_cast<int64_t>(Line.size()));
    }
    EXPECT_EQ(Stored, C.Stored);
    EXPECT_EQ(Stream.Position(), Start + C.Stored);
    // Taking back a partial line: the file ends where it did, and the next write follows it with no gap.
    if (Stored != static_cast<int64_t>(Line.size())) Stream.SetSize(Start);
    EXPECT_EQ(Stream.Position(), Stream.Size());
  }
  AppendText(Stream, "-w-UNIT_PLATFORM\r\n");
  // The two copies of Line come from the interrupted and the byte-by-byte rounds; the 0 and 7
  // bytes of the first two rounds have left no trace.
  EXPECT_EQ(ReadFile(File), "-$A+\r\n" + Line + Line + "-w-UNIT_PLATFORM\r\n");
}

TEST(FileStream, WriteBufferRaisesOnAShortWrite) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.cfg";
  WriteFile(File, "");
  TFileStream Reading(File, fmOpenRead);
  try {
    // The same failed write shows itself in two ways: WriteBuffer raises with the system's reason,
    // and Write below just returns 0.
    Reading.WriteBuffer("x", 1);
    ADD_FAILURE() << "wrote to a stream open for reading";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), "Cannot write file \"" + File + "\". " + SysErrorMessage(EBADF));
  }
  EXPECT_EQ(Reading.Write("x", 1), 0);

  TFileStream Writing(File, fmOpenWrite);
  TFileFaultScope Fault([](TFileStep S) { return S == fsWrite ? ENOSPC : 0; });
  try {
    Writing.WriteBuffer("abc", 3);
    ADD_FAILURE() << "a full disk went unnoticed";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), "Cannot write file \"" + File + "\". No space left on device");
    EXPECT_EQ(E.ErrorCode(), ENOSPC);
  }
}

TEST(FileStream, SetSizeCutsAndExtends) {
  TTempFolder Temp;
  const std::string File = Temp / "f";
  WriteFile(File, "0123456789");
  {
    TFileStream Stream(File, fmOpenReadWrite);
    // SetSize also moves the position to the new end: 4 after the cut, then 6 after the extension,
    // so the x lands at offset 6.
    Stream.SetSize(4);
    EXPECT_EQ(Stream.Size(), 4);
    EXPECT_EQ(Stream.Position(), 4);
    Stream.SetSize(6);
    EXPECT_EQ(Stream.Position(), 6);
    Stream.WriteBuffer("x", 1);
    EXPECT_THROW(Stream.SetSize(-1), EStreamError);
  }
  // The extension fills offsets 4 and 5 with zero bytes. The length 7 is passed because the
  // literal would otherwise end at the first of them.
  EXPECT_EQ(ReadFile(File), std::string("0123\0\0x", 7));
}

TEST(FileStream, OpenErrorsNameTheFileAndTheReason) {
  TTempFolder Temp;
  ASSERT_EQ(mkdir((Temp / "d").c_str(), 0700), 0);
  WriteFile(Temp / "f", "x");
  // The system lets a directory be opened for reading, so the EISDIR expected in the first row
  // needs a check beyond the plain open call. Rows with an injected code fail at the open step
  // whatever the real file allows.
  struct {
    std::string File;
    unsigned Mode;
    int Injected;  // 0: the real error
    int Error;
  } Cases[] = {
      {Temp / "d", fmOpenRead, 0, EISDIR},      {Temp / "d", fmOpenWrite, 0, EISDIR},
      {Temp / "f/x", fmOpenRead, 0, ENOTDIR},   {Temp / "f", fmOpenWrite, EACCES, EACCES},
      {Temp / "f", fmOpenRead, EMFILE, EMFILE},
  };
  for (const auto& C : Cases) {
    TFileFaultScope Fault([&](TFileStep S) { return S == fsOpen ? C.Injected : 0; });
    try {
      TFileStream Stream(C.File, C.Mode);
      ADD_FAILURE() << "opened " << C.File;
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), "Cannot open file \"" + C.File + "\". " + SysErrorMessage(C.Error));
    }
  }
  // A signal during the open is no failure.
  TFileFaultScope Interrupt([Calls = 0](TFileStep S) mutable { return S == fsOpen && Calls++ < 2 ? EINTR : 0; });
  // The first two attempts to open are interrupted and the third goes through.
  TFileStream Stream(Temp / "f", fmOpenRead);
  EXPECT_EQ(Stream.Size(), 1);
}

TEST(ReadFileContent, MissingEmptyAndGrowingFiles) {
  TTempFolder Temp;
  TFileContent Missing = ReadFileContent(Temp / "none");
  // Unlike TFileStream, which raises for a missing file, ReadFileContent reports it in Exists, so
  // a caller can tell it from an empty file.
  EXPECT_FALSE(Missing.Exists);
  EXPECT_EQ(Missing.Size, 0u);

  WriteFile(Temp / "empty", "");
  TFileContent Empty = ReadFileContent(Temp / "empty");
  EXPECT_TRUE(Empty.Exists);
  EXPECT_EQ(Empty.Size, 0u);

  // The system reports no size for it; the whole is read all the same.
  TFileContent Status = ReadFileContent("/proc/self/status");
  ASSERT_TRUE(Status.Exists);
  EXPECT_NE(std::string(Status.Data.get(), Status.Size).find("\nPid:"), std::string::npos);

  std::string Content(50000, '\0');
  // The pattern repeats every 251 bytes, and 4093 is not a multiple of that (16 * 251 + 77), so a
  // piece put in the wrong place shows up in the comparison.
  for (size_t I = 0; I < Content.size(); ++I) Content[I] = static_cast<char>(I % 251);
  WriteFile(Temp / "f", Content);
  // With at most 4093 bytes per read step, the 50000 bytes need at least 13 steps, which must be
  // joined without a gap.
  TFileFaultScope Short([](TFileStep S, const std::string&, int64_t& Count) {
    if (S == fsRead) Count = std::min<int64_t>(Count, 4093);
    return 0;
  });
  TFileContent Read = ReadFileContent(Temp / "f");
  EXPECT_EQ(std::string(Read.Data.get(), Read.Size), Content);
}

TEST(ReadFileContent, ReadErrorIsNoEmptyFile) {
  TTempFolder Temp;
  WriteFile(Temp / "f", "abc");
  TFileFaultScope Fault([](TFileStep S) { return S == fsRead ? EIO : 0; });
  try {
    ReadFileContent(Temp / "f");
    ADD_FAILURE() << "an I/O error read as content";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Cannot read file \"" + Temp / "f" + "\". " + SysErrorMessage(EIO));
  }
}

}  // namespace
