// A grid of character cells to draw on: the terminal, or a grid in memory for tests.
//
// Drawing is clipped to the canvas and to the current clip box. A cell holds one character
// (a UTF-8 sequence) or one of the line glyphs, which each canvas draws its own way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drivers/CellLayout.h"
#include "rtl/Controls.h"

enum TCellStyle { csBold, csUnderline, csReverse, csDim };
using TCellStyles = TEnumSet<TCellStyle>;

// What a cell is part of; each canvas gives the roles its colours (or none).
enum TColorRole {
  crScreen,  // the IDE's background
  crMenuBar,
  crMenu,          // an open menu
  crMenuSelected,  // its selected item
  crDialog,        // a dialog's face and texts
  crDialogTitle,   // the caption of the dialog that has the input
  crControl,       // a list's inside
  crFocus,         // the focused control, or the selected item of a focused list
  crSelected,      // the selected item of a list without the focus
  crStatus,        // the status line
};

struct TCellAttr {
  TColorRole Role = crScreen;
  TCellStyles Styles;
  friend bool operator==(const TCellAttr& L, const TCellAttr& R) noexcept {
    return L.Role == R.Role && L.Styles == R.Styles;
  }
};

enum TGlyph {
  glNone,
  glHLine,
  glVLine,
  glTopLeft,
  glTopRight,
  glBottomLeft,
  glBottomRight,
  glTeeLeft,   // a line across a frame meets its left side
  glTeeRight,  // and its right side
  glArrowUp,
  glArrowDown,
};

// A glyph as one character: a line character (UTF-8), or with LineCharacters false the ASCII
// that shows everywhere ('-', '|', '+', '^', 'v').
std::string_view GlyphCharacter(TGlyph Glyph, bool LineCharacters) noexcept;

class TCellCanvas {
public:
  TCellCanvas() = default;
  TCellCanvas(const TCellCanvas&) = delete;
  TCellCanvas& operator=(const TCellCanvas&) = delete;
  virtual ~TCellCanvas() = default;

  virtual int Rows() const noexcept = 0;
  virtual int Cols() const noexcept = 0;

  // Text from Row, Col onwards, one cell a character, cut at the clip box.
  void Text(int Row, int Col, std::string_view Text, TCellAttr Attr);
  void Glyph(int Row, int Col, TGlyph Glyph, TCellAttr Attr);
  void Fill(const TCellRect& Box, TCellAttr Attr);
  // A single line around the inside edge of Box.
  void Frame(const TCellRect& Box, TCellAttr Attr);

  // Drawing outside Box (and outside the canvas) is dropped until the clip is reset.
  void SetClip(const TCellRect& Box) noexcept;
  void ResetClip() noexcept;
  const TCellRect& Clip() const noexcept { return FClip; }

  // Where the terminal's cursor shows after the drawing: the focused control; -1 hides it.
  void SetCursor(int Row, int Col) noexcept {
    FCursorRow = Row;
    FCursorCol = Col;
  }
  int CursorRow() const noexcept { return FCursorRow; }
  int CursorCol() const noexcept { return FCursorCol; }

protected:
  // One cell, inside the canvas and the clip. Character is one UTF-8 character when Glyph is
  // glNone.
  virtual void PutCell(int Row, int Col, std::string_view Character, TGlyph Glyph, TCellAttr Attr) = 0;

private:
  bool Visible(int Row, int Col) const noexcept;

  TCellRect FClip{0, 0, 1 << 20, 1 << 20};
  int FCursorRow = -1;
  int FCursorCol = -1;
};

// A canvas in memory: what a terminal would show, for tests and for reading back.
class TCellGrid : public TCellCanvas {
public:
  TCellGrid(int ARows, int ACols);

  int Rows() const noexcept override { return FRows; }
  int Cols() const noexcept override { return FCols; }

  // A row as text; glyphs in ASCII (GlyphCharacter without line characters).
  std::string Line(int Row) const;
  using TCellCanvas::Text;
  // Every row, joined by line ends, trailing blanks removed.
  std::string Text() const;
  const TCellAttr& Attr(int Row, int Col) const;
  // Where Needle first shows, searching row by row; false when it does not.
  bool Find(std::string_view Needle, int& Row, int& Col) const;

protected:
  void PutCell(int Row, int Col, std::string_view Character, TGlyph Glyph, TCellAttr Attr) override;

private:
  struct TCell {
    std::string Character = " ";
    TCellAttr Attr;
  };
  TCell& At(int Row, int Col) { return FCells[static_cast<std::size_t>(Row * FCols + Col)]; }
  const TCell& At(int Row, int Col) const { return FCells[static_cast<std::size_t>(Row * FCols + Col)]; }

  int FRows;
  int FCols;
  std::vector<TCell> FCells;
};
