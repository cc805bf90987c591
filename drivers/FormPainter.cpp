/*
 * Draws a placed form on a cell canvas and turns a press on a cell back into an input event.
 * PaintForm runs a TPainter, which goes through the control tree and picks the drawing by control
 * kind; FormInputAt searches the same tree the other way round. Both sides take their boxes from
 * ControlCells, CloseBoxCells and VisibleTopItem with the same placement, so a press meets what is
 * shown there. A change to the geometry on one side must be made on the other too. The canvas
 * holds a single clip box, which the drawing methods set before they draw.
 */
#include "drivers/FormPainter.h"

#include <algorithm>

#include "rtl/CheckLst.h"
#include "rtl/Edit.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/StdCtrls.h"

namespace {

TCellRect Offset(TCellRect R, const TCellRect& By) noexcept {
  R.Row += By.Row;
  R.Col += By.Col;
  return R;
}

// Boxes that don't meet give a size of 0, not a negative one: rows 2 to 4 against a box starting
// at row 10 give 5 - 10, raised to 0.
TCellRect Intersect(const TCellRect& A, const TCellRect& B) noexcept {
  const int Row = std::max(A.Row, B.Row);
  const int Col = std::max(A.Col, B.Col);
  const int Bottom = std::min(A.Row + A.Rows, B.Row + B.Rows);
  const int Right = std::min(A.Col + A.Cols, B.Col + B.Cols);
  return TCellRect{Row, Col, std::max(0, Bottom - Row), std::max(0, Right - Col)};
}

TCellRect Inside(const TCellRect& R) noexcept {
  return TCellRect{R.Row + 1, R.Col + 1, std::max(0, R.Rows - 2), std::max(0, R.Cols - 2)};
}

TCellStyles FontStyles(const TFont& Font) {
  TCellStyles S;
  if (Font.Style().Contains(fsBold)) S.Include(csBold);
  if (Font.Style().Contains(fsUnderline)) S.Include(csUnderline);
  return S;
}

// Works for one PaintForm call and keeps references to the form, placement and canvas. FActive
// false draws the form without focus colours and leaves the cursor alone.
class TPainter {
public:
  TPainter(const TCustomForm& Form, const TFormPlacement& Where, TCellCanvas& Canvas, bool Active)
      : FForm(Form), FWhere(Where), FCanvas(Canvas), FActive(Active) {}

  void Paint() {
    const TCellAttr Face{crDialog, {}};
    FCanvas.ResetClip();
    // Later drawing covers earlier, so the order counts: the face, the frame, the caption over the
    // frame's top line, then the controls.
    FCanvas.Fill(FWhere.Outer, Face);
    FCanvas.Frame(FWhere.Outer, Face);
    PaintCaption();
    PaintChildren(FForm);
    FCanvas.ResetClip();
  }

private:
  bool HasFocus(const TControl& C) const { return FActive && FForm.ActiveControl() == &C; }

  TCellAttr Attr(const TControl& C, TColorRole Role, TCellStyles Styles = {}) const {
    if (!C.IsUsable()) Styles.Include(csDim);
    return TCellAttr{Role, Styles};
  }

  void PaintCaption() {
    if (!FForm.HasCaption()) return;
    const std::optional<TCellRect> Close = CloseBoxCells(FForm, FWhere);
    const int Left = FWhere.Outer.Col + 2;
    // Right is the first column the caption may not use. In a form 40 columns wide at column 0 the
    // close box starts at 35, so the caption gets columns 2 to 33; without a close box it gets 2
    // to 37.
    const int Right = Close ? Close->Col - 1 : FWhere.Outer.Col + FWhere.Outer.Cols - 2;
    FCanvas.SetClip(TCellRect{FWhere.Outer.Row, Left, 1, std::max(0, Right - Left)});
    FCanvas.Text(FWhere.Outer.Row, Left, " " + FForm.Caption() + " ",
                 FActive ? TCellAttr{crDialogTitle, {csBold}} : TCellAttr{crDialog, {}});
    // The close box lies outside the caption's clip and would be dropped under it.
    FCanvas.ResetClip();
    if (Close) FCanvas.Text(Close->Row, Close->Col, "[x]", TCellAttr{crDialog, {}});
  }

  // Paints one control in its cells.
  class TControlPainter final : public IControlVisitor {
  public:
    TControlPainter(TPainter& Painter, const TCellRect& Box) : FPainter(Painter), FBox(Box) {}
    void Visit(const TLabel& Label) override { FPainter.PaintLabel(Label, FBox); }
    void Visit(const TButton& Button) override { FPainter.PaintButton(Button, FBox); }
    void Visit(const TCheckListBox& List) override { FPainter.PaintList(List, FBox); }
    void Visit(const TEdit& Edit) override { FPainter.PaintEdit(Edit, FBox); }
    void Visit(const TWinControl& Group) override { FPainter.PaintGroup(Group, FBox); }
    void Visit(const TControl& Control) override { FPainter.PaintPlain(Control, FBox); }

  private:
    TPainter& FPainter;
    // Refers to the Box in PaintChildren's loop, so a painter must not outlive that pass.
    const TCellRect& FBox;
  };

  void PaintChildren(const TWinControl& Parent) {
    // Later children are drawn over earlier ones; ControlAt searches from the end to match.
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      const TControl* C = Parent.Controls(I);
      if (!C->Visible()) continue;
      // ControlCells already adds up the parents, so a nested control is moved by the client area
      // too, not by its parent's box.
      const TCellRect Box = Offset(ControlCells(*C, FWhere.Scale), FWhere.Client);
      TControlPainter Painter(*this, Box);
      C->Accept(Painter);
    }
    FCanvas.ResetClip();
  }

  // A control of no kind drawn here: its caption.
  void PaintPlain(const TControl& C, const TCellRect& Box) {
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    FCanvas.Text(Box.Row, Box.Col, StripHotkey(C.Caption()), Attr(C, crDialog, FontStyles(C.Font())));
  }

  void PaintLabel(const TLabel& Label, const TCellRect& Box) {
    const std::string Text = Label.DisplayText();
    const int Hotkey = Label.ShowAccelChar() ? HotkeyIndex(Label.Caption()) : -1;
    std::vector<TTextLine> Lines;
    if (Label.WordWrap()) {
      Lines = WrapCells(Text, Box.Cols);
    } else {
      Lines.push_back(TTextLine{0, Text.size()});
    }
    // A label sized to its text draws it whole; a fixed box cuts it.
    FCanvas.SetClip(Intersect(Label.AutoSize() && !Label.WordWrap() ? FWhere.Client : Box, FWhere.Client));
    const int Count = static_cast<int>(Lines.size());
    int Row = Box.Row;
    switch (Label.Layout()) {
      case tlTop:
        break;
      case tlCenter:
        // With 2 lines in 5 rows the text starts 1 row down, or 3 for tlBottom. More lines than
        // rows start at the top, and the clip cuts the rest.
        Row += std::max(0, (Box.Rows - Count) / 2);
        break;
      case tlBottom:
        Row += std::max(0, Box.Rows - Count);
        break;
    }
    const TCellAttr A = Attr(Label, crDialog, FontStyles(Label.Font()));
    for (const TTextLine& L : Lines) {
      const std::string_view Piece = std::string_view(Text).substr(L.Start, L.Length);
      const int Width = CellWidth(Piece);
      int Col = Box.Col;
      switch (Label.Alignment()) {
        case taLeftJustify:
          break;
        case taRightJustify:
          // Not held at 0: a text of 12 in a box of 10 starts 2 columns left of the box, so a clip
          // to the box hides its beginning and keeps its end.
          Col += Box.Cols - Width;
          break;
        case taCenter:
          Col += (Box.Cols - Width) / 2;
          break;
      }
      // Turns an offset in the whole text into one in this line: hotkey 12 in a line starting at
      // 10 becomes 2. Other lines get -1 and no mark.
      const int LineHotkey = Hotkey >= static_cast<int>(L.Start) && Hotkey < static_cast<int>(L.Start + L.Length)
                                 ? Hotkey - static_cast<int>(L.Start)
                                 : -1;
      HotkeyText(FCanvas, Row++, Col, Piece, LineHotkey, A);
    }
    FCanvas.ResetClip();
  }

  void PaintButton(const TButton& Button, const TCellRect& Box) {
    const std::string Caption = StripHotkey(Button.Caption());
    const int Hotkey = HotkeyIndex(Button.Caption());
    // The same 4 cells that the scale's fit allows for. "OK" shows as "[ OK ]" in 6 columns and as
    // "[OK]" in 5, so a tight box loses the blanks before any letters.
    const bool Roomy = CellWidth(Caption) + 4 <= Box.Cols;
    const std::string Open = Button.Default() ? (Roomy ? "[ " : "[") : (Roomy ? "< " : "<");
    const std::string Close = Button.Default() ? (Roomy ? " ]" : "]") : (Roomy ? " >" : ">");
    const int Width = CellWidth(Caption) + CellWidth(Open) + CellWidth(Close);
    const int Row = Box.Row + (Box.Rows - 1) / 2;
    const int Col = Box.Col + std::max(0, (Box.Cols - Width) / 2);
    const bool Focused = HasFocus(Button);
    TCellStyles Styles;
    if (Button.Default()) Styles.Include(csBold);
    const TCellAttr A = Attr(Button, Focused ? crFocus : crDialog, Styles);
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    FCanvas.Text(Row, Col, Open, A);
    HotkeyText(FCanvas, Row, Col + CellWidth(Open), Caption, Hotkey, A);
    FCanvas.Text(Row, Col + CellWidth(Open) + CellWidth(Caption), Close, A);
    FCanvas.ResetClip();
    if (Focused) FCanvas.SetCursor(Row, Col + CellWidth(Open));
  }

  void PaintList(const TCheckListBox& List, const TCellRect& Box) {
    const bool Focused = HasFocus(List);
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    const TCellRect In = Inside(Box);
    FCanvas.Fill(In, Attr(List, crControl));
    FCanvas.Frame(Box, Attr(List, crDialog, Focused ? TCellStyles{csBold} : TCellStyles{}));
    // The list may be drawn from another item than its TopIndex, to keep the selected one in view.
    const int Top = VisibleTopItem(List, In.Rows);
    const int Count = List.Items().Count();
    FCanvas.SetClip(Intersect(In, FWhere.Client));
    for (int K = 0; K < In.Rows && Top + K < Count; ++K) {
      const int Item = Top + K;
      const bool Selected = Item == List.ItemIndex();
      const TCellAttr A = Attr(List, Selected ? (Focused ? crFocus : crSelected) : crControl,
                               Selected && !Focused ? TCellStyles{csBold} : TCellStyles{});
      std::string Row = std::string(List.Checked(Item) ? "[x] " : "[ ] ") + List.Items()[Item];
      // Blanks carry the selection's colour to the right edge. The lower bound of 0 matters, as a
      // negative count would become a huge size.
      if (Selected) Row.append(static_cast<std::size_t>(std::max(0, In.Cols - CellWidth(Row))), ' ');
      FCanvas.Text(In.Row + K, In.Col, Row, A);
    }
    // The arrows sit on the frame, outside the clip used for the items.
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    const int Right = Box.Col + Box.Cols - 1;
    if (Top > 0) FCanvas.Glyph(Box.Row, Right - 1, glArrowUp, Attr(List, crDialog));
    if (Top + In.Rows < Count) FCanvas.Glyph(Box.Row + Box.Rows - 1, Right - 1, glArrowDown, Attr(List, crDialog));
    FCanvas.ResetClip();
    if (Focused) {
      const int Shown = List.ItemIndex() >= Top && List.ItemIndex() < Top + In.Rows ? List.ItemIndex() - Top : 0;
      // The cursor stands on the tick between the brackets, in the first row when no selected item
      // is shown.
      FCanvas.SetCursor(In.Row + Shown, In.Col + 1);
    }
  }

  // One row in the control colour; text longer than the box shows its end, where the cursor is.
  void PaintEdit(const TEdit& Edit, const TCellRect& Box) {
    const bool Focused = HasFocus(Edit);
    const int Row = Box.Row + (Box.Rows - 1) / 2;
    // The last cell is kept for the cursor: a box of 10 shows up to 9 characters.
    const int Room = std::max(0, Box.Cols - 1);
    std::string Text = Edit.Text();
    while (CellWidth(Text) > Room) Text.erase(0, 1);
    const TCellAttr A = Attr(Edit, Focused ? crFocus : crControl);
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    FCanvas.Fill(TCellRect{Row, Box.Col, 1, Box.Cols}, A);
    FCanvas.Text(Row, Box.Col, Text, A);
    FCanvas.ResetClip();
    if (Focused) FCanvas.SetCursor(Row, Box.Col + CellWidth(Text));
  }

  // A windowed control of no kind drawn here: a box with its caption, its children inside.
  void PaintGroup(const TWinControl& Group, const TCellRect& Box) {
    FCanvas.SetClip(Intersect(Box, FWhere.Client));
    FCanvas.Frame(Box, Attr(Group, crDialog, HasFocus(Group) ? TCellStyles{csBold} : TCellStyles{}));
    if (!Group.Caption().empty())
      HotkeyText(FCanvas, Box.Row, Box.Col + 1, StripHotkey(Group.Caption()), HotkeyIndex(Group.Caption()),
                 Attr(Group, crDialog));
    FCanvas.ResetClip();
    // Drawn after the frame, and clipped to the form's client area, not to the group's box.
    PaintChildren(Group);
  }

  const TCustomForm& FForm;
  const TFormPlacement& FWhere;
  TCellCanvas& FCanvas;
  bool FActive;
};

const TControl* ControlAt(const TWinControl& Parent, const TFormPlacement& Where, int Row, int Col);

// The innermost control at a cell inside one control: a child of a windowed control that may
// hold controls, or the control itself. A list's cells are its items', never a child's.
class TControlHit final : public IControlVisitor {
public:
  TControlHit(const TFormPlacement& Where, int Row, int Col) : FWhere(Where), FRow(Row), FCol(Col) {}

  const TControl* At(const TControl& C) {
    // The control itself is the answer unless Inner finds a child at the cell.
    FHit = &C;
    C.Accept(*this);
    return FHit;
  }

  void Visit(const TLabel&) override {}
  void Visit(const TButton& Button) override { Inner(Button); }
  void Visit(const TCheckListBox&) override {}
  void Visit(const TEdit&) override {}
  void Visit(const TWinControl& Group) override { Inner(Group); }
  void Visit(const TControl&) override {}

private:
  void Inner(const TWinControl& W) {
    if (const TControl* C = ControlAt(W, FWhere, FRow, FCol)) FHit = C;
  }

  const TFormPlacement& FWhere;
  int FRow;
  int FCol;
  const TControl* FHit = nullptr;
};

// The control under a client cell, the topmost first and the innermost of a group.
const TControl* ControlAt(const TWinControl& Parent, const TFormPlacement& Where, int Row, int Col) {
  // The first visible child from the end that covers the cell decides, and siblings under it are
  // not tried. Row and Col stay screen positions at every depth, as the boxes do.
  for (int I = Parent.ControlCount() - 1; I >= 0; --I) {
    const TControl* C = Parent.Controls(I);
    if (!C->Visible()) continue;
    if (!Offset(ControlCells(*C, Where.Scale), Where.Client).Contains(Row, Col)) continue;
    return TControlHit(Where, Row, Col).At(*C);
  }
  return nullptr;
}

// What a press on a usable control means: on a check list's item, that item's check; elsewhere
// a click on the control.
class TControlPress final : public IControlVisitor {
public:
  TControlPress(const TFormPlacement& Where, int Row, int Col) : FWhere(Where), FRow(Row), FCol(Col) {}

  TInputEvent Press(const TControl& C) {
    // A plain click is the default; a press on a list's frame or below its last item keeps it.
    FEvent = TInputEvent::Click(C.Name());
    C.Accept(*this);
    return FEvent;
  }

  void Visit(const TLabel&) override {}
  void Visit(const TButton&) override {}
  void Visit(const TCheckListBox& List) override {
    const TCellRect In = Inside(Offset(ControlCells(List, FWhere.Scale), FWhere.Client));
    if (!In.Contains(FRow, FCol)) return;
    // Must count from the same top item as PaintList: with item 3 on top, a press two rows below
    // it means item 5.
    const int Item = VisibleTopItem(List, In.Rows) + (FRow - In.Row);
    if (Item < List.Items().Count()) FEvent = TInputEvent::Click(List.Name(), Item);
  }
  void Visit(const TEdit&) override {}
  void Visit(const TWinControl&) override {}
  void Visit(const TControl&) override {}

private:
  const TFormPlacement& FWhere;
  int FRow;
  int FCol;
  TInputEvent FEvent;
};

}  // namespace

void HotkeyText(TCellCanvas& Canvas, int Row, int Col, std::string_view Text, int Hotkey, TCellAttr Attr) {
  Canvas.Text(Row, Col, Text, Attr);
  if (Hotkey < 0 || static_cast<std::size_t>(Hotkey) >= Text.size()) return;
  std::size_t End = static_cast<std::size_t>(Hotkey) + 1;
  while (End < Text.size() && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) ++End;
  TCellAttr Marked = Attr;
  Marked.Styles.Include(csUnderline);
  // Hotkey counts bytes while columns count characters, so the text before it is measured: in
  // "Größe" the "ß" is at byte 4 but in column 3. The character is drawn a second time over the
  // plain one, underlined.
  Canvas.Text(Row, Col + CellWidth(Text.substr(0, static_cast<std::size_t>(Hotkey))),
              Text.substr(static_cast<std::size_t>(Hotkey), End - static_cast<std::size_t>(Hotkey)), Marked);
}

void PaintForm(const TCustomForm& Form, const TFormPlacement& Where, TCellCanvas& Canvas, bool Active) {
  TPainter(Form, Where, Canvas, Active).Paint();
}

std::optional<TCellRect> CloseBoxCells(const TCustomForm& Form, const TFormPlacement& Where) {
  // Three cells, with a piece of frame line and the corner to their right. At 8 columns the box
  // takes 3 to 5 and the caption has no room left.
  if (!Form.HasCloseBox() || Where.Outer.Cols < 8) return std::nullopt;
  return TCellRect{Where.Outer.Row, Where.Outer.Col + Where.Outer.Cols - 5, 1, 3};
}

std::optional<TInputEvent> FormInputAt(const TCustomForm& Form, const TFormPlacement& Where, int Row, int Col) {
  // Tested before the client area, because the close box is on the frame and would be turned away
  // there.
  if (const std::optional<TCellRect> Close = CloseBoxCells(Form, Where); Close && Close->Contains(Row, Col))
    return TInputEvent::CloseBox();
  if (!Where.Client.Contains(Row, Col)) return std::nullopt;
  const TControl* C = ControlAt(Form, Where, Row, Col);
  if (!C) return Form.Name().empty() ? std::nullopt : std::optional(TInputEvent::Click(Form.Name()));
  // A disabled or unnamed control swallows the press; it does not fall through to the form.
  if (C->Name().empty() || !C->IsUsable()) return std::nullopt;
  return TControlPress(Where, Row, Col).Press(*C);
}

int VisibleTopItem(const TCheckListBox& List, int Rows) noexcept {
  const int Count = List.Items().Count();
  const int Shown = std::max(1, Rows);
  // With 20 items and 5 rows, a TopIndex of 18 becomes 15, so the last page is full. If item 7 is
  // then selected, the top becomes 7; from a top of 0 it becomes 7 - 5 + 1 = 3. The list itself is
  // not changed.
  int Top = std::clamp(List.TopIndex(), 0, std::max(0, Count - Shown));
  const int Selected = List.ItemIndex();
  if (Selected >= 0) {
    if (Selected < Top) Top = Selected;
    if (Selected >= Top + Shown) Top = Selected - Shown + 1;
  }
  return Top;
}
