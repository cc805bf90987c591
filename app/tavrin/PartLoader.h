// The program's side of its parts: the IDE on the terminal (libtavrinterminal.so) and in a
// desktop window (libtavringui.so) are modules looked for beside the program as the package is,
// each loaded only when its front end starts, so that the other ways of running the IDE map
// neither curses nor Qt.
#pragma once

#include "app/tavrin/terminal/TerminalPart.h"
#include "app/tavrin/window/WindowPart.h"
#include "rtl/SysUtils.h"

class EProgramPart : public Exception {
  using Exception::Exception;
};

// Each loads its part the first time (it stays until the program ends: curses and Qt keep state
// until exit) and returns its table. Raises EProgramPart naming the file and what is wrong with
// it: not there, refused by the dynamic loader, without the entry point, or of another build.
const TWindowPart& LoadWindowPart();
const TTerminalPart& LoadTerminalPart();
