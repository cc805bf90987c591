// Unsaved changes an earlier IDE had to leave in a recovery note, offered back in the window when
// the project is opened: Restore takes them in unsaved, Discard removes the note, the close box
// leaves it for another time. The project's own files change in none of them.
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "app/tavrin/window/tests/GuiSession.h"
#include "host/RecoveryNote.h"
#include "host/host.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

TEST_F(TGuiTest, ARecoveryNoteIsOfferedBackOnOpenAndTheAnswerDecidesItsFate) {
  const struct {
    const char* Name;
    QString Button;  // empty: the close button
    bool Restored, NoteLeft;
  } Cases[] = {{"restore", "&Restore", true, false}, {"discard", "&Discard", false, false}, {"close", "", false, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Folder;
    const std::string Main = CopySample(Folder);
    const std::string Tof = fs::path(Main).replace_extension(".tof").string();
    const std::string Before = fs::exists(Tof) ? ReadFile(Tof) : std::string();
    // As an IDE that had to end leaves it.
    TOptionValues Kept;
    Kept.Optimization = 3;
    WriteRecoveryNote(Main, Kept);
    const std::string Note = RecoveryNoteFile(Main);
    ASSERT_TRUE(fs::exists(Note));

    QString Title, Question, Default;
    TGuiSteps Steps;
    AddFileDialogSteps(Steps, "&Open...", Main);
    Steps.Add(
        "the Restore box", [] { return MessageBox() != nullptr; },
        [&] {
          Title = MessageBox()->windowTitle();
          Question = MessageBox()->text();
          Default = MessageBox()->defaultButton() ? MessageBox()->defaultButton()->text() : QString();
          QAbstractButton* Answer = C.Button.isEmpty() ? MessageBox()->button(QMessageBox::Close) : nullptr;
          for (QAbstractButton* B : MessageBox()->buttons())
            if (!C.Button.isEmpty() && B->text() == C.Button) Answer = B;
          ASSERT_NE(Answer, nullptr);
          Answer->click();
        });
    Steps.Add(
        "the box gone", [] { return !QApplication::activeModalWidget(); }, [] {});
    ASSERT_TRUE(Steps.Run());

    EXPECT_EQ(Title, "Restore");
    EXPECT_TRUE(Question.startsWith("The IDE had to end with unsaved changes to hello.tpr")) << Question.toStdString();
    EXPECT_EQ(Default, "&Restore");
    ASSERT_NE(Ide->ActiveProject(), nullptr);
    EXPECT_EQ(Ide->ActiveProject()->Values().Optimization, C.Restored ? 3 : 1);
    EXPECT_EQ(Ide->ActiveProject()->State().Modified, C.Restored);
    EXPECT_EQ(fs::exists(Note), C.NoteLeft);
    EXPECT_EQ(fs::exists(Tof) ? ReadFile(Tof) : std::string(), Before);
    Ide->ActiveProject()->State().Modified = false;  // closed without the question before leaving
    ASSERT_TRUE(Ide->CloseProject());
  }
}
