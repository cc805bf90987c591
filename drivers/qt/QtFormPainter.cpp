/*
 * Paints a form's controls with the window's Qt style, lists their texts with the boxes they must
 * fit, and finds the control under a pixel. TFormWalker does the one walk over the visible
 * controls and works out their boxes; TQtPainter, TTextWalker and THitWalker each say what to do
 * with them. Small helpers place the label texts, list rows and check boxes for these classes, so
 * a change there affects drawing, measuring and hit testing alike. Order matters: controls walked
 * later are painted over earlier ones and win the hit, and a group comes before its children.
 */
#include "drivers/qt/QtFormPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

#include "drivers/FormPainter.h"
#include "drivers/qt/QtDialogFont.h"
#include "rtl/CheckLst.h"
#include "rtl/ControlVisitor.h"
#include "rtl/Edit.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

namespace {

constexpr int ListFrame = 2;      // the check list's frame on each side, as the model counts it
constexpr int ButtonPadding = 4;  // the text's distance from a button's sides
constexpr int CheckGap = 4;       // between an item's check box and its text
constexpr int EditPadding = 4;    // the typed text's distance from a text box's sides

QString Q(const std::string& S) { return QString::fromStdString(S); }

QRect BoundsIn(const TControl& C, QPoint Origin) {
  return QRect(Origin.x() + C.Left(), Origin.y() + C.Top(), C.Width(), C.Height());
}

int LabelFlags(const TLabel& Label) {
  int Flags = Label.ShowAccelChar() ? Qt::TextShowMnemonic : 0;
  Flags |= Label.WordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
  switch (Label.Alignment()) {
    case taLeftJustify:
      Flags |= Qt::AlignLeft;
      break;
    case taRightJustify:
      Flags |= Qt::AlignRight;
      break;
    case taCenter:
      Flags |= Qt::AlignHCenter;
      break;
  }
  switch (Label.Layout()) {
    case tlTop:
      Flags |= Qt::AlignTop;
      break;
    case tlCenter:
      Flags |= Qt::AlignVCenter;
      break;
    case tlBottom:
      Flags |= Qt::AlignBottom;
      break;
  }
  return Flags;
}

// A label sized to its text grows to the right as far as its parent lets it; a fixed one keeps its box.
TDrawnText LabelText(const TLabel& Label, QRect Box, QRect ParentClient) {
  // Only the right edge moves. In a parent 200 wide at x 0, a label at Left 10 gets right edge 199
  // and so a box 190 wide, whatever its own Width.
  if (Label.AutoSize() && !Label.WordWrap()) Box.setRight(ParentClient.right());
  // With ShowAccelChar the raw caption goes to Qt, which reads the ampersand as the accelerator
  // mark because LabelFlags sets TextShowMnemonic. Without it that flag is off, so the text and
  // the flags must be chosen by the same condition.
  return TDrawnText{&Label, Q(Label.ShowAccelChar() ? Label.Caption() : Label.DisplayText()), Box, LabelFlags(Label)};
}

TDrawnText ButtonText(const TButton& Button, QRect Box) {
  return TDrawnText{&Button, Q(Button.Caption()), Box.adjusted(ButtonPadding, 0, -ButtonPadding, 0),
                    Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine};
}

TDrawnText OtherText(const TControl& Control, QRect Box) {
  return TDrawnText{&Control, Q(Control.Caption()), Box, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic};
}

QRect ListInside(QRect Box) { return Box.adjusted(ListFrame, ListFrame, -ListFrame, -ListFrame); }

// Counts whole rows: a list 41 high has 37 pixels inside its frame, which at 13 per item makes 2
// rows. The inner max keeps an item height of 0 from dividing by zero, the outer one gives even a
// very low list one row. Painting and hit testing both pass this count to VisibleTopItem and must
// go on agreeing on it.
int ListRows(const TCheckListBox& List, QRect Inside) {
  return std::max(1, Inside.height() / std::max(1, List.ItemHeight()));
}

// Row counts from the first row shown, not from the first item of the list.
QRect ItemRow(const TCheckListBox& List, QRect Inside, int Row) {
  return QRect(Inside.x(), Inside.y() + Row * List.ItemHeight(), Inside.width(), List.ItemHeight());
}

// One pixel less than the row, so 12 for a row of 13, but at least 6 even where the row is lower
// than that.
int CheckSize(const TCheckListBox& List) { return std::max(6, List.ItemHeight() - 1); }

QRect CheckBox(const TCheckListBox& List, QRect Row) {
  const int Size = CheckSize(List);
  return QRect(Row.x() + 2, Row.y() + (Row.height() - Size) / 2, Size, Size);
}

TDrawnText ItemText(const TCheckListBox& List, int Item, QRect Row) {
  QRect Box = Row;
  // For a row at x 0 and 13 high the check box covers pixels 2 to 13, so the text starts at 13 + 1
  // + 4 = 18.
  Box.setLeft(CheckBox(List, Row).right() + 1 + CheckGap);
  return TDrawnText{&List, Q(List.Items()[Item]), Box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine};
}

// Walks the controls of a form, each visited by its kind with its box in client pixels and its
// parent's client area.
class TFormWalker : public IControlVisitor {
public:
  // Origin is the parent's client corner in window pixels, to which each child's Left and Top are
  // added. Accept passes on just the control, so its box and its parent's area travel to the Visit
  // methods in FBox and FParentClient, set right before the call.
  void Walk(const TWinControl& Parent, QPoint Origin, QRect ParentClient) {
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      const TControl* C = Parent.Controls(I);
      // The children of a hidden group are left out as well, since they are reached through the
      // group's Accept.
      if (!C->Visible()) continue;
      FBox = BoundsIn(*C, Origin);
      FParentClient = ParentClient;
      C->Accept(*this);
    }
  }

  void Visit(const TLabel& Label) final { VisitLabel(Label, FBox, FParentClient); }
  void Visit(const TButton& Button) final { VisitButton(Button, FBox); }
  void Visit(const TCheckListBox& List) final { VisitList(List, FBox); }
  void Visit(const TEdit& Edit) final { VisitEdit(Edit, FBox); }
  void Visit(const TWinControl& Group) final {
    // The walk over the children overwrites FBox. They are placed from the group's outer corner: a
    // child at (5, 10) in a group at (20, 30) lands at (25, 40).
    const QRect Box = FBox;
    VisitGroup(Group, Box);
    Walk(Group, Box.topLeft(), Box);
  }
  void Visit(const TControl& Control) final { VisitOther(Control, FBox); }

protected:
  virtual ~TFormWalker() = default;
  virtual void VisitLabel(const TLabel& Label, QRect Box, QRect ParentClient) = 0;
  virtual void VisitButton(const TButton& Button, QRect Box) = 0;
  virtual void VisitList(const TCheckListBox& List, QRect Box) = 0;
  virtual void VisitEdit(const TEdit& Edit, QRect Box) = 0;
  virtual void VisitGroup(const TWinControl& Group, QRect Box) = 0;
  // A control of no kind of its own: its caption in its box.
  virtual void VisitOther(const TControl& Control, QRect Box) = 0;

private:
  QRect FBox;
  QRect FParentClient;
};

class TTextWalker final : public TFormWalker {
public:
  // Keeps a reference to the function, not a copy, so the function must outlive the walk.
  explicit TTextWalker(const std::function<void(const TDrawnText&)>& Visit) : FVisit(Visit) {}

protected:
  void VisitLabel(const TLabel& Label, QRect Box, QRect ParentClient) override {
    if (!Label.Caption().empty()) FVisit(LabelText(Label, Box, ParentClient));
  }
  void VisitButton(const TButton& Button, QRect Box) override { FVisit(ButtonText(Button, Box)); }
  void VisitList(const TCheckListBox& List, QRect Box) override {
    const QRect Inside = ListInside(Box);
    // Every item is reported, also those scrolled out of sight, and all in the box of row 0: for
    // the fit only the size of the box counts, not its place.
    for (int Item = 0; Item < List.Items().Count(); ++Item) FVisit(ItemText(List, Item, ItemRow(List, Inside, 0)));
  }
  // Typed text scrolls in its box; there is no fixed text to fit.
  void VisitEdit(const TEdit&, QRect) override {}
  void VisitOther(const TControl& Control, QRect Box) override {
    if (!Control.Caption().empty()) FVisit(OtherText(Control, Box));
  }
  void VisitGroup(const TWinControl& Group, QRect Box) override {
    if (!Group.Caption().empty())
      FVisit(TDrawnText{&Group, Q(Group.Caption()), Box.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::TextShowMnemonic});
  }

private:
  const std::function<void(const TDrawnText&)>& FVisit;
};

class TQtPainter final : public TFormWalker {
public:
  TQtPainter(const TCustomForm& Form, QPainter& Painter, const QWidget& Window, bool Active)
      : FForm(Form), FPainter(Painter), FWindow(Window), FStyle(*Window.style()), FActive(Active) {}

  void Paint() {
    // The controls have no widgets of their own, so the background is filled here before they are
    // drawn over it.
    FPainter.fillRect(QRect(0, 0, FForm.ClientWidth(), FForm.ClientHeight()), FWindow.palette().window());
    Walk(FForm, QPoint(0, 0), QRect(0, 0, FForm.ClientWidth(), FForm.ClientHeight()));
  }

protected:
  void VisitLabel(const TLabel& Label, QRect Box, QRect ParentClient) override {
    const TDrawnText T = LabelText(Label, Box, ParentClient);
    DrawText(T, Palette(Label), QPalette::WindowText);
  }

  void VisitButton(const TButton& Button, QRect Box) override {
    QStyleOptionButton Option;
    // initFrom fills in the rectangle, palette and state of the whole window, so the control's own
    // values must be set after it. The other style options here follow the same order.
    Option.initFrom(&FWindow);
    Option.rect = Box;
    Option.palette = Palette(Button);
    Option.state = State(Button) | QStyle::State_Raised;
    if (FForm.EnterButton() == &Button) Option.features |= QStyleOptionButton::DefaultButton;
    // The bevel comes without a text; the caption is drawn separately so that it gets the
    // control's own font and the box from ButtonText.
    FStyle.drawControl(QStyle::CE_PushButtonBevel, &Option, &FPainter, &FWindow);
    DrawText(ButtonText(Button, Box), Option.palette, QPalette::ButtonText);
    if (HasFocus(Button)) {
      QStyleOptionFocusRect Focus;
      Focus.initFrom(&FWindow);
      Focus.rect = FStyle.subElementRect(QStyle::SE_PushButtonFocusRect, &Option, &FWindow);
      Focus.state = Option.state;
      FStyle.drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &FPainter, &FWindow);
    }
  }

  void VisitList(const TCheckListBox& List, QRect Box) override {
    const QPalette Pal = Palette(List);
    // The base colour goes first, under the frame and the rows drawn next.
    FPainter.fillRect(Box, Pal.base());
    QStyleOptionFrame Frame;
    Frame.initFrom(&FWindow);
    Frame.rect = Box;
    Frame.palette = Pal;
    Frame.state = State(List) | QStyle::State_Sunken;
    Frame.lineWidth = 1;
    Frame.frameShape = QFrame::StyledPanel;
    FStyle.drawPrimitive(QStyle::PE_Frame, &Frame, &FPainter, &FWindow);
    const QRect Inside = ListInside(Box);
    const int Rows = ListRows(List, Inside);
    // THitWalker finds its item from the same call with the same row count; if the two differed, a
    // click would pick another item than the one seen.
    const int Top = VisibleTopItem(List, Rows);
    const bool Focused = HasFocus(List);
    FPainter.save();
    // Keeps long texts, and a single row higher than the list itself, from running over the frame.
    FPainter.setClipRect(Inside);
    for (int Row = 0; Row < Rows && Top + Row < List.Items().Count(); ++Row) {
      const int Item = Top + Row;
      const QRect Line = ItemRow(List, Inside, Row);
      const bool Selected = Item == List.ItemIndex();
      // The selected row stays marked when the list lacks the focus, but in the inactive highlight
      // colour.
      if (Selected)
        FPainter.fillRect(Line, Pal.brush(Focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
      QStyleOptionButton Check;
      Check.initFrom(&FWindow);
      Check.rect = CheckBox(List, Line);
      Check.palette = Pal;
      Check.state = State(List) | (List.Checked(Item) ? QStyle::State_On : QStyle::State_Off);
      // The focus is shown by the rectangle around the selected row, not on each check box.
      Check.state &= ~QStyle::State_HasFocus;
      FStyle.drawPrimitive(QStyle::PE_IndicatorCheckBox, &Check, &FPainter, &FWindow);
      DrawText(ItemText(List, Item, Line), Pal, Selected ? QPalette::HighlightedText : QPalette::Text);
      if (Selected && Focused) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(&FWindow);
        Focus.rect = Line;
        Focus.state = State(List);
        Focus.backgroundColor = Pal.color(QPalette::Highlight);
        FStyle.drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &FPainter, &FWindow);
      }
    }
    FPainter.restore();
  }

  void VisitEdit(const TEdit& Edit, QRect Box) override {
    const QPalette Pal = Palette(Edit);
    QStyleOptionFrame Frame;
    Frame.initFrom(&FWindow);
    Frame.rect = Box;
    Frame.palette = Pal;
    Frame.state = State(Edit) | QStyle::State_Sunken;
    Frame.lineWidth = 1;
    FStyle.drawPrimitive(QStyle::PE_PanelLineEdit, &Frame, &FPainter, &FWindow);
    const QRect Inside = Box.adjusted(EditPadding, 0, -EditPadding, 0);
    const QFont Font = DialogQFont(Edit.Font());
    // Characters are dropped from the front until the text leaves one pixel free for the caret.
    // With 100 pixels inside, at most 99 are text, so the caret, drawn right after it, falls at
    // the latest on the last inner pixel.
    const QFontMetrics Metrics(Font);
    // The end of a text longer than the box shows, where the caret is.
    QString Text = Q(Edit.Text());
    while (!Text.isEmpty() && Metrics.horizontalAdvance(Text) > Inside.width() - 1) Text.remove(0, 1);
    DrawText(TDrawnText{&Edit, Text, Inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine}, Pal,
             QPalette::Text);
    if (HasFocus(Edit)) {
      const int X = Inside.x() + Metrics.horizontalAdvance(Text);
      FPainter.save();
      FPainter.setPen(Pal.color(QPalette::Text));
      FPainter.drawLine(X, Box.y() + 4, X, Box.bottom() - 4);
      FPainter.restore();
    }
  }

  void VisitOther(const TControl& Control, QRect Box) override {
    DrawText(OtherText(Control, Box), Palette(Control), QPalette::WindowText);
  }

  // A windowed control of no kind drawn here: a group box with its caption.
  void VisitGroup(const TWinControl& Group, QRect Box) override {
    QStyleOptionFrame Frame;
    Frame.initFrom(&FWindow);
    Frame.rect = Box;
    Frame.palette = Palette(Group);
    Frame.state = State(Group);
    FStyle.drawPrimitive(QStyle::PE_FrameGroupBox, &Frame, &FPainter, &FWindow);
    if (!Group.Caption().empty())
      DrawText(TDrawnText{&Group, Q(Group.Caption()), Box.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::TextShowMnemonic},
               Frame.palette, QPalette::WindowText);
  }

private:
  // A form under another dialog still has its ActiveControl, but shows no focus while its window
  // is not active.
  bool HasFocus(const TControl& C) const { return FActive && FForm.ActiveControl() == &C; }

  // Built up from nothing rather than from the window's state, so one control's focus or disabled
  // look does not pass to another.
  QStyle::State State(const TControl& C) const {
    QStyle::State S = QStyle::State_None;
    if (C.IsUsable()) S |= QStyle::State_Enabled;
    if (FActive) S |= QStyle::State_Active;
    if (HasFocus(C)) S |= QStyle::State_HasFocus;
    return S;
  }

  QPalette Palette(const TControl& C) const {
    QPalette P = FWindow.palette();
    // Being unusable goes before being active. The group is set on a copy of the window's palette,
    // and later colour lookups that name no group use it.
    P.setCurrentColorGroup(!C.IsUsable() ? QPalette::Disabled : FActive ? QPalette::Active : QPalette::Inactive);
    return P;
  }

  void DrawText(const TDrawnText& T, const QPalette& Pal, QPalette::ColorRole Role) {
    // Save and restore keep this control's font from staying on the painter for whatever is drawn
    // next.
    FPainter.save();
    FPainter.setFont(DialogQFont(T.Control->Font()));
    FStyle.drawItemText(&FPainter, T.Box, T.Flags, Pal, T.Control->IsUsable(), T.Text, Role);
    FPainter.restore();
  }

  const TCustomForm& FForm;
  QPainter& FPainter;
  const QWidget& FWindow;
  QStyle& FStyle;
  bool FActive;
};

// The control under a point, the topmost first and the innermost of a group, and, on a check
// list, the item under it (-1 for none).
class THitWalker final : public TFormWalker {
public:
  explicit THitWalker(QPoint Point) : FPoint(Point) {}

  const TControl* Hit = nullptr;
  int Item = -1;

protected:
  void VisitLabel(const TLabel& Label, QRect Box, QRect) override { Take(Label, Box); }
  void VisitButton(const TButton& Button, QRect Box) override { Take(Button, Box); }
  void VisitList(const TCheckListBox& List, QRect Box) override {
    // Take has already cleared Item, so a click on the frame or below the last item hits the list
    // with item -1.
    if (!Take(List, Box)) return;
    const QRect Inside = ListInside(Box);
    if (!Inside.contains(FPoint)) return;
    const int Rows = ListRows(List, Inside);
    const int Row = (FPoint.y() - Inside.y()) / std::max(1, List.ItemHeight());
    const int Candidate = VisibleTopItem(List, Rows) + Row;
    // With 37 pixels inside and items of 13 there are 2 rows; a point 30 pixels down gives row 2,
    // in the strip left over at the bottom, and so no item.
    if (Row < Rows && Candidate < List.Items().Count()) Item = Candidate;
  }
  void VisitEdit(const TEdit& Edit, QRect Box) override { Take(Edit, Box); }
  void VisitGroup(const TWinControl& Group, QRect Box) override { Take(Group, Box); }
  void VisitOther(const TControl& Control, QRect Box) override { Take(Control, Box); }

private:
  // Later controls lie on top, so the last one under the point wins; a group's children are
  // walked after it.
  bool Take(const TControl& C, QRect Box) {
    if (!Box.contains(FPoint)) return false;
    Hit = &C;
    // Without this, a control lying over a list would carry the item of the list beneath it.
    Item = -1;
    return true;
  }

  QPoint FPoint;
};

}  // namespace

void ForEachDrawnText(const TCustomForm& Form, const std::function<void(const TDrawnText&)>& Visit) {
  // The walk starts with the form's children, so the form's own caption is not among the texts.
  TTextWalker(Visit).Walk(Form, QPoint(0, 0), QRect(0, 0, Form.ClientWidth(), Form.ClientHeight()));
}

void PaintQtForm(const TCustomForm& Form, QPainter& Painter, const QWidget& Window, bool Active) {
  TQtPainter(Form, Painter, Window, Active).Paint();
}

std::optional<TInputEvent> FormInputAtPixel(const TCustomForm& Form, QPoint Point) {
  // A button held down while the pointer leaves the window can be released outside it; that point
  // gives no input.
  if (!QRect(0, 0, Form.ClientWidth(), Form.ClientHeight()).contains(Point)) return std::nullopt;
  THitWalker Hit(Point);
  Hit.Walk(Form, QPoint(0, 0), QRect(0, 0, Form.ClientWidth(), Form.ClientHeight()));
  // A click beside the controls goes to the form by its name; a form without a name gets none.
  if (!Hit.Hit) return Form.Name().empty() ? std::nullopt : std::optional(TInputEvent::Click(Form.Name()));
  // A disabled or nameless control swallows the click: it is not passed on to the form or to a
  // control beneath.
  if (Hit.Hit->Name().empty() || !Hit.Hit->IsUsable()) return std::nullopt;
  return TInputEvent::Click(Hit.Hit->Name(), Hit.Item);
}

std::optional<TInputEvent> FormDblClickAtPixel(const TCustomForm& Form, QPoint Point) {
  const std::optional<TInputEvent> Click = FormInputAtPixel(Form, Point);
  if (!Click) return std::nullopt;
  // Takes the target by the rules of a single click, so where that gives nothing neither does
  // this; the list item is not passed along.
  return TInputEvent::DblClick(Click->Target);
}
