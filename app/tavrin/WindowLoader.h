// The program's side of the window part: libtavringui.so, looked for beside the program as the
// package is, and loaded only when --gui or --screenshots asks for the window.
#pragma once

#include "app/tavrin/window/WindowPart.h"
#include "rtl/SysUtils.h"

class EWindowPart : public Exception {
  using Exception::Exception;
};

// Loads the part the first time (it stays until the program ends: Qt keeps state until exit)
// and returns its table. Raises EWindowPart naming the file and what is wrong with it: not
// there, refused by the dynamic loader, without the entry point, or of another build.
const TWindowPart& LoadWindowPart();
