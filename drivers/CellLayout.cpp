/*
 * Fits a form to a grid of character cells and breaks texts into lines. PlaceForm asks
 * FitCellScale for a scale, which tries column widths from coarse to fine while TextsFit and its
 * visitor walk the control tree to see whether the texts have room. ControlCells is the shared
 * step from a control's pixels to cells, so the fit is judged on the same boxes that are later
 * drawn. WrapText returns byte offsets into the caller's text and leaves measuring to a function.
 */
#include "drivers/CellLayout.h"

#include <algorithm>
#include <cmath>

#include "rtl/CheckLst.h"
#include "rtl/Edit.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/StdCtrls.h"

namespace {

int RoundDiv(int Pixels, double Scale) noexcept { return static_cast<int>(std::lround(Pixels / Scale)); }

// Room a button's caption needs besides its letters: brackets and a blank on each side.
constexpr int ButtonDecoration = 4;
// A check list item's "[x] " before its text, and the list's frame.
constexpr int CheckDecoration = 4;
constexpr int ListFrame = 1;

bool TextsFit(const TWinControl& Parent, const TCellScale& Scale);

// Whether one control's own text fits its cells, and its children's theirs.
class TTextFit final : public IControlVisitor {
public:
  explicit TTextFit(const TCellScale& Scale) : FScale(Scale) {}

  // The flag is set anew because TextsFit uses one visitor for all children of a parent. Accept
  // then leads to the Visit for the control's kind, which leaves its verdict in FFits.
  bool Fits(const TControl& C) {
    FFits = true;
    C.Accept(*this);
    return FFits;
  }

  void Visit(const TLabel& Label) override {
    const TCellRect R = ControlCells(Label, FScale);
    const std::string Text = Label.DisplayText();
    if (Label.WordWrap()) {
      FFits = static_cast<int>(WrapCells(Text, R.Cols).size()) <= R.Rows;
    } else {
      FFits = CellWidth(Text) <= R.Cols;
    }
  }
  void Visit(const TButton& Button) override {
    FFits = CellWidth(StripHotkey(Button.Caption())) + ButtonDecoration <= ControlCells(Button, FScale).Cols &&
            TextsFit(Button, FScale);
  }
  void Visit(const TCheckListBox& List) override {
    const TCellRect R = ControlCells(List, FScale);
    // A list 20 columns wide has 18 inside its frame and 14 after the tick mark, so an item of 15
    // characters fails the fit.
    for (int Item = 0; Item < List.Items().Count(); ++Item)
      if (CheckDecoration + CellWidth(List.Items()[Item]) > R.Cols - 2 * ListFrame) {
        FFits = false;
        return;
      }
    FFits = TextsFit(List, FScale);
  }
  // Typed text scrolls inside its box; the box needs one cell and the cursor's.
  void Visit(const TEdit& Edit) override { FFits = ControlCells(Edit, FScale).Cols >= 2; }
  void Visit(const TWinControl& Group) override { FFits = TextsFit(Group, FScale); }
  void Visit(const TControl&) override { FFits = true; }

private:
  const TCellScale& FScale;
  bool FFits = true;
};

bool TextsFit(const TWinControl& Parent, const TCellScale& Scale) {
  TTextFit Fit(Scale);
  for (int I = 0; I < Parent.ControlCount(); ++I) {
    // A hidden control is passed over with its children, so it can't force a finer scale.
    const TControl* C = Parent.Controls(I);
    if (C->Visible() && !Fit.Fits(*C)) return false;
  }
  return true;
}

TCellRect OuterCells(const TCustomForm& Form, const TCellScale& Scale) {
  // Two more cells each way for the frame. The caption goes on the top frame line and needs no row
  // of its own: 400 pixels at 8 a column give 50 + 2 = 52 columns.
  return TCellRect{0, 0, Scale.Rows(Form.ClientHeight()) + 2, Scale.Cols(Form.ClientWidth()) + 2};
}

bool FitsScreen(const TCellRect& Outer, int ScreenRows, int ScreenCols) {
  return Outer.Rows <= ScreenRows && Outer.Cols <= ScreenCols;
}

bool IsBlank(char C) noexcept { return C == ' ' || C == '\t'; }

}  // namespace

TCellRect TCellScale::ToCells(int Left, int Top, int Width, int Height) const noexcept {
  TCellRect R;
  R.Col = RoundDiv(Left, PixelsPerCol);
  R.Row = RoundDiv(Top, PixelsPerRow);
  // The width is the distance between the rounded edges. At 5 pixels a column, Left 7 and Width 12
  // run from column 1 to 4, so 3 cells, and a neighbour at pixel 19 starts at column 4. Rounding
  // the width alone would give 2 and leave a gap.
  R.Cols = std::max(1, RoundDiv(Left + Width, PixelsPerCol) - R.Col);
  R.Rows = std::max(1, RoundDiv(Top + Height, PixelsPerRow) - R.Row);
  return R;
}

int TCellScale::Cols(int Pixels) const noexcept { return std::max(1, RoundDiv(Pixels, PixelsPerCol)); }

int TCellScale::Rows(int Pixels) const noexcept { return std::max(1, RoundDiv(Pixels, PixelsPerRow)); }

TCellScale FitCellScale(const TCustomForm& Form, int ScreenRows, int ScreenCols) {
  const int TextHeight = std::max(1, Form.TextHeight());
  TCellScale Scale;
  // Rows: one text line a row, coarser only when the form is too tall for the screen.
  Scale.PixelsPerRow = TextHeight;
  while (Scale.PixelsPerRow < 4.0 * TextHeight && OuterCells(Form, Scale).Rows > ScreenRows) Scale.PixelsPerRow += 1;

  bool FoundFit = false;
  TCellScale FinestOnScreen;
  // Fewer pixels a column mean more columns: 320 pixels take 40 columns at 8.0 and 80 at 4.0. The
  // first scale that holds the texts wins; failing that, the last one with which the form was
  // still within the screen is kept.
  for (double PerCol = 8.0; PerCol >= 4.0; PerCol -= 0.5) {
    TCellScale Try = Scale;
    Try.PixelsPerCol = PerCol;
    if (!FitsScreen(OuterCells(Form, Try), ScreenRows, ScreenCols)) continue;
    if (TextsFit(Form, Try)) return Try;
    FinestOnScreen = Try;
    FoundFit = true;
  }
  if (FoundFit) return FinestOnScreen;
  Scale.PixelsPerCol = 8.0;  // nothing fits: the smallest picture loses the least
  return Scale;
}

TFormPlacement PlaceForm(const TCustomForm& Form, int ScreenRows, int ScreenCols) {
  TFormPlacement P;
  P.Scale = FitCellScale(Form, ScreenRows, ScreenCols);
  P.Outer = OuterCells(Form, P.Scale);
  P.Outer.Row = std::max(0, (ScreenRows - P.Outer.Rows) / 2);
  P.Outer.Col = std::max(0, (ScreenCols - P.Outer.Cols) / 2);
  P.Client = TCellRect{P.Outer.Row + 1, P.Outer.Col + 1, P.Outer.Rows - 2, P.Outer.Cols - 2};
  return P;
}

TCellRect ControlCells(const TControl& Control, const TCellScale& Scale) {
  int Left = Control.Left();
  int Top = Control.Top();
  // Stops below the form, whose client area is the origin. Half the difference between a parent's
  // Width and ClientWidth counts as its border on one side: 104 and 100 add 2.
  for (const TWinControl* P = Control.Parent(); P && !dynamic_cast<const TCustomForm*>(P); P = P->Parent()) {
    Left += P->Left() + (P->Width() - P->ClientWidth()) / 2;
    Top += P->Top() + (P->Height() - P->ClientHeight()) / 2;
  }
  return Scale.ToCells(Left, Top, Control.Width(), Control.Height());
}

int CellWidth(std::string_view Text) noexcept {
  int N = 0;
  for (const char C : Text)
    if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++N;
  return N;
}

std::vector<TTextLine> WrapText(std::string_view Text, int MaxWidth,
                                const std::function<int(std::string_view)>& Measure) {
  std::vector<TTextLine> Lines;
  const int Width = std::max(1, MaxWidth);
  std::size_t Pos = 0;
  // One pass handles one paragraph. Counting cells with MaxWidth 3, "ab cd" first takes "ab"; the
  // whole measures 5, so {0, 2} is stored and the line restarts at "cd", giving {3, 2}.
  while (true) {
    const std::size_t End = std::min(Text.find('\n', Pos), Text.size());
    // One paragraph: words are added while the line still fits.
    std::size_t LineStart = Pos;
    std::size_t LineEnd = Pos;  // end of the last word that fits
    std::size_t I = Pos;
    bool Any = false;
    while (I < End) {
      std::size_t WordStart = I;
      while (WordStart < End && IsBlank(Text[WordStart])) ++WordStart;
      if (WordStart == End) break;
      std::size_t WordEnd = WordStart;
      while (WordEnd < End && !IsBlank(Text[WordEnd])) ++WordEnd;
      if (Measure(Text.substr(LineStart, WordEnd - LineStart)) <= Width) {
        LineEnd = WordEnd;
        I = WordEnd;
        continue;
      }
      if (LineEnd > LineStart) {
        // The word goes to the next line.
        Lines.push_back({LineStart, LineEnd - LineStart});
        Any = true;
        LineStart = WordStart;
        LineEnd = WordStart;
        I = WordStart;
        continue;
      }
      // A word wider than a line on its own: cut it where it stops fitting.
      std::size_t Cut = WordStart + 1;
      while (Cut < WordEnd && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80) ++Cut;
      // The first character is taken even when it is too wide, so the outer loop moves on. Later
      // ones are added with all their continuation bytes.
      for (std::size_t Next = Cut; Next < WordEnd;) {
        std::size_t After = Next + 1;
        while (After < WordEnd && (static_cast<unsigned char>(Text[After]) & 0xC0) == 0x80) ++After;
        if (Measure(Text.substr(LineStart, After - LineStart)) > Width) break;
        Cut = After;
        Next = After;
      }
      Lines.push_back({LineStart, Cut - LineStart});
      Any = true;
      LineStart = Cut;
      LineEnd = Cut;
      I = Cut;
    }
    // An empty or blank paragraph still gives one empty line, but none is added when the last cut
    // fell exactly at the paragraph's end.
    if (LineEnd > LineStart || !Any) Lines.push_back({LineStart, LineEnd - LineStart});
    if (End >= Text.size()) break;
    Pos = End + 1;
  }
  // Blanks ending a piece are not drawn.
  for (TTextLine& L : Lines)
    while (L.Length > 0 && (IsBlank(Text[L.Start + L.Length - 1]) || Text[L.Start + L.Length - 1] == '\r')) --L.Length;
  return Lines;
}

std::vector<TTextLine> WrapCells(std::string_view Text, int MaxWidth) {
  return WrapText(Text, MaxWidth, [](std::string_view S) { return CellWidth(S); });
}
