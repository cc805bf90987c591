#include "rtl/FileWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "rtl/FileFault.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

namespace {

// Files up to this size are read whole; larger ones through a buffer of a quarter of their size
// within these bounds, so that memory stays small beside the file and reads stay few (those above
// TFileWindow::MapAbove only for the few places a search found). Every read but the first asks
// the system whether the file changed: at a sixteenth, those questions were a tenth of a 1 MB open;
// at an eighth, a 1 MB open that searched the whole file took about a tenth longer than at a quarter.
// A buffer of 1 MB made the search of a 16 MB file a fifth slower than one of 256 KB, which stays
// in the processor's cache between the copy and the search.
constexpr size_t WholeFileLimit = 64 * 1024;
constexpr size_t LargestWindow = 256 * 1024;

[[noreturn]] void RaiseRead(const std::string& FileName, int ErrorCode) {
  throw EReadError(Format("Cannot read file \"%s\". %s", {FileName, SysErrorMessage(ErrorCode)}), ErrorCode);
}

}  // namespace

TFileWindow::TFileWindow(std::string FileName) : FFileName(std::move(FileName)) {}

TFileWindow::~TFileWindow() {
  if (FHandle >= 0) close(FHandle);
}

bool TFileWindow::Open() {
  if (FHandle >= 0) return true;
  struct stat Info {};
  const int Handle = OpenFileForReading(FFileName, Info);
  if (Handle < 0) return false;
  FHandle = Handle;
  FOpened = Info;
  FSize = Info.st_size > 0 ? static_cast<uint64_t>(Info.st_size) : 0;
  // A large file is scanned where it lies in memory; the buffer then serves only the few places a
  // scan found, and stays small. Where the system will not map it, the buffer serves everything.
  if (FSize > MapAbove && FMapped.Map(Handle, FSize))
    FCapacity = WholeFileLimit;
  else
    FCapacity = FSize <= WholeFileLimit
                    ? static_cast<size_t>(FSize)
                    : std::clamp<size_t>(static_cast<size_t>(FSize / 4), WholeFileLimit, LargestWindow);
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
  // The kept bytes start on a cache line: the searches then read whole lines, and so does the copy.
  if (!FKept) {
    char* Room = FInline;
    if (FCapacity > InlineFile) {
      FBuffer = std::make_unique_for_overwrite<char[]>(FCapacity + 3 + CacheLine);
      Room = FBuffer.get();
    }
    const auto Base = reinterpret_cast<uintptr_t>(Room) + 1;
    FKept = Room + 1 + ((CacheLine - Base % CacheLine) % CacheLine);
  }
  // The pieces must come from one content: a read after the first is checked for by the caller.
  if (FFilled) ++FRefills;
  FAvail = 0;
  FStart = Start;
  // One byte more than is kept, so that the byte after the last kept one is at hand. At the end of
  // the file one byte more than it has: a read that brings fewer than asked at its old size is its
  // end, one that brings more shows that it grew. The byte before comes along (LF at the start).
  const uint64_t Left = FSize - Start;
  const size_t Want = static_cast<size_t>(std::min<uint64_t>(Left, FCapacity + 1));
  const bool ToTheEnd = Want == Left;
  const size_t Lead = Start > 0 ? 1 : 0;
  FKept[-1] = '\n';
  char* const Into = FKept - Lead;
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
