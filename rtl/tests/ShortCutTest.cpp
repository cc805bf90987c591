/*
 * Checks shortcuts held as one int, a key code in the low byte with modifier flags above it, and
 * their conversion to and from text. Zero means no shortcut: TextToShortCut returns it for text it
 * cannot read, whereas LayoutShortCut, which takes a layout value, throws EConvertError.
 */
#include <gtest/gtest.h>

#include <string>

#include "rtl/ShortCut.h"
#include "rtl/tests/TestLayoutContext.h"

namespace {

TEST(ShortCut, TextRoundTrip) {
  struct TCase {
    int Key;
    const char* Text;
  };
  // Letters and digits are their own character codes. Function keys count from vkF1, so the offset
  // is one less than the number: vkF1 + 8 is F9.
  const TCase Cases[] = {
      {scCtrl | 'S', "Ctrl+S"},
      {scShift | scCtrl | (vkF1 + 8), "Shift+Ctrl+F9"},
      {scAlt | (vkF1 + 11), "Alt+F12"},
      {'7', "7"},
      {vkF1, "F1"},
      {scCtrl | vkDelete, "Ctrl+Del"},
      {scShift | vkInsert, "Shift+Ins"},
      {vkReturn, "Enter"},
      {scAlt | vkBack, "Alt+BkSp"},
      {vkEscape, "Esc"},
      {scCtrl | vkSpace, "Ctrl+Space"},
      {vkPrior, "PgUp"},
      {vkDown, "Down"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ShortCutToText(C.Key), C.Text);
    EXPECT_EQ(TextToShortCut(C.Text), C.Key);
  }
}

TEST(ShortCut, TextIsReadLoosely) {
  // Case, spaces around the parts and the order of modifiers do not matter when reading, though
  // writing uses one fixed form.
  EXPECT_EQ(TextToShortCut(" ctrl + shift + s "), scCtrl | scShift | 'S');
  EXPECT_EQ(TextToShortCut("alt+f4"), scAlt | (vkF1 + 3));
  EXPECT_EQ(TextToShortCut("Ctrl+Alt+Del"), scCtrl | scAlt | vkDelete);
}

TEST(ShortCut, TextThatNamesNoShortCutGivesNone) {
  for (const char* Text :
       {"", "Ctrl+", "Ctrl", "Hyper+S", "Ctrl+Ctrl+S", "F0", "F13", "F01", "F1x", "SS", "Ctrl++", "+", "Ctrl+S+T"}) {
    SCOPED_TRACE(Text);
    EXPECT_EQ(TextToShortCut(Text), 0);
  }
}

TEST(ShortCut, KeysWithoutNameHaveNoText) {
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(ShortCutToText(scCtrl), "");
  EXPECT_EQ(ShortCutToText(scCtrl | 0x01), "");
  // 0x100 would spill into the bits above the key byte, so the whole result is 0. An unknown
  // modifier bit, by contrast, is masked off and the key kept.
  EXPECT_EQ(ShortCut(0x100, scCtrl), 0) << "a key code wider than a byte was accepted";
  EXPECT_EQ(ShortCut('A', scCtrl | 0x1000), scCtrl | 'A') << "a bit that is no modifier got through";
}

TEST(ShortCut, LayoutValueNumberOrText) {
  using testlayout::Ident;
  using testlayout::Int;
  using testlayout::Str;
  EXPECT_EQ(LayoutShortCut(Int(scCtrl | 'W')), scCtrl | 'W');
  EXPECT_EQ(LayoutShortCut(Str("Ctrl+W")), scCtrl | 'W');
  EXPECT_EQ(LayoutShortCut(Str("")), 0);
  // 0x10000 is the first value that no longer fits in 16 bits.
  EXPECT_THROW(LayoutShortCut(Int(0x10000)), EConvertError);
  EXPECT_THROW(LayoutShortCut(Ident("CtrlW")), EConvertError);
  try {
    LayoutShortCut(Str("Ctrl+Nope"));
    FAIL() << "unknown key text accepted";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'Ctrl+Nope' is not a shortcut; write it as 'Ctrl+Shift+F9'");
  }
}

}  // namespace
