// The desktop driver without a window: its keys against the terminal's, where clicks land,
// and the measuring of texts.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <memory>

#include "drivers/ScriptedDriver.h"
#include "drivers/qt/QtDialogFont.h"
#include "drivers/qt/QtFormPainter.h"
#include "drivers/qt/QtKeys.h"
#include "drivers/terminal/TerminalDriver.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

namespace {

// Turns an input into a word, so that cases compare as text and a missing input is visible in a
// failure.
std::string Word(const std::optional<TInputEvent>& Input) { return Input ? InputWord(*Input) : "(nothing)"; }

// Parent and owner are separate arguments because a nested control sits in its group while the
// form owns it. The bounds count from the parent's corner.
template <class T>
T* Add(TWinControl& Parent, TComponent& Owner, const char* Name, int L, int T_, int W, int H) {
  auto* C = new T(&Owner);  // owned by the form
  C->SetName(Name);
  C->SetParent(&Parent);
  C->SetBounds(L, T_, W, H);
  return C;
}

}  // namespace

// Each case describes one key twice, as Qt reports it and as the terminal does, and both paths
// must give the expected word. A letter alone reads as "Alt+A", the same word as the letter with
// Alt, because a dialog takes both for the accelerator.
TEST(QtKeys, EachKeyMeansToADialogWhatItMeansOnTheTerminal) {
  struct TCase {
    int QtKey;
    Qt::KeyboardModifiers Mods;
    int Key;  // as the terminal reads the same key
    TShiftState Shift;
    const char* Expected;
  };
  const TCase Cases[] = {
      {Qt::Key_Tab, Qt::NoModifier, vkTab, 0, "Tab"},
      {Qt::Key_Backtab, Qt::ShiftModifier, vkTab, scShift, "Shift+Tab"},
      {Qt::Key_Return, Qt::NoModifier, vkReturn, 0, "Enter"},
      {Qt::Key_Escape, Qt::NoModifier, vkEscape, 0, "Esc"},
      {Qt::Key_Space, Qt::NoModifier, vkSpace, 0, "Space"},
      {Qt::Key_Down, Qt::NoModifier, vkDown, 0, "Down"},
      {Qt::Key_Home, Qt::NoModifier, vkHome, 0, "Home"},
      {Qt::Key_A, Qt::NoModifier, 'A', 0, "Alt+A"},
      {Qt::Key_A, Qt::AltModifier, 'A', scAlt, "Alt+A"},
      {Qt::Key_7, Qt::NoModifier, '7', 0, "Alt+7"},
      {Qt::Key_W, Qt::ControlModifier, 'W', scCtrl, "Close"},
      {Qt::Key_F4, Qt::AltModifier, vkF1 + 3, scAlt, "Close"},
      {Qt::Key_Shift, Qt::ShiftModifier, 0, scShift, "(nothing)"},
  };
  // The terminal's translation also takes a form and a placement; for keys, a form without
  // controls and a default placement are enough.
  TForm Form(nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expected);
    TTerminalEvent Terminal;
    Terminal.Kind = teKey;
    Terminal.Key = C.Key;
    Terminal.Shift = C.Shift;
    EXPECT_EQ(Word(DialogKeyInput(C.QtKey, C.Mods)), C.Expected);
    // Compares the two drivers with each other, so a change to the terminal's meaning of a key
    // fails here even if the Qt side still matches the table.
    EXPECT_EQ(Word(DialogKeyInput(C.QtKey, C.Mods)),
              Word(TTerminalDriver::DialogInput(Terminal, Form, TFormPlacement{})));
  }
  // Shift+A is no accelerator on either.
  EXPECT_EQ(DialogKeyInput(Qt::Key_A, Qt::ShiftModifier)->Shift, scShift);
}

// The expected sequences are parsed from text, which checks the built codes independently: vkF1 +
// 8 is the ninth function key, so it must equal "Ctrl+F9". Zero stands for no shortcut and gives
// the empty sequence.
TEST(QtKeys, MenuShortcutsKeepTheirKeyAndModifiers) {
  EXPECT_EQ(QtShortCut(ShortCut(vkF1 + 8, scCtrl)), QKeySequence("Ctrl+F9"));
  EXPECT_EQ(QtShortCut(ShortCut('S', scCtrl | scShift)), QKeySequence("Ctrl+Shift+S"));
  EXPECT_EQ(QtShortCut(0), QKeySequence());
}

// A 300 by 200 form with one control for each outcome of a click: plain, disabled, nameless, a
// list with rows, and a control nested in another. The points in the click test depend on these
// bounds, so the two must change together.
class TClickForm : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName("Box");
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    Add<TLabel>(*Form, *Form, "Label1", 8, 8, 50, 13)->SetCaption("Caption");
    Add<TButton>(*Form, *Form, "OKButton", 10, 40, 75, 25);
    Add<TButton>(*Form, *Form, "Off", 100, 40, 75, 25)->SetEnabled(false);
    auto* List = Add<TCheckListBox>(*Form, *Form, "List", 10, 80, 100, 60);
    List->Items().Assign({"one", "two", "three"});
    // An empty name leaves no way to address the button, so a click on it must give nothing rather
    // than fall through to the form.
    Add<TButton>(*Form, *Form, "", 120, 80, 40, 20);
    auto* Group = Add<TWinControl>(*Form, *Form, "Group", 170, 80, 80, 60);
    // Placed at 5, 5 within the group, so its corner is at 175, 85 on the form.
    Add<TButton>(*Group, *Form, "Inner", 5, 5, 60, 20);
  }
  std::unique_ptr<TForm> Form;
};

// The list starts at y 80 and its rows at 82, each 13 pixels high. The point at y 113 is 31 pixels
// into the rows, and 31 / 13 gives index 2; y 126 would be index 3, which does not exist, so the
// click goes to the list itself. The point 240, 130 is within the group but beyond Inner, which
// ends before x 235 and y 105.
TEST_F(TClickForm, ClicksLandOnTheControlUnderThem) {
  struct TCase {
    QPoint At;
    const char* Expected;
  };
  const TCase Cases[] = {
      {{20, 12}, "Click:Label1"},
      {{40, 50}, "Click:OKButton"},
      {{120, 50}, "(nothing)"},                 // disabled
      {{40, 82 + 13 * 2 + 5}, "Click:List:2"},  // the third row, its frame 2 pixels
      {{40, 82 + 13 * 3 + 5}, "Click:List"},    // below the last item
      {{10, 80}, "Click:List"},                 // the frame
      {{130, 85}, "(nothing)"},                 // a control without a name
      {{180, 90}, "Click:Inner"},               // inside the group
      {{240, 130}, "Click:Group"},
      {{280, 20}, "Click:Box"},  // the form's background
      {{300, 20}, "(nothing)"},  // outside
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(Word(FormInputAtPixel(*Form, C.At)), C.Expected);
  }
  EXPECT_EQ(Word(FormDblClickAtPixel(*Form, {40, 50})), "DblClick:OKButton");
}

TEST_F(TClickForm, TextsThatDoNotFitTheirBoxAreNamed) {
  // Checked first because the measurements below depend on the font: with a substitute family,
  // text widths could differ and the later failures would mislead.
  EXPECT_EQ(QFontInfo(DialogQFont(Form->Font())).family(), DialogFontFamily) << "the dialog font is installed";
  // The fixture's own texts must all fit, so that the faults found later come only from the two
  // captions set below.
  EXPECT_EQ(TextsThatDoNotFit(*Form), std::vector<std::string>{});
  auto* Wrapped = Add<TLabel>(*Form, *Form, "Narrow", 8, 150, 60, 26);
  // Keeps the box at 60 by 26, the size the message must report, instead of letting it follow the
  // caption.
  Wrapped->SetAutoSize(false);
  Wrapped->SetWordWrap(true);
  Wrapped->SetCaption("Three lines of text do not fit two rows");
  auto* Button = dynamic_cast<TButton*>(Form->FindControl("OKButton"));
  Button->SetCaption("A caption far too wide");
  const std::vector<std::string> Faults = TextsThatDoNotFit(*Form);
  // Stops the test here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(Faults.size(), 2u);
  // A match at position 0 tests the start only; the measured size that follows is left out because
  // it depends on the font. The button comes before the label, which was added to the form last.
  EXPECT_EQ(Faults[0].rfind("OKButton: \"A caption far too wide\" needs ", 0), 0u) << Faults[0];
  EXPECT_EQ(Faults[1].rfind("Narrow: ", 0), 0u) << Faults[1];
  EXPECT_NE(Faults[1].find("its box is 60x26"), std::string::npos) << Faults[1];
}
