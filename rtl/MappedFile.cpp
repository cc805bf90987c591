#include "rtl/MappedFile.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <mutex>

namespace {

// The scan this thread is running, if any: where its mapping lies and where to jump on a fault.
struct TGuard {
  sigjmp_buf Jump;
  const char* Low;
  const char* High;
};
thread_local TGuard* volatile GGuard = nullptr;

struct sigaction GPrevious {};
std::once_flag GInstalled;

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  TGuard* const Guard = GGuard;
  const char* const Address = static_cast<const char*>(Info->si_addr);
  if (Guard && Address >= Guard->Low && Address < Guard->High) siglongjmp(Guard->Jump, 1);
  // Not a fault of ours: whoever handled it before us does, or the process ends as it would have.
  if ((GPrevious.sa_flags & SA_SIGINFO) && GPrevious.sa_sigaction) {
    GPrevious.sa_sigaction(Signal, Info, Context);
    return;
  }
  if (!(GPrevious.sa_flags & SA_SIGINFO) && GPrevious.sa_handler != SIG_DFL && GPrevious.sa_handler != SIG_IGN) {
    GPrevious.sa_handler(Signal);
    return;
  }
  // The default: a faulting access runs again on return and ends the process with the signal; a
  // signal that someone sent is sent again.
  signal(SIGBUS, SIG_DFL);
  if (Info->si_code <= 0) raise(Signal);
}

void InstallHandler() {
  struct sigaction Action {};
  Action.sa_sigaction = OnBusError;
  // No mask change while handling: the long jump out then leaves the thread's mask as it was.
  Action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&Action.sa_mask);
  sigaction(SIGBUS, &Action, &GPrevious);
}

// The scan itself, apart from the frame that set the jump: nothing here needs destroying.
struct TScanCall {
  TMappedFile::TScanner Scanner;
  const char* Data;
  size_t Size;
  const void* Context;
};

__attribute__((noinline)) size_t RunScan(const TScanCall& Call) noexcept {
  return Call.Scanner(Call.Data, Call.Size, Call.Context);
}

}  // namespace

TMappedFile::~TMappedFile() {
  if (FData) munmap(const_cast<char*>(FData), static_cast<size_t>(FSize));
}

bool TMappedFile::Map(int Handle, uint64_t Size) noexcept {
  if (FData || Size == 0 || Size > SIZE_MAX) return false;
  std::call_once(GInstalled, InstallHandler);
  void* const Data = mmap(nullptr, static_cast<size_t>(Size), PROT_READ, MAP_PRIVATE, Handle, 0);
  if (Data == MAP_FAILED) return false;
  FData = static_cast<const char*>(Data);
  FSize = Size;
  return true;
}

bool TMappedFile::Scan(uint64_t From, uint64_t To, TScanner Scanner, const void* Context,
                       uint64_t& Hit) const noexcept {
  TGuard Guard;
  Guard.Low = FData;
  Guard.High = FData + FSize;
  const TScanCall Call{Scanner, FData + From, static_cast<size_t>(To - From), Context};
  TGuard* const Outer = GGuard;
  if (sigsetjmp(Guard.Jump, 0) != 0) {
    GGuard = Outer;
    return false;
  }
  GGuard = &Guard;
  const size_t At = RunScan(Call);
  GGuard = Outer;
  Hit = From + At;
  return true;
}
