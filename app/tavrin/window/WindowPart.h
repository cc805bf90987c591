// What the window part gives the program. The desktop window is a module of its own,
// libtavringui.so, loaded only for --gui and --screenshots, so that the terminal IDE and the
// scripts never map Qt. The program finds the table below by the name of its entry point.
#pragma once

#include <optional>
#include <ostream>
#include <string>

class TIde;

// Raised when the table's shape changes, so that a part from another build is refused.
constexpr int WindowPartVersion = 1;
constexpr char WindowPartFile[] = "libtavringui.so";
constexpr char WindowPartEntryName[] = "TavrinWindowPart";

struct TWindowPart {
  int Version = WindowPartVersion;  // first, so that any part's can be read
  // --gui: the IDE in a window until it is closed (window/GuiIde.h).
  int (*RunGuiIde)(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err) = nullptr;
  // --screenshots: the window and the package's dialogs as pictures (pictures/Screenshots.h).
  int (*SaveGuiScreenshots)(TIde& Ide, const std::string& Project, const std::string& Folder,
                            std::ostream& Err) = nullptr;
};

// The entry point, defined by the part.
extern "C" const TWindowPart* TavrinWindowPart();
