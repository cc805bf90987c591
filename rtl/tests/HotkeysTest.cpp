/*
 * Table-driven checks of how "&" in a caption marks a hotkey: the text shown, the letter and its
 * position.
 */
#include <gtest/gtest.h>

#include "rtl/Hotkeys.h"

namespace {

TEST(Hotkey, StripAndLetter) {
  struct TCase {
    const char* Caption;
    const char* Stripped;
    // Upper-cased; 0 when no single "&" stands before a character.
    char Letter;
  };
  // In "&&&Both" the first pair shows as one "&" and the third marks B; of two marks, as in
  // "&a&b", the first counts.
  const TCase Cases[] = {
      {"&File", "File", 'F'},
      {"E&xit", "Exit", 'X'},
      {"Save && Close", "Save & Close", 0},
      {"&&&Both", "&Both", 'B'},
      {"Warnings...", "Warnings...", 0},
      {"", "", 0},
      {"Trailing&", "Trailing", 0},
      {"&a&b", "ab", 'A'},
      {"&1 Recent", "1 Recent", '1'},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Caption);
    EXPECT_EQ(StripHotkey(C.Caption), C.Stripped);
    EXPECT_EQ(GetHotkey(C.Caption), C.Letter);
  }
}

TEST(HotkeyIndexTest, PointsAtTheMarkedLetterOfTheShownText) {
  const struct {
    const char* Caption;
    // Counts in the stripped text: "A&&B &C" shows as "A&B C", so C is at 4; -1 means no mark.
    int Index;
  } Cases[] = {
      {"&About...", 0}, {"Compiler &Warnings:", 9}, {"Save && Close", -1}, {"A&&B &C", 4}, {"trailing &", -1}, {"", -1},
      {"no mark", -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Caption);
    EXPECT_EQ(HotkeyIndex(C.Caption), C.Index);
  }
}

}  // namespace
