#include "rtl/LineScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What the searches must find, one byte at a time.
size_t ExpectedLineStart(const std::string& Text, char Prev, const TLineFilter& Filter) {
  for (size_t I = 0; I < Text.size(); ++I)
    if (Filter.Passes(I == 0 ? Prev : Text[I - 1], Text[I])) return I;
  return Text.size();
}

size_t ExpectedBracket(const std::string& Text, std::string_view Next) {
  for (size_t I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != '[') continue;
    // Folded, TAB reads as ")" and a space as NUL does.
    const char C = static_cast<char>(Text[I + 1] | 0x20);
    if (C == ' ' || C == ')') return I;
    for (char N : Next)
      if (C == (N | 0x20)) return I;
  }
  return Text.size() - 1;  // the last byte stands for the one after the searched ones
}

// Texts that put line ends, blanks and brackets at every place of the blocks the searches step by.
std::vector<std::string> Texts() {
  std::vector<std::string> All;
  for (const std::string_view Piece : std::initializer_list<std::string_view>{
           "\n[W", "[)", std::string_view("[\0", 2), "[\x97", "[i", "\r\n W", "\rw", "\r\n\r\n[ ", "\n\t[", "[]\r\n",
           "\n;w", "\n\n", "\nU", "\n\xc3", "\n\xd3"})
    for (size_t At = 0; At < 70; ++At) All.push_back(std::string(At, 'x') + std::string(Piece) + std::string(70, 'x'));
  std::mt19937 Random(11);
  const char Alphabet[] = "\n\r \t[]awAWuUx=;\xc3\xe3)i\0";
  for (int N = 0; N < 400; ++N) {
    std::string Text(Random() % 300, 'x');
    for (char& C : Text) C = Alphabet[Random() % (sizeof Alphabet - 1)];
    All.push_back(Text);
  }
  return All;
}

}  // namespace

// A filter passes blanks, "[" and the bytes it was given, letters in either case, and nothing else:
// a byte above 127 is not a letter, and its set lies apart from the one of the byte 128 below it.
TEST(LineScan, KeyLinesPassExactlyTheirFirstBytes) {
  const std::string_view Sets[] = {"", "w", "Su", "=", "\xc3", "\xc3\x43", "az09AZ"};
  for (std::string_view Firsts : Sets) {
    const TLineFilter Filter = TLineFilter::KeyLines(Firsts);
    for (int B = 0; B < 256; ++B) {
      const char C = static_cast<char>(B);
      bool Expected = C == ' ' || C == '\t' || C == '[';
      for (char F : Firsts) {
        const auto Fold = [](char X) { return X >= 'A' && X <= 'Z' ? static_cast<char>(X + 32) : X; };
        Expected = Expected || Fold(F) == Fold(C);
      }
      ASSERT_EQ(Filter.Starts(C), Expected) << "byte " << B << " for \"" << Firsts << "\"";
    }
  }
  EXPECT_TRUE(TLineFilter::AnyLine().Passes('\n', 'q'));
  EXPECT_FALSE(TLineFilter::Headers().Passes('\n', 'q'));
}

// The wide, the narrow and the plain searches find what the definition says, on every text.
TEST(LineScan, EveryWidthFindsWhatTheDefinitionSays) {
  const TLineFilter Filters[] = {TLineFilter::AnyLine(),        TLineFilter::Headers(),
                                 TLineFilter::KeyLines("w"),    TLineFilter::KeyLines("A"),
                                 TLineFilter::KeyLines("="),    TLineFilter::KeyLines("wU"),
                                 TLineFilter::KeyLines("\xc3"), TLineFilter::KeyLines("sSuxa=")};
  // Table lookups and plain compares: "i" and "y" share their low four bits with the blanks, "\xd7"
  // is above 127 (with the low bits of "W").
  const std::string_view Nexts[] = {"w", "]\r\n", "", "A", "i", "y", "\xd7", ")", "["};
  for (const std::string& Text : Texts())
    for (const TScanWidth Width : {TScanWidth::Plain, TScanWidth::Narrow, TScanWidth::Wide}) {
      SCOPED_TRACE("width " + std::to_string(static_cast<int>(Width)) + ", text of " + std::to_string(Text.size()));
      for (const char Prev : {'\n', 'x', '\r'})
        for (const TLineFilter& Filter : Filters)
          ASSERT_EQ(FindLineStart(Text.data(), Text.size(), Prev, Filter, Width),
                    ExpectedLineStart(Text, Prev, Filter));
      if (Text.empty()) continue;
      for (std::string_view Next : Nexts)
        ASSERT_EQ(FindBracketBefore(Text.data(), Text.size() - 1, Next, Width), ExpectedBracket(Text, Next))
            << "next " << Next;
    }
}
