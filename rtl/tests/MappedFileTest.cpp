#include "rtl/MappedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "rtl/FileHandle.h"
#include "rtl/tests/FileTestSupport.h"

namespace {

using filetest::TTempFolder;

size_t FindX(const char* Data, size_t Size, const void*) noexcept {
  const void* X = std::memchr(Data, 'x', Size);
  return X ? static_cast<size_t>(static_cast<const char*>(X) - Data) : Size;
}

// Scanners that look at the byte before a position and the one after it.
size_t FindBAfterA(const char* Data, size_t Size, const void*) noexcept {
  for (size_t I = 0; I < Size; ++I)
    if (Data[I] == 'b' && Data[I - 1] == 'a') return I;
  return Size;
}
size_t FindBBeforeC(const char* Data, size_t Size, const void*) noexcept {
  for (size_t I = 0; I < Size; ++I)
    if (Data[I] == 'b' && Data[I + 1] == 'c') return I;
  return Size;
}

// Runs Body in a child and tells how it ended: its exit status, or 128 + the signal that ended it.
template <typename TBody>
int InChild(TBody Body) {
  const pid_t Child = fork();
  if (Child == 0) {
    Body();
    _exit(0);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  return WIFSIGNALED(Status) ? 128 + WTERMSIG(Status) : WEXITSTATUS(Status);
}

constexpr size_t Size = 1 << 20;

struct TMappedSample {
  TTempFolder Temp;
  std::string File = Temp / "big.tof";
  TFileHandle Handle;
  TMappedFile Mapped;
  TMappedSample() {
    std::string Bytes(Size, '.');
    Bytes[Size - 100] = 'x';
    WriteFile(File, Bytes);
    Handle.Reset(open(File.c_str(), O_RDONLY | O_CLOEXEC));
    if (Handle.Get() < 0 || !Mapped.Map(Handle.Get(), Size)) throw std::runtime_error("cannot map " + File);
  }
};

}  // namespace

TEST(MappedFile, ScanFindsAndReportsFilePositions) {
  TMappedSample S;
  uint64_t Hit = 0;
  ASSERT_TRUE(S.Mapped.Scan(1, Size - 1, FindX, nullptr, Hit));
  EXPECT_EQ(Hit, Size - 100);
  ASSERT_TRUE(S.Mapped.Scan(1, Size - 200, FindX, nullptr, Hit));
  EXPECT_EQ(Hit, Size - 200);  // not in the range: its end
}

// A scan goes through a large file in pieces and lets go of each: whatever falls at or near the
// edge of two pieces is found, with the bytes on either side as the file has them.
TEST(MappedFile, FindsAcrossTheEdgesOfItsPieces) {
  TTempFolder Temp;
  const std::string File = Temp / "pieces.tof";
  constexpr uint64_t Large = 6u << 20, Edge = 2u << 20;
  WriteFile(File, std::string(Large, '.'));
  TFileHandle Handle(open(File.c_str(), O_RDWR | O_CLOEXEC));
  TMappedFile Mapped;
  ASSERT_TRUE(Mapped.Map(Handle.Get(), Large));
  // The mapping shows the file's bytes as they are written.
  auto Put = [&](uint64_t At, const char* Bytes) { ASSERT_EQ(pwrite(Handle.Get(), Bytes, 3, At - 1), 3); };
  for (const uint64_t Edge2 : {Edge, 2 * Edge})
    for (int64_t Off = -70; Off <= 70; ++Off) {
      const uint64_t At = Edge2 + Off;
      SCOPED_TRACE("at " + std::to_string(At));
      Put(At, "abc");
      for (const uint64_t From : {uint64_t{1}, At - 65, At - 1, At}) {
        uint64_t Hit = 0;
        ASSERT_TRUE(Mapped.Scan(From, Large - 1, FindBAfterA, nullptr, Hit));
        EXPECT_EQ(Hit, At) << "from " << From;
        ASSERT_TRUE(Mapped.Scan(From, Large - 1, FindBBeforeC, nullptr, Hit));
        EXPECT_EQ(Hit, At) << "from " << From;
      }
      Put(At, "...");
    }
}

// Someone cuts the file short: a scan over the part that is gone fails instead of ending the
// process, and the part still there scans as before, again and again.
TEST(MappedFile, FileCutShortUnderTheScanIsAFailedScan) {
  TMappedSample S;
  ASSERT_EQ(truncate(S.File.c_str(), 8192), 0);
  uint64_t Hit = 0;
  for (int Round = 0; Round < 3; ++Round) {
    EXPECT_FALSE(S.Mapped.Scan(1, Size - 1, FindX, nullptr, Hit));
    ASSERT_TRUE(S.Mapped.Scan(1, 8000, FindX, nullptr, Hit));
    EXPECT_EQ(Hit, 8000u);
  }
}

// The handler answers only faults inside a scan: any other SIGBUS, a fault or a signal sent, ends
// the process as it would have: by the signal, or where the address sanitizer's handler was there
// before, by its report (exit status 1).
TEST(MappedFile, OtherBusErrorsAreLeftAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__)
  const int AsBefore = 1;
#else
  const int AsBefore = 128 + SIGBUS;
#endif
  auto FaultOutsideAScan = [] {
    TMappedSample S;  // the handler is in place from the first mapping on
    const int Handle = open(S.File.c_str(), O_RDONLY);
    auto* Own = static_cast<volatile const char*>(mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Handle, 0));
    if (truncate(S.File.c_str(), 0) != 0) _exit(2);
    (void)Own[Size - 1];
    _exit(3);
  };
  EXPECT_EQ(InChild(FaultOutsideAScan), AsBefore);
  EXPECT_EQ(InChild([] {
              TMappedSample S;
              kill(getpid(), SIGBUS);
              _exit(3);
            }),
            AsBefore);
}

// A handler that was in place before the first mapping stays in charge of every SIGBUS that is not
// a fault inside a scan, and an ignored one stays ignored. Each case runs in a new process of the
// tests, where the first mapping is still to come.
TEST(MappedFile, HandlersThatWereThereStayInCharge) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        signal(SIGBUS, [](int) { _exit(7); });
        TMappedSample S;
        kill(getpid(), SIGBUS);
        _exit(3);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        signal(SIGBUS, SIG_IGN);
        TMappedSample S;
        kill(getpid(), SIGBUS);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        signal(SIGBUS, [](int) { _exit(7); });
        TMappedSample S;
        if (truncate(S.File.c_str(), 0) != 0) _exit(2);
        uint64_t Hit = 0;
        _exit(S.Mapped.Scan(1, Size - 1, FindX, nullptr, Hit) ? 4 : 0);
      },
      testing::ExitedWithCode(0), "");
}

namespace {

// A package that sets a SIGBUS handler of its own and puts back the one it found, as it registers
// and unloads, while the IDE has mapped files already.
struct TPackageCase {
  const char* Name;
  void (*Between)();  // what the package leaves in place between two searches
  int Exit;           // how the process ends on a SIGBUS sent after the last search
};

volatile sig_atomic_t GSeen = 0;
volatile sig_atomic_t GSeenCode = 0;

void PackageHandler(int) { _exit(7); }

}  // namespace

// Whatever a package does to the SIGBUS handler between searches, a file cut short under a search is
// a failed search, and the package's handler is in charge again once the search is through.
TEST(MappedFile, APackageChangingTheHandlerCannotUndoTheGuard) {
  const TPackageCase Cases[] = {
      {"restores the default it found", [] { signal(SIGBUS, SIG_DFL); }, 128 + SIGBUS},
      {"installs a handler of its own", [] { signal(SIGBUS, PackageHandler); }, 7},
      {"ignores SIGBUS", [] { signal(SIGBUS, SIG_IGN); }, 0},
  };
  for (const TPackageCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(InChild([&] {
                TMappedSample S;
                uint64_t Hit = 0;
                if (!S.Mapped.Scan(1, Size - 1, FindX, nullptr, Hit)) _exit(2);
                C.Between();
                if (truncate(S.File.c_str(), 8192) != 0) _exit(3);
                if (S.Mapped.Scan(1, Size - 1, FindX, nullptr, Hit)) _exit(4);
                if (!S.Mapped.Scan(1, 8000, FindX, nullptr, Hit)) _exit(5);
                kill(getpid(), SIGBUS);
                _exit(0);
              }),
              C.Exit);
  }
}

namespace {

// Sends this thread a SIGBUS whose address field points at the bytes being scanned, with the
// sender's code Context names: what a process can send, but never a fault.
size_t SendBusError(const char* Data, size_t Size, const void* Context) noexcept {
  siginfo_t Info{};
  Info.si_signo = SIGBUS;
  Info.si_code = *static_cast<const int*>(Context);
  Info.si_addr = const_cast<char*>(Data + Size / 2);
  syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGBUS, &Info);
  return Size;
}

}  // namespace

// Only the system's report of a fault is one: a SIGBUS a process sends, whatever address it puts in,
// goes to the handler that was there and the search goes on.
TEST(MappedFile, ASignalSentWithAnAddressInsideIsNoFault) {
  for (const int Code : {SI_QUEUE, SI_USER, SI_TKILL, SI_MESGQ}) {
    SCOPED_TRACE("si_code " + std::to_string(Code));
    EXPECT_EQ(InChild([Code] {
                struct sigaction Counting {};
                Counting.sa_sigaction = [](int, siginfo_t* Info, void*) {
                  ++GSeen;
                  GSeenCode = Info->si_code;
                };
                Counting.sa_flags = SA_SIGINFO;
                sigaction(SIGBUS, &Counting, nullptr);
                TMappedSample S;
                uint64_t Hit = 0;
                if (!S.Mapped.Scan(1, Size - 1, SendBusError, &Code, Hit)) _exit(2);
                if (Hit != Size - 1) _exit(3);
                _exit(GSeen == 1 && GSeenCode == Code ? 0 : 4);
              }),
              0);
  }
}
