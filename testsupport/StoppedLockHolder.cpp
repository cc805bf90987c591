/*
 * Forks a child that locks the folder, sends one byte through a pipe to say whether it got the
 * lock, and stops. The parent keeps the pid only after reading 'y' and seeing the stop.
 */
#include "testsupport/StoppedLockHolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TStoppedLockHolder::TStoppedLockHolder(const std::string& Folder) {
  int Ready[2];
  if (pipe(Ready) != 0) return;
  FPid = fork();
  if (FPid == 0) {
    const int Fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
    const char Byte = Fd >= 0 && flock(Fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(Ready[1], &Byte, 1) != 1) _exit(2);
    raise(SIGSTOP);
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the read end instead of
  // block.
  close(Ready[1]);
  char Byte = 0;
  if (FPid > 0 && (read(Ready[0], &Byte, 1) != 1 || Byte != 'y')) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }
  close(Ready[0]);
  int Status = 0;
  // Stopped for certain before the test goes on.
  if (FPid > 0 && (waitpid(FPid, &Status, WUNTRACED) != FPid || !WIFSTOPPED(Status))) FPid = -1;
}

TStoppedLockHolder::~TStoppedLockHolder() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
}
