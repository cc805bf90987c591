// The line the window writes once it is ready, which bench/window.sh times it by: the program's
// own window, on the offscreen platform, says it once on standard output with the wall clock in
// nanoseconds, and ends there when asked to.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

long long NowNs() {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  return static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

}  // namespace

TEST(WindowReadyLine, SaysReadyOnceWithTheWallClockAndQuits) {
  TRunOptions Options;
  Options.Env = {{"QT_QPA_PLATFORM", "offscreen"}, {"TAVRIN_WINDOW_READY", "quit"}};
  const long long Before = NowNs();
  const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--gui", "--no-package"}, Options);
  const long long After = NowNs();
  ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
  ASSERT_EQ(Run.Out.rfind("ready ", 0), 0u) << Run.Out;
  ASSERT_EQ(Run.Out.find('\n'), Run.Out.size() - 1) << "one line: " << Run.Out;
  const long long Said = std::stoll(Run.Out.substr(6));
  EXPECT_GE(Said, Before);
  EXPECT_LE(Said, After);
}
