// Keyboard shortcuts: a key code in the low byte and modifier bits above it.
#pragma once

#include <string>
#include <string_view>

#include "rtl/LayoutTypes.h"

constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;
constexpr int scNone = 0;

// Key codes of the keys that have no printable letter; letters and digits are their
// upper-case character codes ('A', '7').
enum TKeyCode {
  vkBack = 0x08,
  vkTab = 0x09,
  vkReturn = 0x0D,
  vkEscape = 0x1B,
  vkSpace = 0x20,
  vkPrior = 0x21,
  vkNext = 0x22,
  vkEnd = 0x23,
  vkHome = 0x24,
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkApps = 0x5D,  // the menu key, for a context menu
  vkF1 = 0x70,    // vkF1 + 11 is F12
  vkF4 = 0x73,
  vkF10 = 0x79,
};

int ShortCut(int Key, int Modifiers) noexcept;
// "Ctrl+Shift+F9"; an empty string for 0 or a key without a name.
std::string ShortCutToText(int ShortCut);
// The reverse, ignoring case and blanks around the parts; 0 when the text names no shortcut.
int TextToShortCut(std::string_view Text);

// A shortcut property of a stored layout, a number or text ('Ctrl+F9'); anything else raises
// EConvertError.
int LayoutShortCut(const TLayoutValue& Value);
