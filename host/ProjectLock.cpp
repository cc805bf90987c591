#include "host/ProjectLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/HostErrors.h"
#include "rtl/FileChecks.h"

namespace {

[[noreturn]] void RaiseLock(const std::string& MainFile, const std::string& Reason) {
  throw EProjectError("Cannot open project \"" + MainFile + "\". " + Reason);
}

}  // namespace

TProjectLock::TProjectLock(const std::string& MainFile, TMode Mode) {
  // Non-blocking, so that a FIFO in the main file's place is refused instead of waited on.
  do FHandle = open(MainFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) RaiseLock(MainFile, SysErrorMessage(errno));
  struct stat Info {};
  if (fstat(FHandle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    const int Error = errno;
    close(FHandle);
    RaiseLock(MainFile, Info.st_mode == 0 ? SysErrorMessage(Error) : NotRegularReason(MainFile, "", Info.st_mode));
  }
  const int Operation = Mode == plExclusive ? LOCK_EX : LOCK_SH;
  while (flock(FHandle, Operation) != 0) {
    if (errno == EINTR) continue;
    const int Error = errno;
    close(FHandle);
    throw EProjectError("Cannot lock project \"" + MainFile + "\". " + SysErrorMessage(Error));
  }
}

TProjectLock::~TProjectLock() { close(FHandle); }
