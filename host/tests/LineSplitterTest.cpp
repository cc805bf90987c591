// Cutting a compiler's output into lines, however it arrives and however long its lines are.
#include "host/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::vector<std::string>& Pieces, std::size_t MaxLine) {
  std::vector<std::string> Lines;
  TLineSplitter Splitter([&](std::string Line) { Lines.push_back(std::move(Line)); }, MaxLine);
  for (const std::string& Piece : Pieces) Splitter.Add(Piece);
  Splitter.Finish();
  return Lines;
}

TEST(LineSplitter, LinesComeWholeHoweverThePiecesFall) {
  const struct {
    const char* Name;
    std::vector<std::string> Pieces;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"nothing", {}, {}},
      {"one piece", {"a\nb\r\n\nc"}, {"a", "b", "", "c"}},
      {"a break between pieces", {"ab", "\ncd", "\n"}, {"ab", "cd"}},
      {"a CR and its LF apart", {"x\r", "\ny"}, {"x", "y"}},
      {"a lone CR at the end", {"z\r"}, {"z"}},
      {"only a CR", {"\r"}, {""}},
      {"a line at exactly the limit", {"12345678\n"}, {"12345678"}},
      {"a CRLF line at the limit", {"12345678\r\n"}, {"12345678 [line cut: 1 more bytes left out]"}},
      {"one byte over", {"123456789\nnext"}, {"12345678 [line cut: 1 more bytes left out]", "next"}},
      {"long, in many pieces",
       {"1234", "5678", "9abc", "def\n", "ok\n"},
       {"12345678 [line cut: 7 more bytes left out]", "ok"}},
      {"long at the end, no break", {"123456789abc"}, {"12345678 [line cut: 4 more bytes left out]"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Split(C.Pieces, 8), C.Lines);
  }
}

// The compiler bridge reads 4 KB at a time: a line of 64 MB without a break is kept to its first
// megabyte, and what follows it is a line of its own.
TEST(LineSplitter, AHugeLineIsKeptCutAndTheNextLineIsWhole) {
  const std::string Piece(4096, 'x');
  std::vector<std::string> Lines;
  std::size_t Largest = 0;
  TLineSplitter Splitter([&](std::string Line) { Lines.push_back(std::move(Line)); });
  for (int I = 0; I < 64 * 256; ++I) Splitter.Add(Piece);
  Splitter.Add("\nhello.tpr(3,1) Warning: (5043) after it\n");
  Splitter.Finish();
  for (const std::string& L : Lines) Largest = std::max(Largest, L.size());
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], std::string(TLineSplitter::MaxLineBytes, 'x') +
                          TLineSplitter::CutMarker(64u * 1024 * 1024 - TLineSplitter::MaxLineBytes));
  EXPECT_EQ(Lines[1], "hello.tpr(3,1) Warning: (5043) after it");
}

}  // namespace
