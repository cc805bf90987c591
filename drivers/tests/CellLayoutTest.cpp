/*
 * Tests how pixel layouts and text become character cells. A TCellScale holds the pixels of one
 * row and one column; FitCellScale chooses it for a form and a screen size, PlaceForm centres the
 * framed form with it, and ControlCells finds a control's cells in the client area. Wrapping
 * belongs to this because the choice of scale depends on whether wrapped captions fit their boxes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/CellLayout.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

namespace {

// WrapCells and WrapText give byte offsets and lengths, so Text has to be the very text that was
// wrapped.
std::vector<std::string> Pieces(std::string_view Text, const std::vector<TTextLine>& Lines) {
  std::vector<std::string> Out;
  for (const TTextLine& L : Lines) Out.emplace_back(Text.substr(L.Start, L.Length));
  return Out;
}

struct TRectCase {
  int Left, Top, Width, Height;
  // In the order Row, Col, Rows, Cols, while the pixel fields start with the column side, Left.
  TCellRect Expected;
};

// At 5 by 13 pixels a cell, as the dialogs are drawn.
TEST(CellScaleTest, BothEdgesAreRoundedSoNeighboursStayNeighbours) {
  const TCellScale Scale{5, 13};
  // The size is the difference of the rounded edges. For the list, 8 / 5 = 1.6 and 249 / 5 = 49.8
  // give columns 2 to 50, so 48; 32 / 13 = 2.46 and 161 / 13 = 12.38 give rows 2 to 12, so 10.
  const TRectCase Cases[] = {
      {96, 180, 75, 25, {14, 19, 2, 15}},   // OK: 19.2 .. 34.2 columns
      {176, 180, 75, 25, {14, 35, 2, 15}},  // Cancel, 5 pixels to its right: 35.2 .. 50.2, no overlap
      {8, 32, 241, 129, {2, 2, 10, 48}},    // the list
      {0, 0, 1, 1, {0, 0, 1, 1}},           // smaller than a cell is still one cell
      {12, 6, 0, 0, {0, 2, 1, 1}},          // an empty box too
  };
  for (const TRectCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Left) + "," + std::to_string(C.Top));
    EXPECT_EQ(Scale.ToCells(C.Left, C.Top, C.Width, C.Height), C.Expected);
  }
  const TCellRect Ok = Scale.ToCells(96, 180, 75, 25);
  const TCellRect Cancel = Scale.ToCells(176, 180, 75, 25);
  EXPECT_LE(Ok.Col + Ok.Cols, Cancel.Col);
}

struct TWrapCase {
  const char* Name;
  std::string Text;
  int Width;
  std::vector<std::string> Lines;
};

TEST(WrapTextTest, BreaksAtBlanksAndCutsOnlyWordsThatCannotFit) {
  // Width counts characters: in the row of two-byte characters, width 3 takes six bytes. With
  // width 0 a line still takes one character, or the wrapping would never end.
  const TWrapCase Cases[] = {
      {"empty text is one empty line", "", 10, {""}},
      {"fits exactly", "0123456789", 10, {"0123456789"}},
      {"word moves down", "one two three", 7, {"one two", "three"}},
      {"blanks at the break go", "one    two", 5, {"one", "two"}},
      {"leading blanks stay", "  indented text", 10, {"  indented", "text"}},
      {"a long word is cut", "abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
      {"line ends break", "first\nsecond line", 20, {"first", "second line"}},
      {"an empty paragraph is kept", "a\n\nb", 5, {"a", "", "b"}},
      {"trailing blanks are not drawn", "word   ", 10, {"word"}},
      {"a character is never cut", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", 3, {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4"}},
      {"no room still makes progress", "abc", 0, {"a", "b", "c"}},
  };
  for (const TWrapCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Pieces(C.Text, WrapCells(C.Text, C.Width)), C.Lines);
  }
}

TEST(WrapTextTest, MeasuresWithTheGivenMeasure) {
  // Every character two units wide: a line of width 8 holds four.
  const auto Double = [](std::string_view S) { return 2 * static_cast<int>(S.size()); };
  // "ab cd" measures 10 and is too wide for 8, so "ab" stands alone; "efgh" measures exactly 8 and
  // still fits.
  const std::string Text = "ab cd efgh";
  EXPECT_EQ(Pieces(Text, WrapText(Text, 8, Double)), (std::vector<std::string>{"ab", "cd", "efgh"}));
}

TEST(CellWidthTest, CountsCharactersNotBytes) {
  EXPECT_EQ(CellWidth("abc"), 3);
  // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
  // escape \xA4.
  EXPECT_EQ(CellWidth("\xC3\xA4"
                      "b"),
            2);
  EXPECT_EQ(CellWidth(""), 0);
}

// A dialog shaped like the About box: a wide wrapped label whose text needs narrow columns.
class TWideText : public TForm {
public:
  explicit TWideText(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetClientWidth(350);
    SetClientHeight(214);
    Text = new TLabel(this);
    Text->SetParent(this);
    // With the size fixed, the caption has to fit 329 by 41 pixels, which is what makes the scale
    // depend on the text.
    Text->SetAutoSize(false);
    Text->SetWordWrap(true);
    Text->SetBounds(8, 40, 329, 41);
    Text->SetCaption(
        "Use this Tavrin 6 add-on to enable and disable 'Library', 'Platform', and 'Deprecated\" warnings on a "
        "per-project basis. Uncheck any warning you do not want reported by the compiler.");
  }
  TLabel* Text = nullptr;
};

TEST(FitCellScaleTest, TakesTheCoarsestScaleAtWhichEveryTextFits) {
  TWideText Form(nullptr);
  const TCellScale Scale = FitCellScale(Form, 24, 80);
  EXPECT_EQ(Scale.PixelsPerRow, 13);
  EXPECT_EQ(Scale.PixelsPerCol, 5);
  // Pixels 8 to 337 become columns 2 to 67, so 65 of them, and 40 to 81 become rows 3 to 6.
  const TCellRect Box = ControlCells(*Form.Text, Scale);
  EXPECT_LE(WrapCells(Form.Text->Caption(), Box.Cols).size(), static_cast<std::size_t>(Box.Rows));
  // One step coarser and the text would not fit its three rows.
  const TCellScale Coarser{5.5, 13};
  // Here the label runs from column 1 to 61: 60 columns instead of 65, with the rows unchanged.
  const TCellRect Narrow = ControlCells(*Form.Text, Coarser);
  EXPECT_GT(WrapCells(Form.Text->Caption(), Narrow.Cols).size(), static_cast<std::size_t>(Narrow.Rows));
}

TEST(FitCellScaleTest, ANarrowScreenGetsTheFinestScaleThatStillFitsIt) {
  TWideText Form(nullptr);
  // 60 columns hold 350 pixels from 6 pixels a column on (58 + the frame).
  const TCellScale Scale = FitCellScale(Form, 24, 60);
  // At 5.5 pixels the client would take 64 columns, 66 with the frame; at 6 it takes 58, which
  // makes exactly 60.
  EXPECT_EQ(Scale.PixelsPerCol, 6);
  EXPECT_LE(PlaceForm(Form, 24, 60).Outer.Cols, 60);
}

TEST(FitCellScaleTest, AShortScreenGetsTallerRows) {
  TWideText Form(nullptr);
  // At 13 pixels a row the form needs 16 rows and 2 for the frame, 18 in all, so only taller rows
  // bring it down to 12.
  const TFormPlacement Where = PlaceForm(Form, 12, 100);
  EXPECT_LE(Where.Outer.Rows, 12);
  EXPECT_GT(Where.Scale.PixelsPerRow, 13);
}

TEST(FitCellScaleTest, AFormTooWideForAnyScaleGetsTheCoarsest) {
  TWideText Form(nullptr);
  // Even at 8 pixels the client takes 44 columns, so the caller gets a scale at which the form is
  // wider than the screen, not an error.
  EXPECT_EQ(FitCellScale(Form, 24, 20).PixelsPerCol, 8);
}

TEST(PlaceFormTest, CentresTheFrameAndPutsTheClientOneCellInside) {
  TWideText Form(nullptr);
  const TFormPlacement Where = PlaceForm(Form, 30, 100);
  // 350 / 5 is 70 columns and 214 / 13 = 16.46 rounds to 16 rows; the frame adds one cell on each
  // side.
  EXPECT_EQ(Where.Outer.Cols, 70 + 2);
  EXPECT_EQ(Where.Outer.Rows, 16 + 2);
  EXPECT_EQ(Where.Outer.Col, (100 - 72) / 2);
  EXPECT_EQ(Where.Outer.Row, (30 - 18) / 2);
  EXPECT_EQ(Where.Client, (TCellRect{Where.Outer.Row + 1, Where.Outer.Col + 1, 16, 70}));
}

TEST(ControlCellsTest, AddsUpTheParentsAndTheirInsides) {
  TForm Form(nullptr);
  auto* Group = new TWinControl(&Form);
  Group->SetParent(&Form);
  Group->SetBounds(20, 26, 100, 52);
  auto* Inner = new TButton(&Form);
  Inner->SetParent(Group);
  Inner->SetBounds(10, 13, 50, 26);
  // A check list's client is two pixels inside its frame.
  auto* List = new TCheckListBox(&Form);
  List->SetParent(&Form);
  List->SetBounds(100, 0, 50, 50);
  auto* InList = new TLabel(&Form);
  InList->SetParent(List);
  InList->SetBounds(8, 11, 10, 13);
  const TCellScale Scale{10, 13};
  // Left is 20 + 10 = 30 and top 26 + 13 = 39 pixels, which is column 3, row 3; the far edges, 80
  // and 65, give column 8 and row 5.
  EXPECT_EQ(ControlCells(*Inner, Scale), (TCellRect{3, 3, 2, 5}));
  // The two pixels count in both directions: 100 + 2 + 8 = 110 is column 11, and 0 + 2 + 11 = 13
  // is row 1.
  EXPECT_EQ(ControlCells(*InList, Scale), (TCellRect{1, 11, 1, 1}));
}

}  // namespace
