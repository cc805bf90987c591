// Forms in character cells: the scale from layout pixels to cells, and text broken into lines.
//
// A terminal cell is far coarser than a pixel, and a dialog's texts were measured in a
// proportional font. The scale is fitted to each form: rows are the form's text height, and
// columns as narrow as the texts need so that each caption and each wrapped label still fits
// its box (about 5 pixels a column for the 8-point dialog font).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TControl;
class TCustomForm;

struct TCellRect {
  int Row = 0;
  int Col = 0;
  int Rows = 0;
  int Cols = 0;

  bool Contains(int ARow, int ACol) const noexcept {
    return ARow >= Row && ARow < Row + Rows && ACol >= Col && ACol < Col + Cols;
  }
  friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

struct TCellScale {
  double PixelsPerCol = 5;
  double PixelsPerRow = 13;

  // A pixel rectangle in cells: both edges rounded, so neighbours stay neighbours; at least
  // one cell each way.
  TCellRect ToCells(int Left, int Top, int Width, int Height) const noexcept;
  int Cols(int Pixels) const noexcept;
  int Rows(int Pixels) const noexcept;
};

// Where a form goes in cells: its outer box (the frame and the caption line) and its client
// area, one cell inside the frame on every side.
struct TFormPlacement {
  TCellScale Scale;
  TCellRect Outer;
  TCellRect Client;
};

// The scale for Form on a screen of that size: the coarsest that lets every text fit, among
// those with which the form fits the screen (or, when none does, the finest there is).
TCellScale FitCellScale(const TCustomForm& Form, int ScreenRows, int ScreenCols);
// The form at its fitted scale, centred on the screen.
TFormPlacement PlaceForm(const TCustomForm& Form, int ScreenRows, int ScreenCols);
// A control's box relative to its form's client area: its pixels, added up through its
// parents (a check list's frame included), then scaled.
TCellRect ControlCells(const TControl& Control, const TCellScale& Scale);

// The number of characters of a UTF-8 text, each taken as one cell.
int CellWidth(std::string_view Text) noexcept;

// A line of wrapped text: a piece of the text, by byte offset and length.
struct TTextLine {
  std::size_t Start = 0;
  std::size_t Length = 0;
};

// Breaks Text into lines no wider than MaxWidth as Measure counts: at blanks (which are
// dropped at the break), and inside a word only when the word alone is too wide. Line ends in
// the text always break. An empty text is one empty line.
std::vector<TTextLine> WrapText(std::string_view Text, int MaxWidth,
                                const std::function<int(std::string_view)>& Measure);
// The same, counting cells.
std::vector<TTextLine> WrapCells(std::string_view Text, int MaxWidth);
