/*
 * Takes out of the IDE's registries whatever points into an unloaded package, and reports each
 * thing removed. RemovePackageLeftovers walks the table of extension points; each sweep unlinks
 * what it finds and hands components to TLeftovers. Nothing is freed until Discard, after the last
 * sweep, so pointers between menu items and actions stay good while the sweeps follow them.
 */
#include "host/PackageLeftovers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/MainWindow.h"
#include "host/host.h"
#include "rtl/Application.h"
#include "rtl/Hotkeys.h"

namespace {

// Reports once for each handler removed, so two handlers of one event give two equal lines.
template <typename... Args>
void SweepHandlers(TEventOf<Args...>& Event, std::string_view Name, TLeftovers& Found) {
  const std::size_t N = Event.RemoveWhere([&](const TMethod<Args...>& H) { return Found.Image().Holds(H); });
  for (std::size_t I = 0; I < N; ++I) Found.Removed("a handler of " + std::string(Name));
}

bool ActionPointsInto(const TAction* Action, const TPackageImage& Image) {
  return Action && (Image.HoldsClassOf(Action) || Image.Holds(Action->OnExecute) || Image.Holds(Action->OnUpdate));
}

// An item of the IDE's own class also counts when its click handler or its action leads into the
// package.
bool ItemPointsInto(const TMenuItem* Item, const TPackageImage& Image) {
  return Image.HoldsClassOf(Item) || Image.Holds(Item->OnClick) || ActionPointsInto(Item->Action(), Image);
}

// Depth first, so an item's sub-items come before it and leave before it does.
void CollectItems(TMenuItem* Parent, const std::string& Path, const TPackageImage& Image,
                  std::vector<std::pair<TMenuItem*, std::string>>& Stale) {
  // Only collects: removing items here would shift the indexes this loop runs on. Sub-items are
  // searched even when the parent itself is not stale. The path grows on the way down, so
  // "Careless" under "Project" becomes "Project/Careless".
  for (int I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    const std::string ItemPath = (Path.empty() ? "" : Path + "/") + StripHotkey(Item->Caption());
    CollectItems(Item, ItemPath, Image, Stale);
    if (ItemPointsInto(Item, Image)) Stale.emplace_back(Item, ItemPath);
  }
}

void SweepMessageCommands(std::string_view, TLeftovers& Found) {
  const TPackageImage& Image = Found.Image();
  for (const TMessageCommand& C : MessageCommands.RemoveWhere(
           [&](const TMessageCommand& C) { return Image.Holds(C.OnExecute) || Image.Holds(C.OnUpdate); }))
    Found.Removed("the message command \"" + C.Caption + "\"");
}

void SweepMenuItems(std::string_view, TLeftovers& Found) {
  if (!Found.Window()) return;
  std::vector<std::pair<TMenuItem*, std::string>> Items;
  CollectItems(Found.Window()->MainMenu()->Items(), "", Found.Image(), Items);
  for (auto& [Item, Path] : Items) {
    Found.Removed("the menu item \"" + Path + "\"");
    Item->Parent()->Remove(Item);
    // Unlinks the item from its action, which may be stale as well and freed in the same Discard.
    Item->SetAction(nullptr);
    Found.Stale(Item);
  }
}

void SweepActions(std::string_view, TLeftovers& Found) {
  if (!Found.Window()) return;
  TActionList* List = Found.Window()->ActionList();
  // Runs backwards, because taking an action out of the list moves the later ones down and a
  // forward loop would skip the next.
  for (int I = List->ActionCount() - 1; I >= 0; --I) {
    TAction* Action = List->Actions(I);
    if (!ActionPointsInto(Action, Found.Image())) continue;
    Found.Removed("the action \"" + (Action->Name().empty() ? StripHotkey(Action->Caption()) : Action->Name()) + "\"");
    Action->SetActionList(nullptr);
    Found.Stale(Action);
  }
}

// Makes the event a template argument, so that each event gets a plain function with the signature
// the table's Sweep pointer needs.
template <auto& Event>
void SweepEvent(std::string_view Name, TLeftovers& Found) {
  SweepHandlers(Event, Name, Found);
}

}  // namespace

// Objects of the package's own classes leave first and without a word: freeing any other
// component tells its siblings, and their Notification would run the package's code.
void TLeftovers::Discard() {
  // This pass must come before the deletes below. HoldsClassOf reads only the object's vtable
  // pointer, which works here because the object's memory is still there although its class is
  // not.
  for (TComponent* C : FStale) {
    if (!FImage.HoldsClassOf(C)) continue;
    C->Abandon();  // its destructor went with the package: kept on purpose
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(C);
#endif
  }
  for (TComponent* C : FStale)
    if (!FImage.HoldsClassOf(C)) delete C;
  FStale.clear();
}

// A registry without an entry here is not swept, and its handlers would still point into unmapped
// code. The array is static, so the returned span stays valid.
std::span<const TExtensionPoint> PackageExtensionPoints() {
  // One entry for each registry of host/host.h and rtl/Application.h that a package can add to.
  // Menu items are reached through the menus FindIDEComponent gives and owned by IDEMenuOwner.
  static constexpr TExtensionPoint Points[] = {
      {"MainFormCreated", SweepEvent<MainFormCreated>},
      {"EvBeforeCompile", SweepEvent<EvBeforeCompile>},
      {"EvProjectCreated", SweepEvent<EvProjectCreated>},
      {"EvProjectSaved", SweepEvent<EvProjectSaved>},
      {"Application.OnIdle",
       [](std::string_view Name, TLeftovers& Found) {
         if (Application) SweepHandlers(Application->OnIdle, Name, Found);
       }},
      {"MessageCommands", SweepMessageCommands},
      {"VantorIDE.IDEMenuOwner", SweepMenuItems},
      {"VantorIDE.IDEActionList", SweepActions},
  };
  return Points;
}

// An empty image contains no address and so could match nothing; the sweeps are skipped. With a
// null Window the menu and action sweeps do nothing, while events and message commands are still
// swept.
std::vector<std::string> RemovePackageLeftovers(const TPackageImage& Image, TMainWindow* Window) {
  TLeftovers Found(Image, Window);
  if (Image.Empty()) return {};
  for (const TExtensionPoint& Point : PackageExtensionPoints()) Point.Sweep(Point.Name, Found);
  Found.Discard();
  return Found.Found();
}
