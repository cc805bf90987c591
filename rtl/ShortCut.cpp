/*
 * Converts shortcuts between a packed integer, text and a layout value. Both directions use the
 * same name tables, so an entry added there can be written and read back. Zero means no shortcut,
 * and LayoutShortCut is where text that names none becomes an exception.
 */
#include "rtl/ShortCut.h"

#include "rtl/SysUtils.h"

namespace {

struct TKeyName {
  int Key;
  const char* Name;
};

constexpr TKeyName KeyNames[] = {
    {vkBack, "BkSp"},  {vkTab, "Tab"},     {vkReturn, "Enter"}, {vkEscape, "Esc"}, {vkSpace, "Space"},
    {vkPrior, "PgUp"}, {vkNext, "PgDn"},   {vkEnd, "End"},      {vkHome, "Home"},  {vkLeft, "Left"},
    {vkUp, "Up"},      {vkRight, "Right"}, {vkDown, "Down"},    {vkInsert, "Ins"}, {vkDelete, "Del"},
};

struct TModifierName {
  int Bit;
  const char* Name;
};

// In the order they are written.
constexpr TModifierName ModifierNames[] = {{scShift, "Shift"}, {scCtrl, "Ctrl"}, {scAlt, "Alt"}};

std::string KeyToText(int Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, static_cast<char>(Key));
  if (Key >= vkF1 && Key < vkF1 + 12) return "F" + std::to_string(Key - vkF1 + 1);
  for (const TKeyName& K : KeyNames)
    if (K.Key == Key) return K.Name;
  return {};
}

int TextToKey(std::string_view Text) {
  if (Text.size() == 1) {
    const char C = UpperCase(Text)[0];
    if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return C;
  }
  if (Text.size() >= 2 && (Text[0] == 'F' || Text[0] == 'f')) {
    int N = 0;
    // The test of Text[1] refuses a sign or a leading zero, so "F09" names no key. "F9" gives 0x70
    // + 8 = 0x78.
    if (TryStrToInt(Text.substr(1), N) && Text[1] >= '1' && Text[1] <= '9' && N >= 1 && N <= 12) return vkF1 + N - 1;
  }
  for (const TKeyName& K : KeyNames)
    if (SameText(Text, K.Name)) return K.Key;
  return 0;
}

}  // namespace

int ShortCut(int Key, int Modifiers) noexcept {
  // A wider key code would spill into the modifier bits, so it yields no shortcut.
  if ((Key & ~0xFF) != 0) return 0;
  return Key | (Modifiers & (scShift | scCtrl | scAlt));
}

std::string ShortCutToText(int ShortCut) {
  const std::string Key = KeyToText(ShortCut & 0xFF);
  if (Key.empty()) return {};
  std::string Text;
  for (const TModifierName& M : ModifierNames)
    if (ShortCut & M.Bit) Text += std::string(M.Name) + "+";
  return Text + Key;
}

int TextToShortCut(std::string_view Text) {
  int Modifiers = 0;
  std::string_view Rest = Trim(Text);
  // A "+" at the end is the key itself ("Ctrl++" has none of ours, so it names nothing).
  for (;;) {
    const std::size_t Plus = Rest.find('+');
    // Each pass strips one modifier: "Ctrl+Shift+F9" collects 0x4000, then 0x2000, and leaves "F9"
    // (0x78) for 0x6078 in all.
    if (Plus == std::string_view::npos || Plus + 1 == Rest.size()) break;
    const std::string_view Part = Trim(Rest.substr(0, Plus));
    bool Known = false;
    for (const TModifierName& M : ModifierNames) {
      if (SameText(Part, M.Name)) {
        // A modifier named twice makes the whole text invalid.
        if (Modifiers & M.Bit) return 0;
        Modifiers |= M.Bit;
        Known = true;
      }
    }
    if (!Known) return 0;
    Rest = Trim(Rest.substr(Plus + 1));
  }
  const int Key = TextToKey(Rest);
  return Key == 0 ? 0 : ShortCut(Key, Modifiers);
}

int LayoutShortCut(const TLayoutValue& Value) {
  if (Value.Kind == TLayoutValue::lvString) {
    const int Key = TextToShortCut(Value.Text);
    // Blank text is accepted as no shortcut; only other text that yields 0 raises.
    if (Key == 0 && !Trim(Value.Text).empty())
      throw EConvertError(Format("'%s' is not a shortcut; write it as 'Ctrl+Shift+F9'", {Value.Text}));
    return Key;
  }
  const long long V = Value.AsInteger();
  // Checked while still a long long, so a huge number cannot be cut down to one that looks valid.
  if (V < 0 || V > 0xFFFF) throw EConvertError(Format("%s is not a shortcut", {IntToStr(V)}));
  return static_cast<int>(V);
}
