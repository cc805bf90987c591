// Finding what could decide about a switched-off warning besides the IDE: directives in sources,
// switches in configurations, and what the compiler says it reads; with the real compiler, each
// reason where it is found.
#include "host/CompilerTrust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/CompilerQuestion.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using TSwitches = std::array<bool, 6>;
constexpr TSwitches AllOn{true, true, true, true, true, true};
constexpr TSwitches PlatformSymbolOff{true, true, false, true, true, true};

}  // namespace

TEST(CompilerTrust, DirectivesThatNameASwitchedOffWarningOrAllWarnings) {
  const struct {
    const char* Source;
    TSwitches Switches;
    const char* Found;  // "" for none
  } Cases[] = {
      {"program P;\n{$WARN SYMBOL_PLATFORM ON}\nbegin end.", PlatformSymbolOff, "{$WARN SYMBOL_PLATFORM ON}, line 2"},
      {"{$warn symbol_platform error}", PlatformSymbolOff, "{$warn symbol_platform error}, line 1"},
      {"(*$WARN 5044 OFF*)", PlatformSymbolOff, "(*$WARN 5044 OFF*), line 1"},
      {"{$WARN SYMBOL_PLATFORM-}", PlatformSymbolOff, "{$WARN SYMBOL_PLATFORM-}, line 1"},
      {"\n\n{$WARNINGS OFF}", PlatformSymbolOff, "{$WARNINGS OFF}, line 3"},
      {"{$mode objfpc}{$H+}{$Warnings On}", {false, true, true, true, true, true}, "{$Warnings On}, line 1"},
      // A kind that is on, another directive, a comment that only looks like one.
      {"{$WARN SYMBOL_LIBRARY ON}{$WARN 5065 OFF}", PlatformSymbolOff, ""},
      {"{$WARNX SYMBOL_PLATFORM ON}{ $WARN SYMBOL_PLATFORM ON}", PlatformSymbolOff, ""},
      {"{$WARN SYMBOL_PLATFORM ON}", AllOn, ""},
      {"{$WARN", PlatformSymbolOff, ""},
      {"", PlatformSymbolOff, ""},
      // Where a directive may start: right after another, after a lone "{", "(" or "$", inside a
      // directive (which hides it), at the very start or end.
      {"{$I a.inc}{$WARNINGS OFF}", PlatformSymbolOff, "{$WARNINGS OFF}, line 1"},
      {"$${{$WARNINGS OFF}", PlatformSymbolOff, "{$WARNINGS OFF}, line 1"},
      {"((*(*$WARNINGS OFF*)", PlatformSymbolOff, "(*$WARNINGS OFF*), line 1"},
      {"{(*$WARNINGS OFF*)", PlatformSymbolOff, "(*$WARNINGS OFF*), line 1"},
      {"$WARNINGS OFF *$WARNINGS OFF ( *$WARNINGS OFF {$", PlatformSymbolOff, ""},
      {"{$WARN X {$WARNINGS OFF}", PlatformSymbolOff, ""},
      {"(*$WARN X {$WARNINGS OFF}*){$WARNINGS ON}", PlatformSymbolOff, "{$WARNINGS ON}, line 1"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(WarnDirectiveIn(Case.Source, Case.Switches), Case.Found) << Case.Source;
}

TEST(CompilerTrust, IncludeDirectivesButNotIOChecksOrInsertedValues) {
  EXPECT_EQ(IncludesIn("{$I a.inc}{$i+}{$I-}{$INCLUDE 'b c.inc'}(*$I d*){$I %DATE%}{$IFDEF X}"),
            (std::vector<std::string>{"a.inc", "b c.inc", "d"}));
}

TEST(CompilerTrust, ConfigLinesThatMakeWarningsErrorsOrNameAMessageFile) {
  const struct {
    const char* Text;
    const char* Found;
  } Cases[] = {
      {"#INCLUDE /etc/fpc.cfg\r\n-Sew\r\n", "-Sew, line 2"},
      {"-O1\n  -Se5wn  \n", "-Se5wn, line 2"},
      {"-Frmy.msg", "-Frmy.msg, line 1"},
      {"-Se5\n-Sen\n-dSew\n-vw\n# -Sew\n", ""},
      {"", ""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ConfigSwitchIn(Case.Text), Case.Found) << Case.Text;
}

TEST(CompilerTrust, ConfigFilesAsTheCompilerNamesThem) {
  EXPECT_EQ(ConfigFilesRead({"Configfile search: /root/.fpc.cfg", "(11026) Reading options from file fpc.cfg",
                             "Reading options from file /etc/fpc.cfg", "Fatal: (11004) No source file name"},
                            "/p/q"),
            (std::vector<fs::path>{"/p/q/fpc.cfg", "/etc/fpc.cfg"}));
}

// With the real compiler: each reason names the file it was found in.
class CompilerTrustOnDisk : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(FindOnPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
    Main = CopySample(Temp);
    Dir = fs::path(Main).parent_path();
    Request.MainFile = Main;
    Request.ExtraSwitches = {"-Mobjfpc"};
    Request.SwitchesOrigin = "hello.cfg";
    Request.WarningSwitches = PlatformSymbolOff;
  }
  TTempFolder Temp;
  std::string Main;
  fs::path Dir;
  TCompileRequest Request;
};

TEST_F(CompilerTrustOnDisk, NothingFoundInTheSample) {
  const TCompilerTrust Trust = AssessCompile(Request);
  EXPECT_EQ(Trust.NotCounted, "");
  EXPECT_TRUE(Trust.UnknownNumbers.empty());
}

TEST_F(CompilerTrustOnDisk, EachReasonNamesItsFile) {
  const fs::path Lib = Dir / "lib";
  WriteFile(Lib / "extra.pas", "unit Extra;\ninterface\n{$WARN SYMBOL_PLATFORM ERROR}\nimplementation\nend.\n");
  WriteFile(Dir / "parts" / "more.inc", "\n{$WARNINGS OFF}\n");
  const struct {
    const char* What;
    std::function<void()> Arrange;
    std::string NotCounted;
  } Cases[] = {
      {"switches", [&] { Request.ExtraSwitches.push_back("-Sew"); }, "-Sew in hello.cfg"},
      {"project fpc.cfg", [&] { WriteFile(Dir / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n-O1\n-Sew\n"); },
       "-Sew in " + (Dir / "fpc.cfg").string() + ", line 3"},
      {"a unit on a -Fu path", [&] { Request.ExtraSwitches.push_back("-Fulib"); },
       "{$WARN SYMBOL_PLATFORM ERROR} in " + (Lib / "extra.pas").string() + ", line 3"},
      {"an include file",
       [&] { WriteFile(Dir / "salute.pas", "{$I parts/more.inc}\n" + ReadFile(Dir / "salute.pas")); },
       "{$WARNINGS OFF} in " + (Dir / "parts" / "more.inc").string() + ", line 2"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const std::string Salute = ReadFile(Dir / "salute.pas");
    Case.Arrange();
    EXPECT_EQ(AssessCompile(Request).NotCounted, Case.NotCounted);
    Request.ExtraSwitches = {"-Mobjfpc"};
    fs::remove(Dir / "fpc.cfg");
    WriteFile(Dir / "salute.pas", Salute);
  }
  // Every warning on: nothing to hide, nothing asked.
  Request.WarningSwitches = AllOn;
  Request.ExtraSwitches.push_back("-Sew");
  EXPECT_EQ(AssessCompile(Request).NotCounted, "");
}

TEST_F(CompilerTrustOnDisk, HomeConfigUnderATemporaryHome) {
  const fs::path Home = Temp.Path() / "home";
  WriteFile(Home / ".fpc.cfg", "#INCLUDE /etc/fpc.cfg\n-Sew\n");
  const char* Old = std::getenv("HOME");
  const std::string Saved = Old ? Old : "";
  setenv("HOME", Home.c_str(), 1);
  const TCompilerTrust Trust = AssessCompile(Request);
  if (Old)
    setenv("HOME", Saved.c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_EQ(Trust.NotCounted, "-Sew in " + (Home / ".fpc.cfg").string() + ", line 2");
}

// A project's fpc.cfg may make the compiler wait for ever (it includes a named pipe): the
// question before the compile is stopped at its limit, and what the compiler hides is then not
// counted, with the reason.
TEST_F(CompilerTrustOnDisk, ACompilerThatDoesNotAnswerIsStoppedAtTheLimit) {
  ASSERT_EQ(mkfifo((Dir / "pipe").c_str(), 0600), 0);
  WriteFile(Dir / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n#INCLUDE pipe\n");
  const int Limit = CompilerQuestionLimitMs();
  SetCompilerQuestionLimitMs(300);
  for (int Time = 1; Time <= 2; ++Time) {
    SCOPED_TRACE(Time);  // and not kept: asked, and stopped, again
    EXPECT_EQ(AssessCompile(Request).NotCounted,
              "the compiler, asked which configuration files it reads, did not answer within 0.3 s and was stopped");
    // Soon nobody reads the pipe: the compiler, killed, is gone once the system has ended it.
    EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
      const int Writer = open((Dir / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
      if (Writer >= 0) close(Writer);
      return Writer < 0 && errno == ENXIO;
    }));
  }
  SetCompilerQuestionLimitMs(Limit);
}
