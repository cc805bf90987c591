/*
 * Covers the path of a scripted input: a word is parsed into a TInputEvent, queued by
 * TScriptedDriver and taken by a form through NextInput, and InputWord turns an event back into
 * its word. Bad words and an empty queue must end in an EInputError whose text says what went
 * wrong. The last test covers the scope that installs a form driver and puts back the one before
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/ScriptedDriver.h"
#include "rtl/Forms.h"

namespace {

// Each word is parsed, checked field by field and written out again. Canonical differs from Word
// where case is ignored on reading: "enter" comes back as "Enter", and "Alt+a" has the key 'A'.
// Item is -1 when no item is named, which keeps item 0 a real choice.
TEST(ScriptWords, EachWordIsOneInput) {
  struct TCase {
    const char* Word;
    TInputKind Kind;
    int Key;
    TShiftState Shift;
    const char* Target;
    int Item;
    const char* Canonical;
  };
  const TCase Cases[] = {
      {"Tab", ikKey, vkTab, 0, "", -1, "Tab"},
      {"Shift+Tab", ikKey, vkTab, scShift, "", -1, "Shift+Tab"},
      {"Enter", ikKey, vkReturn, 0, "", -1, "Enter"},
      {"Esc", ikKey, vkEscape, 0, "", -1, "Esc"},
      {"Space", ikKey, vkSpace, 0, "", -1, "Space"},
      {"Up", ikKey, vkUp, 0, "", -1, "Up"},
      {"Down", ikKey, vkDown, 0, "", -1, "Down"},
      {"Home", ikKey, vkHome, 0, "", -1, "Home"},
      {"End", ikKey, vkEnd, 0, "", -1, "End"},
      {"Left", ikKey, vkLeft, 0, "", -1, "Left"},
      {"Right", ikKey, vkRight, 0, "", -1, "Right"},
      {"enter", ikKey, vkReturn, 0, "", -1, "Enter"},
      {"Alt+W", ikKey, 'W', scAlt, "", -1, "Alt+W"},
      {"Alt+a", ikKey, 'A', scAlt, "", -1, "Alt+A"},
      {"Alt+7", ikKey, '7', scAlt, "", -1, "Alt+7"},
      {"Close", ikClose, 0, 0, "", -1, "Close"},
      {"Click:OKButton", ikClick, 0, 0, "OKButton", -1, "Click:OKButton"},
      {"Click:WarningsList:5", ikClick, 0, 0, "WarningsList", 5, "Click:WarningsList:5"},
      {"Click:WarningsList:0", ikClick, 0, 0, "WarningsList", 0, "Click:WarningsList:0"},
      {"DblClick:WarnngForm", ikDblClick, 0, 0, "WarnngForm", -1, "DblClick:WarnngForm"},
  };
  for (const TCase& C : Cases) {
    const TInputEvent E = ParseInputWord(C.Word);
    EXPECT_EQ(E.Kind, C.Kind) << C.Word;
    EXPECT_EQ(E.Key, C.Key) << C.Word;
    EXPECT_EQ(E.Shift, C.Shift) << C.Word;
    EXPECT_EQ(E.Target, C.Target) << C.Word;
    EXPECT_EQ(E.Item, C.Item) << C.Word;
    EXPECT_EQ(InputWord(E), C.Canonical) << C.Word;
  }
}

TEST(ScriptWords, UnknownWordsAreErrorsNamingThem) {
  // Near misses of the valid forms: a missing or overlong part, a name that starts with a digit or
  // holds a blank, an item that is no plain number, and an item on a double click.
  for (const char* Word :
       {"Return", "Foo", "Alt+", "Alt+WW", "Alt+#", "Ctrl+Tab", "Click:", "Click:9lives", "Click:List:x",
        "Click:List:-1", "Click:List:", "Click:List:1:2", "DblClick:A:1", "Click:A B", "tab:"}) {
    try {
      ParseInputWord(Word);
      ADD_FAILURE() << Word;
    } catch (const EInputError& E) {
      // rfind from position 0 returns 0 only if the message starts with this text, so the message
      // may go on with more detail.
      EXPECT_EQ(E.Message().rfind("Unknown input \"" + std::string(Word) + "\"", 0), 0u) << E.Message();
    }
  }
}

TEST(ScriptedDriver, QueuesWordsAcrossBlanksAndLines) {
  TScriptedDriver Driver;
  // Blanks, tabs and both kinds of line end part the words, and runs of them make no empty word.
  // That gives three inputs, and the event queued directly after them is the fourth.
  Driver.Queue("  Tab\tShift+Tab\n\r\nClick:OKButton  ");
  Driver.Queue(TInputEvent::CloseBox());
  EXPECT_EQ(Driver.Pending(), 4);
  EXPECT_EQ(Driver.Remaining(), (std::vector<std::string>{"Tab", "Shift+Tab", "Click:OKButton", "Close"}));
  Driver.Queue("");
  EXPECT_EQ(Driver.Pending(), 4);
}

TEST(ScriptedDriver, ABadWordQueuesNothingOfItsLine) {
  TScriptedDriver Driver;
  Driver.Queue("Esc");
  // Tab and Enter are valid and come before the bad word, so the whole text must be parsed before
  // any of it is queued. What was queued earlier stays.
  EXPECT_THROW(Driver.Queue("Tab Enter Bogus Esc"), EInputError);
  EXPECT_EQ(Driver.Remaining(), (std::vector<std::string>{"Esc"}));
}

TEST(ScriptedDriver, InputsAreTakenInOrderAndRunningOutNamesTheDialog) {
  TScriptedDriver Driver;
  TForm Form(nullptr);
  Form.SetName("WarnngForm");
  Form.SetCaption("Warnings");
  Driver.Queue("Tab Esc");
  EXPECT_EQ(InputWord(Driver.NextInput(Form)), "Tab");
  EXPECT_EQ(InputWord(Driver.NextInput(Form)), "Esc");
  try {
    // Both inputs are used up. The driver must throw here, since a dialog waiting for a script
    // that has ended would never close.
    Driver.NextInput(Form);
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_EQ(E.Message(), "Dialog \"Warnings\" (WarnngForm) is waiting for input, but no keys are queued");
  }
  Driver.Queue("Enter");
  Driver.Clear();
  EXPECT_EQ(Driver.Pending(), 0);
}

TEST(FormDriverScope, PutsTheFormerDriverBack) {
  // Declared outside the blocks, so both drivers outlive the scopes that point to them.
  TScriptedDriver A, B;
  // The driver found at the start is kept for the last check, because the test need not begin with
  // none installed.
  TFormDriver* Before = FormDriver();
  {
    TFormDriverScope First(&A);
    EXPECT_EQ(FormDriver(), &A);
    {
      TFormDriverScope Second(&B);
      EXPECT_EQ(FormDriver(), &B);
    }
    EXPECT_EQ(FormDriver(), &A);
  }
  EXPECT_EQ(FormDriver(), Before);
}

}  // namespace
