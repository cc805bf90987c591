// A file descriptor that is closed on every exit from its scope.
#pragma once

#include <unistd.h>

class TFileHandle {
public:
  explicit TFileHandle(int Fd = -1) noexcept : FFd(Fd) {}
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Close(); }

  int Get() const noexcept { return FFd; }
  // Closes the descriptor held so far and takes Fd.
  void Reset(int Fd) noexcept {
    Close();
    FFd = Fd;
  }
  // Gives the descriptor up without closing it.
  int Release() noexcept {
    const int Fd = FFd;
    FFd = -1;
    return Fd;
  }
  void Close() noexcept {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }

private:
  int FFd;
};
