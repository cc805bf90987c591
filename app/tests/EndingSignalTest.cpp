// A signal that ends tavrin-cc or a script's run ends the compilers they started too. Each
// compiler leads a session of its own, so without this a compile writing into a pipe, or
// waiting on one, went on after its program had gone, writing its output files into a folder
// the next build uses. Here the compiler waits for ever: it can only end by being ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string NameOf(pid_t Pid) {
  std::ifstream Comm("/proc/" + std::to_string(Pid) + "/comm");
  std::string Name;
  std::getline(Comm, Name);
  return Name;
}

// Program with Args in Dir, its output into files there, not waited for.
pid_t Start(const std::string& Program, const std::vector<std::string>& Args, const fs::path& Dir) {
  const pid_t Pid = fork();
  if (Pid == 0) {
    if (chdir(Dir.c_str()) != 0) _exit(127);
    const int Out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Null = open("/dev/null", O_RDONLY);
    if (Out < 0 || Null < 0) _exit(127);
    dup2(Null, STDIN_FILENO);
    dup2(Out, STDOUT_FILENO);
    dup2(Out, STDERR_FILENO);
    std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    execv(Program.c_str(), Argv.data());
    _exit(127);
  }
  return Pid;
}

}  // namespace

TEST(EndingSignal, EndsTheCompilersOfTavrinCcAndOfAScript) {
  ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  const struct {
    const char* What;
    bool Script;
    bool Question;  // a warning switched off, and the compiler's answer never comes
    int Signal;
  } Cases[] = {
      {"tavrin-cc, SIGTERM", false, false, SIGTERM},
      {"tavrin-cc, SIGHUP", false, false, SIGHUP},
      {"tavrin-cc, SIGINT", false, false, SIGINT},
      {"tavrin-cc, SIGPIPE", false, false, SIGPIPE},
      {"tavrin-cc's question, SIGTERM", false, true, SIGTERM},
      {"a script, SIGTERM", true, false, SIGTERM},
      {"a script's question, SIGHUP", true, true, SIGHUP},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TTempFolder Temp("tavrin-ending");
    const fs::path& Dir = Temp.Path();
    CopySample(Temp);
    // The compiler reads the folder's fpc.cfg, which waits on a pipe nobody writes: it never
    // ends by itself.
    ASSERT_EQ(mkfifo((Dir / "pipe").c_str(), 0600), 0);
    WriteFile(Dir / "fpc.cfg", "#INCLUDE /etc/fpc.cfg\n#INCLUDE pipe\n");
    if (Case.Question) {
      WriteFile(Dir / "hello.tof", ReadFile(Dir / "hello.tof") + "[Warnings]\nSymbolLibrary=0\n");
      WriteFile(Dir / "hello.cfg", ReadFile(Dir / "hello.cfg") + "-w-SYMBOL_LIBRARY\n");
    }
    WriteFile(Dir / "build.tvs", "open hello.tpr\nbuild\n");
    const pid_t Pid = Case.Script ? Start(BuiltProgram("tavrin"), {"--script", "build.tvs"}, Dir)
                                  : Start(BuiltProgram("tavrin-cc"), {"hello.tpr"}, Dir);
    ASSERT_GT(Pid, 0);
    // The compiler proper waiting, and all that runs with it.
    std::vector<pid_t> Compilers;
    ASSERT_TRUE(Within(20s, [&] {
      Compilers.clear();
      for (const pid_t P : ProcessTree(Pid))
        if (P != Pid) Compilers.push_back(P);
      for (const pid_t P : Compilers)
        if (NameOf(P) == "ppcx64") return true;
      return false;
    })) << ReadFile(Dir / "out.txt");
    ASSERT_EQ(kill(Pid, Case.Signal), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    // It ends as the signal ends a program, as before.
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Case.Signal) << Status;
    EXPECT_TRUE(Within(5s,
                       [&] {
                         for (const pid_t P : Compilers)
                           if (IsRunning(P)) return false;
                         return true;
                       }))
        << NameOf(Compilers.front()) << " outlived its program";
    for (const pid_t P : Compilers) kill(P, SIGKILL);  // whatever the check found running
  }
}
