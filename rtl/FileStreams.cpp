#include "rtl/FileStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "rtl/FileChecks.h"
#include "rtl/FileContext.h"
#include "rtl/FileFault.h"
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

int OpenFileForReading(const std::string& FileName, struct stat& Info) {
  const int Handle = OpenFile(FileName, fsOpen, O_RDONLY, 0, &Info);
  if (Handle < 0 && errno != ENOENT) RaiseOpen(FileName, errno);
  return Handle;
}

namespace {

[[noreturn]] void RaiseTooLarge(const std::string& FileName, uint64_t Size, size_t Limit) {
  const std::string Holds = Size > 0 ? "It holds " + std::to_string(Size) + " bytes" : "It holds more";
  throw EReadError(Format("Cannot read file \"%s\". %s, more than the %s a file of its kind may hold",
                          {FileName, Holds, std::to_string(Limit)}),
                   EFBIG);
}

// The work of ReadFileContent.
TFileContent ReadWholeFile(const std::string& FileName, size_t Limit) {
  TFileContent Content;
  struct stat Info {};
  const int Handle = OpenFileForReading(FileName, Info);
  if (Handle < 0) return Content;
  const TFileHandle Guard(Handle);
  Content.Exists = true;
  const auto Known = static_cast<uint64_t>(std::max<off_t>(Info.st_size, 0));
  if (Known > Limit) RaiseTooLarge(FileName, Known, Limit);
  // One byte more than the file's size sees the end in the first pass; a file that grows, or
  // one whose size the system does not know, gets more room as it goes.
  size_t Capacity = (Known > 0 ? static_cast<size_t>(Known) : 4096) + 1;
  Content.Data = std::make_unique_for_overwrite<char[]>(Capacity);
  for (;;) {
    if (Content.Size == Capacity) {
      // Never more than one byte past the limit: that byte is enough to tell.
      const size_t Larger = Limit == SIZE_MAX ? Capacity * 2 : std::min(Capacity * 2, Limit + 1);
      auto Grown = std::make_unique_for_overwrite<char[]>(Larger);
      std::memcpy(Grown.get(), Content.Data.get(), Content.Size);
      Content.Data = std::move(Grown);
      Capacity = Larger;
    }
    const ssize_t N = ReadSome(Handle, FileName, Content.Data.get() + Content.Size, Capacity - Content.Size);
    if (N < 0) RaiseRead(FileName, errno);
    if (N == 0) break;
    Content.Size += static_cast<size_t>(N);
    // Grown while it was read: refused before it takes more memory.
    if (Content.Size > Limit) RaiseTooLarge(FileName, 0, Limit);
  }
  return Content;
}

}  // namespace

TFileContent ReadFileContent(const std::string& FileName, size_t Limit) {
  return WithFileNamed(FileName, faRead, [&] { return ReadWholeFile(FileName, Limit); });
}
