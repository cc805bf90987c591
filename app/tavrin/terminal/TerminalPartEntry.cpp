// The only name the terminal part exports.
#include "app/tavrin/terminal/TerminalIde.h"
#include "app/tavrin/terminal/TerminalPart.h"

extern "C" __attribute__((visibility("default"))) const TTerminalPart* TavrinTerminalPart() {
  static const TTerminalPart Part{TerminalPartVersion, &RunTerminalIde};
  return &Part;
}
