/*
 * Three left-to-right scans apply the same pairing of '&', so that the shown text, the accelerator
 * and its position agree; a change to the pairing must be made in all three.
 */
#include "rtl/Hotkeys.h"

#include <cctype>

std::string StripHotkey(std::string_view Caption) {
  std::string Result;
  Result.reserve(Caption.size());
  for (std::size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&') {
      // "&&" stands for one '&'; a lone '&' marks the next letter.
      if (I + 1 < Caption.size() && Caption[I + 1] == '&') {
        Result += '&';
        ++I;
      }
      continue;
    }
    Result += Caption[I];
  }
  return Result;
}

char GetHotkey(std::string_view Caption) {
  for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
    if (Caption[I] != '&') continue;
    if (Caption[I + 1] == '&') {
      ++I;
      continue;
    }
    // The cast keeps bytes above 127 from reaching toupper as negative values.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Caption[I + 1])));
  }
  return 0;
}

int HotkeyIndex(std::string_view Caption) noexcept {
  int Shown = 0;
  for (std::size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] != '&') {
      ++Shown;
      continue;
    }
    if (I + 1 >= Caption.size()) return -1;
    if (Caption[I + 1] == '&') {
      ++Shown;
      ++I;
      continue;
    }
    // "Save && E&xit" gives 8, the 'x' in "Save & Exit".
    return Shown;
  }
  return -1;
}
