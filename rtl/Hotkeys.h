// Accelerator marks in captions: '&' marks the next letter, "&&" stands for one '&'. Menus,
// controls and every driver read captions the same way through these.
#pragma once

#include <string>
#include <string_view>

// The caption without its accelerator marks: "&Open" is "Open", "Save && Close" is
// "Save & Close".
std::string StripHotkey(std::string_view Caption);
// The accelerator letter of a caption in upper case ("E&xit" gives 'X'), or 0 without one.
char GetHotkey(std::string_view Caption);
// The position in StripHotkey(Caption) of the accelerator letter, or -1 without one.
int HotkeyIndex(std::string_view Caption) noexcept;
