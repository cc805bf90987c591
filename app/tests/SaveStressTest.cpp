// Saves under fire: an IDE killed at random moments while it saves, and two IDEs saving one
// project at once. Each run is a bounded loop; what it saw is printed for the record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

const std::string HostCfg = "-Mobjfpc\r\n-O1\r\n";
// Each pass of the dialog ticks or unticks rows 1 and 4, so the saves alternate between "Library
// symbol off" and "Platform unit off".
const char* const ToggleAndSave = "keys Down Space Down Down Down Space Enter\nmenu Project/Warnings...\nsave\n";

// Starts tavrin on a script with its output in OutFile; no shell, no waiting.
pid_t StartTavrin(const std::string& Script, const std::string& OutFile) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  const std::string Program = BuiltProgram("tavrin");
  std::vector<std::string> Args{Program, "--script", Script};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  return Error == 0 ? Pid : -1;
}

int WaitFor(pid_t Pid) {
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

// Which of the two "-w-" lines a .cfg or a .tof says; what a torn file cannot say.
struct TChoice {
  bool LibrarySymbolOff = false, PlatformUnitOff = false;
  friend bool operator==(const TChoice&, const TChoice&) = default;
};

class TSaveStressTest : public ::testing::Test {
protected:
  void SetUp() override {
    Main = CopySample(Folder);
    WriteFile(Logs / "bin/fpc", "#!/bin/sh\necho compiled\n", true);
    // The two states every save writes, taken from real saves.
    RunScript("open " + Main + "\nkeys Down Space Enter\nmenu Project/Warnings...\nsave\n");
    TofA = ReadFile(Folder / "hello.tof");
    CfgA = ReadFile(Folder / "hello.cfg");
    RunScript("open " + Main + "\n" + ToggleAndSave);
    TofB = ReadFile(Folder / "hello.tof");
    CfgB = ReadFile(Folder / "hello.cfg");
    ASSERT_EQ(CfgA, HostCfg + "-w-SYMBOL_LIBRARY\r\n");
    ASSERT_EQ(CfgB, HostCfg + "-w-UNIT_PLATFORM\r\n");
    ASSERT_NE(TofA, TofB);
    ASSERT_EQ(TavrinCc({"hello"}).ExitCode, 0);  // its output folder is no stray
    Before = Folder.Names();
  }

  void RunScript(const std::string& Text) {
    WriteFile(Logs / "once.tvs", Text);
    const pid_t Pid = StartTavrin(Logs / "once.tvs", Logs / "once.out");
    ASSERT_GT(Pid, 0);
    ASSERT_EQ(WaitFor(Pid), 0) << ReadFile(Logs / "once.out");
  }
  std::string SaveLoop(int Saves) const {
    std::string Text = "open " + Main + "\n";
    for (int I = 0; I < Saves; ++I) Text += ToggleAndSave;
    return Text;
  }
  TRun TavrinCc(const std::vector<std::string>& Args) const {
    TRunOptions O;
    O.Dir = Folder.Path();
    O.Env["PATH"] = (Logs.Path() / "bin").string() + ":/usr/bin:/bin";
    return RunProgram(BuiltProgram("tavrin-cc"), Args, O);
  }

  // What the .tof's bytes say, or false when they are neither whole state.
  bool TofIsWhole(TChoice& Choice) const {
    const std::string Tof = ReadFile(Folder / "hello.tof");
    if (Tof == TofA)
      Choice = {true, false};
    else if (Tof == TofB)
      Choice = {false, true};
    else
      return false;
    return true;
  }
  // The .cfg as the host writes it, with at most the one line a save appends.
  bool CfgIsWhole(TChoice& Choice) const {
    const std::string Cfg = ReadFile(Folder / "hello.cfg");
    if (Cfg == HostCfg)
      Choice = {};
    else if (Cfg == CfgA)
      Choice = {true, false};
    else if (Cfg == CfgB)
      Choice = {false, true};
    else
      return false;
    return true;
  }
  // Names in the folder that were not there before the runs: temporaries left behind.
  std::vector<std::string> Strays() const {
    std::vector<std::string> New;
    const std::set<std::string> Old(Before.begin(), Before.end());
    for (const std::string& N : Folder.Names())
      if (!Old.count(N)) New.push_back(N);
    return New;
  }

  TTempFolder Folder{"tavrin-stress"}, Logs{"tavrin-stress-logs"};
  std::string Main, TofA, CfgA, TofB, CfgB;
  std::vector<std::string> Before;
};

// Kills land anywhere in a run of saves; after each, the .tof must be one whole state, the .cfg
// whole lines, and tavrin-cc must say so whenever the two disagree. The next save clears up.
TEST_F(TSaveStressTest, AnIdeKilledWhileSavingLeavesWholeFilesAndTavrinCcNeverCompilesAStaleCfgSilently) {
  // Each save flushes three files to disk; a few saves a run keep the kills many and spread.
  constexpr int MaxKills = 100;
  constexpr auto Budget = std::chrono::seconds(20);
  constexpr int SavesPerRun = 6;
  WriteFile(Logs / "loop.tvs", SaveLoop(SavesPerRun));
  WriteFile(Logs / "start.tvs", "open " + Main + "\n");
  // Kill moments spread over the saves: between the time to start and the time of the whole run.
  // The fastest of three runs, so that a loaded machine's stall in one run does not decide.
  auto TimeOf = [&](const std::string& Script) {
    auto Fastest = std::chrono::microseconds::max();
    for (int Run = 0; Run < 3; ++Run) {
      const auto T0 = TClock::now();
      const pid_t Pid = StartTavrin(Logs / Script, Logs / "calibrate.out");
      EXPECT_EQ(WaitFor(Pid), 0) << ReadFile(Logs / "calibrate.out");
      Fastest = std::min(Fastest, std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - T0));
    }
    return Fastest;
  };
  const auto Start = TimeOf("start.tvs");
  const auto Whole = TimeOf("loop.tvs");
  ASSERT_GT(Whole, Start);
  std::mt19937 Random(std::random_device{}());
  std::uniform_int_distribution<long> Moment(Start.count() * 3 / 4, Whole.count());

  int Kills = 0, Torn = 0, SilentlyStale = 0, FalseAlarms = 0, CutShort = 0, KillsLeavingTemporaries = 0;
  const auto Deadline = TClock::now() + Budget;
  while (Kills < MaxKills && TClock::now() < Deadline) {
    const pid_t Pid = StartTavrin(Logs / "loop.tvs", Logs / "loop.out");
    ASSERT_GT(Pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(Moment(Random)));
    kill(Pid, SIGKILL);
    const int Status = WaitFor(Pid);
    if (Status != 128 + SIGKILL) {  // it had finished: no kill to count
      EXPECT_EQ(Status, 0) << ReadFile(Logs / "loop.out");
      continue;
    }
    ++Kills;
    TChoice InTof, InCfg;
    const bool Whole = TofIsWhole(InTof) && CfgIsWhole(InCfg);
    if (!Whole) {
      ++Torn;
      ADD_FAILURE() << "torn files after kill " << Kills << ":\n"
                    << ReadFile(Folder / "hello.tof") << "\n"
                    << ReadFile(Folder / "hello.cfg");
      break;
    }
    const bool Agree = InTof == InCfg;
    CutShort += Agree ? 0 : 1;
    KillsLeavingTemporaries += Strays().empty() ? 0 : 1;
    const TRun Check = TavrinCc({"--check", "hello"});
    const TRun Compile = TavrinCc({"hello"});
    const bool Warned = Compile.Err.find("does not agree with") != std::string::npos;
    if ((Check.ExitCode == 0 || !Warned) && !Agree) ++SilentlyStale;
    if ((Check.ExitCode != 0 || Warned) && Agree) ++FalseAlarms;
    EXPECT_EQ(Compile.ExitCode, 0) << Compile.Err;
  }
  // One more save, not killed, repairs what the last kill left and removes its temporaries.
  RunScript("open " + Main + "\n" + ToggleAndSave);
  const std::vector<std::string> Left = Strays();
  std::printf(
      "[ figures  ] %d kills of runs of %d saves: %d torn, %d silently stale, %d false alarms; "
      "%d left the files apart (found by tavrin-cc), %d left temporaries; %zu stray files after the next save\n",
      Kills, SavesPerRun, Torn, SilentlyStale, FalseAlarms, CutShort, KillsLeavingTemporaries, Left.size());
  EXPECT_GE(Kills, 20);
  EXPECT_EQ(Torn, 0);
  EXPECT_EQ(SilentlyStale, 0);
  EXPECT_EQ(FalseAlarms, 0);
  EXPECT_EQ(Left, std::vector<std::string>{});
  EXPECT_EQ(TavrinCc({"--check", "hello"}).ExitCode, 0);
}

// Two IDEs save the same project again and again while tavrin-cc reads it: the saves queue, so
// every reader sees whole saves and the files end as one of them.
TEST_F(TSaveStressTest, TwoIdesSavingOneProjectQueueAndNoReaderSeesHalfASave) {
  constexpr int SavesEach = 60;
  WriteFile(Logs / "race.tvs", SaveLoop(SavesEach));
  const auto Began = TClock::now();
  const pid_t First = StartTavrin(Logs / "race.tvs", Logs / "first.out");
  const pid_t Second = StartTavrin(Logs / "race.tvs", Logs / "second.out");
  ASSERT_GT(First, 0);
  ASSERT_GT(Second, 0);
  int Checks = 0, Disagreed = 0;
  // Reads while both run.
  int FirstStatus = -1, SecondStatus = -1;
  for (bool Busy = true; Busy;) {
    const TRun Check = TavrinCc({"--check", "hello"});
    ++Checks;
    if (Check.ExitCode != 0) {
      ++Disagreed;
      ADD_FAILURE() << Check.Err;
    }
    int Status = 0;
    if (FirstStatus < 0 && waitpid(First, &Status, WNOHANG) == First) FirstStatus = WEXITSTATUS(Status);
    if (SecondStatus < 0 && waitpid(Second, &Status, WNOHANG) == Second) SecondStatus = WEXITSTATUS(Status);
    Busy = FirstStatus < 0 || SecondStatus < 0;
  }
  const std::string FirstOut = ReadFile(Logs / "first.out"), SecondOut = ReadFile(Logs / "second.out");
  EXPECT_EQ(FirstStatus, 0) << FirstOut;
  EXPECT_EQ(SecondStatus, 0) << SecondOut;
  // Neither IDE, opening, found the files apart.
  EXPECT_EQ(FirstOut.find("does not agree"), std::string::npos) << FirstOut;
  EXPECT_EQ(SecondOut.find("does not agree"), std::string::npos) << SecondOut;
  TChoice InTof, InCfg;
  const bool TofWhole = TofIsWhole(InTof), CfgWhole = CfgIsWhole(InCfg);
  const int Torn = (TofWhole ? 0 : 1) + (CfgWhole ? 0 : 1);
  const std::vector<std::string> Left = Strays();
  std::printf(
      "[ figures  ] 2 IDEs x %d saves in %.1f s, %d reads by tavrin-cc meanwhile: %d saw the files apart, %d torn "
      "files, %zu stray files\n",
      SavesEach, std::chrono::duration<double>(TClock::now() - Began).count(), Checks, Disagreed, Torn, Left.size());
  EXPECT_EQ(Torn, 0) << ReadFile(Folder / "hello.tof") << ReadFile(Folder / "hello.cfg");
  EXPECT_TRUE(InTof == InCfg && InCfg != TChoice{});
  EXPECT_EQ(Disagreed, 0);
  EXPECT_EQ(Left, std::vector<std::string>{});
}

// hello.tpr and hello.pas share hello.tof and hello.cfg: two IDEs, one on each, save again and
// again while tavrin-cc reads, round after round. Their saves queue on the one lock, so no save
// fails and no reader sees the files apart.
TEST_F(TSaveStressTest, TwoMainFilesOfOneStemSavingAtOnceQueueOnOneLock) {
  constexpr int Rounds = 100;
  constexpr int SavesEach = 3;
  const std::string Pas = (Folder.Path() / "hello.pas").string();
  fs::copy_file(Main, Pas);
  Before = Folder.Names();
  std::string PasLoop = "open " + Pas + "\n";
  for (int I = 0; I < SavesEach; ++I) PasLoop += ToggleAndSave;
  WriteFile(Logs / "tpr.tvs", SaveLoop(SavesEach));
  WriteFile(Logs / "pas.tvs", PasLoop);
  int FailedSaves = 0, Checks = 0, Disagreed = 0, TornRounds = 0;
  const auto Began = TClock::now();
  for (int Round = 0; Round < Rounds; ++Round) {
    const pid_t First = StartTavrin(Logs / "tpr.tvs", Logs / "tpr.out");
    const pid_t Second = StartTavrin(Logs / "pas.tvs", Logs / "pas.out");
    ASSERT_GT(First, 0);
    ASSERT_GT(Second, 0);
    int FirstStatus = -1, SecondStatus = -1;
    for (bool Busy = true; Busy;) {
      const TRun Check = TavrinCc({"--check", "hello"});
      ++Checks;
      if (Check.ExitCode != 0) {
        ++Disagreed;
        if (Disagreed < 3) ADD_FAILURE() << Check.Err;
      }
      int Status = 0;
      if (FirstStatus < 0 && waitpid(First, &Status, WNOHANG) == First) FirstStatus = WEXITSTATUS(Status);
      if (SecondStatus < 0 && waitpid(Second, &Status, WNOHANG) == Second) SecondStatus = WEXITSTATUS(Status);
      Busy = FirstStatus < 0 || SecondStatus < 0;
    }
    for (const char* Out : {"tpr.out", "pas.out"}) {
      const std::string Text = ReadFile(Logs / Out);
      for (std::size_t At = Text.find("was not saved"); At != std::string::npos;
           At = Text.find("was not saved", At + 1))
        ++FailedSaves;
    }
    if (FirstStatus != 0 || SecondStatus != 0)
      ADD_FAILURE() << ReadFile(Logs / "tpr.out") << ReadFile(Logs / "pas.out");
    TChoice InTof, InCfg;
    if (!TofIsWhole(InTof) || !CfgIsWhole(InCfg)) ++TornRounds;
  }
  const std::vector<std::string> Left = Strays();
  std::printf(
      "[ figures  ] %d rounds of 2 IDEs (hello.tpr, hello.pas) x %d saves in %.1f s: %d failed saves, %d of %d reads "
      "by tavrin-cc saw the files apart, %d rounds left torn files, %zu stray files\n",
      Rounds, SavesEach, std::chrono::duration<double>(TClock::now() - Began).count(), FailedSaves, Disagreed, Checks,
      TornRounds, Left.size());
  EXPECT_EQ(FailedSaves, 0);
  EXPECT_EQ(Disagreed, 0);
  EXPECT_EQ(TornRounds, 0);
  EXPECT_EQ(Left, std::vector<std::string>{});
}

}  // namespace
