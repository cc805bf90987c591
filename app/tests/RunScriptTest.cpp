// ./run, the entry point a newcomer types first.
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/TestSupport.h"

namespace {

TEST(RunScriptTest, WithoutACommandItListsTheCommandsAndNothingElse) {
  const TRun R = RunProgram((std::filesystem::path(TAVRIN_SOURCE_DIR) / "run").string(), {});
  EXPECT_EQ(R.ExitCode, 2);
  const std::vector<std::string> Lines = SplitLines(R.Out);
  ASSERT_FALSE(Lines.empty()) << R.Err;
  EXPECT_EQ(Lines.front(), "The project's entry points:");
  for (const std::string& L : std::vector<std::string>(Lines.begin() + 1, Lines.end()))
    EXPECT_EQ(L.rfind("  ./run ", 0), 0u) << "not a command: \"" << L << "\"";
}

}  // namespace
