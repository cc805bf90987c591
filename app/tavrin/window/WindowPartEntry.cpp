// The only name the window part exports.
#include "app/tavrin/pictures/Screenshots.h"
#include "app/tavrin/window/GuiIde.h"
#include "app/tavrin/window/WindowPart.h"

extern "C" __attribute__((visibility("default"))) const TWindowPart* TavrinWindowPart() {
  static const TWindowPart Part{WindowPartVersion, &RunGuiIde, &SaveGuiScreenshots};
  return &Part;
}
