// What the compiler prints into, as each program runs it: a terminal where a person's terminal
// shows its lines as they come, a pipe where they go to a file, another program or a summary.
// A stand-in `fpc` notes whether its output is a terminal; the programs run in a real terminal
// (tmux), their output left there or sent elsewhere by the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"
#include "testsupport/TmuxSession.h"

namespace fs = std::filesystem;

namespace {

TEST(CompilerOutputTest, TheCompilerGetsATerminalOnlyWhereItsLinesShowOnOne) {
  TTempFolder Temp("compiler-output");
  const fs::path Project = Temp.Path() / "proj";
  WriteFile(Project / "hello.tpr", "program Hello; begin end.\n");
  WriteFile(Project / "hello.cfg", "");
  WriteFile(Project / "build.tvs", "open hello.tpr\nbuild\n");
  const fs::path Seen = Temp.Path() / "seen";
  // Only the compile of the project is noted, not the questions asked of the compiler before it.
  WriteFile(Temp.Path() / "bin" / "fpc",
            "#!/bin/sh\n"
            "case \"$*\" in *hello.tpr) ;; *) exit 0;; esac\n"
            "if [ -t 1 ]; then echo terminal > '" +
                Seen.string() + "'; else echo pipe > '" + Seen.string() +
                "'; fi\n"
                "echo compiled\n",
            true);
  const std::string Cc = BuiltProgram("tavrin-cc"), Tavrin = BuiltProgram("tavrin");
  const struct {
    std::string Command;
    const char* Output;
  } Cases[] = {
      {"'" + Cc + "' hello.tpr", "terminal"},
      {"'" + Cc + "' hello.tpr > log", "pipe"},
      {"'" + Cc + "' hello.tpr | cat", "pipe"},
      // Neither prints the compiler's lines as they come: the JSON line, the blocks in turn.
      {"'" + Cc + "' --format json hello.tpr", "pipe"},
      {"'" + Cc + "' hello.tpr hello.tpr", "pipe"},
      {"'" + Tavrin + "' --no-package --script build.tvs", "terminal"},
      {"'" + Tavrin + "' --no-package --script build.tvs > log", "pipe"},
  };
  TTmux Pane(Project, {});
  Pane.Line("export PATH='" + (Temp.Path() / "bin").string() + ":/usr/bin:/bin'");
  ASSERT_TRUE(Pane.WaitForPrompt());
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Command);
    fs::remove(Seen);
    Pane.Line("clear; " + Case.Command);
    ASSERT_TRUE(Pane.WaitForPrompt());
    EXPECT_EQ(Pane.LastStatus(), 0) << Pane.Screen();
    ASSERT_TRUE(fs::exists(Seen)) << Pane.Screen();
    EXPECT_EQ(ReadFile(Seen), std::string(Case.Output) + "\n");
  }
}

}  // namespace
