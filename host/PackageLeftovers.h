// What an unloaded package left pointing into its code: handlers of the IDE's events, and
// menu items and actions of the main window. Calling any of them would run code that is gone.
#pragma once

#include <string>
#include <vector>

#include "host/PackageImage.h"

class TMainWindow;

// Removes every event handler, menu item and action of Window (may be null) that points into
// Image, and returns a description of each ("a handler of EvProjectSaved", "the menu item
// "Project/Careless""). Objects of the package's own classes are taken out of the menu, the
// action list and their owner, but not freed: their destructors are gone with the package.
std::vector<std::string> RemovePackageLeftovers(const TPackageImage& Image, TMainWindow* Window);
