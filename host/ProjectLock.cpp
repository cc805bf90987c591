/*
 * Takes a flock on the folder of a main file and holds it for the life of the object. The
 * constructor first makes sure that the main file is a regular file, then tries the lock without
 * blocking. Between tries it looks up the holders in /proc/locks, builds a message from them and
 * asks the caller's Wait whether to go on. The holder list serves the messages alone; whether the
 * lock is free is decided by flock.
 */
#include "host/ProjectLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "rtl/FileChecks.h"

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(50);

[[noreturn]] void RaiseLock(const std::string& MainFile, const std::string& Reason) {
  throw EProjectError("Cannot open project \"" + MainFile + "\". " + Reason);
}

struct THolder {
  long Pid = 0;
  bool Writing = false;
};

// The flock(2) holders of the file Info names, from /proc/locks ("1: FLOCK ADVISORY WRITE 123
// 08:01:4567 0 EOF"; a waiter's line has "->" after the number).
std::vector<THolder> HoldersOf(const struct stat& Info) {
  std::vector<THolder> Found;
  std::ifstream Locks("/proc/locks");
  char Id[64];
  // Builds the text form that /proc/locks uses, device numbers in hex and inode in decimal: 8, 1
  // and 4567 give "08:01:4567". The comparison below is then one of plain strings.
  std::snprintf(Id, sizeof Id, "%02x:%02x:%llu", major(Info.st_dev), minor(Info.st_dev),
                static_cast<unsigned long long>(Info.st_ino));
  for (std::string Line; std::getline(Locks, Line);) {
    std::istringstream Fields(Line);
    std::string Number, Kind, Advisory, Mode, Pid, File;
    if (!(Fields >> Number >> Kind) || Kind == "->") continue;
    if (!(Fields >> Advisory >> Mode >> Pid >> File) || Kind != "FLOCK" || File != Id) continue;
    THolder H;
    H.Pid = std::strtol(Pid.c_str(), nullptr, 10);
    H.Writing = Mode == "WRITE";
    // Leaves out this process, which can block itself through a second descriptor on the folder,
    // and entries without a usable process number.
    if (H.Pid > 0 && H.Pid != getpid()) Found.push_back(H);
  }
  return Found;
}

std::string ProcessName(long Pid) {
  std::ifstream Comm("/proc/" + std::to_string(Pid) + "/comm");
  std::string Name;
  std::getline(Comm, Name);
  // The name is missing if the process has ended since its number was read; the number alone is
  // given then.
  return Name.empty() ? "process " + std::to_string(Pid) : "process " + std::to_string(Pid) + " (" + Name + ")";
}

std::string Describe(const std::vector<THolder>& Holders) {
  std::string Text;
  for (std::size_t I = 0; I < Holders.size(); ++I) Text += (I ? ", " : "") + ProcessName(Holders[I].Pid);
  return Text;
}

std::string Seconds(std::chrono::milliseconds Waited) {
  // Cut to tenths, not rounded: 1250 ms gives 12 tenths and "1.2 s", 3000 ms gives "3 s".
  const long Tenths = static_cast<long>(Waited.count() / 100);
  return std::to_string(Tenths / 10) + (Tenths % 10 ? "." + std::to_string(Tenths % 10) : "") + " s";
}

}  // namespace

std::string TProjectLock::LockedFolder(const std::string& MainFile) {
  std::string Folder = ExtractFilePath(MainFile);
  if (Folder.empty()) return ".";
  // "/work/hello.tpr" gives "/work"; the root folder keeps its slash, as nothing would be left
  // without it.
  if (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

// An empty result can mean that nobody else holds the lock or that the folder could not be
// examined.
std::string TProjectLock::Holders(const std::string& Folder) {
  struct stat Info {};
  if (stat(Folder.c_str(), &Info) != 0) return {};
  return Describe(HoldersOf(Info));
}

TProjectLock::TProjectLock(const std::string& MainFile, TMode Mode, const TWait& Wait) {
  // The main file must still be there and be a file; non-blocking, so that a FIFO in its place is
  // refused instead of waited on.
  {
    int Main;
    do Main = open(MainFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (Main < 0 && errno == EINTR);
    if (Main < 0) RaiseLock(MainFile, SysErrorMessage(errno));
    struct stat Info {};
    const bool Stated = fstat(Main, &Info) == 0;
    // Kept before close, which may change errno.
    const int Error = errno;
    close(Main);
    if (!Stated) RaiseLock(MainFile, SysErrorMessage(Error));
    if (!S_ISREG(Info.st_mode)) RaiseLock(MainFile, NotRegularReason(MainFile, "", Info.st_mode));
  }
  const std::string Folder = LockedFolder(MainFile);
  // Close-on-exec matters here: a started program that inherited this descriptor would keep the
  // lock after this process had closed it.
  do FHandle = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (FHandle < 0 && errno == EINTR);
  if (FHandle < 0) RaiseLock(MainFile, "Its folder cannot be opened for the save lock: " + SysErrorMessage(errno));
  const int Operation = Mode == plExclusive ? LOCK_EX : LOCK_SH;
  const auto Began = std::chrono::steady_clock::now();
  for (bool First = true;; First = false) {
    if (flock(FHandle, Operation | LOCK_NB) == 0) return;
    const int Error = errno;
    if (Error == EINTR) continue;
    if (Error != EWOULDBLOCK) {
      // A constructor that throws does not get its destructor run, so each way out by an exception
      // from here on must close the handle itself.
      close(FHandle);
      throw EProjectError("Cannot lock project \"" + MainFile + "\". " + SysErrorMessage(Error));
    }
    // No sleep before the first question, so a person hears of the wait at once.
    if (!First) std::this_thread::sleep_for(PollInterval);
    struct stat Info {};
    fstat(FHandle, &Info);
    const std::vector<THolder> Holding = HoldersOf(Info);
    // With no known holder a save is assumed; otherwise one writer among the holders is enough to
    // say "saving".
    bool Saving = Holding.empty();
    for (const THolder& H : Holding) Saving = Saving || H.Writing;
    TWaiting Waiting;
    // 0 at the first call, so that a front end knows when to say it.
    if (!First)
      Waiting.Waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Began);
    Waiting.Message = std::string("Waiting for another process ") + (Saving ? "saving " : "reading ") +
                      ExtractFileName(MainFile) + "\u2026" +
                      (Holding.empty() ? std::string() : " (" + Describe(Holding) + ")");
    bool GoOn = false;
    try {
      // An empty Wait leaves GoOn false, so the lock is then given up at the first conflict.
      GoOn = Wait && Wait(Waiting);
    } catch (...) {
      close(FHandle);
      throw;
    }
    if (!GoOn) {
      close(FHandle);
      throw ELockWaitGivenUp("Gave up after " + Seconds(Waiting.Waited) + " waiting for the save lock of " +
                             ExtractFileName(MainFile) + " (on its folder \"" + Folder + "\")" +
                             (Holding.empty() ? std::string() : ", held by " + Describe(Holding)));
    }
  }
}

// Closing the descriptor releases the lock.
TProjectLock::~TProjectLock() { close(FHandle); }

// The limit is looked at when the question comes, so the wait can run over it by about one poll.
// With a limit of 0, OnFirst is still told the message and the wait ends there.
TProjectLock::TWait WaitAtMost(std::chrono::milliseconds Limit, std::function<void(const std::string&)> OnFirst) {
  return [Limit, OnFirst = std::move(OnFirst)](const TProjectLock::TWaiting& W) {
    if (W.Waited.count() == 0 && OnFirst) OnFirst(W.Message);
    return W.Waited < Limit;
  };
}
