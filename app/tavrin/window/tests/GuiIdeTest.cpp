// The IDE in its window on Qt's offscreen platform: a whole session by the keyboard, the
// mouse in the dialogs, the file dialog, errors and the question before leaving.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>

#include "app/tavrin/window/tests/GuiSession.h"
#include "drivers/qt/QtDialogFont.h"
#include "drivers/qt/QtFormDriver.h"
#include "drivers/qt/QtFormPainter.h"
#include "host/Ide.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Drops the carriage returns, so that an expected text with plain "\n" matches a file with either
// kind of line end.
std::string TextOf(const fs::path& File) {
  std::string S = ReadFile(File);
  std::erase(S, '\r');
  return S;
}

// Dialog has to be a form window that holds a WarningsList, so the steps ask for it only once the
// Warnings dialog is up.
const TCheckListBox& ListOf(QWidget* Dialog) {
  const TControl* List = dynamic_cast<TQtFormWindow*>(Dialog)->Form().FindControl("WarningsList");
  return *dynamic_cast<const TCheckListBox*>(List);
}

// Counts the kinds reported, not the lines: {true, false, true, true, false, true} gives 4,
// however often one of them occurs.
int CountWarnings(const std::array<bool, 6>& Reported) {
  int N = 0;
  for (const bool R : Reported) N += R ? 1 : 0;
  return N;
}

}  // namespace

// Goes from the tick boxes to the files on disk and on to the command-line compiler. Each step
// pairs a state to wait for with the action to take in it, because the dialogs run modally and the
// code that opened them has not returned yet. The actions build on one another, so their order
// matters: the build needs the changed options, and the exit without a question needs the save.
TEST_F(TGuiTest, KeyboardSessionOpensUnticksTwoBuildsWithFourWarningsSavesAndExits) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  TGuiSteps Steps;
  AddFileDialogSteps(Steps, "&Open...", Main);
  Steps.Add(
      "the project open", [&] { return Ide->ActiveProject() != nullptr && !TopModal(); },
      [&] { ChooseByKeys('P', "Warnings..."); });
  Steps.Add(
      "the Warnings dialog", [] { return Dialog("WarnngForm") != nullptr; },
      [&] {
        // The hint was set by the menu entry that opened this dialog, so it is looked at before
        // other keys are pressed.
        EXPECT_EQ(LastHint, "Compiler Warning Options") << "the current entry's hint on the status bar";
        QWidget* D = Dialog("WarnngForm");
        EXPECT_EQ(D->parentWidget(), Window.get()) << "modal over the main window";
        EXPECT_EQ(D->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(D->size(), QSize(257, 214)) << "the layout's client pixels";
        // All six start ticked, so the two unticked below can be due only to the keys sent here.
        for (int I = 0; I < 6; ++I) EXPECT_TRUE(ListOf(D).Checked(I)) << I;
        // From row 0, Down and Space untick row 1; three more Downs reach row 4 and the last Space
        // unticks it.
        for (const Qt::Key K : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
          Key(D, K);
      });
  Steps.Add(
      "rows 1 and 4 unticked",
      [] {
        QWidget* D = Dialog("WarnngForm");
        // The condition may be asked while no such dialog is on top, hence the test of D before
        // its list is read.
        return D && !ListOf(D).Checked(1) && !ListOf(D).Checked(4);
      },
      [&] {
        // The four other rows have to keep their ticks, which shows that each Space reached just
        // one row.
        for (const int I : {0, 2, 3, 5}) EXPECT_TRUE(ListOf(Dialog("WarnngForm")).Checked(I)) << I;
        Key(Dialog("WarnngForm"), Qt::Key_A, Qt::AltModifier);
      });
  Steps.Add(
      "the About dialog over it", [] { return Dialog("AboutWarnDlg") != nullptr; },
      [&] {
        QWidget* About = Dialog("AboutWarnDlg");
        EXPECT_EQ(About->parentWidget(), Window->Driver().WindowOf(*Screen->Forms(0)))
            << "modal over the Warnings dialog";
        Key(About, Qt::Key_Return);
      });
  // Alt+A pressed About... without taking the focus from the list: Enter is OK.
  Steps.Add(
      "back in the Warnings dialog", [] { return Dialog("WarnngForm") != nullptr; },
      [&] {
        EXPECT_EQ(Screen->ActiveForm()->ActiveControl()->Name(), "WarningsList");
        Key(Dialog("WarnngForm"), Qt::Key_Return);
      });
  Steps.Add(
      "the dialog closed", [] { return !TopModal(); },
      [&] {
        // OK has passed the ticks to the project, which now counts as modified though nothing is
        // saved yet.
        EXPECT_NE(Window->ProjectText().indexOf("modified"), -1) << Window->ProjectText().toStdString();
        ChooseByKeys('P', "&Build");
      });
  Steps.Add(
      "the build done", [&] { return Ide->ActiveProject()->State().UpToDate && !TopModal(); },
      [&] {
        const std::string Shown = Window->MessagesText().toStdString();
        EXPECT_EQ(CountWarnings(ReportedWarnings(Shown)), 4) << Shown;
        // The gaps are at 1 and 4, the very rows unticked in the dialog; the count alone would not
        // tell which ones went.
        EXPECT_EQ(ReportedWarnings(Shown), (std::array<bool, 6>{true, false, true, true, false, true}));
        EXPECT_NE(Shown.find("4 warnings shown, 2 hidden by the project's settings"), std::string::npos) << Shown;
        // The peek shows the two hidden ones where they stand, marked; off again, they go.
        auto* Peek = Window->findChild<QCheckBox*>("ShowHidden");
        ASSERT_NE(Peek, nullptr);
        // The peek changes only what the list shows: 6 kinds with it, 4 again after the second
        // click, and no new build in between.
        Peek->click();
        const std::string Peeked = Window->MessagesText().toStdString();
        EXPECT_EQ(CountWarnings(ReportedWarnings(Peeked)), 6) << Peeked;
        EXPECT_NE(Peeked.find("[hidden] "), std::string::npos) << Peeked;
        Peek->click();
        EXPECT_EQ(CountWarnings(ReportedWarnings(Window->MessagesText().toStdString())), 4);
        ChooseByKeys('F', "&Save");
      });
  // The save has to be through before the exit, or the question about unsaved changes would come
  // up and no step here answers it.
  Steps.Add(
      "saved", [&] { return !Ide->ActiveProject()->State().Modified; }, [&] { ChooseByKeys('F', "E&xit"); });
  ASSERT_TRUE(Steps.Run());
  EXPECT_FALSE(Window->isVisible()) << "File > Exit closes the window of a saved project without asking";
  const fs::path Dir = fs::path(Main).parent_path();
  // The two options at 0 are the same two that hello.cfg switches off below; those at 1 are not to
  // be touched.
  EXPECT_NE(TextOf(Dir / "hello.tof").find("SymbolLibrary=0\nSymbolPlatform=1\nUnitLibrary=1\nUnitPlatform=0\n"),
            std::string::npos)
      << TextOf(Dir / "hello.tof");
  const std::string Cfg = TextOf(Dir / "hello.cfg");
  EXPECT_NE(Cfg.find("-w-SYMBOL_LIBRARY\n-w-UNIT_PLATFORM\n"), std::string::npos) << Cfg;
  // The compiler gets nothing but the main file, so it can leave out the same two warnings only if
  // it takes the choice from the saved files.
  const TRun Cc = RunProgram(BuiltProgram("tavrin-cc"), {Main});
  EXPECT_EQ(ReportedWarnings(Cc.Out + Cc.Err), (std::array<bool, 6>{true, false, true, true, false, true}));
}

// Unticks a row with the mouse, visits the About dialog and then leaves by the close box, which
// has to throw the change away. The options file is read before the first step, so that the
// comparison at the end covers its whole content.
TEST_F(TGuiTest, MouseTicksAChecksOpensAboutAndTheCloseBoxCancels) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  const std::string TofBefore = ReadFile(fs::path(Main).replace_extension(".tof"));
  TGuiSteps Steps;
  Steps.Add(
      "Project > Warnings...", [] { return true; }, [&] { ChooseByKeys('P', "Warnings..."); });
  Steps.Add(
      "the Warnings dialog", [] { return Dialog("WarnngForm") != nullptr; },
      [&] {
        // The click lands at y = 32 + 2 + 13 + 6 = 53. The second row runs from 47 to 59, so this
        // is its middle.
        QWidget* D = Dialog("WarnngForm");
        // The list's second row: the list at (8, 32), its frame 2 pixels, rows 13 pixels high.
        QTest::mouseClick(D, Qt::LeftButton, {}, QPoint(30, 32 + 2 + 13 + 6));
      });
  Steps.Add(
      "a click on a row toggles its check",
      [] {
        QWidget* D = Dialog("WarnngForm");
        return D && !ListOf(D).Checked(1) && ListOf(D).ItemIndex() == 1;
      },
      [&] { QTest::mouseClick(Dialog("WarnngForm"), Qt::LeftButton, {}, QPoint(16 + 37, 180 + 12)); });  // About...
  Steps.Add(
      "the About dialog", [] { return Dialog("AboutWarnDlg") != nullptr; },
      [&] { QTest::mouseClick(Dialog("AboutWarnDlg"), Qt::LeftButton, {}, QPoint(137 + 37, 185 + 12)); });
  Steps.Add(
      "back in the Warnings dialog", [] { return Dialog("WarnngForm") != nullptr; },
      [&] {
        EXPECT_FALSE(ListOf(Dialog("WarnngForm")).Checked(1)) << "the About dialog keeps the Warnings dialog as it was";
        Dialog("WarnngForm")->close();  // the close box
      });
  // A last step with an empty action makes the run wait until the dialog is really gone before the
  // project is checked.
  Steps.Add(
      "the dialog gone", [] { return !TopModal(); }, [] {});
  ASSERT_TRUE(Steps.Run());
  // Row 1 was unticked when the box was closed, so a project left unmodified shows that the tick
  // never reached it.
  EXPECT_FALSE(Ide->ActiveProject()->State().Modified) << "the close box is Cancel";
  EXPECT_EQ(ReadFile(fs::path(Main).replace_extension(".tof")), TofBefore);
}

TEST_F(TGuiTest, AFailedOpenShowsAnErrorBoxAndTheIdeCarriesOn) {
  TTempFolder Folder;
  // A project whose options file is a folder: there, but not to be read.
  const std::string Broken = Folder / "broken.tpr";
  WriteFile(Broken, "program broken;\nbegin\nend.\n");
  // The options file's name is the project's with another extension, so this folder stands exactly
  // where the file is looked for.
  fs::create_directory(Folder / "broken.tof");
  TGuiSteps Steps;
  QString Shown;
  AddFileDialogSteps(Steps, "&Open...", Broken);
  Steps.Add(
      "the error box", [] { return MessageBox() != nullptr; },
      [&] {
        // The text is copied now, as the box no longer exists when it is checked after the run.
        Shown = MessageBox()->text();
        MessageBox()->button(QMessageBox::Ok)->click();
      });
  Steps.Add(
      "the box gone", [] { return !TopModal(); }, [] {});
  ASSERT_TRUE(Steps.Run());
  EXPECT_TRUE(Shown.contains("broken.tof")) << Shown.toStdString();
  EXPECT_TRUE(Window->isVisible());
  // The failed open leaves no half-loaded project behind.
  EXPECT_EQ(Ide->ActiveProject(), nullptr);
}

// Runs the exit twice on one modified project. Cancel has to come first: it leaves the window open
// and the project modified, which is just what the second round needs, while Yes closes both.
TEST_F(TGuiTest, ExitWithUnsavedChangesAsksAndCancelKeepsTheWindow) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  MarkProjectModified(Ide->ActiveProject());
  // Off the screen's centre, so that a box centred there would not pass for one over the window.
  const QRect Screen = Window->screen()->availableGeometry();
  Window->move(Screen.left() + 10, Screen.top() + 10);
  // Gives the window system time to carry out the move, as the box's place is compared with the
  // window's below.
  QTest::qWait(50);
  struct TCase {
    QMessageBox::StandardButton Answer;
    bool Closed;
    bool Saved;
  };
  for (const TCase& C : {TCase{QMessageBox::Cancel, false, false}, TCase{QMessageBox::Yes, true, true}}) {
    SCOPED_TRACE(C.Closed ? "Yes" : "Cancel");
    QString Question;
    TGuiSteps Steps;
    // The condition holds from the start, so this step simply sets the session going.
    Steps.Add(
        "File > Exit", [] { return true; }, [&] { ChooseByKeys('F', "E&xit"); });
    Steps.Add(
        "the question", [] { return MessageBox() != nullptr; },
        [&] {
          Question = MessageBox()->text();
          // The host's own question stands over the main window's middle.
          EXPECT_EQ(MessageBox()->parentWidget(), Window.get());
          const QPoint Off = MessageBox()->geometry().center() - Window->geometry().center();
          // Leaves room for rounding and little more: an offset of (2, 1) has length 3 and passes,
          // (3, 2) has 5 and fails.
          EXPECT_LE(Off.manhattanLength(), 4)
              << Off.x() << "," << Off.y() << "; window at " << Window->geometry().center().x() << ","
              << Window->geometry().center().y();
          MessageBox()->button(C.Answer)->click();
        });
    ASSERT_TRUE(Steps.Run());
    EXPECT_EQ(Question, "Save the changes to hello.tpr before leaving?");
    EXPECT_EQ(!Window->isVisible(), C.Closed);
    // Exit leaves the project once it is saved; Cancel keeps it as it was.
    EXPECT_EQ(Ide->ActiveProject() == nullptr, C.Saved);
    // After Yes there is no active project left to ask, so its state is read only in the Cancel
    // round.
    if (!C.Saved) {
      EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
    }
  }
}

// A file name is shown as it is written, never read as markup: "<h1>" is no heading and "<!--"
// hides nothing after it, in the question before leaving and on the status bar.
TEST_F(TGuiTest, AFileNameWithMarkupIsShownAsPlainText) {
  TTempFolder Folder;
  CopySample(Folder);
  const std::string Name = "<h1>Big<!--x.tpr";
  // Only the main file is copied, under the odd name, so the project opens without options of its
  // own under that name.
  std::filesystem::copy_file(Folder / "hello.tpr", Folder / Name);
  Window->OpenAtStart(Folder / Name);
  auto* Notice = Window->findChild<QLabel*>("Notice");
  ASSERT_NE(Notice, nullptr);
  EXPECT_TRUE(Notice->text().contains("<h1>Big<!--x.tpr")) << Notice->text().toStdString();
  EXPECT_EQ(Notice->textFormat(), Qt::PlainText);
  for (const char* Label : {"State", "MessagesTitle"})
    EXPECT_EQ(Window->findChild<QLabel*>(Label)->textFormat(), Qt::PlainText) << Label;
  // The project's label is rich text of its own, the name escaped in it.
  EXPECT_TRUE(Window->ProjectText().contains("<b>&lt;h1&gt;Big&lt;!--x.tpr</b>"))
      << Window->ProjectText().toStdString();
  MarkProjectModified(Ide->ActiveProject());
  QString Question;
  // Starts as something other than the expected value, so that the check below passes only if the
  // step has read the box's format.
  Qt::TextFormat Format = Qt::AutoText;
  TGuiSteps Steps;
  Steps.Add(
      "File > Exit", [] { return true; }, [&] { ChooseByKeys('F', "E&xit"); });
  Steps.Add(
      "the question", [] { return MessageBox() != nullptr; },
      [&] {
        Question = MessageBox()->text();
        Format = MessageBox()->textFormat();
        MessageBox()->button(QMessageBox::Cancel)->click();
      });
  ASSERT_TRUE(Steps.Run());
  EXPECT_EQ(Question, "Save the changes to <h1>Big<!--x.tpr before leaving?");
  EXPECT_EQ(Format, Qt::PlainText);
  // Cancel was the answer, so the window has to be there still.
  EXPECT_TRUE(Window->isVisible());
}

// Checks one entry without a project and again with one. The hint is there even while the entry is
// grey, and the second half calls no UpdateView, so OpenAtStart has to refresh the menu by itself.
TEST_F(TGuiTest, TheMenuBarGreysWhatCannotRunAndShowsHints) {
  QAction* Warnings = Window->Menus().ActionOf(*Ide->MainWindow()->FindMenuItem("Project/Warnings..."));
  ASSERT_NE(Warnings, nullptr);
  Window->UpdateView();
  EXPECT_FALSE(Warnings->isEnabled()) << "no project open";
  EXPECT_EQ(Warnings->statusTip(), "Compiler Warning Options");
  TTempFolder Folder;
  Window->OpenAtStart(CopySample(Folder));
  EXPECT_TRUE(Warnings->isEnabled());
  EXPECT_TRUE(Window->ProjectText().contains("hello.tpr"));
}

TEST_F(TGuiTest, EveryTextOfThePackagesDialogsFitsItsBoxInTheDialogFont) {
  // The measurements below mean something only in the real dialog font; with a substitute the
  // widths would be those of other letters.
  EXPECT_EQ(QFontInfo(DialogQFont(TFont())).family(), DialogFontFamily) << "the set-up installs the dialog font";
  for (const char* Class : {"TWarnngForm", "TAboutWarnDlg"}) {
    SCOPED_TRACE(Class);
    const TComponentFactory Factory = FindComponentClass(Class);
    ASSERT_TRUE(Factory) << "the package registers its dialogs";
    // Made without an owner, so the unique_ptr alone has to delete it.
    const std::unique_ptr<TComponent> Made(Factory(nullptr));
    const auto* Form = dynamic_cast<const TCustomForm*>(Made.get());
    ASSERT_NE(Form, nullptr);
    // Without this count a form on which no text was found would pass, as its list of misfits
    // would be empty too.
    int Texts = 0;
    ForEachDrawnText(*Form, [&](const TDrawnText&) { ++Texts; });
    EXPECT_GE(Texts, 6) << "every label, button and item is measured";
    EXPECT_EQ(TextsThatDoNotFit(*Form), std::vector<std::string>{});
  }
}

// Starts the built program as a process of its own, since what is tested is how it behaves with
// another environment than the tests run in.
TEST(GuiWithoutDisplay, SaysSoAndNamesTheOtherWays) {
  struct TCase {
    std::optional<std::string> Display;
    const char* Reason;
  };
  for (const TCase& C : {TCase{std::nullopt, "there is no display (DISPLAY is not set)"},
                         TCase{":4711", "the display \":4711\" does not answer"}}) {
    TRunOptions Options;
    // The Wayland display and Qt's platform setting are taken out as well; an inherited one could
    // let the window open without the X display under test.
    Options.Env = {{"DISPLAY", C.Display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--gui"}, Options);
    // The failure has to show in the exit status as well as in the text, for the sake of scripts
    // that start the program.
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find(C.Reason), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("--script FILE"), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("on the terminal"), std::string::npos) << Run.Err;
  }
}

// Hides one kind of warning from the message itself, without the Warnings dialog. The build comes
// first because the menu belongs to a row of the list.
TEST_F(TGuiTest, AMessagesContextMenuOffersThePackagesCommandsOnAWarning) {
  TTempFolder Folder;
  const std::string Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  auto* Pane = Window->findChild<QListView*>("Messages");
  ASSERT_NE(Pane, nullptr);
  TGuiSteps Steps;
  Steps.Add(
      "Project > Build", [] { return true; }, [&] { ChooseByKeys('P', "&Build"); });
  Steps.Add(
      "six warnings", [&] { return CountWarnings(ReportedWarnings(Window->MessagesText().toStdString())) == 6; },
      [&] {
        // The row of the library symbol's warning.
        int Row = 0;
        // Without a match the loop stops at rowCount, which the assertion after it turns into a
        // failure before the row is used.
        while (Row < Pane->model()->rowCount() && !Pane->model()->index(Row, 0).data().toString().contains("(5065)"))
          ++Row;
        ASSERT_LT(Row, Pane->model()->rowCount());
        // The signal is sent directly in place of a right click; the point is the row's middle in
        // the viewport's coordinates, which visualRect gives.
        emit Pane->customContextMenuRequested(Pane->visualRect(Pane->model()->index(Row, 0)).center());
      });
  Steps.Add(
      "the context menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
      [&] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Has to hold before the first action is read; it also shows that the package offers one
        // command and no more for this row.
        ASSERT_EQ(Menu->actions().size(), 1);
        EXPECT_EQ(Menu->actions()[0]->text(), "Hide this kind of warning for the project");
        // A menu opens with no entry chosen, so Down picks the first and Return runs it.
        QTest::keyClick(Menu, Qt::Key_Down);
        QTest::keyClick(Menu, Qt::Key_Return);
      });
  Steps.Add(
      "the menu gone", [] { return QApplication::activePopupWidget() == nullptr; }, [] {});
  ASSERT_TRUE(Steps.Run());
  const std::string Shown = Window->MessagesText().toStdString();
  // Only the kind at 1 is gone, and no build ran since, so the list was filtered anew from the
  // messages it already had.
  EXPECT_EQ(ReportedWarnings(Shown), (std::array<bool, 6>{true, false, true, true, true, true})) << Shown;
  EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
}

TEST_F(TGuiTest, FileNewAsksForThePathWithAFileDialogAndCancelChangesNothing) {
  TTempFolder Folder;
  const std::string Fresh = Folder / "fresh.tpr";
  // Cancel goes first, while no project is open; after an accepted path there would be one
  // whatever Cancel did.
  for (const bool Accept : {false, true}) {
    SCOPED_TRACE(Accept ? "accepted" : "cancelled");
    TGuiSteps Steps;
    AddFileDialogSteps(Steps, "&New...", Fresh, Accept, /*Saving=*/true);
    Steps.Add(
        "the dialog gone", [] { return !TopModal(); }, [] {});
    ASSERT_TRUE(Steps.Run());
    EXPECT_EQ(Ide->ActiveProject() != nullptr, Accept);
  }
  // The file does not exist yet, so the path is made canonical only as far as it is there; this
  // also resolves links in the temporary folder's path.
  EXPECT_EQ(Ide->ActiveProject()->FileName(), fs::weakly_canonical(Fresh).string());
  EXPECT_TRUE(Window->ProjectText().contains("fresh.tpr")) << Window->ProjectText().toStdString();
  EXPECT_FALSE(fs::exists(Fresh)) << "nothing is written before the first save";
}
