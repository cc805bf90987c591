// What an unloaded package left pointing into its code. Calling any of it would run code that is
// gone, so every registry a package can add to is an extension point in one table, and the
// unload walks the whole table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/PackageImage.h"

class TComponent;
class TMainWindow;

// What one unload takes out of the IDE.
class TLeftovers {
public:
  TLeftovers(const TPackageImage& Image, TMainWindow* Window) : FImage(Image), FWindow(Window) {}

  const TPackageImage& Image() const noexcept { return FImage; }
  TMainWindow* Window() const noexcept { return FWindow; }  // may be null

  // Something removed, in words for the report: "the menu item "Project/Careless"".
  void Removed(std::string What) { FFound.push_back(std::move(What)); }
  // A component already taken out of its registry; freed (or, when it is of the package's own
  // class, abandoned) by Discard, once every extension point was swept.
  void Stale(TComponent* Component) { FStale.push_back(Component); }
  void Discard();

  const std::vector<std::string>& Found() const noexcept { return FFound; }

private:
  const TPackageImage& FImage;
  TMainWindow* FWindow;
  std::vector<std::string> FFound;
  std::vector<TComponent*> FStale;
};

// A registry a package can add to. Name is how a package reaches it, as host/host.h or
// rtl/Application.h spells it ("EvProjectSaved", "Application.OnIdle",
// "VantorIDE.IDEActionList"); a test holds the table against those headers.
struct TExtensionPoint {
  const char* Name;
  // Takes out of the registry what points into Found.Image(), telling Found of each.
  void (*Sweep)(std::string_view Name, TLeftovers& Found);
};

// Every extension point, in the order the unload sweeps and reports them.
std::span<const TExtensionPoint> PackageExtensionPoints();

// Sweeps every extension point for Image with Window (may be null) as the main window, and
// returns a description of each thing removed ("a handler of EvProjectSaved", "the message
// command "Hide"", "the menu item "Project/Careless""). Objects of the package's own classes are
// taken out of the menu, the action list and their owner, but not freed: their destructors are
// gone with the package.
std::vector<std::string> RemovePackageLeftovers(const TPackageImage& Image, TMainWindow* Window);
