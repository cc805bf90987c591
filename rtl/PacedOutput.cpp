/*
 * Gathers output in one buffer that writers and a pacer thread share under a mutex. Write appends
 * and, once a chunk is full, writes it out itself; otherwise the pacer does so when the oldest
 * byte is due. Both ways, Flush and the destructor go through WriteLocked with the lock held, so
 * bytes leave in the order they were kept.
 */
#include "rtl/PacedOutput.h"

#include <unistd.h>

#include <cerrno>

TPacedOutput::TPacedOutput(int Fd) : TPacedOutput(Fd, isatty(Fd) ? TerminalDelay : PipeDelay) {}

TPacedOutput::TPacedOutput(int Fd, std::chrono::milliseconds Delay) : FFd(Fd), FDelay(Delay) {}

TPacedOutput::~TPacedOutput() {
  {
    // Kept bytes go out before FStop is set, since Pace ends without writing. The lock is released
    // before the join because the pacer needs it to leave.
    std::unique_lock<std::mutex> Lock(FLock);
    WriteLocked(Lock);
    FStop = true;
  }
  FWake.notify_all();
  if (FPacer.joinable()) FPacer.join();
}

void TPacedOutput::Write(std::string_view Bytes) {
  if (Bytes.empty()) return;
  std::unique_lock<std::mutex> Lock(FLock);
  const bool WasEmpty = FKept.empty();
  if (WasEmpty) FOldest = std::chrono::steady_clock::now();
  FKept.append(Bytes);
  if (FKept.size() >= ChunkBytes) {
    WriteLocked(Lock);
    return;
  }
  // Later bytes share the first one's deadline, so only a buffer that was empty must start or wake
  // the pacer.
  if (!WasEmpty) return;
  if (!FPacer.joinable()) FPacer = std::thread([this] { Pace(); });
  Lock.unlock();
  FWake.notify_all();
}

void TPacedOutput::Flush() {
  std::unique_lock<std::mutex> Lock(FLock);
  WriteLocked(Lock);
}

long TPacedOutput::Writes() const {
  std::lock_guard<std::mutex> Lock(FLock);
  return FWrites;
}

int TPacedOutput::Error() const {
  std::lock_guard<std::mutex> Lock(FLock);
  return FError;
}

void TPacedOutput::WriteLocked(std::unique_lock<std::mutex>&) {
  std::size_t Done = 0;
  while (Done < FKept.size() && FError == 0) {
    const ssize_t N = ::write(FFd, FKept.data() + Done, FKept.size() - Done);
    ++FWrites;
    if (N < 0) {
      if (errno != EINTR) FError = errno;
      continue;
    }
    Done += static_cast<std::size_t>(N);
  }
  FKept.clear();
}

void TPacedOutput::Pace() {
  std::unique_lock<std::mutex> Lock(FLock);
  while (!FStop) {
    if (FKept.empty()) {
      FWake.wait(Lock);
      continue;
    }
    // Computed anew after each wake: a buffer flushed and refilled meanwhile has a later deadline.
    const auto Due = FOldest + FDelay;
    if (std::chrono::steady_clock::now() >= Due)
      WriteLocked(Lock);
    else
      FWake.wait_until(Lock, Due);
  }
}

TPacedStreamBuf::int_type TPacedStreamBuf::overflow(int_type C) {
  if (traits_type::eq_int_type(C, traits_type::eof())) return traits_type::not_eof(C);
  const char Byte = traits_type::to_char_type(C);
  FOut.Write(std::string_view(&Byte, 1));
  return C;
}

std::streamsize TPacedStreamBuf::xsputn(const char* S, std::streamsize N) {
  FOut.Write(std::string_view(S, static_cast<std::size_t>(N)));
  return N;
}

int TPacedStreamBuf::sync() {
  FOut.Flush();
  return 0;
}
