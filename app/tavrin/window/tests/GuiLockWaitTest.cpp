// A save that must wait for another process's save lock, in the window: the waiting box names
// whom it waits for, Cancel gives up, the error says so, and the changes stay unsaved and kept.
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <filesystem>

#include "app/tavrin/window/tests/GuiSession.h"
#include "host/host.h"
#include "testsupport/StoppedLockHolder.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Holds up a save behind a lock owned by another process, cancels it from the waiting box and
// checks that the project stays modified and its options file unchanged. The options are read
// before the save is tried, and the holder starts before the steps do, so the save meets a lock
// already taken. Its process number links the waiting text and the error text to the same holder.
QProgressDialog* WaitingBox() { return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); }

// Matches the whole caption and gives null when no button has it; QProgressDialog has no getter
// for its cancel button.
QPushButton* ButtonOf(QWidget* Box, const QString& Text) {
  for (QPushButton* B : Box->findChildren<QPushButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

}  // namespace

TEST_F(TGuiTest, ASaveWaitingForAnotherProcessShowsWhomAndCancelKeepsTheChanges) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  ASSERT_NE(Ide->ActiveProject(), nullptr);
  MarkProjectModified(Ide->ActiveProject());
  const fs::path Options = fs::path(Main).replace_extension(".tof");
  // A missing file counts as empty text, here and in the comparison after the run.
  const std::string Before = fs::exists(Options) ? ReadFile(Options) : std::string();
  TStoppedLockHolder Holder(fs::path(Main).parent_path().string());
  ASSERT_GT(Holder.Pid(), 0);
  const QString Process = "process " + QString::number(Holder.Pid());

  QString Label, Error;
  TGuiSteps Steps;
  Steps.Add(
      "File > Save", [] { return true; }, [&] { ChooseByKeys('F', "&Save"); });
  Steps.Add(
      "the waiting box", [] { return WaitingBox() && WaitingBox()->isVisible(); },
      [&] {
        EXPECT_EQ(WaitingBox()->windowTitle(), "Waiting");
        Label = WaitingBox()->findChild<QLabel*>()->text();
        QPushButton* Cancel = ButtonOf(WaitingBox(), "Cancel");
        // Inside a lambda ASSERT_NE leaves only this step, not the test.
        ASSERT_NE(Cancel, nullptr);
        Cancel->click();
      });
  Steps.Add(
      "the error box", [] { return MessageBox() != nullptr; },
      [&] {
        Error = MessageBox()->text();
        MessageBox()->button(QMessageBox::Ok)->click();
      });
  Steps.Add(
      "the box gone", [] { return !QApplication::activeModalWidget(); }, [] {});
  ASSERT_TRUE(Steps.Run());

  // The prefix ends at the process number, so what follows it in the bracket is not checked.
  EXPECT_TRUE(Label.startsWith("Waiting for another process saving hello.tpr\u2026 (" + Process))
      << Label.toStdString();
  EXPECT_TRUE(Error.contains("Gave up after")) << Error.toStdString();
  EXPECT_TRUE(Error.contains("held by " + Process)) << Error.toStdString();
  ASSERT_NE(Ide->ActiveProject(), nullptr);
  EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
  EXPECT_EQ(fs::exists(Options) ? ReadFile(Options) : std::string(), Before);
  EXPECT_TRUE(Window->isVisible());
}
