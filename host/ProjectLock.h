// The save lock of a project, so that a save is one step for every reader and two saves queue.
#pragma once

#include <string>

// flock(2) on the project's main file, which a save never replaces: exclusive while the IDE saves
// (from the first write to the end of EvProjectSaved), shared while the IDE opens the project or
// tavrin-cc reads it. The kernel releases it when its holder dies, so a killed save blocks nobody.
// Raises EProjectError naming the main file when it cannot be opened or is no regular file.
class TProjectLock {
public:
  enum TMode { plShared, plExclusive };
  TProjectLock(const std::string& MainFile, TMode Mode);
  ~TProjectLock();
  TProjectLock(const TProjectLock&) = delete;
  TProjectLock& operator=(const TProjectLock&) = delete;

private:
  int FHandle = -1;
};
