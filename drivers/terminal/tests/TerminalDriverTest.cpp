/*
 * Tests the way from a terminal key code to the end state of a dialog, mostly without a terminal.
 * TranslateTerminalKey makes events of codes, DialogInput makes form inputs of events, and a
 * driver fed with prepared events runs a modal dialog that is compared with the same session given
 * as script words. Placements are worked out for a screen of 24 rows and 80 columns throughout, so
 * that the cells a test aims at are the cells DialogInput looks at.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/FormPainter.h"
#include "drivers/ScriptedDriver.h"
#include "drivers/terminal/TerminalDriver.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

// Code and After are the arguments of TranslateTerminalKey; Key, Shift and Char are what the event
// must then hold.
struct TKeyCase {
  const char* Name;
  int Code;
  int After;
  int Key;
  TShiftState Shift;
  std::string Char;
};

TEST(TranslateTerminalKeyTest, KeysBecomeTheFormsKeyCodes) {
  // Function keys count in twelves: F13 is Shift+F1, so F14 is Shift+F2 (vkF1 + 1 is F2's code),
  // and F49 is Alt+F1, so F52 is Alt+F4. F62 lies past F60, which is Alt+F12, and gets Key 0.
  // Control characters count from Ctrl+A as 1, so 23 is Ctrl+W.
  const TKeyCase Cases[] = {
      {"arrow", KEY_UP, -1, vkUp, 0, ""},
      {"home", KEY_HOME, -1, vkHome, 0, ""},
      {"end", KEY_END, -1, vkEnd, 0, ""},
      {"page down", KEY_NPAGE, -1, vkNext, 0, ""},
      {"tab", '\t', -1, vkTab, 0, ""},
      {"back tab", KEY_BTAB, -1, vkTab, scShift, ""},
      {"return", '\r', -1, vkReturn, 0, ""},
      {"line feed", '\n', -1, vkReturn, 0, ""},
      {"keypad enter", KEY_ENTER, -1, vkReturn, 0, ""},
      {"escape alone", 27, -1, vkEscape, 0, ""},
      {"space types a blank", ' ', -1, vkSpace, 0, " "},
      {"small letter", 'w', -1, 'W', 0, "w"},
      {"capital letter", 'W', -1, 'W', scShift, "W"},
      {"digit", '7', -1, '7', 0, "7"},
      {"a sign types but has no key", '/', -1, 0, 0, "/"},
      {"a byte of UTF-8", 0xC3, -1, 0, 0, "\xC3"},
      {"Alt+letter comes as Esc first", 27, 'p', 'P', scAlt, ""},
      {"Alt+Shift+letter", 27, 'P', 'P', scAlt | scShift, ""},
      {"Alt+F4 as Esc and F4", 27, KEY_F(4), vkF4, scAlt, ""},
      {"F10", KEY_F(10), -1, vkF10, 0, ""},
      {"Shift+F2 is F14", KEY_F(14), -1, vkF1 + 1, scShift, ""},
      {"Alt+F4 is F52", KEY_F(52), -1, vkF4, scAlt, ""},
      {"Ctrl+W", 23, -1, 'W', scCtrl, ""},
      {"backspace", KEY_BACKSPACE, -1, vkBack, 0, ""},
      {"delete sent as backspace", 127, -1, vkBack, 0, ""},
      {"a key without a code", KEY_F(62), -1, 0, 0, ""},
  };
  for (const TKeyCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TTerminalEvent E = TranslateTerminalKey(C.Code, C.After);
    EXPECT_EQ(E.Kind, teKey);
    EXPECT_EQ(E.Key, C.Key);
    EXPECT_EQ(E.Shift, C.Shift);
    EXPECT_EQ(E.Char, C.Char);
  }
}

// Goes through the real translation, so the tests below cover both steps: Key('c') is an event
// with Key 'C', Shift 0 and Char "c".
TTerminalEvent Key(int Code, int After = -1) { return TranslateTerminalKey(Code, After); }

// A small dialog: a list of three, OK (default) and Cancel (cancel), with accelerators.
class TKeyDialog : public TForm {
public:
  explicit TKeyDialog(TComponent* AOwner) : TForm(AOwner) {
    // The sessions below lean on this text: '&Items:' with its FocusControl gives Alt+I, '&Cancel'
    // gives Alt+C, and the TabOrder values put OK right after the list.
    ReadLayout(this, "KeyDialog.layout", R"(object KeyDialog: TKeyDialog
  BorderStyle = bsDialog
  Caption = 'Keys'
  ClientWidth = 200
  ClientHeight = 120
  object ListLabel: TLabel
    Left = 8
    Top = 8
    Caption = '&Items:'
    FocusControl = List
  end
  object List: TCheckListBox
    Left = 8
    Top = 24
    Width = 180
    Height = 60
    Items.Strings = ('one' 'two' 'three')
    TabOrder = 0
  end
  object OKButton: TButton
    Left = 30
    Top = 90
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object CancelButton: TButton
    Left = 110
    Top = 90
    Caption = '&Cancel'
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
end
)");
  }
  // Tries the names in turn and stops at the first call that returns true; a name not listed goes
  // to TForm. A control added to the layout needs a field and a line here before a test can reach
  // it by pointer.
  bool BindField(const std::string& FieldName, TComponent* Component) override {
    return BindLayoutField(FieldName, "List", List, Component) ||
           BindLayoutField(FieldName, "ListLabel", ListLabel, Component) ||
           BindLayoutField(FieldName, "OKButton", OKButton, Component) ||
           BindLayoutField(FieldName, "CancelButton", CancelButton, Component) ||
           TForm::BindField(FieldName, Component);
  }
  TLabel* ListLabel = nullptr;
  TCheckListBox* List = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;
};

class DialogInputTest : public ::testing::Test {
protected:
  // A test that aims at a cell has to compute its placement with the same 24 and 80.
  std::optional<TInputEvent> Input(const TTerminalEvent& E) {
    return TTerminalDriver::DialogInput(E, Form, PlaceForm(Form, 24, 80));
  }
  TKeyDialog Form{nullptr};
};

TEST_F(DialogInputTest, CtrlWAndAltF4AreTheCloseBox) {
  // Alt+F4 can arrive in two ways, as the single code F52 or as Esc followed by F4.
  for (const TTerminalEvent& E : {Key(23), Key(KEY_F(52)), Key(27, KEY_F(4))}) {
    const std::optional<TInputEvent> I = Input(E);
    // Stops the test here when there is no input, since the next line dereferences it.
    ASSERT_TRUE(I);
    EXPECT_EQ(I->Kind, ikClose);
  }
}

TEST_F(DialogInputTest, ALetterAloneIsItsAccelerator) {
  const std::optional<TInputEvent> I = Input(Key('c'));
  ASSERT_TRUE(I);
  EXPECT_EQ(InputWord(*I), "Alt+C");
  // Esc and 'c' arrive as 'C' with scAlt and take the KeyPress path, yet the word is the same as
  // for the letter alone.
  EXPECT_EQ(InputWord(*Input(Key(27, 'c'))), "Alt+C");
  // With Shift it stays a key of its own.
  EXPECT_EQ(Input(Key('C'))->Shift, scShift);
}

TEST_F(DialogInputTest, WhatMeansNothingToADialogIsDropped) {
  // '/' has a Char but Key 0, and F62 has neither; both are dropped because of Key 0.
  EXPECT_FALSE(Input(Key('/')));
  EXPECT_FALSE(Input(Key(KEY_F(62))));
  TTerminalEvent Resize;
  Resize.Kind = teResize;
  EXPECT_FALSE(Input(Resize));
  TTerminalEvent Outside;
  Outside.Kind = teMouse;
  // The top left cell of the screen lies outside the centred dialog.
  Outside.Row = 0;
  Outside.Col = 0;
  EXPECT_FALSE(Input(Outside));
}

TEST_F(DialogInputTest, APressIsWhatItLandsOn) {
  const TFormPlacement Where = PlaceForm(Form, 24, 80);
  const std::optional<TCellRect> Close = CloseBoxCells(Form, Where);
  ASSERT_TRUE(Close);
  TTerminalEvent Press;
  Press.Kind = teMouse;
  Press.Row = Close->Row;
  // Aims at the second cell of the close box, so the box has to be at least two cells wide.
  Press.Col = Close->Col + 1;
  EXPECT_EQ(Input(Press)->Kind, ikClose);
  // The right button asks for a context menu, which dialogs do not have.
  Press.Secondary = true;
  EXPECT_FALSE(Input(Press));
}

// A driver that hands the form what the terminal driver would make of a row of terminal
// events, without a terminal.
class TTerminalEventsDriver : public TFormDriver {
public:
  explicit TTerminalEventsDriver(std::vector<TTerminalEvent> Events) : FEvents(std::move(Events)) {}
  TInputEvent NextInput(TCustomForm& Form) override {
    // Skips events that mean nothing to the form, as the terminal driver's loop does. FNext moves
    // on before the event is translated, so none is handed out twice.
    while (FNext < FEvents.size()) {
      const TTerminalEvent& E = FEvents[FNext++];
      if (std::optional<TInputEvent> I = TTerminalDriver::DialogInput(E, Form, PlaceForm(Form, 24, 80))) return *I;
    }
    // A dialog still open after its last event gets an exception here, where the real driver would
    // wait for another key.
    throw EInputError("no more terminal events");
  }

private:
  std::vector<TTerminalEvent> FEvents;
  std::size_t FNext = 0;
};

struct TSessionCase {
  const char* Name;
  std::vector<TTerminalEvent> Keys;
  const char* Words;  // the same session as a script says it
};

// The terminal's keys and the script's words end in the same dialog state: the form model
// alone decides what they do.
TEST(TerminalKeysTest, DriveTheFormAsTheScriptedWordsDo) {
  // Keys and Words of a row have to tell the same session step by step: Key(KEY_BTAB) is
  // Shift+Tab, Key(27, 'i') is Alt+I, and both Key('c') and the word Alt+C press Cancel.
  const TSessionCase Cases[] = {
      {"tick two and confirm", {Key(KEY_DOWN), Key(KEY_DOWN), Key(' '), Key('\r')}, "Down Down Space Enter"},
      {"tick, then escape", {Key(KEY_DOWN), Key(' '), Key(27)}, "Down Space Esc"},
      {"to the end and back by tab",
       {Key(KEY_END), Key(' '), Key('\t'), Key(KEY_BTAB), Key(KEY_HOME), Key(' '), Key('\t'), Key('\r')},
       "End Space Tab Shift+Tab Home Space Tab Enter"},
      {"cancel by its letter", {Key(KEY_DOWN), Key(' '), Key('c')}, "Down Space Alt+C"},
      {"to the list by its label's letter",
       {Key('\t'), Key(27, 'i'), Key(KEY_DOWN), Key(' '), Key('\r')},
       "Tab Alt+I Down Space Enter"},
      {"the close box by Ctrl+W", {Key(' '), Key(KEY_DOWN), Key(' '), Key(23)}, "Space Down Space Close"},
  };
  for (const TSessionCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each way of input gets a dialog of its own, so ticks made by the keys cannot show up in the
    // scripted run.
    TKeyDialog ByKeys(nullptr);
    TTerminalEventsDriver Terminal(C.Keys);
    int KeysResult;
    {
      // The braces end this scope before the second dialog is shown, which is to take its input
      // from the script.
      TFormDriverScope Scope(&Terminal);
      KeysResult = ByKeys.ShowModal();
    }
    TKeyDialog ByWords(nullptr);
    TScriptedDriver Script;
    Script.Queue(C.Words);
    int WordsResult;
    {
      TFormDriverScope Scope(&Script);
      WordsResult = ByWords.ShowModal();
    }
    EXPECT_EQ(KeysResult, WordsResult);
    // The 3 is the number of Items.Strings in the layout and changes with it. Equal modal results
    // alone would not show that different items were ticked.
    for (int I = 0; I < 3; ++I) EXPECT_EQ(ByKeys.List->Checked(I), ByWords.List->Checked(I)) << "item " << I;
    EXPECT_EQ(ByKeys.List->ItemIndex(), ByWords.List->ItemIndex());
  }
}

TEST(TerminalTest, WithoutATerminalItSaysSoAndTakesNothingOver) {
  // One of the two not being a terminal is enough for the test to run, as TTerminal needs both.
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) GTEST_SKIP() << "runs only without a terminal";
  try {
    TTerminal Terminal;
    // Reached only when the constructor did not throw; an exception of another type is not caught
    // below and fails the test too.
    FAIL() << "a terminal was made without one";
  } catch (const ETerminalError& E) {
    EXPECT_NE(E.Message().find("needs a terminal"), std::string::npos) << E.Message();
  }
}

}  // namespace
