/*
 * Checks output that gathers small writes to a descriptor and passes them on in larger pieces:
 * when enough has collected, when a timer fires, on a flush, or when the object ends. Pipes let
 * the tests see what has arrived, and Writes() shows in how many pieces. Tests that are not about
 * the timer mostly set it to an hour, so that it cannot be the cause of what arrives. The
 * descriptor stays the test's own and is closed only after the output object has ended.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "rtl/PacedOutput.h"

namespace {

using namespace std::chrono_literals;

struct TPipe {
  int Read = -1;
  int Write = -1;
  TPipe() {
    int Fds[2];
    EXPECT_EQ(pipe2(Fds, O_CLOEXEC), 0);
    Read = Fds[0];
    Write = Fds[1];
  }
  ~TPipe() {
    close(Read);
    // Write is -1 once a test has closed it. Closing the same number twice could hit a descriptor
    // opened since.
    if (Write >= 0) close(Write);
  }
  // What arrives within Wait, without blocking longer.
  std::string Available(std::chrono::milliseconds Wait) {
    std::string Got;
    pollfd P{Read, POLLIN, 0};
    while (poll(&P, 1, static_cast<int>(Wait.count())) > 0 && (P.revents & POLLIN)) {
      char Buffer[65536];
      const ssize_t N = read(Read, Buffer, sizeof Buffer);
      if (N <= 0) break;
      Got.append(Buffer, static_cast<std::size_t>(N));
      // Only the first poll waits. After some data has come, the loop just drains what is already
      // there, so a long Wait is a limit and not a delay.
      Wait = 0ms;
    }
    return Got;
  }
};

TEST(PacedOutput, ManyLinesGoOutInPiecesOf64KbNotALineAWrite) {
  TPipe Pipe;
  std::string Received;
  // Has to read while the lines are written: 100000 lines of 62 bytes are 6.2 million bytes, more
  // than a pipe holds, and the writer would block for good.
  std::thread Reader([&] {
    char Buffer[65536];
    for (ssize_t N; (N = read(Pipe.Read, Buffer, sizeof Buffer)) > 0;)
      Received.append(Buffer, static_cast<std::size_t>(N));
  });
  const std::string Line = "many.tpr(100004,3) Warning: (5066) Symbol \"Old\" is deprecated\n";
  constexpr int Lines = 100000;
  long Writes = 0;
  const auto Began = std::chrono::steady_clock::now();
  {
    TPacedOutput Out(Pipe.Write);
    for (int I = 0; I < Lines; ++I) Out.Write(Line);
    Out.Flush();
    Writes = Out.Writes();
  }
  const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Began);
  // Closing the write end makes the reader's read return 0 and ends its loop. It must precede the
  // join, which would otherwise never return.
  close(Pipe.Write);
  Pipe.Write = -1;
  Reader.join();
  EXPECT_EQ(Received.size(), Line.size() * Lines);
  EXPECT_EQ(Received.substr(0, Line.size()), Line);
  // One write per 64 KB, and one more for each timer that came first.
  const long Chunks = static_cast<long>(Line.size() * Lines / TPacedOutput::ChunkBytes) + 1;
  EXPECT_LE(Writes, Chunks + Took / TPacedOutput::PipeDelay + 1) << "in " << Took.count() << " ms";
  // With 65536-byte pieces, 6200000 / 65536 is 94, so Chunks is 95 and at least 94 writes are
  // expected. The upper bound grows with the time taken, as a slow run lets the timer fire more
  // often.
  EXPECT_GE(Writes, Chunks - 1);
}

TEST(PacedOutput, ALineNobodyFlushesStillArrivesOnTheTimer) {
  TPipe Pipe;
  TPacedOutput Out(Pipe.Write, 20ms);
  Out.Write("(3104) Compiling slow.pas\n");
  EXPECT_EQ(Pipe.Available(0ms), "") << "kept, not written at once";
  EXPECT_EQ(Pipe.Available(5000ms), "(3104) Compiling slow.pas\n");
  EXPECT_EQ(Out.Writes(), 1);
  // And again after a quiet while: the timer runs for each first line kept.
  Out.Write("(3104) Compiling slower.pas\n");
  EXPECT_EQ(Pipe.Available(5000ms), "(3104) Compiling slower.pas\n");
  EXPECT_EQ(Out.Writes(), 2);
}

TEST(PacedOutput, FlushAndTheEndWriteAtOnceAndAStreamFlushesOnEndl) {
  TPipe Pipe;
  {
    TPacedOutput Out(Pipe.Write, 1h);
    TPacedStreamBuf Buf(Out);
    std::ostream Stream(&Buf);
    // A newline alone does not flush, so this line is held until std::endl sends it together with
    // the second.
    Stream << "first" << ' ' << 1 << '\n';
    EXPECT_EQ(Pipe.Available(0ms), "");
    Stream << "second" << std::endl;
    EXPECT_EQ(Pipe.Available(0ms), "first 1\nsecond\n");
    Stream << "last\n";
    Out.Flush();
    EXPECT_EQ(Pipe.Available(0ms), "last\n");
    // No flush follows; leaving the scope has to write this text.
    Stream << "at the end\n";
  }
  EXPECT_EQ(Pipe.Available(0ms), "at the end\n");
}

TEST(PacedOutput, AFailedWriteIsKeptAndWhatFollowsDropped) {
  // Writing to a descriptor opened for reading only fails with EBADF each time, which gives a
  // dependable error.
  const int ReadOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(ReadOnly, 0);
  {
    TPacedOutput Out(ReadOnly, 1h);
    Out.Write("nowhere\n");
    Out.Flush();
    EXPECT_EQ(Out.Error(), EBADF);
    Out.Write("still nowhere\n");
    Out.Flush();
    // The failed attempt counts as one write. The second text is dropped without another attempt,
    // so the count stays at 1.
    EXPECT_EQ(Out.Writes(), 1);
  }
  close(ReadOnly);
}

}  // namespace
