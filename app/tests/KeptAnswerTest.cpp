// The compiler's answer before a compile, kept from one run of tavrin-cc to the next in the
// user's cache folder: not asked again while nothing that decides it changed, asked again when
// something did or the file cannot be trusted, and the compile's output the same either way. A
// stand-in `fpc` on the PATH logs each call and runs the real compiler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TKeptAnswerTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string Real = FindInPath("fpc");
    ASSERT_FALSE(Real.empty()) << "fpc is not installed (apt-get install fp-compiler)";
    WriteLoggingCompiler(Temp, Real);
    CopyFixture("plain", Temp.Path() / "p");
    // A warning switched off: the IDE asks before it hides one.
    WriteFile(Temp.Path() / "p" / "plain.tof", "[Warnings]\nSymbolLibrary=0\n");
    WriteFile(Temp.Path() / "p" / "plain.cfg", ReadFile(Temp.Path() / "p" / "plain.cfg") + "-w-SYMBOL_LIBRARY\n");
  }
  TRun Compile(std::map<std::string, std::optional<std::string>> Env = {}) {
    TRunOptions O;
    O.Dir = Temp.Path() / "p";
    O.Env = std::move(Env);
    O.Env["PATH"] = (Temp.Path() / "bin").string() + ":/usr/bin:/bin";
    O.Env.try_emplace("XDG_CACHE_HOME", (Temp.Path() / "cache").string());
    return RunProgram(BuiltProgram("tavrin-cc"), {"-B", "plain.tpr"}, O);
  }
  // The questions asked so far.
  std::size_t Questions() const {
    std::size_t N = 0;
    if (fs::exists(Temp.Path() / "calls"))
      for (const std::string& Call : SplitLines(ReadFile(Temp.Path() / "calls")))
        N += Call.find("-vt") != std::string::npos;
    return N;
  }
  // The warnings and the count line: what the answer decides.
  static std::vector<std::string> Said(const TRun& R) {
    std::vector<std::string> Lines;
    for (const std::string& L : SplitLines(R.Out))
      if (L.find("Warning:") != std::string::npos || L.find("hidden") != std::string::npos) Lines.push_back(L);
    return Lines;
  }
  // A file changed within the clock's tick of a question keeps its answer from being kept: a
  // tick is a few milliseconds.
  static void Settle() { usleep(20000); }
  fs::path Kept() const { return Temp.Path() / "cache/tavrin/compiler-answers"; }

  TTempFolder Temp{"tavrin-kept"};
};

}  // namespace

TEST_F(TKeptAnswerTest, TheNextRunAsksOnlyWhenWhatDecidesTheAnswerChanged) {
  Settle();
  const TRun First = Compile();
  ASSERT_EQ(First.ExitCode, 0) << First.Err;
  ASSERT_EQ(Questions(), 1u);
  ASSERT_TRUE(fs::is_regular_file(Kept()));
  EXPECT_EQ(fs::status(Kept().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  const struct {
    const char* What;
    std::function<void()> Change;
    bool Asked;
  } Cases[] = {
      {"nothing", [] {}, false},
      {"a source", [&] { WriteFile(Temp.Path() / "p" / "other.pas", "unit other; interface implementation end.\n"); },
       false},
      {"fpc.cfg in the folder", [&] { WriteFile(Temp.Path() / "p" / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n"); }, true},
      {"the same again", [] {}, false},
      {"the compiler",
       [&] { WriteFile(Temp.Path() / "bin" / "fpc", ReadFile(Temp.Path() / "bin" / "fpc") + "\n", true); }, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Case.Change();
    Settle();
    const std::size_t Before = Questions();
    const TRun R = Compile();
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(Questions() - Before, Case.Asked ? 1u : 0u);
    EXPECT_EQ(Said(R), Said(First));
  }
}

TEST_F(TKeptAnswerTest, AFileThatCannotBeTrustedIsAskedPastAndReplaced) {
  Settle();
  ASSERT_EQ(Compile().ExitCode, 0);
  const std::string Good = ReadFile(Kept());
  const struct {
    const char* What;
    std::function<void()> Damage;
    bool NeedsRoot = false;
  } Cases[] = {
      {"cut short", [&] { WriteFile(Kept(), Good.substr(0, Good.size() / 2)); }},
      {"another version's",
       [&] { WriteFile(Kept(), "tavrin compiler answers 0\n" + Good.substr(Good.find('\n') + 1)); }},
      {"a length past the end", [&] { WriteFile(Kept(), Good.substr(0, Good.rfind("L ")) + "L 999999\nx\nE\n"); }},
      {"writable by others", [&] { fs::permissions(Kept(), fs::perms::others_write, fs::perm_options::add); }},
      {"another user's", [&] { ASSERT_EQ(chown(Kept().c_str(), 4242, 4242), 0); }, true},
      {"a link",
       [&] {
         WriteFile(Temp.Path() / "elsewhere", "another file\n");
         fs::remove(Kept());
         fs::create_symlink(Temp.Path() / "elsewhere", Kept());
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    if (Case.NeedsRoot && geteuid() != 0) continue;  // only root gives a file away
    Case.Damage();
    const std::size_t Before = Questions();
    const TRun R = Compile();
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(Questions() - Before, 1u);
    EXPECT_EQ(R.Err.find("compiler-answers"), std::string::npos) << R.Err;
    // Kept again, whole and trusted, as a file of its own: the next run asks nothing.
    EXPECT_FALSE(fs::is_symlink(Kept()));
    EXPECT_EQ(fs::status(Kept()).permissions() & fs::perms::others_write, fs::perms::none);
    const std::size_t Then = Questions();
    ASSERT_EQ(Compile().ExitCode, 0);
    EXPECT_EQ(Questions(), Then);
  }
  // The link was replaced, not written through.
  EXPECT_EQ(ReadFile(Temp.Path() / "elsewhere"), "another file\n");
}

TEST_F(TKeptAnswerTest, NoPlaceToKeepItAsksEachTimeAndTheEnvironmentIsNeverWritten) {
  WriteFile(Temp.Path() / "not-a-folder", "");
  for (int Run = 0; Run < 2; ++Run) {
    const TRun R = Compile({{"XDG_CACHE_HOME", (Temp.Path() / "not-a-folder").string()}});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
  }
  EXPECT_EQ(Questions(), 2u);

  // A relative folder is no place either, and HOME's .cache is taken in its stead.
  fs::create_directories(Temp.Path() / "home");
  const TRun R = Compile({{"XDG_CACHE_HOME", "relative"},
                          {"HOME", (Temp.Path() / "home").string()},
                          {"BUILD_TOKEN", "s3cr3t-t0ken-in-the-environment"}});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_FALSE(fs::exists(Temp.Path() / "p" / "relative"));
  const fs::path InHome = Temp.Path() / "home/.cache/tavrin/compiler-answers";
  ASSERT_TRUE(fs::is_regular_file(InHome));
  EXPECT_EQ(ReadFile(InHome).find("s3cr3t"), std::string::npos);
}
