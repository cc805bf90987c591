#include "rtl/LineScan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

// Texts that put line ends, blanks and brackets at every place of the blocks the searches step by
// (up to two of 64 bytes, and the bytes after them that the widest search reads as a tail).
std::vector<std::string> Texts() {
  std::vector<std::string> All;
  for (const std::string_view Piece : std::initializer_list<std::string_view>{
           "\n[W", "[)", std::string_view("[\0", 2), "[\x97", "[i", "\r\n W", "\rw", "\r\n\r\n[ ", "\n\t[", "[]\r\n",
           "\n;w", "\n\n", "\nU", "\n\xc3", "\n\xd3", "\xff\xff[\xf7"})
    for (size_t At = 0; At < 200; ++At) All.push_back(std::string(At, 'x') + std::string(Piece) + std::string(70, 'x'));
  std::mt19937 Random(11);
  const char Alphabet[] = "\n\r \t[]awAWuUx=;\xc3\xe3)i\xd7\xff\0";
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

const TLineFilter Filters[] = {TLineFilter::AnyLine(),        TLineFilter::Headers(),
                               TLineFilter::KeyLines("w"),    TLineFilter::KeyLines("A"),
                               TLineFilter::KeyLines("="),    TLineFilter::KeyLines("wU"),
                               TLineFilter::KeyLines("\xc3"), TLineFilter::KeyLines("sSuxa=")};
// Table lookups and plain compares: "i" and "y" share their low four bits with the blanks, "\xd7"
// is above 127 (with the low bits of "W"), "\xa0" and "\xa9" are the blanks with the top bit set.
const std::string_view Nexts[] = {"w", "]\r\n", "", "A", "i", "y", "\xd7", ")", "[", "\xa0", "\xa9"};

class LineScanWidth : public testing::TestWithParam<TScanWidth> {
protected:
  void SetUp() override {
    if (GetParam() > WidestScan()) GTEST_SKIP() << "this processor does not run the searches this wide";
  }
};

// Every search finds what the definition says, on every text.
TEST_P(LineScanWidth, FindsWhatTheDefinitionSays) {
  const TScanWidth Width = GetParam();
  for (const std::string& Text : Texts()) {
    SCOPED_TRACE("text of " + std::to_string(Text.size()));
    for (const char Prev : {'\n', 'x', '\r'})
      for (const TLineFilter& Filter : Filters)
        ASSERT_EQ(FindLineStart(Text.data(), Text.size(), Prev, Filter, Width), ExpectedLineStart(Text, Prev, Filter));
    if (Text.empty()) continue;
    for (std::string_view Next : Nexts)
      ASSERT_EQ(FindBracketBefore(Text.data(), Text.size() - 1, Next, Width), ExpectedBracket(Text, Next))
          << "next " << Next;
  }
}

// A search reads nothing past what it may: a text that ends where an unreadable page begins,
// of every length up to a few blocks, the byte before it readable.
TEST_P(LineScanWidth, ReadsNothingPastTheEnd) {
  const auto Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* const Mapped = mmap(nullptr, 2 * Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(Mapped, MAP_FAILED);
  char* const End = static_cast<char*>(Mapped) + Page;
  ASSERT_EQ(mprotect(End, Page, PROT_NONE), 0);
  for (size_t Size = 1; Size <= 300; ++Size) {
    // No line start passes and no bracket is followed by a wanted byte: each search reads to the end.
    char* const Data = End - Size;
    std::fill(Data - 1, End, 'x');
    for (size_t I = 0; I < Size; I += 7) Data[I] = I % 2 != 0 ? '\n' : '[';
    ASSERT_EQ(FindLineStart(Data, Size, 'x', TLineFilter::KeyLines("q"), GetParam()), Size);
    ASSERT_EQ(FindBracketBefore(Data, Size - 1, "w", GetParam()), Size - 1);
    ASSERT_EQ(FindBracketBefore(Data, Size - 1, "]\r\n", GetParam()), Size - 1);
  }
  munmap(Mapped, 2 * Page);
}

INSTANTIATE_TEST_SUITE_P(LineScan, LineScanWidth,
                         testing::Values(TScanWidth::Plain, TScanWidth::Narrow, TScanWidth::Wide, TScanWidth::Full),
                         [](const testing::TestParamInfo<TScanWidth>& Info) {
                           switch (Info.param) {
                             case TScanWidth::Plain:
                               return "Plain";
                             case TScanWidth::Narrow:
                               return "Narrow";
                             case TScanWidth::Wide:
                               return "Wide";
                             case TScanWidth::Full:
                               return "Full";
                           }
                           return "Unknown";
                         });
