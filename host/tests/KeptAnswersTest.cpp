// The file of kept compiler answers written by runs side by side: each answer one of them adds
// is there afterwards, and a run that stopped while writing keeps the others waiting a moment,
// not for ever.
#include "host/KeptAnswers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/StoppedLockHolder.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TKeptAnswersTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* Old = std::getenv("XDG_CACHE_HOME");
    if (Old) Saved = Old;
    setenv("XDG_CACHE_HOME", (Temp.Path() / "cache").c_str(), 1);
  }
  void TearDown() override {
    if (Saved.empty())
      unsetenv("XDG_CACHE_HOME");
    else
      setenv("XDG_CACHE_HOME", Saved.c_str(), 1);
  }
  static TCompilerAnswer AnswerFor(const std::string& Digest) {
    TCompilerAnswer A;
    A.Lines = {"Configfile search: /etc/fpc.cfg", "the answer for " + Digest};
    A.Files = {{"/etc/fpc.cfg", StampOf("/etc/fpc.cfg")}};
    return A;
  }

  TTempFolder Temp{"tavrin-kept-file"};
  std::string Saved;
};

}  // namespace

TEST_F(TKeptAnswersTest, RunsSideBySideLoseNoneOfEachOthersAnswers) {
  constexpr int Runs = 16;
  for (int Round = 0; Round < 3; ++Round) {
    int Start[2];
    ASSERT_EQ(pipe(Start), 0);
    std::vector<pid_t> Children;
    for (int I = 0; I < Runs; ++I) {
      const pid_t Pid = fork();
      ASSERT_GE(Pid, 0);
      if (Pid == 0) {
        close(Start[1]);
        char Byte;
        // All at once: each waits until the parent closes its end.
        (void)!read(Start[0], &Byte, 1);
        const std::string Digest = "r" + std::to_string(Round) + "-" + std::to_string(I);
        KeepAnswer(Digest, AnswerFor(Digest));
        _exit(0);
      }
      Children.push_back(Pid);
    }
    close(Start[0]);
    close(Start[1]);
    for (const pid_t Pid : Children) {
      int Status = 0;
      ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
      ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    for (int R = 0; R <= Round; ++R)
      for (int I = 0; I < Runs; ++I) {
        const std::string Digest = "r" + std::to_string(R) + "-" + std::to_string(I);
        EXPECT_EQ(ReadKeptAnswer(Digest), AnswerFor(Digest)) << Digest << " lost in round " << Round;
      }
  }
}

TEST_F(TKeptAnswersTest, ARunStoppedWhileWritingHoldsTheOthersUpAMomentOnly) {
  KeepAnswer("first", AnswerFor("first"));
  const fs::path Folder = Temp.Path() / "cache" / "tavrin";
  const std::string Before = ReadFile(Folder / "compiler-answers");
  {
    const TStoppedLockHolder Holder(Folder.string());
    ASSERT_GT(Holder.Pid(), 0);
    const auto Began = std::chrono::steady_clock::now();
    KeepAnswer("second", AnswerFor("second"));
    EXPECT_LT(std::chrono::steady_clock::now() - Began, std::chrono::seconds(5));
    // Left unkept, and the file as it was.
    EXPECT_EQ(ReadFile(Folder / "compiler-answers"), Before);
  }
  KeepAnswer("second", AnswerFor("second"));
  EXPECT_EQ(ReadKeptAnswer("first"), AnswerFor("first"));
  EXPECT_EQ(ReadKeptAnswer("second"), AnswerFor("second"));
}
