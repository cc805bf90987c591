#include "rtl/FileStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/AtomicFile.h"
#include "rtl/FileChecks.h"
#include "rtl/FileContext.h"
#include "rtl/FileHandle.h"
#include "rtl/SysUtils.h"

namespace {

constexpr unsigned AccessMask = 0x0003;
constexpr unsigned ShareMask = 0x00F0;

std::string Describe(const char* What, const std::string& FileName, int ErrorCode) {
  return Format("%s \"%s\". %s", {What, FileName, SysErrorMessage(ErrorCode)});
}

[[noreturn]] void RaiseOpen(const std::string& FileName, int ErrorCode) {
  throw EFOpenError(Describe("Cannot open file", FileName, ErrorCode), ErrorCode);
}

[[noreturn]] void RaiseRead(const std::string& FileName, int ErrorCode) {
  throw EReadError(Describe("Cannot read file", FileName, ErrorCode), ErrorCode);
}

[[noreturn]] void RaiseNotRegular(const std::string& FileName, mode_t Mode) {
  throw EFOpenError(Format("Cannot open file \"%s\". %s", {FileName, NotRegularReason(FileName, "", Mode)}), EINVAL);
}

// open(2), asking the test seam first and retrying when a signal interrupts it; -1 with errno set.
// Only a regular file (after links) is opened: a FIFO or a device is refused at once instead of
// blocking or being read without end. A folder fails with EISDIR.
// Status, when given, receives the open file's status.
int OpenFile(const std::string& FileName, TFileStep Step, int Flags, mode_t Mode, struct stat* Status = nullptr) {
  for (;;) {
    const int Fault = FileFault(Step, FileName);
    if (Fault == EINTR) continue;
    if (Fault) {
      errno = Fault;
      return -1;
    }
    // Non-blocking, so that opening a FIFO does not wait for its other end.
    const int Handle = open(FileName.c_str(), Flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, Mode);
    if (Handle < 0) {
      if (errno == EINTR) continue;
      // A FIFO without a reader refuses a writer with ENXIO; say what the file is instead.
      struct stat Info {};
      if (const int Error = errno; Error == ENXIO && stat(FileName.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode))
        RaiseNotRegular(FileName, Info.st_mode);
      return -1;
    }
    struct stat Info {};
    if (fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
      const int Error = errno;
      close(Handle);
      if (Info.st_mode == 0 || S_ISDIR(Info.st_mode)) {
        errno = Info.st_mode == 0 ? Error : EISDIR;
        return -1;
      }
      RaiseNotRegular(FileName, Info.st_mode);
    }
    if (Status) *Status = Info;
    // A regular file ignores O_NONBLOCK; a file only read keeps it, which saves two calls.
    if ((Flags & O_ACCMODE) == O_RDONLY) return Handle;
    const int StatusFlags = fcntl(Handle, F_GETFL);
    if (StatusFlags < 0 || fcntl(Handle, F_SETFL, StatusFlags & ~O_NONBLOCK) != 0) {
      const int Error = errno;
      close(Handle);
      errno = Error;
      return -1;
    }
    return Handle;
  }
}

// read(2) of up to Count bytes through the test seam; 0 at the end, -1 with errno set.
ssize_t ReadSome(int Handle, const std::string& FileName, char* Buffer, size_t Count) {
  for (;;) {
    int64_t Piece = static_cast<int64_t>(Count);
    const int Fault = FileFault(fsRead, FileName, Piece);
    if (Fault == EINTR) continue;
    if (Fault) {
      errno = Fault;
      return -1;
    }
    const size_t Size = Piece < 0 ? 0 : std::min(static_cast<size_t>(Piece), Count);
    const ssize_t N = read(Handle, Buffer, Size);
    if (N >= 0 || errno != EINTR) return N;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, unsigned Mode) : FFileName(FileName) {
  const bool Create = (Mode & fmCreate) == fmCreate;
  const unsigned Access = Mode & AccessMask;
  if ((Mode & ~(fmCreate | AccessMask | ShareMask)) != 0 || (Mode & ShareMask) > fmShareDenyNone ||
      (!Create && ((Mode & fmCreate) != 0 || Access == AccessMask)))
    throw EArgumentError(Format("Invalid mode %x for file \"%s\"", {Mode, FileName}));

  // Writing through a link stays inside the file's folder.
  if (struct stat Link{};
      (Create || Access != fmOpenRead) && lstat(FFileName.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode))
    ResolveWriteTarget(FFileName);
  if (Create) {
    FHandle = OpenFile(FFileName, fsCreate, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (FHandle < 0) {
      const int Error = errno;
      throw EFCreateError(Describe("Cannot create file", FFileName, Error), Error);
    }
    return;
  }
  const int Flags = Access == fmOpenWrite ? O_WRONLY : Access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  FHandle = OpenFile(FFileName, fsOpen, Flags, 0);
  if (FHandle < 0) RaiseOpen(FFileName, errno);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) close(FHandle);
}

void TFileStream::Raise(const char* What, int ErrorCode) const {
  throw EStreamError(Describe(What, FFileName, ErrorCode), ErrorCode);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  char* Data = static_cast<char*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N = ReadSome(FHandle, FFileName, Data + Done, static_cast<size_t>(Count - Done));
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  const char* Data = static_cast<const char*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    int64_t Piece = Count - Done;
    const int Fault = FileFault(fsWrite, FFileName, Piece);
    if (Fault == EINTR) continue;
    if (Fault) {
      errno = Fault;
      break;
    }
    const ssize_t N = write(FHandle, Data + Done, static_cast<size_t>(std::clamp<int64_t>(Piece, 0, Count - Done)));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

void TFileStream::ReadBuffer(void* Buffer, int64_t Count) {
  errno = 0;
  if (Read(Buffer, Count) == Count) return;
  const int Error = errno;
  if (Error != 0) throw EReadError(Describe("Cannot read file", FFileName, Error), Error);
  throw EReadError(Format("Cannot read file \"%s\". It ends before the %d bytes asked for", {FFileName, Count}), 0);
}

void TFileStream::WriteBuffer(const void* Buffer, int64_t Count) {
  errno = 0;
  if (Write(Buffer, Count) == Count) return;
  // A write that stores nothing and names no error has met a full device.
  const int Error = errno != 0 ? errno : ENOSPC;
  throw EWriteError(Describe("Cannot write file", FFileName, Error), Error);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int Whence = SEEK_SET;
  switch (Origin) {
    case soBeginning:
      Whence = SEEK_SET;
      break;
    case soCurrent:
      Whence = SEEK_CUR;
      break;
    case soEnd:
      Whence = SEEK_END;
      break;
  }
  const off_t Result = lseek(FHandle, static_cast<off_t>(Offset), Whence);
  if (Result < 0) Raise("Cannot seek in file", errno);
  return Result;
}

int64_t TFileStream::Position() { return Seek(0, soCurrent); }

int64_t TFileStream::Size() {
  struct stat Info {};
  if (fstat(FHandle, &Info) != 0) Raise("Cannot read the size of file", errno);
  return Info.st_size;
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) Raise("Cannot set the size of file", EINVAL);
  while (ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    if (errno != EINTR) Raise("Cannot set the size of file", errno);
  Seek(NewSize, soBeginning);
}

namespace {

// Opens a file for reading and tells its status; -1 when it is missing. EFOpenError, EReadError.
int OpenForReading(const std::string& FileName, struct stat& Info) {
  const int Handle = OpenFile(FileName, fsOpen, O_RDONLY, 0, &Info);
  if (Handle < 0 && errno != ENOENT) RaiseOpen(FileName, errno);
  return Handle;
}

// Files up to this size are read whole; larger ones through a buffer of a sixteenth of their size
// within these bounds, so that memory stays small beside the file and reads stay few.
constexpr size_t WholeFileLimit = 64 * 1024;
constexpr size_t LargestWindow = 1024 * 1024;

}  // namespace

namespace {

// The work of ReadFileContent.
TFileContent ReadWholeFile(const std::string& FileName) {
  TFileContent Content;
  struct stat Info {};
  const int Handle = OpenForReading(FileName, Info);
  if (Handle < 0) return Content;
  const TFileHandle Guard(Handle);
  Content.Exists = true;
  // One byte more than the file's size sees the end in the first pass; a file that grows, or
  // one whose size the system does not know, gets more room as it goes.
  size_t Capacity = (Info.st_size > 0 ? static_cast<size_t>(Info.st_size) : 4096) + 1;
  Content.Data = std::make_unique_for_overwrite<char[]>(Capacity);
  for (;;) {
    if (Content.Size == Capacity) {
      const size_t Larger = Capacity * 2;
      auto Grown = std::make_unique_for_overwrite<char[]>(Larger);
      std::memcpy(Grown.get(), Content.Data.get(), Content.Size);
      Content.Data = std::move(Grown);
      Capacity = Larger;
    }
    const ssize_t N = ReadSome(Handle, FileName, Content.Data.get() + Content.Size, Capacity - Content.Size);
    if (N < 0) RaiseRead(FileName, errno);
    if (N == 0) break;
    Content.Size += static_cast<size_t>(N);
  }
  return Content;
}

}  // namespace

TFileContent ReadFileContent(const std::string& FileName) {
  return WithFileNamed(FileName, faRead, [&] { return ReadWholeFile(FileName); });
}

TFileWindow::TFileWindow(std::string FileName) : FFileName(std::move(FileName)) {}

TFileWindow::~TFileWindow() {
  if (FHandle >= 0) close(FHandle);
}

bool TFileWindow::Open() {
  if (FHandle >= 0) return true;
  struct stat Info {};
  const int Handle = OpenForReading(FFileName, Info);
  if (Handle < 0) return false;
  FHandle = Handle;
  FOpened = Info;
  FSize = Info.st_size > 0 ? static_cast<uint64_t>(Info.st_size) : 0;
  // A large file is scanned where it lies in memory; the buffer then serves only the few places a
  // scan found, and stays small. Where the system will not map it, the buffer serves everything.
  if (FSize > WholeFileLimit && FMapped.Map(Handle, FSize))
    FCapacity = WholeFileLimit;
  else
    FCapacity = FSize <= WholeFileLimit
                    ? static_cast<size_t>(FSize)
                    : std::clamp<size_t>(static_cast<size_t>(FSize / 16), WholeFileLimit, LargestWindow);
  return true;
}

void TFileWindow::RaiseChanged() const {
  throw EReadError(Format("Cannot read file \"%s\". It changed while it was open", {FFileName}), 0);
}

void TFileWindow::CheckUnchanged() {
  struct stat Now {};
  if (fstat(FHandle, &Now) != 0) RaiseRead(FFileName, errno);
  // The size and the time of the last write; not the status change time, which moves when a save
  // renames a new file over this one and so unlinks it.
  if (Now.st_size != FOpened.st_size || Now.st_mtim.tv_sec != FOpened.st_mtim.tv_sec ||
      Now.st_mtim.tv_nsec != FOpened.st_mtim.tv_nsec)
    RaiseChanged();
}

void TFileWindow::Fill(uint64_t Start) {
  // The byte before the kept ones, the kept bytes, the one after them, and room for the LF that
  // stands for the end.
  if (!FBuffer) FBuffer = std::make_unique_for_overwrite<char[]>(FCapacity + 3);
  // Every read after the first checks the file first: the pieces must come from one content.
  if (FFilled) CheckUnchanged();
  FAvail = 0;
  FStart = Start;
  // One byte more than is kept, so that the byte after the last kept one is at hand. At the end of
  // the file one byte more than it has: a read that brings fewer than asked at its old size is its
  // end, one that brings more shows that it grew. The byte before comes along (LF at the start).
  const uint64_t Left = FSize - Start;
  const size_t Want = static_cast<size_t>(std::min<uint64_t>(Left, FCapacity + 1));
  const bool ToTheEnd = Want == Left;
  const size_t Lead = Start > 0 ? 1 : 0;
  FBuffer[0] = '\n';
  char* const Into = FBuffer.get() + 1 - Lead;
  const uint64_t ReadFrom = Start - Lead;
  const size_t Need = Lead + Want;
  const size_t Ask = Need + (ToTheEnd ? 1 : 0);
  size_t Got = 0;
  while (Got < Ask) {
    const size_t Room = Ask - Got;
    ssize_t N;
    for (;;) {
      int64_t Piece = static_cast<int64_t>(Room);
      const int Fault = FileFault(fsRead, FFileName, Piece);
      if (Fault == EINTR) continue;
      if (Fault) RaiseRead(FFileName, Fault);
      const size_t Size = Piece < 0 ? 0 : std::min(static_cast<size_t>(Piece), Room);
      N = pread(FHandle, Into + Got, Size, static_cast<off_t>(ReadFrom + Got));
      if (N >= 0 || errno != EINTR) break;
    }
    if (N < 0) RaiseRead(FFileName, errno);
    if (N == 0 && Got < Need) RaiseChanged();  // shorter than when it was opened
    Got += static_cast<size_t>(N);
    if (Got > Need && ToTheEnd) RaiseChanged();  // longer
    if (N == 0 || (ToTheEnd && Got == Need && static_cast<size_t>(N) < Room)) break;
  }
  FFilled = true;
  if (ToTheEnd) {
    Kept()[Want] = '\n';
    FAvail = Want;
  } else {
    FAvail = Want - 1;
  }
}

char TFileWindow::Reload(uint64_t Pos) {
  if (Pos >= FSize) return '\n';
  // Half a buffer on either side: lines are looked at forwards and, at a section's end, backwards.
  Fill(FSize <= FCapacity || Pos < FCapacity / 2 ? 0 : Pos - FCapacity / 2);
  return Kept()[Pos - FStart];
}

const char* TFileWindow::Map(uint64_t Pos, size_t& Avail) {
  if (Pos >= FSize) {
    static const char End[] = "\n\n";
    Avail = 0;
    return End + 1;
  }
  if (Pos - FStart >= FAvail) Fill(Pos);
  Avail = FAvail - static_cast<size_t>(Pos - FStart);
  return Kept() + (Pos - FStart);
}

uint64_t TFileWindow::Find(uint64_t From, TMappedFile::TScanner Scanner, const void* Context) {
  while (From < FSize) {
    // Past the bytes at hand a mapped file is scanned where it lies, up to its last byte, which
    // comes through the buffer so that the byte after it is at hand.
    if (FMapped.IsMapped() && From - FStart >= FAvail && From > 0 && From + 1 < FSize) {
      // The mapping shows the file as it is now: it must be the one opened.
      CheckUnchanged();
      const int64_t Left = static_cast<int64_t>(FSize - 1 - From);
      int64_t Piece = Left;
      int Fault;
      while ((Fault = FileFault(fsRead, FFileName, Piece)) == EINTR) {
      }
      if (Fault) RaiseRead(FFileName, Fault);
      const uint64_t To = From + static_cast<uint64_t>(std::clamp<int64_t>(Piece, 1, Left));
      uint64_t Hit = To;
      if (!FMapped.Scan(From, To, Scanner, Context, Hit)) RaiseChanged();  // cut short under the scan
      if (Hit < To) return Hit;
      From = To;
      continue;
    }
    size_t Avail = 0;
    const char* Window = Map(From, Avail);
    const size_t At = Scanner(Window, Avail, Context);
    if (At < Avail) return From + At;
    From += Avail;
  }
  return FSize;
}

std::string TFileWindow::Bytes(uint64_t Pos, uint64_t Count) {
  std::string Out;
  Out.reserve(static_cast<size_t>(Count));
  while (Count > 0) {
    size_t Avail = 0;
    const char* P = Map(Pos, Avail);
    if (Avail == 0) break;
    const size_t N = static_cast<size_t>(std::min<uint64_t>(Avail, Count));
    Out.append(P, N);
    Pos += N;
    Count -= N;
  }
  return Out;
}

const char* TFileWindow::Whole() {
  if (FSize > WholeFileLimit) return nullptr;
  size_t Avail = 0;
  return FSize == 0 ? "" : Map(0, Avail);
}
