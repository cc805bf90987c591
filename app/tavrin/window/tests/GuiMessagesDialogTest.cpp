// Project > Messages... in the window on Qt's offscreen platform: typed into by Qt's keys,
// a number refused and one hidden, at its layout's pixels; OK marks the project modified;
// and the layout's texts fit their boxes in the dialog font.
#include <QTest>

#include "app/tavrin/window/tests/GuiSession.h"
#include "drivers/qt/QtDialogFont.h"
#include "drivers/qt/QtFormDriver.h"
#include "host/Ide.h"
#include "host/MessageFile.h"
#include "host/MessagesForm.h"
#include "testsupport/TestSupport.h"

namespace {

TMessagesForm& FormOf(QWidget* Dialog) {
  return const_cast<TMessagesForm&>(dynamic_cast<const TMessagesForm&>(dynamic_cast<TQtFormWindow*>(Dialog)->Form()));
}

// Each digit's key, as Qt delivers a digit typed alone.
void Type(QWidget* Dialog, const char* Digits) {
  for (const char* C = Digits; *C; ++C) QTest::keyClick(Dialog, static_cast<Qt::Key>(Qt::Key_0 + (*C - '0')));
}

}  // namespace

TEST_F(TGuiTest, TheMessagesDialogRefusesAnUnknownNumberHidesAKnownOneAndOkMarksTheProject) {
  std::string Why;
  ASSERT_NE(CompilerMessageFile(&Why), nullptr) << Why;
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  TGuiSteps Steps;
  Steps.Add(
      "the project open", [&] { return Ide->ActiveProject() != nullptr && !TopModal(); },
      [&] { ChooseByKeys('P', "&Messages..."); });
  Steps.Add(
      "the Messages dialog", [] { return Dialog("MessagesForm") != nullptr; },
      [&] {
        QWidget* D = Dialog("MessagesForm");
        EXPECT_EQ(D->size(), QSize(400, 247)) << "the layout's client pixels";
        EXPECT_EQ(FormOf(D).MessagesList->Items().Count(), 0);
        // A digit alone goes to the number box once it has the focus, not to an accelerator.
        Key(D, Qt::Key_N, Qt::AltModifier);
        Type(D, "9999");
      });
  Steps.Add(
      "9999 typed",
      [] { return Dialog("MessagesForm") && FormOf(Dialog("MessagesForm")).NumberEdit->Text() == "9999"; },
      [&] { Key(Dialog("MessagesForm"), Qt::Key_H); });  // a letter alone still presses Hide in a box of digits
  Steps.Add(
      "9999 refused",
      [] {
        QWidget* D = Dialog("MessagesForm");
        return D && FormOf(D).StatusLabel->Caption().find("the compiler knows no message 9999") != std::string::npos;
      },
      [&] {
        QWidget* D = Dialog("MessagesForm");
        EXPECT_EQ(FormOf(D).MessagesList->Items().Count(), 0);
        for (int I = 0; I < 4; ++I) Key(D, Qt::Key_Backspace);
        Type(D, "5024");
        Key(D, Qt::Key_H);
      });
  Steps.Add(
      "5024 listed",
      [] { return Dialog("MessagesForm") && FormOf(Dialog("MessagesForm")).MessagesList->Items().Count() == 1; },
      [&] {
        QWidget* D = Dialog("MessagesForm");
        EXPECT_EQ(FormOf(D).MessagesList->Items()[0].rfind("5024 hidden, 0 last compile: Parameter", 0), 0u)
            << FormOf(D).MessagesList->Items()[0];
        EXPECT_EQ(FormOf(D).NumberEdit->Text(), "");
        Key(D, Qt::Key_Return);
      });
  Steps.Add(
      "the dialog closed", [] { return !TopModal(); }, [] {});
  ASSERT_TRUE(Steps.Run());
  EXPECT_EQ(Ide->ActiveProject()->MessageSettings().Hidden, std::vector<int>{5024});
  EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
}

TEST_F(TGuiTest, EveryTextOfTheMessagesDialogFitsItsBoxInTheDialogFont) {
  const TMessagesForm Form(nullptr, TMessageSettings{}, CompilerMessageFile(), {}, {}, {});
  EXPECT_EQ(TextsThatDoNotFit(Form), std::vector<std::string>{});
}
