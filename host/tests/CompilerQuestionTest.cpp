// The compiler's answer to the question before a compile, kept: asked again when anything that
// decides it changes, and not asked while nothing does. A stand-in `fpc` on the PATH logs each
// call and runs the real compiler, whose answers these are.
#include "host/CompilerQuestion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "host/Compiler.h"
#include "host/MessageFile.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or, with no value, unsets it) until the end of the test.
class TEnvironment {
public:
  ~TEnvironment() {
    for (const auto& [Name, Value] : FSaved) Put(Name, Value);
  }
  void Set(const std::string& Name, const std::optional<std::string>& Value) {
    if (!FSaved.count(Name)) {
      const char* Old = std::getenv(Name.c_str());
      FSaved[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
    }
    Put(Name, Value);
  }

private:
  static void Put(const std::string& Name, const std::optional<std::string>& Value) {
    if (Value)
      setenv(Name.c_str(), Value->c_str(), 1);
    else
      unsetenv(Name.c_str());
  }
  std::map<std::string, std::optional<std::string>> FSaved;
};

// Until the clock has moved past every change made so far: an answer given within the tick of
// a change is not kept, as a second change in that tick could look the same. A file's time can
// be finer than, and ahead of, the clock's coarse reading, so a file written now says how far.
void Settle(const fs::path& Folder) {
  WriteFile(Folder / "settle", "");
  struct stat S {};
  ASSERT_EQ(stat((Folder / "settle").c_str(), &S), 0);
  timespec Now{};
  for (;;) {
    clock_gettime(CLOCK_REALTIME_COARSE, &Now);
    if (Now.tv_sec > S.st_ctim.tv_sec || (Now.tv_sec == S.st_ctim.tv_sec && Now.tv_nsec > S.st_ctim.tv_nsec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class TCompilerQuestionTest : public ::testing::Test {
protected:
  void SetUp() override {
    Real = FindOnPath("fpc");
    ASSERT_FALSE(Real.empty()) << "fpc is not installed (apt-get install fp-compiler)";
    const auto Messages = CompilerMessageFile();
    ASSERT_NE(Messages, nullptr);
    MessageText = Messages->Text();
    WriteCompiler("");
    fs::create_directories(Temp.Path() / "home");
    Dir = Temp.Path() / "p";
    fs::create_directories(Dir);
    Env.Set("PATH", (Temp.Path() / "bin").string() + ":/usr/bin:/bin");
    Env.Set("HOME", (Temp.Path() / "home").string());
    Env.Set("PPC_CONFIG_PATH", std::nullopt);
    // Answers of its own on disk, not those of the tests beside it.
    Env.Set("XDG_CACHE_HOME", (Temp.Path() / "cache").string());
  }
  // The stand-in, with a line of Extra before it runs the compiler.
  void WriteCompiler(const std::string& Extra) { WriteLoggingCompiler(Temp, Real, Extra); }
  std::size_t Calls() const {
    return fs::exists(Temp.Path() / "calls") ? SplitLines(ReadFile(Temp.Path() / "calls")).size() : 0;
  }
  std::vector<std::string> Ask() const {
    std::vector<std::string> Args = Switches;
    Args.insert(Args.end(), {"-vt", "-vm5044"});
    return AskCompiler(Args, Dir.string());
  }

  TTempFolder Temp{"tavrin-question"};
  TEnvironment Env;
  std::string Real;
  std::string MessageText;
  fs::path Dir;
  std::vector<std::string> Switches{"-Mobjfpc"};
};

bool Holds(const std::vector<std::string>& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

}  // namespace

TEST_F(TCompilerQuestionTest, AskedAgainWhenWhatDecidesTheAnswerChangesAndOnlyThen) {
  const fs::path Home2 = Temp.Path() / "home2";
  fs::create_directories(Home2);
  const std::string HomeConfig = (Home2 / ".fpc.cfg").string();
  const struct {
    const char* What;
    std::function<void()> Change;
    bool Asked;
    std::string Line;  // a line the answer holds afterwards, or empty
  } Cases[] = {
      {"nothing", [] {}, false, ""},
      {"the compiler", [&] { WriteCompiler("# a newer one"); }, true, ""},
      {"a switch", [&] { Switches.push_back("-dSOMETHING"); }, true, ""},
      {"HOME", [&] { Env.Set("HOME", Home2.string()); }, true, "Configfile search: " + HomeConfig},
      {"a configuration file where the compiler looked for one",
       [&] { WriteFile(HomeConfig, "#INCLUDE /etc/fpc.cfg\n"); }, true, "Reading options from file " + HomeConfig},
      {"a configuration file it read", [&] { WriteFile(HomeConfig, "#INCLUDE /etc/fpc.cfg\n-O1\n"); }, true, ""},
      {"the same file again, unchanged", [&] { WriteFile(Dir / "unrelated.txt", "x"); }, false, ""},
      {"PPC_CONFIG_PATH", [&] { Env.Set("PPC_CONFIG_PATH", Temp.Path().string()); }, true, ""},
      {"fpc.cfg in the folder", [&] { WriteFile(Dir / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n"); }, true,
       "Reading options from file fpc.cfg"},
      {"fpc.cfg in the folder gone", [&] { fs::remove(Dir / "fpc.cfg"); }, true, ""},
      {"a message file a switch names",
       [&] {
         WriteFile(Dir / "own.msg", MessageText);
         Switches.push_back("-Frown.msg");
       },
       true, ""},
      {"that message file", [&] { WriteFile(Dir / "own.msg", MessageText + "\n"); }, true, ""},
      {"another folder",
       [&] {
         WriteFile(Temp.Path() / "q" / "own.msg", MessageText);
         Dir = Temp.Path() / "q";
       },
       true, ""},
  };
  Settle(Temp.Path());
  Ask();
  ASSERT_EQ(Calls(), 1u);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Case.Change();
    Settle(Temp.Path());
    const std::size_t Before = Calls();
    const std::vector<std::string> Lines = Ask();
    EXPECT_EQ(Calls() - Before, Case.Asked ? 1u : 0u);
    if (!Case.Line.empty()) {
      EXPECT_TRUE(Holds(Lines, Case.Line)) << JoinLines(Lines);
    }
    // The new answer is the one kept.
    EXPECT_EQ(Ask(), Lines);
    EXPECT_EQ(Calls() - Before, Case.Asked ? 1u : 0u);
  }
}

TEST_F(TCompilerQuestionTest, AnAnswerGivenWhileAFileItDependsOnChangedIsNotKept) {
  // The folder's fpc.cfg changes as each question starts: the compiler may have read it before
  // or after, so neither answer can be given again.
  WriteCompiler("echo '# changed' >>fpc.cfg");
  Settle(Temp.Path());
  Ask();
  Ask();
  EXPECT_EQ(Calls(), 2u);
  // Once it stays as it is, the answer is kept.
  WriteCompiler("");
  Settle(Temp.Path());
  Ask();
  Ask();
  EXPECT_EQ(Calls(), 3u);
}
