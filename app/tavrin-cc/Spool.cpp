/*
 * Gathers small writes in memory, moves them to a temporary file and reads them back in order.
 * Write keeps at most 64 KB in the buffer, Flush empties it into the file, and CopyTo flushes
 * first and then reads from offset 0. It reads with pread, which leaves the file position at the
 * end, so writing can go on afterwards.
 */
#include "app/tavrin-cc/Spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "rtl/SysUtils.h"

namespace {

constexpr std::size_t PieceBytes = 64 * 1024;

}  // namespace

TSpool::TSpool() {
  const char* Tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  FFolder = Tmp != nullptr && *Tmp != '\0' ? Tmp : "/tmp";
  // O_TMPFILE names nothing; where the file system lacks it, a named one is unlinked at once.
  FHandle = open(FFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (FHandle < 0) {
    // mkostemp overwrites the X's in place, so Name then holds the real name for unlink.
    std::string Name = FFolder + "/tavrin-cc-XXXXXX";
    FHandle = mkostemp(Name.data(), O_CLOEXEC);
    if (FHandle >= 0) unlink(Name.c_str());
  }
  if (FHandle < 0) {
    // Saved first, as building the message may change errno.
    const int Code = errno;
    throw EFCreateError(
        Format("Cannot create a temporary file in \"%s\" for the output. %s", {FFolder, SysErrorMessage(Code)}), Code);
  }
  FBuffer.reserve(PieceBytes);
}

TSpool::~TSpool() {
  if (FHandle >= 0) close(FHandle);
}

void TSpool::Write(std::string_view Bytes) {
  // With 65,000 bytes gathered, 1,000 more would pass 65,536, so the older bytes go out first and
  // the order holds.
  if (FBuffer.size() + Bytes.size() > PieceBytes) Flush();
  // The buffer is empty here, as any gathered bytes forced the flush above, so assign loses
  // nothing.
  if (Bytes.size() >= PieceBytes) {
    FBuffer.assign(Bytes);
    Flush();
    return;
  }
  FBuffer.append(Bytes);
}

void TSpool::Flush() {
  std::size_t Done = 0;
  while (Done < FBuffer.size()) {
    // write may take fewer bytes than asked, so the loop goes on from Done.
    const ssize_t N = write(FHandle, FBuffer.data() + Done, FBuffer.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      const int Code = errno;
      throw EWriteError(
          Format("Cannot write the output's temporary file in \"%s\". %s", {FFolder, SysErrorMessage(Code)}), Code);
    }
    Done += static_cast<std::size_t>(N);
  }
  FWritten += Done;
  FBuffer.clear();
}

void TSpool::CopyTo(const std::function<void(std::string_view)>& Sink) {
  Flush();
  const auto Piece = std::make_unique<char[]>(PieceBytes);
  std::uint64_t Offset = 0;
  while (Offset < FWritten) {
    const ssize_t N = pread(FHandle, Piece.get(), PieceBytes, static_cast<off_t>(Offset));
    if (N < 0 && errno == EINTR) continue;
    // Zero means the file ends before FWritten. It must throw, or the loop would never end, and
    // since errno is not set then, EIO stands in.
    if (N <= 0) {
      const int Code = N < 0 ? errno : EIO;
      throw EReadError(
          Format("Cannot read the output's temporary file in \"%s\" back. %s", {FFolder, SysErrorMessage(Code)}), Code);
    }
    Sink(std::string_view(Piece.get(), static_cast<std::size_t>(N)));
    Offset += static_cast<std::uint64_t>(N);
  }
}
