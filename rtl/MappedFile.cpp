#include "rtl/MappedFile.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The scan this thread is running, if any: where its mapping lies and where to jump on a fault.
struct TGuard {
  sigjmp_buf Jump;
  const char* Low;
  const char* High;
};
thread_local TGuard* volatile GGuard = nullptr;

// Ours is in place only while a scan runs, on any thread: installed by the first scan to start
// and taken out by the last to end, so that a package that sets or restores a SIGBUS handler
// between searches (at its registration, at its unload) can neither undo it nor be undone by it.
// Previous is the handler that was in place when ours went in.
struct sigaction GPrevious {};
std::mutex GInstallLock;
int GScans = 0;

void PassOn(int Signal, siginfo_t* Info, void* Context) {
  // Not a fault of ours: whoever handled it before us does, or the process ends as it would have.
  if ((GPrevious.sa_flags & SA_SIGINFO) && GPrevious.sa_sigaction) {
    GPrevious.sa_sigaction(Signal, Info, Context);
    return;
  }
  if (!(GPrevious.sa_flags & SA_SIGINFO) && GPrevious.sa_handler != SIG_DFL && GPrevious.sa_handler != SIG_IGN) {
    GPrevious.sa_handler(Signal);
    return;
  }
  // A signal that someone sent stays ignored where it was, and is sent again to the default
  // action otherwise; a faulting access runs again on return and ends the process with the signal.
  const bool Sent = Info->si_code <= 0;
  if (Sent && !(GPrevious.sa_flags & SA_SIGINFO) && GPrevious.sa_handler == SIG_IGN) return;
  signal(SIGBUS, SIG_DFL);
  if (Sent) raise(Signal);
}

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  TGuard* const Guard = GGuard;
  const char* const Address = static_cast<const char*>(Info->si_addr);
  // Only the kernel's own report of a fault (si_code > 0) says where an access failed; a signal
  // sent by a process (kill, sigqueue: 0 or less) carries no address, whatever its fields hold.
  const bool Fault = Info->si_code > 0;
  if (Guard && Fault && Address >= Guard->Low && Address < Guard->High) siglongjmp(Guard->Jump, 1);
  PassOn(Signal, Info, Context);
}

void EnterScan() {
  const std::lock_guard<std::mutex> Lock(GInstallLock);
  if (GScans++ > 0) return;
  struct sigaction Action {};
  Action.sa_sigaction = OnBusError;
  // No mask change while handling: the long jump out then leaves the thread's mask as it was.
  Action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGBUS, &Action, &GPrevious);
}

void LeaveScan() {
  const std::lock_guard<std::mutex> Lock(GInstallLock);
  if (--GScans > 0) return;
  // Back to what was there, unless someone replaced ours meanwhile: theirs then stays.
  struct sigaction Current {};
  sigaction(SIGBUS, nullptr, &Current);
  if ((Current.sa_flags & SA_SIGINFO) && Current.sa_sigaction == OnBusError) sigaction(SIGBUS, &GPrevious, nullptr);
}

// Keeps ours in place for as long as it lives.
class TScanInstall {
public:
  TScanInstall() { EnterScan(); }
  ~TScanInstall() { LeaveScan(); }
  TScanInstall(const TScanInstall&) = delete;
  TScanInstall& operator=(const TScanInstall&) = delete;
};

// The scan itself, apart from the frame that set the jump: nothing here needs destroying.
struct TScanCall {
  TMappedFile::TScanner Scanner;
  const char* Data;
  size_t Size;
  const void* Context;
};

// A search goes through a large file a piece at a time and lets go of each piece's pages once it
// is through, so that the process never holds much of the file. A piece is as large as the largest
// run of pages the system maps at one fault (2 MB, where its cache holds a file in large pieces):
// smaller ones would be mapped again and again.
constexpr uint64_t Piece = 2 * 1024 * 1024;
const uint64_t PageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
constexpr size_t BridgeSize = 64;

__attribute__((noinline)) size_t RunScan(const TScanCall& Call) noexcept {
  return Call.Scanner(Call.Data, Call.Size, Call.Context);
}

}  // namespace

TMappedFile::~TMappedFile() {
  if (FData) munmap(const_cast<char*>(FData), static_cast<size_t>(FSize));
}

bool TMappedFile::Map(int Handle, uint64_t Size) noexcept {
  if (FData || Size == 0 || Size > SIZE_MAX) return false;
  void* const Data = mmap(nullptr, static_cast<size_t>(Size), PROT_READ, MAP_PRIVATE, Handle, 0);
  if (Data == MAP_FAILED) return false;
  FData = static_cast<const char*>(Data);
  FSize = Size;
  return true;
}

bool TMappedFile::Scan(uint64_t From, uint64_t To, TScanner Scanner, const void* Context,
                       uint64_t& Hit) const noexcept {
  const TScanInstall Installed;
  TGuard Guard;
  Guard.Low = FData;
  Guard.High = FData + FSize;
  TGuard* const Outer = GGuard;
  if (sigsetjmp(Guard.Jump, 0) != 0) {
    GGuard = Outer;
    return false;
  }
  GGuard = &Guard;
  Hit = ScanInPieces(From, To, Scanner, Context);
  GGuard = Outer;
  return true;
}

uint64_t TMappedFile::ScanInPieces(uint64_t From, uint64_t To, TScanner Scanner, const void* Context) const noexcept {
  // A piece is searched where it lies up to a few bytes before its end. Those bytes, and the next
  // piece's first few, are searched through a copy, made in two steps with the piece let go of in
  // between: reading a byte of the next piece maps its pages, and reading one of a piece let go of
  // would map its pages again.
  for (uint64_t At = From; At < To;) {
    const uint64_t Boundary = (At / Piece + 1) * Piece;
    if (Boundary >= To) {
      const size_t Found = RunScan({Scanner, FData + At, static_cast<size_t>(To - At), Context});
      return At + Found;
    }
    const uint64_t BodyEnd = Boundary - At > BridgeSize ? Boundary - BridgeSize : At;
    if (BodyEnd > At) {
      const size_t Found = RunScan({Scanner, FData + At, static_cast<size_t>(BodyEnd - At), Context});
      if (Found < BodyEnd - At) return At + Found;
    }
    const uint64_t BridgeEnd = std::min(Boundary + BridgeSize, To);
    char Bridge[2 * BridgeSize + 2];
    const size_t Before = static_cast<size_t>(Boundary - BodyEnd) + 1;
    std::memcpy(Bridge, FData + BodyEnd - 1, Before);
    Release(Boundary - Piece, Boundary);
    std::memcpy(Bridge + Before, FData + Boundary, static_cast<size_t>(BridgeEnd - Boundary) + 1);
    const size_t Count = static_cast<size_t>(BridgeEnd - BodyEnd);
    const size_t Found = RunScan({Scanner, Bridge + 1, Count, Context});
    if (Found < Count) return BodyEnd + Found;
    At = BridgeEnd;
  }
  return To;
}

void TMappedFile::Release(uint64_t From, uint64_t To) const noexcept {
  // The pages go out of the process again; they stay in the system's cache.
  const uint64_t Low = (From + PageSize - 1) / PageSize * PageSize, High = To / PageSize * PageSize;
  if (Low < High) madvise(const_cast<char*>(FData + Low), static_cast<size_t>(High - Low), MADV_DONTNEED);
}
