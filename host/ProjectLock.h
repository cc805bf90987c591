// The save lock of a project, so that a save is one step for every reader and two saves queue.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/HostErrors.h"

// flock(2) on the main file's folder: every main file that shares a .tof and .cfg (hello.tpr and
// hello.pas) shares it, no editor replaces it by renaming, and nothing is created that a killed
// holder could leave behind (the kernel releases the lock with its holder). Exclusive while the
// IDE saves (from the first write to the end of EvProjectSaved), shared while the IDE opens the
// project or tavrin-cc reads it. Projects in one folder queue behind each other's saves, which
// last milliseconds.
//
// While another process holds it, Wait is asked at once and then about every 50 ms whether to go
// on waiting; a false answer (or no Wait at all) gives up with ELockWaitGivenUp. Raises
// EProjectError naming the main file when it cannot be opened or is no regular file.
class TProjectLock {
public:
  enum TMode { plShared, plExclusive };
  struct TWaiting {
    std::string Message;                  // "Waiting for another process saving hello.tpr… (process 123, tavrin)"
    std::chrono::milliseconds Waited{0};  // 0 at the first call
  };
  using TWait = std::function<bool(const TWaiting&)>;

  TProjectLock(const std::string& MainFile, TMode Mode, const TWait& Wait = nullptr);
  ~TProjectLock();
  TProjectLock(const TProjectLock&) = delete;
  TProjectLock& operator=(const TProjectLock&) = delete;

  // The folder whose lock this is.
  static std::string LockedFolder(const std::string& MainFile);
  // "process 123 (tavrin)" for each process holding the lock on Folder as /proc/locks tells, or
  // empty where it does not.
  static std::string Holders(const std::string& Folder);

private:
  int FHandle = -1;
};

// A wait for the save lock that a person gave up, or that ran out of time.
class ELockWaitGivenUp : public EProjectError {
  using EProjectError::EProjectError;
};

// A wait that gives up after Limit, for a session with nobody to cancel it; OnFirst (may be empty)
// is told the message at the first call.
TProjectLock::TWait WaitAtMost(std::chrono::milliseconds Limit, std::function<void(const std::string&)> OnFirst);
