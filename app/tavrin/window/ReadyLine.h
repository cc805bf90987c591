// The moment the window is ready, for whoever times it (bench/window.sh): with TAVRIN_WINDOW_READY
// set, the first idle of the event loop after show() writes "ready <ns>" on standard output, the
// wall clock in nanoseconds since the epoch, so that a timer outside can subtract its own start.
// "quit" then ends the program; "say" goes on and also writes "built <rows> <ns>" at the first
// idle after each compile has ended. bench/PlainWindow.cpp says it the same way.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

enum TReadyMode { rmSilent, rmSay, rmQuit };

inline TReadyMode ReadyMode() {
  const char* Mode = std::getenv("TAVRIN_WINDOW_READY");
  if (!Mode || !*Mode) return rmSilent;
  return std::strcmp(Mode, "quit") == 0 ? rmQuit : rmSay;
}

// One write, so that the line arrives whole even when standard output is a pipe shared with others.
inline void SayReadyLine(const std::string& What) {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  const std::string Line =
      What + " " + std::to_string(static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec) + "\n";
  const ssize_t Ignored = write(STDOUT_FILENO, Line.data(), Line.size());
  (void)Ignored;
}
