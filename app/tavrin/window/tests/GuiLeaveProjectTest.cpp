// Leaving a project in the window, by the table the terminal's tests run too
// (testsupport/LeaveProjectCases.h): the menu by keys, the file dialogs, the question and the
// close box on Qt's offscreen platform.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "app/tavrin/window/tests/GuiSession.h"
#include "testsupport/LeaveProjectCases.h"

namespace {

// Plays each row of the shared table as a list of steps, each pairing a condition to wait for with
// the action to take then. Steps are added in the order the boxes should appear: change the
// project, leave it, answer the question, dismiss the error, find nothing modal. The lambdas keep
// the texts of the boxes in locals, and after the run these are compared with the row, along with
// the window, the active project, the notice and the files.
class GuiLeaveTest : public TGuiTest, public ::testing::WithParamInterface<TLeaveCase> {};

TEST_P(GuiLeaveTest, LeavesTheProjectAsTheAnswerSays) {
  const TLeaveCase& C = GetParam();
  TLeaveFolder F(C);
  Window->OpenAtStart(F.Main);
  ASSERT_NE(Ide->ActiveProject(), nullptr);
  TGuiSteps Steps;
  if (C.Modified) {
    Steps.Add(
        "Project > Warnings...", [] { return true; }, [&] { ChooseByKeys('P', "Warnings..."); });
    Steps.Add(
        "the Warnings dialog", [] { return Dialog("WarnngForm") != nullptr; },
        [&] {
          Key(Dialog("WarnngForm"), Qt::Key_Space);  // the first row, Deprecated symbol, off
          Key(Dialog("WarnngForm"), Qt::Key_Return);
        });
    // A pure wait with no action: leaving before the dialog has closed and the flag is set would
    // bring up no question.
    Steps.Add(
        "the project modified", [&] { return !TopModal() && Ide->ActiveProject()->State().Modified; }, [] {});
  }
  switch (C.Way) {
    case lwOpen:
      AddFileDialogSteps(Steps, "&Open...", F.Second);
      break;
    case lwNew:
      AddFileDialogSteps(Steps, "&New...", F.Fresh, true, /*Saving=*/true);
      break;
    case lwClose:
      Steps.Add(
          "File > Close", [] { return true; }, [&] { ChooseByKeys('F', "&Close"); });
      break;
    case lwExit:
      Steps.Add(
          "File > Exit", [] { return true; }, [&] { ChooseByKeys('F', "E&xit"); });
      break;
    case lwCloseBox:
      Steps.Add(
          "the close box", [] { return true; }, [&] { Window->close(); });
      break;
    case lwScriptEnd:
      // FAIL() returns from the test, so such a row stops here before any step has run.
      FAIL() << "a window has no script to end";
  }
  QString Question;
  if (C.Modified)
    Steps.Add(
        "the question", [] { return MessageBox() && MessageBox()->text().contains("before leaving?"); },
        [&] {
          Question = MessageBox()->text();
          // ADD_FAILURE() below does not return, so a row with no answer for a window still clicks
          // Cancel and the box does not stay open.
          QMessageBox::StandardButton Button = QMessageBox::Cancel;
          switch (C.Answer) {
            case laSave:
            case laSaveFails:
              Button = QMessageBox::Yes;
              break;
            case laDontSave:
              Button = QMessageBox::No;
              break;
            case laCancel:
              Button = QMessageBox::Cancel;
              break;
            case laNotAsked:
            case laNobody:
              ADD_FAILURE() << "a person answers in the window";
          }
          MessageBox()->button(Button)->click();
        });
  QString Error;
  if (C.Fails)
    Steps.Add(
        "the error box", [] { return MessageBox() && MessageBox()->icon() == QMessageBox::Critical; },
        [&] {
          Error = MessageBox()->text();
          MessageBox()->button(QMessageBox::Ok)->click();
        });
  Steps.Add(
      "nothing modal left", [] { return !TopModal(); }, [] {});
  ASSERT_TRUE(Steps.Run());

  if (C.Modified) {
    EXPECT_EQ(Question, "Save the changes to hello.tpr before leaving?");
  }
  if (C.Fails) {
    EXPECT_TRUE(Error.contains("hello.tpr")) << Error.toStdString();
  }
  EXPECT_EQ(!Window->isVisible(), C.Ends);
  TProject* Open = Ide->ActiveProject();
  switch (C.Open) {
    // The first project may only stay open with its changes still unsaved.
    case paFirst:
      ASSERT_NE(Open, nullptr);
      EXPECT_EQ(Open->FileName(), F.Main);
      EXPECT_TRUE(Open->State().Modified);
      break;
    case paSecond:
      ASSERT_NE(Open, nullptr);
      EXPECT_EQ(Open->FileName(), C.Way == lwOpen ? F.Second : F.Fresh);
      break;
    case paNone:
      // The streamed file name is evaluated only when the check fails, so a null Open is not
      // dereferenced.
      EXPECT_EQ(Open, nullptr) << Open->FileName();
      break;
  }
  const QString Notice = Window->findChild<QLabel*>("Notice")->text();
  // Compared both ways: the notice must hold the path and the phrase together exactly when the row
  // says so.
  EXPECT_EQ(Notice.contains(QString::fromStdString(F.Main)) && Notice.contains("unsaved changes discarded"),
            C.SaysDiscarded)
      << Notice.toStdString();
  F.ExpectFiles(C);
}

INSTANTIATE_TEST_SUITE_P(Table, GuiLeaveTest, ::testing::ValuesIn(InteractiveLeaveCases()),
                         [](const auto& Info) { return LeaveCaseName(Info.param); });

}  // namespace
