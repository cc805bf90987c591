// Reading a file that may be large piece by piece, for code that looks at a few places of it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/MappedFile.h"

// A file read piece by piece through one buffer that is reused, for code that looks at a few places
// of a file that may be large; a small file is read whole at the first look, a large one is mapped
// and searched in place (Find) without being copied. The file is opened once and read as it was then:
// when it shrinks or grows while it is open, the next read raises EReadError saying so, rather than
// mix two contents; so does a file cut short under a search. Whether it was rewritten in place
// between two reads through the buffer is asked once the caller is done with what it read
// (Refills, CheckUnchanged), not before each read: at 1 MB, asking before each read cost about
// a twentieth of an open, and what a caller does with the bytes before it asks is only to look.
class TFileWindow {
public:
  // Files larger than this are mapped. The system maps the whole piece of its cache that a touched
  // byte lies in, 2 MB where it keeps a file in large pieces, so a mapping holds at least that much
  // memory; below 20 MB, more than a tenth of the file. Measured on the options-file shapes, opening
  // and asking six keys: through the buffer, 1 MB took as long as the mapping or less and 16 MB
  // half to four fifths of the read floor's time, with an eighth and a sixteenth of the memory.
  static constexpr uint64_t MapAbove = 20 * 1024 * 1024;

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
  // Whether the file is searched where it lies in memory (a large one), not through the buffer.
  bool Mapped() const noexcept { return FMapped.IsMapped(); }
  const std::string& FileName() const noexcept { return FFileName; }

  // Count bytes from Pos when they are at hand, else null: a look that costs no call.
  const char* Peek(uint64_t Pos, size_t Count) const noexcept {
    const uint64_t Off = Pos - FStart;
    return Off < FAvail && Count <= FAvail - Off ? Kept() + Off : nullptr;
  }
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
  // How often the buffer was filled again after the first read. A caller that saw it move while it
  // read asks CheckUnchanged before it gives out what it read, which may mix two contents.
  uint64_t Refills() const noexcept { return FRefills; }

private:
  char Reload(uint64_t Pos);
  void Fill(uint64_t Start);
  [[noreturn]] void RaiseChanged() const;
  char* Kept() const noexcept { return FKept; }

  std::string FFileName;
  int FHandle = -1;
  struct stat FOpened {};
  uint64_t FSize = 0;
  TMappedFile FMapped;
  // Room for a small file in the object itself: the buffer of one on the heap cost as much as its search.
  static constexpr size_t InlineFile = 4096;
  static constexpr size_t CacheLine = 64;
  std::unique_ptr<char[]> FBuffer;  // the byte before FStart, then the bytes kept; or FInline
  char FInline[InlineFile + 3 + CacheLine];
  char* FKept = nullptr;  // in FBuffer, the bytes kept
  size_t FCapacity = 0;
  uint64_t FStart = 0;  // the file position of Kept()[0]
  size_t FAvail = 0;    // bytes of it that stand for the file
  bool FFilled = false;
  uint64_t FRefills = 0;
};
