// A file's bytes mapped into memory, looked at only by scans that survive the file being cut short.
#pragma once

#include <cstddef>
#include <cstdint>

// A read-only mapping of a whole file. Touching a mapped page that the file no longer reaches (someone
// truncated it) raises SIGBUS; so the bytes are never handed out, only scanned through Scan, which
// turns that signal into a result. While a scan runs, a SIGBUS handler of its own is in place for the
// process: it answers only the system's faults inside a running scan and passes every other SIGBUS
// on to the handler it found; between scans whatever handler the process set is in charge.
class TMappedFile {
public:
  // Scans Data[0, Size); Data[-1] and Data[Size] are readable. Returns the first position it wants,
  // or Size. Must be a plain function of plain values: a fault leaves it by a long jump.
  using TScanner = size_t (*)(const char* Data, size_t Size, const void* Context) noexcept;

  TMappedFile() = default;
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps Size bytes of the open file Handle; false when the system will not, which callers take
  // as a reason to read the file instead.
  bool Map(int Handle, uint64_t Size) noexcept;
  bool IsMapped() const noexcept { return FData != nullptr; }
  uint64_t Size() const noexcept { return FSize; }

  // Runs Scanner over [From, To) of the file, From > 0 and To < Size, so that the bytes on either
  // side are the file's. Hit is the position it returned, as a file position. False when the file
  // was cut short under the scan. The pages a scan has passed are let go of as it goes on.
  bool Scan(uint64_t From, uint64_t To, TScanner Scanner, const void* Context, uint64_t& Hit) const noexcept;

private:
  uint64_t ScanInPieces(uint64_t From, uint64_t To, TScanner Scanner, const void* Context) const noexcept;
  void Release(uint64_t From, uint64_t To) const noexcept;

  const char* FData = nullptr;
  uint64_t FSize = 0;
};
