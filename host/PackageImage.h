// Where a loaded library lies in memory, so that what still points into it once it is
// unloaded can be found.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rtl/Classes.h"

class TPackageImage {
public:
  TPackageImage() = default;
  // The loadable segments of the library dlopen gave Handle for.
  static TPackageImage Of(void* Handle);

  bool Empty() const noexcept { return FRanges.empty(); }
  bool Contains(std::uintptr_t Address) const noexcept;

  // A handler whose call would run code of the library.
  template <typename... Args>
  bool Holds(const TMethod<Args...>& Handler) const noexcept {
    return Handler && (Contains(Handler.DispatcherAddress()) || Contains(Handler.FunctionAddress()));
  }
  // An object of a class the library defines: its virtual functions are the library's.
  bool HoldsClassOf(const TObject* Object) const noexcept;

private:
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> FRanges;  // [first, last)
};
