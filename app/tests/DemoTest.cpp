// The demo as ./run demo runs it, from the source tree: it ends with its summary, read from what
// its steps printed and wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

TEST(DemoTest, EndsWithWhatItShowed) {
  TRunOptions Options;
  Options.Env["NO_COLOR"] = std::nullopt;
  const TRun Demo = RunProgram(std::string(TAVRIN_SOURCE_DIR) + "/examples/demo.sh", {TAVRIN_BIN_DIR}, Options);
  ASSERT_EQ(Demo.ExitCode, 0) << Demo.Out << Demo.Err;
  const std::vector<std::string> Lines = SplitLines(Demo.Out);
  ASSERT_GE(Lines.size(), 6u) << Demo.Out;
  // The last lines, blank line and heading included; nothing after them.
  const std::vector<std::string> Tail(Lines.end() - 6, Lines.end());
  const std::vector<std::string> Expected{
      "",
      "## What the demo showed",
      "Switched off for the project: Library symbol, Platform symbol, Platform unit.",
      std::string("The IDE's compile said \"3 warnings; 3 hidden by the project's settings (Library symbol 1, ") +
          "Platform symbol 1, Platform unit 1)\"; tavrin-cc said \"3 warnings; 3 hidden by hello.cfg: SYMBOL_LIBRARY "
          "1, SYMBOL_PLATFORM 1, "
          "UNIT_PLATFORM 1\".",
      std::string("hello.tof holds SymbolLibrary=0 SymbolPlatform=0 UnitPlatform=0 in [Warnings]; hello.cfg holds ") +
          "-w-SYMBOL_LIBRARY -w-SYMBOL_PLATFORM -w-UNIT_PLATFORM.",
      "The 0x IDE showed no Warnings... command and 6 warnings, and left hello.tof and hello.cfg alone.",
  };
  EXPECT_EQ(Tail, Expected) << Demo.Out;
  // The 0x part says what it is before it runs, and runs last before the summary.
  const std::size_t Guard = Demo.Out.find("## Last, the package's guard.");
  ASSERT_NE(Guard, std::string::npos) << Demo.Out;
  EXPECT_NE(Demo.Out.find("(1021) 6 warning(s) issued", Guard), std::string::npos) << Demo.Out;
  EXPECT_EQ(Demo.Out.find("## ", Guard + 3), Demo.Out.find("## What the demo showed")) << Demo.Out;
}

}  // namespace
