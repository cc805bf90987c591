#include "host/CompilerGroups.h"

#include <atomic>

namespace {

// More compilers than a process runs at once; a slot holds a group or 0. Atomics without locks,
// as the signal handler reads them.
constexpr int Slots = 128;
std::atomic<pid_t> Groups[Slots];
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr int Ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};

extern "C" void EndWithTheCompilers(int Signal) {
  for (std::atomic<pid_t>& Slot : Groups)
    if (const pid_t Group = Slot.load(); Group > 0) kill(-Group, SIGKILL);
  // The default action now, with the signal unblocked once this handler returns.
  signal(Signal, SIG_DFL);
  raise(Signal);
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t Set;
  sigemptyset(&Set);
  for (const int S : Ending) sigaddset(&Set, S);
  return Set;
}

void NoteCompilerGroup(pid_t Group) {
  for (std::atomic<pid_t>& Slot : Groups) {
    pid_t Free = 0;
    if (Slot.compare_exchange_strong(Free, Group)) return;
  }
}

void ForgetCompilerGroup(pid_t Group) {
  for (std::atomic<pid_t>& Slot : Groups) {
    pid_t Noted = Group;
    if (Slot.compare_exchange_strong(Noted, 0)) return;
  }
}

void EndCompilersWithTheProcess() {
  for (const int S : Ending) {
    struct sigaction Now {};
    if (sigaction(S, nullptr, &Now) != 0 || Now.sa_handler != SIG_DFL) continue;
    struct sigaction With {};
    With.sa_handler = EndWithTheCompilers;
    // Every compiler is killed before another of these signals may end the process first.
    With.sa_mask = EndingSignals();
    sigaction(S, &With, nullptr);
  }
}
