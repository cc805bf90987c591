// Bytes that must wait for what comes before them (a document's head is known only at the end):
// kept in an unnamed temporary file, not in memory, so that a compile's output of any length
// costs the same memory. The file is gone once closed, even if the program is killed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TSpool {
public:
  // In $TMPDIR, else /tmp. EFCreateError naming the folder when the file cannot be made.
  TSpool();
  ~TSpool();
  TSpool(const TSpool&) = delete;
  TSpool& operator=(const TSpool&) = delete;

  void Write(std::string_view Bytes);
  // Every byte written, through Flush.
  std::uint64_t Size() const noexcept { return FWritten + FBuffer.size(); }
  // Writes out what is gathered; then Handle holds every byte from offset 0. EWriteError.
  void Flush();
  int Handle() const noexcept { return FHandle; }
  const std::string& Folder() const noexcept { return FFolder; }
  // Hands the bytes to Sink in pieces of at most 64 KB, in order. EReadError.
  void CopyTo(const std::function<void(std::string_view)>& Sink);

private:
  std::string FFolder;
  int FHandle = -1;
  std::string FBuffer;
  std::uint64_t FWritten = 0;
};
