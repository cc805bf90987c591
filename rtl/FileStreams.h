// File streams, and reading a whole file into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/stat.h>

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
// the OS's reason. One larger than Limit bytes raises EReadError naming the file, its size and the
// limit, before more than the limit is read.
TFileContent ReadFileContent(const std::string& FileName, size_t Limit = SIZE_MAX);

// Opens FileName for reading as every reader here does (through the test seam, retrying after a
// signal, only a regular file after links) and gives its status in Info; -1 when it is missing
// (nor is a link's target). One that exists but cannot be opened raises EFOpenError naming the file
// and the OS's reason.
int OpenFileForReading(const std::string& FileName, struct stat& Info);
