/*
 * Breaks text, fills and frames into single cells and hands each one that passes Visible to
 * PutCell, so clipping happens in one place, before anything is stored. TCellGrid's PutCell keeps
 * the cells in memory with glyphs as ASCII, and its other methods read them back as lines, whole
 * text, attributes or search results.
 */
#include "drivers/CellCanvas.h"

#include <algorithm>

namespace {

// Counts the lead byte plus the UTF-8 continuation bytes (10xxxxxx) after it: C3 A9 gives 2. Pos
// must lie inside Text; the result is at least 1, so callers' loops advance even on malformed
// bytes.
std::size_t CharLength(std::string_view Text, std::size_t Pos) noexcept {
  std::size_t End = Pos + 1;
  while (End < Text.size() && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) ++End;
  return End - Pos;
}

}  // namespace

std::string_view GlyphCharacter(TGlyph Glyph, bool LineCharacters) noexcept {
  switch (Glyph) {
    case glNone:
      return " ";
    case glHLine:
      return LineCharacters ? "\u2500" : "-";
    case glVLine:
      return LineCharacters ? "\u2502" : "|";
    case glTopLeft:
      return LineCharacters ? "\u250C" : "+";
    case glTopRight:
      return LineCharacters ? "\u2510" : "+";
    case glBottomLeft:
      return LineCharacters ? "\u2514" : "+";
    case glBottomRight:
      return LineCharacters ? "\u2518" : "+";
    case glTeeLeft:
      return LineCharacters ? "\u251C" : "+";
    case glTeeRight:
      return LineCharacters ? "\u2524" : "+";
    case glArrowUp:
      return LineCharacters ? "\u2191" : "^";
    case glArrowDown:
      return LineCharacters ? "\u2193" : "v";
  }
  return " ";
}

bool TCellCanvas::Visible(int Row, int Col) const noexcept {
  return Row >= 0 && Col >= 0 && Row < Rows() && Col < Cols() && FClip.Contains(Row, Col);
}

void TCellCanvas::Text(int Row, int Col, std::string_view Text, TCellAttr Attr) {
  // Col moves on for hidden characters too, so text starting at column -2 shows from its third
  // character in column 0. Nothing wraps.
  for (std::size_t I = 0; I < Text.size(); ++Col) {
    const std::size_t N = CharLength(Text, I);
    // Control characters would move the terminal's cursor: they show as blanks.
    const unsigned char First = static_cast<unsigned char>(Text[I]);
    const std::string_view Character = First < 0x20 || First == 0x7F ? std::string_view(" ") : Text.substr(I, N);
    if (Visible(Row, Col)) PutCell(Row, Col, Character, glNone, Attr);
    I += N;
  }
}

void TCellCanvas::Glyph(int Row, int Col, TGlyph Glyph, TCellAttr Attr) {
  if (Visible(Row, Col)) PutCell(Row, Col, {}, Glyph, Attr);
}

void TCellCanvas::Fill(const TCellRect& Box, TCellAttr Attr) {
  for (int R = Box.Row; R < Box.Row + Box.Rows; ++R)
    for (int C = Box.Col; C < Box.Col + Box.Cols; ++C)
      if (Visible(R, C)) PutCell(R, C, " ", glNone, Attr);
}

void TCellCanvas::Frame(const TCellRect& Box, TCellAttr Attr) {
  // Opposite edges need separate rows and columns; a 2 by 2 box is just its four corners.
  if (Box.Rows < 2 || Box.Cols < 2) return;
  const int Bottom = Box.Row + Box.Rows - 1;
  const int Right = Box.Col + Box.Cols - 1;
  for (int C = Box.Col + 1; C < Right; ++C) {
    Glyph(Box.Row, C, glHLine, Attr);
    Glyph(Bottom, C, glHLine, Attr);
  }
  // The edges stop short of the corners: with Row 2 and Rows 4, Bottom is 5 and the sides fill
  // rows 3 and 4. Cells inside the frame stay as they were.
  for (int R = Box.Row + 1; R < Bottom; ++R) {
    Glyph(R, Box.Col, glVLine, Attr);
    Glyph(R, Right, glVLine, Attr);
  }
  Glyph(Box.Row, Box.Col, glTopLeft, Attr);
  Glyph(Box.Row, Right, glTopRight, Attr);
  Glyph(Bottom, Box.Col, glBottomLeft, Attr);
  Glyph(Bottom, Right, glBottomRight, Attr);
}

// Replaces the previous clip rather than intersecting with it, so nested clips must be combined by
// the caller.
void TCellCanvas::SetClip(const TCellRect& Box) noexcept { FClip = Box; }

// The box is 1048576 cells each way, leaving the canvas's own size as the practical limit in
// Visible.
void TCellCanvas::ResetClip() noexcept { FClip = TCellRect{0, 0, 1 << 20, 1 << 20}; }

// ---------------------------------------------------------------------------------------------
// TCellGrid

TCellGrid::TCellGrid(int ARows, int ACols)
    : FRows(std::max(0, ARows)), FCols(std::max(0, ACols)), FCells(static_cast<std::size_t>(FRows * FCols)) {}

void TCellGrid::PutCell(int Row, int Col, std::string_view Character, TGlyph Glyph, TCellAttr Attr) {
  TCell& Cell = At(Row, Col);
  Cell.Attr = Attr;
  // Copied into a string because the view may point into the caller's text.
  Cell.Character = std::string(Glyph == glNone ? Character : GlyphCharacter(Glyph, false));
}

std::string TCellGrid::Line(int Row) const {
  std::string S;
  if (Row < 0 || Row >= FRows) return S;
  for (int C = 0; C < FCols; ++C) S += At(Row, C).Character;
  return S;
}

std::string TCellGrid::Text() const {
  std::string S;
  for (int R = 0; R < FRows; ++R) {
    std::string L = Line(R);
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    L.erase(L.find_last_not_of(' ') + 1);
    S += L;
    if (R + 1 < FRows) S += '\n';
  }
  return S;
}

const TCellAttr& TCellGrid::Attr(int Row, int Col) const {
  if (Row < 0 || Row >= FRows || Col < 0 || Col >= FCols)
    throw EListError("Cell " + std::to_string(Row) + "," + std::to_string(Col) + " is outside the grid");
  return At(Row, Col).Attr;
}

// Takes the first match from the top, within a single row; Row and Col stay untouched when there
// is none.
bool TCellGrid::Find(std::string_view Needle, int& Row, int& Col) const {
  for (int R = 0; R < FRows; ++R) {
    const std::string L = Line(R);
    const std::size_t Pos = L.find(Needle);
    if (Pos == std::string::npos) continue;
    Row = R;
    // Pos counts bytes, which differ from cells after multi-byte characters, so the text before
    // the match is measured instead.
    Col = CellWidth(std::string_view(L).substr(0, Pos));
    return true;
  }
  return false;
}
