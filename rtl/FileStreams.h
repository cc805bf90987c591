// File streams, reading a whole file into memory, and reading a large one piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/stat.h>

#include "rtl/MappedFile.h"
#include "rtl/SysUtils.h"

// Open modes: one access mode, or fmCreate, optionally or'ed with one share mode.
enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A file opened through its descriptor. The share modes are accepted and have no effect: Linux knows
// no mandatory sharing, and an advisory lock would bind only programs that ask for it.
//
// fmOpenRead, fmOpenWrite and fmOpenReadWrite open an existing file and neither create nor truncate
// it; a failure raises EFOpenError ("Cannot open file "<name>". <reason>"). fmCreate creates the file
// or empties an existing one, for reading and writing; a failure raises EFCreateError. A mode that
// is none of these raises EArgumentError.
class TFileStream {
public:
  TFileStream(const std::string& FileName, unsigned Mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads up to Count bytes at the position; fewer at the end of the file or on an error. Returns
  // the bytes read; the caller decides what too few means.
  int64_t Read(void* Buffer, int64_t Count);
  // Writes Count bytes at the position, going on after partial writes. Returns the bytes written;
  // fewer than Count when the file system refused the rest (a full disk). Raises nothing.
  int64_t Write(const void* Buffer, int64_t Count);
  // As Read and Write, but too few bytes raise EReadError or EWriteError naming the file.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

  // Moves the position and returns the new one; EStreamError when it would be before the start.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);
  int64_t Position();
  int64_t Size();
  // Cuts the file at NewSize (or extends it with zeros) and moves the position there; writing then
  // goes on at the new end. EStreamError.
  void SetSize(int64_t NewSize);

  const std::string& FileName() const noexcept { return FFileName; }
  int Handle() const noexcept { return FHandle; }

private:
  [[noreturn]] void Raise(const char* What, int ErrorCode) const;

  std::string FFileName;
  int FHandle = -1;
};

// A file's bytes, read in one go. Exists is false for a file that is not there (nor is a link's
// target), and then Data is empty.
struct TFileContent {
  std::unique_ptr<char[]> Data;
  size_t Size = 0;
  bool Exists = false;
};

// Reads a whole file. A file that is missing reads as not existing; one that exists but cannot be
// read (no permission, a folder, an I/O error) raises EFOpenError or EReadError naming the file and
// the OS's reason.
TFileContent ReadFileContent(const std::string& FileName);

// A file read piece by piece through one buffer that is reused, for code that looks at a few places
// of a file that may be large; a small file is read whole at the first look, a large one is mapped
// and searched in place (Find) without being copied. The file is opened once and read as it was then:
// when it shrinks, grows or is rewritten while it is open, the next read (and CheckUnchanged) raises
// EReadError saying so, rather than mix two contents; so does a file cut short under a search.
class TFileWindow {
public:
  explicit TFileWindow(std::string FileName);
  ~TFileWindow();
  TFileWindow(const TFileWindow&) = delete;
  TFileWindow& operator=(const TFileWindow&) = delete;

  // Opens the file unless it is open; false when it is missing (nor is a link's target). One that
  // exists but cannot be read raises EFOpenError or EReadError naming the file and the OS's reason.
  bool Open();
  bool IsOpen() const noexcept { return FHandle >= 0; }
  uint64_t Size() const noexcept { return FSize; }
  int Handle() const noexcept { return FHandle; }
  const std::string& FileName() const noexcept { return FFileName; }

  // The bytes from Pos (below Size) on, Avail of them (at least one); the bytes before the first
  // and after the last are readable too: the file's, or LF past either end. Valid until the next call.
  const char* Map(uint64_t Pos, size_t& Avail);
  // One byte, reading around it when it is not at hand (backwards as well as forwards).
  char At(uint64_t Pos) {
    if (Pos - FStart < FAvail) return Kept()[Pos - FStart];
    return Reload(Pos);
  }
  // The first position from From on that Scanner asks for, or Size. Scanner sees the file in pieces
  // (the bytes at hand, or a large file in place), the byte before and after each piece readable as
  // for Map. EReadError as for reading, also when the file is cut short under the scan.
  uint64_t Find(uint64_t From, TMappedFile::TScanner Scanner, const void* Context);
  // Count bytes from Pos, copied.
  std::string Bytes(uint64_t Pos, uint64_t Count);
  // The whole file when it is in the buffer (a small one), else null.
  const char* Whole();

  // EReadError when the file is no longer the one that was opened, as it was.
  void CheckUnchanged();

private:
  char Reload(uint64_t Pos);
  void Fill(uint64_t Start);
  [[noreturn]] void RaiseChanged() const;
  char* Kept() const noexcept { return FBuffer.get() + 1; }

  std::string FFileName;
  int FHandle = -1;
  struct stat FOpened {};
  uint64_t FSize = 0;
  TMappedFile FMapped;
  std::unique_ptr<char[]> FBuffer;  // the byte before FStart, then the bytes kept
  size_t FCapacity = 0;
  uint64_t FStart = 0;  // the file position of Kept()[0]
  size_t FAvail = 0;    // bytes of it that stand for the file
  bool FFilled = false;
};
