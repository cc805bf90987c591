#include "host/PackageLeftovers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/MainWindow.h"
#include "host/host.h"
#include "rtl/Application.h"
#include "rtl/Hotkeys.h"

namespace {

template <typename... Args>
void RemoveHandlers(TEventOf<Args...>& Event, const char* Name, const TPackageImage& Image,
                    std::vector<std::string>& Found) {
  const std::size_t N = Event.RemoveWhere([&](const TMethod<Args...>& H) { return Image.Holds(H); });
  for (std::size_t I = 0; I < N; ++I) Found.push_back(std::string("a handler of ") + Name);
}

bool ActionPointsInto(const TAction* Action, const TPackageImage& Image) {
  return Action && (Image.HoldsClassOf(Action) || Image.Holds(Action->OnExecute) || Image.Holds(Action->OnUpdate));
}

bool ItemPointsInto(const TMenuItem* Item, const TPackageImage& Image) {
  return Image.HoldsClassOf(Item) || Image.Holds(Item->OnClick) || ActionPointsInto(Item->Action(), Image);
}

// Depth first, so an item's sub-items come before it and leave before it does.
void CollectItems(TMenuItem* Parent, const std::string& Path, const TPackageImage& Image,
                  std::vector<std::pair<TMenuItem*, std::string>>& Stale) {
  for (int I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    const std::string ItemPath = (Path.empty() ? "" : Path + "/") + StripHotkey(Item->Caption());
    CollectItems(Item, ItemPath, Image, Stale);
    if (ItemPointsInto(Item, Image)) Stale.emplace_back(Item, ItemPath);
  }
}

// Objects of the package's own classes leave first and without a word: freeing any other
// component tells its siblings, and their Notification would run the package's code.
void Discard(const std::vector<TComponent*>& Stale, const TPackageImage& Image) {
  for (TComponent* C : Stale) {
    if (!Image.HoldsClassOf(C)) continue;
    C->Abandon();  // its destructor went with the package: kept on purpose
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(C);
#endif
  }
  for (TComponent* C : Stale)
    if (!Image.HoldsClassOf(C)) delete C;
}

}  // namespace

std::vector<std::string> RemovePackageLeftovers(const TPackageImage& Image, TMainWindow* Window) {
  std::vector<std::string> Found;
  if (Image.Empty()) return Found;
  RemoveHandlers(MainFormCreated, "MainFormCreated", Image, Found);
  RemoveHandlers(EvBeforeCompile, "EvBeforeCompile", Image, Found);
  RemoveHandlers(EvProjectCreated, "EvProjectCreated", Image, Found);
  RemoveHandlers(EvProjectSaved, "EvProjectSaved", Image, Found);
  if (Application) RemoveHandlers(Application->OnIdle, "Application.OnIdle", Image, Found);
  if (!Window) return Found;

  std::vector<std::pair<TMenuItem*, std::string>> Items;
  CollectItems(Window->MainMenu()->Items(), "", Image, Items);
  std::vector<TComponent*> Stale;
  for (auto& [Item, Path] : Items) {
    Found.push_back("the menu item \"" + Path + "\"");
    Item->Parent()->Remove(Item);
    Item->SetAction(nullptr);
    Stale.push_back(Item);
  }
  TActionList* List = Window->ActionList();
  for (int I = List->ActionCount() - 1; I >= 0; --I) {
    TAction* Action = List->Actions(I);
    if (!ActionPointsInto(Action, Image)) continue;
    Found.push_back("the action \"" + (Action->Name().empty() ? StripHotkey(Action->Caption()) : Action->Name()) +
                    "\"");
    Action->SetActionList(nullptr);
    Stale.push_back(Action);
  }
  Discard(Stale, Image);
  return Found;
}
