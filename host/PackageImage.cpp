/*
 * Records the address ranges of a loaded library's segments and tests addresses against them. Of
 * must run while the library is loaded; the ranges are plain numbers, so the tests still work
 * after it is gone.
 */
#include "host/PackageImage.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

TPackageImage TPackageImage::Of(void* Handle) {
  TPackageImage Image;
  link_map* Map = nullptr;
  if (!Handle || dlinfo(Handle, RTLD_DI_LINKMAP, &Map) != 0 || !Map) return Image;
  struct TSearch {
    const link_map* Map;
    TPackageImage* Image;
  } Search{Map, &Image};
  // The callback has to be a plain function, so it captures nothing and gets its state through
  // Data. Returning 0 goes on to the next library, 1 ends the walk.
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Data) {
        auto* S = static_cast<TSearch*>(Data);
        if (Info->dlpi_addr != S->Map->l_addr || !Info->dlpi_name || std::strcmp(Info->dlpi_name, S->Map->l_name) != 0)
          return 0;
        for (int I = 0; I < Info->dlpi_phnum; ++I) {
          const auto& P = Info->dlpi_phdr[I];
          if (P.p_type != PT_LOAD) continue;
          const std::uintptr_t First = Info->dlpi_addr + P.p_vaddr;
          // p_memsz also covers zero-filled data that the file does not hold. Base 0x10000,
          // p_vaddr 0x2000 and p_memsz 0x300 give [0x12000, 0x12300).
          S->Image->FRanges.emplace_back(First, First + P.p_memsz);
        }
        return 1;
      },
      &Search);
  return Image;
}

bool TPackageImage::Contains(std::uintptr_t Address) const noexcept {
  for (const auto& [First, Last] : FRanges)
    if (Address >= First && Address < Last) return true;
  return false;
}

bool TPackageImage::HoldsClassOf(const TObject* Object) const noexcept {
  if (!Object) return false;
  // A polymorphic object starts with its vtable pointer (Itanium C++ ABI); reading it calls
  // nothing, so it is safe after the library is gone.
  std::uintptr_t VTable = 0;
  std::memcpy(&VTable, static_cast<const void*>(Object), sizeof VTable);
  return Contains(VTable);
}
