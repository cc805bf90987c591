// What the terminal part gives the program. The IDE on the terminal and the curses driver it
// draws with are a module of their own, libtavrinterminal.so, loaded only when the terminal IDE
// starts, so that --version, the scripts and the pictures never map curses. The program finds
// the table below by the name of its entry point, as it finds the window part's.
#pragma once

#include <optional>
#include <ostream>
#include <string>

class TIde;

// Raised when the table's shape changes, so that a part from another build is refused.
constexpr int TerminalPartVersion = 1;
constexpr char TerminalPartFile[] = "libtavrinterminal.so";
constexpr char TerminalPartEntryName[] = "TavrinTerminalPart";

struct TTerminalPart {
  int Version = TerminalPartVersion;  // first, so that any part's can be read
  // The IDE on this process's terminal until File > Exit (terminal/TerminalIde.h).
  int (*RunTerminalIde)(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err) = nullptr;
};

// The entry point, defined by the part.
extern "C" const TTerminalPart* TavrinTerminalPart();
