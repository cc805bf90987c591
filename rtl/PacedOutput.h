// Output written in few system calls and still seen soon: bytes are kept and written when 64 KB
// have gathered, when Flush is called (a program calls it at the end of each step), or once the
// oldest kept byte has waited 100 ms (50 ms on a terminal, where a person watches), by a thread
// that is started only once something is kept.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

class TPacedOutput {
public:
  static constexpr std::size_t ChunkBytes = 64 * 1024;
  static constexpr std::chrono::milliseconds PipeDelay{100};
  static constexpr std::chrono::milliseconds TerminalDelay{50};

  // Writes to Fd, which stays open; the delay is the terminal's when Fd is one.
  explicit TPacedOutput(int Fd);
  TPacedOutput(int Fd, std::chrono::milliseconds Delay);
  // Flushes what is kept.
  ~TPacedOutput();
  TPacedOutput(const TPacedOutput&) = delete;
  TPacedOutput& operator=(const TPacedOutput&) = delete;

  void Write(std::string_view Bytes);
  void Flush();
  // How many write calls were made; for the tests.
  long Writes() const;
  // The errno of the first write that failed, or 0; what follows it is dropped, as a closed
  // pipe's reader wants nothing more.
  int Error() const;

private:
  void WriteLocked(std::unique_lock<std::mutex>& Lock);
  void Pace();

  const int FFd;
  const std::chrono::milliseconds FDelay;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::string FKept;
  std::chrono::steady_clock::time_point FOldest;
  long FWrites = 0;
  int FError = 0;
  bool FStop = false;
  std::thread FPacer;
};

// A stream buffer over a TPacedOutput, for std::ostream: sync (std::flush, std::endl) flushes.
class TPacedStreamBuf : public std::streambuf {
public:
  explicit TPacedStreamBuf(TPacedOutput& Out) : FOut(Out) {}

protected:
  int_type overflow(int_type C) override;
  std::streamsize xsputn(const char* S, std::streamsize N) override;
  int sync() override;

private:
  TPacedOutput& FOut;
};
