// A layout reader's services for tests of layout hooks: component references wait until
// Finish, as the reader resolves them once every object exists.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/LayoutTypes.h"

namespace testlayout {

inline TLayoutValue Str(std::string S) {
  TLayoutValue V;
  V.Kind = TLayoutValue::lvString;
  V.Text = std::move(S);
  return V;
}

inline TLayoutValue Int(long long I) {
  TLayoutValue V;
  V.Kind = TLayoutValue::lvInteger;
  V.Integer = I;
  return V;
}

inline TLayoutValue Ident(std::string S) {
  TLayoutValue V;
  V.Kind = TLayoutValue::lvIdent;
  V.Text = std::move(S);
  return V;
}

class TTestLayoutContext : public TLayoutContext {
public:
  std::map<std::string, TComponent*> Components;
  std::map<std::string, TNotifyEvent> Methods;

  // Keeps the callback for later instead of calling it, so the component may be added to
  // Components after the reference is read, as long as it is there by Finish.
  void ResolveComponent(const std::string& Name, std::function<void(TComponent*)> Apply) override {
    FPending.emplace_back(Name, std::move(Apply));
  }

  // Looked up at once, unlike components: Methods must hold the name before the reader asks for
  // it.
  TNotifyEvent ResolveMethod(const std::string& Name) override {
    auto It = Methods.find(Name);
    if (It == Methods.end()) throw EComponentError("Method " + Name + " not found");
    return It->second;
  }

  int PendingCount() const noexcept { return static_cast<int>(FPending.size()); }

  void Finish() {
    // The queue is taken out first, so a reference that an Apply adds lands in FPending for the
    // next Finish and does not disturb the loop.
    auto Pending = std::move(FPending);
    FPending.clear();
    for (auto& [Name, Apply] : Pending) {
      auto It = Components.find(Name);
      // Throws at the first missing name: callbacks before it have run, the later ones are
      // dropped.
      if (It == Components.end()) throw EComponentError("Component " + Name + " not found");
      Apply(It->second);
    }
  }

private:
  std::vector<std::pair<std::string, std::function<void(TComponent*)>>> FPending;
};

}  // namespace testlayout
