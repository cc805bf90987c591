// A process that took the lock of a folder (flock, exclusive), as a save does, and then stopped
// itself with SIGSTOP: it holds the lock and never lets it go by itself. Killed and reaped when
// this object goes.
#pragma once

#include <sys/types.h>

#include <string>

class TStoppedLockHolder {
public:
  explicit TStoppedLockHolder(const std::string& Folder);
  ~TStoppedLockHolder();
  TStoppedLockHolder(const TStoppedLockHolder&) = delete;
  TStoppedLockHolder& operator=(const TStoppedLockHolder&) = delete;
  // Its process id; -1 when it could not be made.
  pid_t Pid() const noexcept { return FPid; }

private:
  pid_t FPid = -1;
};
