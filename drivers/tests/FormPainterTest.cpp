/*
 * Paints a small dialog into a grid of 30 rows by 100 columns and reads the grid back to check
 * marks, styles, focus, clipping and the mapping of presses to inputs. Paint places the form,
 * keeps the placement in Where and draws; Find then locates a text, so a test paints before it
 * looks anything up. FormInputAt gets the same form and placement as the painter, so a press can
 * be aimed at the cell where a text was found. The CellCanvasTest cases draw straight on a
 * TCellGrid, without a form.
 */
#include <gtest/gtest.h>

#include <string>

#include "drivers/CellCanvas.h"
#include "drivers/FormPainter.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"

namespace {

// A dialog laid out as the Warnings dialog is, with a list too short for its items and a label
// whose text does not fit its box.
class TPaintDialog : public TForm {
public:
  // The layout is read in the constructor's body, after the nullptr initialisers of the fields
  // below have run; read any earlier, the pointers that BindField sets would be wiped again.
  explicit TPaintDialog(TComponent* AOwner) : TForm(AOwner) {
    ReadLayout(this, "PaintDialog.layout", R"(object PaintDialog: TPaintDialog
  BorderStyle = bsDialog
  Caption = 'Choices'
  ClientWidth = 257
  ClientHeight = 214
  object ListLabel: TLabel
    Left = 8
    Top = 8
    Width = 91
    Height = 13
    Caption = '&Things to do:'
    FocusControl = List
  end
  object List: TCheckListBox
    Left = 8
    Top = 32
    Width = 241
    Height = 70
    Items.Strings = ('zero' 'one' 'two' 'three' 'four' 'five' 'six' 'seven')
    TabOrder = 0
  end
  object Note: TLabel
    Left = 8
    Top = 110
    Width = 120
    Height = 26
    AutoSize = False
    WordWrap = True
    Caption = 'A note that is far too long to fit in the two rows of its box at all'
  end
  object MoreButton: TButton
    Left = 16
    Top = 180
    Width = 75
    Height = 25
    Caption = '&More...'
    TabOrder = 1
  end
  object OKButton: TButton
    Left = 96
    Top = 180
    Width = 75
    Height = 25
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object CancelButton: TButton
    Left = 176
    Top = 180
    Width = 75
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 3
  end
end
)");
  }
  // The chain stops at the first call that returns true, and a name that none of these fields
  // takes goes on to TForm. A control added to the layout needs a line here before a test can
  // reach it through a field.
  bool BindField(const std::string& FieldName, TComponent* Component) override {
    return BindLayoutField(FieldName, "ListLabel", ListLabel, Component) ||
           BindLayoutField(FieldName, "List", List, Component) || BindLayoutField(FieldName, "Note", Note, Component) ||
           BindLayoutField(FieldName, "MoreButton", MoreButton, Component) ||
           BindLayoutField(FieldName, "OKButton", OKButton, Component) ||
           BindLayoutField(FieldName, "CancelButton", CancelButton, Component) ||
           TForm::BindField(FieldName, Component);
  }
  // Filled through BindField while the layout is read. The tests use them without a null check, so
  // the names here and in the layout must agree.
  TLabel* ListLabel = nullptr;
  TCheckListBox* List = nullptr;
  TLabel* Note = nullptr;
  TButton* MoreButton = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;
};

// The framework builds a new fixture for each test, so checks, focus and disabled buttons set in
// one test do not reach the next.
class FormPainterTest : public ::testing::Test {
protected:
  // The placement is worked out anew on each call, and Where is meaningful only after the first
  // one. A change to the form shows in the grid only after another Paint.
  void Paint(bool Active = true) {
    Where = PlaceForm(Form, Grid.Rows(), Grid.Cols());
    PaintForm(Form, Where, Grid, Active);
  }
  // Where a text shows; fails the test when it does not.
  std::pair<int, int> Find(const std::string& Text) const {
    // EXPECT_TRUE records a failure but does not leave the function, so the position starts at -1
    // and the caller still gets a pair back.
    int Row = -1, Col = -1;
    EXPECT_TRUE(Grid.Find(Text, Row, Col)) << "\"" << Text << "\" is not on the screen:\n" << Grid.Text();
    return {Row, Col};
  }
  // The same search without a failure on a miss, for tests that expect a text to be absent.
  bool Shows(const std::string& Text) const {
    int Row, Col;
    return Grid.Find(Text, Row, Col);
  }
  // Every cell of a text on the screen has the role.
  bool AllIn(const std::string& Text, TColorRole Role) const {
    const auto [Row, Col] = Find(Text);
    // Counts one column per byte, so it suits plain ASCII texts. Just the role is compared; styles
    // such as bold or dim do not matter here.
    for (int C = Col; C < Col + static_cast<int>(Text.size()); ++C)
      if (Grid.Attr(Row, C).Role != Role) return false;
    return true;
  }

  TPaintDialog Form{nullptr};
  TCellGrid Grid{30, 100};
  TFormPlacement Where;
};

// Everything is measured from where "zero" turns up, so the test holds wherever the dialog is
// placed. Equal columns also show that a tick does not shift the item's text.
TEST_F(FormPainterTest, ChecksAreTickedOrBlankAndItemsKeepTheirOrder) {
  Form.List->SetChecked(1, true);
  Form.List->SetChecked(2, true);
  Paint();
  const auto [ZeroRow, ZeroCol] = Find("[ ] zero");
  EXPECT_EQ(Find("[x] one"), std::make_pair(ZeroRow + 1, ZeroCol));
  EXPECT_EQ(Find("[x] two"), std::make_pair(ZeroRow + 2, ZeroCol));
  EXPECT_EQ(Find("[ ] three"), std::make_pair(ZeroRow + 3, ZeroCol));
}

TEST_F(FormPainterTest, TheDefaultButtonIsMarkedApartFromTheOthers) {
  Paint();
  EXPECT_TRUE(Shows("[ OK ]"));
  EXPECT_TRUE(Shows("< Cancel >"));
  EXPECT_TRUE(Shows("< More... >"));
  EXPECT_FALSE(Shows("< OK >"));
  const auto [Row, Col] = Find("[ OK ]");
  // Two columns on from the bracket is the O: the bracket is at Col, the blank at Col + 1.
  EXPECT_TRUE(Grid.Attr(Row, Col + 2).Styles.Contains(csBold));
}

TEST_F(FormPainterTest, AcceleratorLettersAreUnderlinedAndNothingElse) {
  Paint();
  const auto [Row, Col] = Find("Things to do:");
  EXPECT_TRUE(Grid.Attr(Row, Col).Styles.Contains(csUnderline));
  // "Things to do:" has 13 characters, so the T is at Col and the other twelve are at Col + 1 to
  // Col + 12. The caption's & takes no cell of its own, or the text would not be found.
  for (int C = Col + 1; C < Col + 13; ++C) EXPECT_FALSE(Grid.Attr(Row, C).Styles.Contains(csUnderline)) << C;
  const auto [MRow, MCol] = Find("More...");
  EXPECT_TRUE(Grid.Attr(MRow, MCol).Styles.Contains(csUnderline));
  EXPECT_FALSE(Grid.Attr(MRow, MCol + 1).Styles.Contains(csUnderline));
}

TEST_F(FormPainterTest, OnlyTheFormWithTheInputShowsItsFocus) {
  Form.SetActiveControl(Form.CancelButton);
  Paint(true);
  EXPECT_TRUE(AllIn("< Cancel >", crFocus));
  EXPECT_FALSE(AllIn("[ OK ]", crFocus));
  // The cursor belongs on the caption's first letter, not on the "<" two cells before it.
  const auto [Row, Col] = Find("Cancel");
  EXPECT_EQ(Grid.CursorRow(), Row);
  EXPECT_EQ(Grid.CursorCol(), Col);
  // A second grid keeps the picture of the active form apart from that of the inactive one. Cancel
  // is still the form's active control, so the plain crDialog role comes from the false argument
  // alone.
  TCellGrid Under(30, 100);
  PaintForm(Form, Where, Under, false);
  int R, C;
  ASSERT_TRUE(Under.Find("< Cancel >", R, C));
  EXPECT_EQ(Under.Attr(R, C).Role, crDialog);
  EXPECT_TRUE(Under.Find("Choices", R, C));
  EXPECT_NE(Under.Attr(R, C).Role, crDialogTitle);
}

TEST_F(FormPainterTest, AFocusedListShowsItsSelectedItemInView) {
  // The selected item and the top index disagree on purpose: from item 0, four rows would end at
  // item 3. To show item 7 on the last row the painter has to start at 7 - 3 = 4.
  Form.List->SetItemIndex(7);
  Form.List->SetTopIndex(0);
  Form.SetActiveControl(Form.List);
  Paint();
  // Four rows: items 4 to 7, with arrows that say there is more above.
  EXPECT_FALSE(Shows("zero"));
  EXPECT_TRUE(Shows("[ ] four"));
  const auto [Row, Col] = Find("[ ] seven");
  EXPECT_EQ(Grid.Attr(Row, Col).Role, crFocus);
  EXPECT_EQ(Grid.CursorRow(), Row);
  // Item 7 is on the list's fourth row, so Row - 3 holds item 4 and Row - 4 is the line just above
  // the list, where the up arrow is. Nothing follows item 7, so the line below has no down arrow.
  EXPECT_NE(Grid.Line(Row - 4).find('^'), std::string::npos);
  EXPECT_EQ(Grid.Line(Row + 1).find('v'), std::string::npos);
}

TEST_F(FormPainterTest, AWrappedLabelStaysInsideItsBox) {
  Paint();
  // ControlCells counts from the client area, so the client's origin is added to get rows and
  // columns of the grid.
  const TCellRect Box = ControlCells(*Form.Note, Where.Scale);
  const int Top = Where.Client.Row + Box.Row;
  const int Left = Where.Client.Col + Box.Col;
  // Its first words on the first row, the rest of what fits on the second, nothing after.
  EXPECT_EQ(Grid.Line(Top).substr(static_cast<std::size_t>(Left), 6), "A note");
  for (int R = Top; R < Top + Box.Rows; ++R) {
    const std::string Line = Grid.Line(R);
    // Right of the box, the first cell that is not blank must be the frame's "|". A text running
    // over the edge would put a letter before it, and the two positions would differ.
    EXPECT_EQ(Line.find_first_not_of(' ', static_cast<std::size_t>(Left + Box.Cols)),
              Line.find_first_of("|", static_cast<std::size_t>(Left + Box.Cols)))
        << "row " << R << " runs out of the box: " << Line;
  }
  // The caption's last words have no room in the two rows and must be dropped, not drawn below the
  // box.
  EXPECT_FALSE(Shows("at all"));
}

TEST_F(FormPainterTest, DisabledControlsAreDim) {
  Form.MoreButton->SetEnabled(false);
  Paint();
  const auto [Row, Col] = Find("More...");
  EXPECT_TRUE(Grid.Attr(Row, Col).Styles.Contains(csDim));
  // The enabled OK button is the counter-check: without it, a painter that dims everything would
  // pass.
  const auto [ORow, OCol] = Find("OK");
  EXPECT_FALSE(Grid.Attr(ORow, OCol).Styles.Contains(csDim));
}

TEST_F(FormPainterTest, TheCaptionAndCloseBoxAreInTheFrame) {
  Paint();
  // The blanks round the caption are part of what is drawn, so the leading blank, not the C, is
  // two cells from the frame's left edge.
  EXPECT_EQ(Find(" Choices "), std::make_pair(Where.Outer.Row, Where.Outer.Col + 2));
  const std::optional<TCellRect> Close = CloseBoxCells(Form, Where);
  ASSERT_TRUE(Close.has_value());
  // No item is ticked in this test, so "[x]" cannot be found in a list row instead of the frame.
  EXPECT_EQ(Find("[x]").first, Where.Outer.Row);
  // Col + Cols is the first column after the box. With an outer width of 40 starting at column 0
  // that is 38, which leaves one cell between the box and the corner at 39.
  EXPECT_EQ(Close->Col + Close->Cols, Where.Outer.Col + Where.Outer.Cols - 2);
  Form.SetBorderIcons({});
  EXPECT_FALSE(CloseBoxCells(Form, Where).has_value());
}

TEST_F(FormPainterTest, APressLandsOnWhatIsDrawnThere) {
  // Selecting item 6 puts it on the last of the four rows, so the first is 6 - 3 = 3, although the
  // list is not given the focus here.
  Form.List->SetItemIndex(6);
  Paint();
  // Presses one cell into the text, which for a list row is the middle of its check and for a
  // button the blank after its bracket.
  const auto At = [&](const std::string& Text) {
    const auto [Row, Col] = Find(Text);
    return FormInputAt(Form, Where, Row, Col + 1);
  };
  // Item is -1 where the press is not on a list row. A press on the label reports the label
  // itself, not the list named as its FocusControl.
  struct TCase {
    const char* Text;
    std::string Target;
    int Item;
  };
  // The list shows items 3 to 6 now: a press on a row is that item's check.
  const TCase Cases[] = {
      {"< Cancel >", "CancelButton", -1}, {"[ OK ]", "OKButton", -1}, {"More...", "MoreButton", -1},
      {"[ ] three", "List", 3},           {"[ ] six", "List", 6},     {"Things", "ListLabel", -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const std::optional<TInputEvent> Input = At(C.Text);
    ASSERT_TRUE(Input.has_value());
    EXPECT_EQ(Input->Kind, ikClick);
    EXPECT_EQ(Input->Target, C.Target);
    EXPECT_EQ(Input->Item, C.Item);
  }
  const std::optional<TCellRect> Close = CloseBoxCells(Form, Where);
  ASSERT_TRUE(Close);
  EXPECT_EQ(FormInputAt(Form, Where, Close->Row, Close->Col + 1)->Kind, ikClose);
  // The frame, the world outside, a background cell, a disabled button.
  EXPECT_FALSE(FormInputAt(Form, Where, Where.Outer.Row + 3, Where.Outer.Col));
  EXPECT_FALSE(FormInputAt(Form, Where, 0, 0));
  const std::optional<TInputEvent> Background =
      FormInputAt(Form, Where, Where.Client.Row + Where.Client.Rows - 1, Where.Client.Col);
  // The last client row at its first column holds no control, so the click goes to the form under
  // the name given in the layout.
  ASSERT_TRUE(Background);
  EXPECT_EQ(Background->Target, "PaintDialog");
  // There is no repaint after this, so Find still sees the button as last drawn, while FormInputAt
  // goes by the form's present state and returns nothing.
  Form.CancelButton->SetEnabled(false);
  EXPECT_FALSE(At("< Cancel >"));
}

TEST_F(FormPainterTest, APressOnAnItemTicksItThroughTheForm) {
  Paint();
  const auto [Row, Col] = Find("[ ] two");
  const std::optional<TInputEvent> Input = FormInputAt(Form, Where, Row, Col);
  ASSERT_TRUE(Input);
  // The input found from the cell is handed on unchanged. It must do both things a click does:
  // tick the item and move the focus to the list.
  Form.HandleInput(*Input);
  EXPECT_TRUE(Form.List->Checked(2));
  EXPECT_EQ(Form.ActiveControl(), Form.List);
  Paint();
  EXPECT_TRUE(Shows("[x] two"));
}

TEST(CellCanvasTest, DrawingIsCutAtTheClipAndTheEdges) {
  TCellGrid Grid(3, 10);
  // The rectangle is row, column, rows, columns, so columns 2 to 5 stay open. The text starts at
  // column 0, so a and b are lost, c to f land on 2 to 5, and the rest is cut.
  Grid.SetClip(TCellRect{0, 2, 3, 4});
  Grid.Text(1, 0, "abcdefghij", TCellAttr{crDialog, {}});
  EXPECT_EQ(Grid.Line(1), "  cdef    ");
  Grid.ResetClip();
  Grid.Text(2, 7, "xyz123", TCellAttr{});
  EXPECT_EQ(Grid.Line(2), "       xyz");
  // Characters left of the edge still use up their columns: 1 and 2 fall on -2 and -1, and 3 lands
  // on column 0.
  Grid.Text(0, -2, "12345", TCellAttr{});
  EXPECT_EQ(Grid.Line(0), "345       ");
}

TEST(CellCanvasTest, ControlCharactersShowAsBlanks) {
  TCellGrid Grid(1, 6);
  // The literal is split because a hex escape takes every hex digit that follows, and c is one.
  // The tab is one blank, not a jump to a tab stop; the last blank is a cell never written.
  Grid.Text(0, 0,
            "a\tb\x1b"
            "c",
            TCellAttr{});
  EXPECT_EQ(Grid.Line(0), "a b c ");
}

// The smallest useful case: three rows by four columns leave one row and two columns inside. Text
// joins the rows with line breaks and puts none after the last.
TEST(CellCanvasTest, AFrameHasCornersAndSides) {
  TCellGrid Grid(3, 4);
  Grid.Frame(TCellRect{0, 0, 3, 4}, TCellAttr{});
  EXPECT_EQ(Grid.Text(), "+--+\n|  |\n+--+");
}

}  // namespace
