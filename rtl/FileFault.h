// The test seam of the runtime's file code: a hook that a test sets to fail any step of file
// access (an open, a read, a write, a sync, a rename) as if the OS had refused it. The file
// streams, TFileWindow and TAtomicFile ask FileFault before each step; production code never
// sets a hook, and then each question is one test of an empty std::function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// The steps of file access that the runtime's file code goes through.
enum TFileStep {
  fsOpen,        // opening an existing file (reading, or a stream's open modes)
  fsCreate,      // creating or truncating a file (a stream's fmCreate)
  fsCreateTemp,  // preparing the replacement: checking the file may be written, creating the temporary
  fsRead,        // each read(2), and each search of a mapped file
  fsWrite,       // each write(2)
  fsSync,        // fsync(2) and close(2) of the temporary
  fsRename       // renaming the temporary over the file
};

// Test seam, for tests only: the hook is asked before every step and answers 0 to let it run or an
// errno value that the step then fails with, as if the OS had said so (EINTR makes a read or write be
// retried). FileName is the file as the caller named it, also for the steps on its temporary. For
// fsRead and fsWrite, Count holds the bytes the call is about to move; lowering it makes the call
// short (a disk filling up: one short write, then ENOSPC). Not thread-safe; production code never sets it.
using TFileFaultHook = std::function<int(TFileStep Step, const std::string& FileName, int64_t& Count)>;
void SetFileFaultInjection(TFileFaultHook Hook);
void SetFileFaultInjection(std::function<int(TFileStep Step)> Hook);
void SetFileFaultInjection(std::nullptr_t);

// Sets a hook for the lifetime of a scope and removes it again, also when a test fails.
class TFileFaultScope {
public:
  explicit TFileFaultScope(TFileFaultHook Hook) { SetFileFaultInjection(std::move(Hook)); }
  explicit TFileFaultScope(std::function<int(TFileStep Step)> Hook) { SetFileFaultInjection(std::move(Hook)); }
  ~TFileFaultScope() { SetFileFaultInjection(nullptr); }
  TFileFaultScope(const TFileFaultScope&) = delete;
  TFileFaultScope& operator=(const TFileFaultScope&) = delete;
};

// What the hook says about a step; 0 when no hook is set. Used by the runtime's file code.
int FileFault(TFileStep Step, const std::string& FileName, int64_t& Count);
int FileFault(TFileStep Step, const std::string& FileName);
