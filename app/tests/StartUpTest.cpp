// What tavrin's start leaves for later: the compiler runs for the first time when something
// needs it, seen through a stand-in `fpc` on the PATH that logs each call and runs the real one.
#include <gtest/gtest.h>

#include <algorithm>

#include "testsupport/TestSupport.h"

namespace {

class TStartUpTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string Real = FindInPath("fpc");
    ASSERT_FALSE(Real.empty()) << "fpc is not installed (apt-get install fp-compiler)";
    WriteLoggingCompiler(Temp, Real);
    CopyFixture("notes", Temp.Path() / "p");
  }
  TRun Tavrin(const std::string& Script, std::vector<std::string> Args = {}) {
    Args.insert(Args.end(), {"--script", "-"});
    TRunOptions O;
    O.Dir = Temp.Path() / "p";
    O.Input = Script;
    O.Env["PATH"] = (Temp.Path() / "bin").string() + ":/usr/bin:/bin";
    return RunProgram(BuiltProgram("tavrin"), Args, O);
  }
  // The compiler's arguments, a line for each time it ran.
  std::vector<std::string> Calls() const {
    return std::filesystem::exists(Temp.Path() / "calls") ? SplitLines(ReadFile(Temp.Path() / "calls"))
                                                          : std::vector<std::string>{};
  }
  TTempFolder Temp{"tavrin-start"};
};

}  // namespace

TEST_F(TStartUpTest, StartingAndOpeningRunNoCompiler) {
  for (const std::vector<std::string>& Args : {std::vector<std::string>{}, {"--no-package"}}) {
    SCOPED_TRACE(Args.empty() ? "with the package" : Args[0]);
    const TRun R = Tavrin("open notes.tpr\nwarnings\nclose\nquit\n", Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(Calls(), std::vector<std::string>{});
  }
}

TEST_F(TStartUpTest, TheFirstMessageCommandLooksForTheMessageFileOnce) {
  const TRun Listed = Tavrin("open notes.tpr\nbuild\nsay all\nmessages all\n");
  ASSERT_EQ(Listed.ExitCode, 0) << Listed.Err;
  const std::vector<std::string> All = LinesBetween(Listed.Out + "== all\n", "== all");
  const auto Warning = std::find_if(
      All.begin(), All.end(), [](const std::string& L) { return L.find("Warning: (5037)") != std::string::npos; });
  ASSERT_NE(Warning, All.end()) << Listed.Out;
  const std::string Line = std::to_string(Warning - All.begin() + 1);
  // The build is the one call: no question about the message file came with it.
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].find("-PB"), std::string::npos) << Calls()[0];

  const TRun R = Tavrin("open notes.tpr\nbuild\nsay asked\nmessage " + Line + "\nmessage " + Line + "\n");
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(LinesBetween(R.Out + "== asked\n", "== asked"),
            std::vector<std::string>(2, "Commands on line " + Line +
                                            ": Hide message 5037 for the project, Make warning 5037 an error "
                                            "for the project"));
  const std::vector<std::string> Both = Calls();
  const std::vector<std::string> Second(Both.begin() + 1, Both.end());
  ASSERT_EQ(Second.size(), 2u);
  EXPECT_EQ(Second[0].find("-PB"), std::string::npos) << Second[0];
  EXPECT_EQ(Second[1], "-PB");
}
