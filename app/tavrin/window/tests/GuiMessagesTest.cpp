// The window's messages list on Qt's offscreen platform: one row per message with its kind, the
// current row and its keys, the filter, the source view a message leads to, and a compile that
// the window stops.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/tavrin/window/MessagesModel.h"
#include "app/tavrin/window/SourceView.h"
#include "app/tavrin/window/tests/GuiSession.h"
#include "host/Ide.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TGuiMessagesTest : public TGuiTest {
protected:
  // The sample project built: six warnings.
  void Build() {
    Main = CopySample(Folder);
    Window->OpenAtStart(Main);
    ASSERT_TRUE(Ide->Compile(ctBuild));
    Window->UpdateView();
  }
  QListView& List() { return Window->MessagesList(); }
  int Rows() { return List().model()->rowCount(); }
  QModelIndex At(int Row) { return List().model()->index(Row, 0); }
  QString TextAt(int Row) { return At(Row).data(TMessagesModel::TextRole).toString(); }
  // The row whose text holds Part; -1 for none.
  int RowWith(const QString& Part) {
    for (int Row = 0; Row < Rows(); ++Row)
      if (TextAt(Row).contains(Part)) return Row;
    return -1;
  }
  void Click(int Row) { QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(At(Row)).center()); }
  void Press(Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) { QTest::keyClick(&List(), K, Mods); }
  bool InView(int Row) { return List().viewport()->rect().intersects(List().visualRect(At(Row))); }
  QString NoticeText() { return Window->findChild<QLabel*>("Notice")->text(); }

  TTempFolder Folder;
  std::string Main;
};

}  // namespace

TEST_F(TGuiMessagesTest, OneRowPerMessageWithItsKindAndTheSummaryInView) {
  Window->resize(760, 300);  // too low for every row: the end has to be scrolled to
  Build();
  const std::vector<TShownMessage> Shown = Ide->ShownMessages();
  ASSERT_EQ(Rows(), static_cast<int>(Shown.size()) + 1) << "each message and how the compile ended";
  EXPECT_EQ(TextAt(Rows() - 1), "Compiled successfully");
  EXPECT_TRUE(InView(Rows() - 1)) << "the summary in view after the compile";
  EXPECT_FALSE(List().currentIndex().isValid()) << "nothing current after a compile";
  int Warnings = 0;
  for (int Row = 0; Row + 1 < Rows(); ++Row) {
    EXPECT_EQ(TextAt(Row).toStdString(), Shown[static_cast<std::size_t>(Row)].Text);
    const auto Kind = static_cast<TMessageKind>(At(Row).data(TMessagesModel::KindRole).toInt());
    const bool Warning = TextAt(Row).contains("Warning:");
    EXPECT_EQ(Kind == mkWarning, Warning) << TextAt(Row).toStdString();
    Warnings += Warning ? 1 : 0;
    // The kind reads without colour: a glyph in front, and bold for a warning.
    EXPECT_TRUE(At(Row).data().toString().startsWith(TMessagesModel::Glyph(Kind)));
    EXPECT_EQ(At(Row).data(Qt::FontRole).value<QFont>().bold(), Warning) << TextAt(Row).toStdString();
  }
  EXPECT_EQ(Warnings, 6);
  const QSet<QString> Glyphs{TMessagesModel::Glyph(mkOther), TMessagesModel::Glyph(mkWarning),
                             TMessagesModel::Glyph(mkError), TMessagesModel::Glyph(mkHidden),
                             TMessagesModel::Glyph(mkAccepted)};
  EXPECT_EQ(Glyphs.size(), 5) << "each kind a glyph of its own";
}

// After a compile nothing is current; the first move starts where the terminal's does.
TEST_F(TGuiMessagesTest, TheFirstMoveAfterACompileStartsAtTheEndOrAtTheTopInView) {
  Window->resize(760, 300);  // too low for every row: the end is scrolled to
  Build();
  const int TopInView = List().indexAt(QPoint(0, 0)).row();
  ASSERT_GT(TopInView, 0) << "the first row is out of view";
  const struct {
    Qt::Key Key;
    int Row;
  } Cases[] = {{Qt::Key_End, Rows() - 1}, {Qt::Key_Up, TopInView}, {Qt::Key_Down, TopInView}, {Qt::Key_Home, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Key);
    List().setCurrentIndex(QModelIndex());
    Press(C.Key);
    EXPECT_EQ(List().currentIndex().row(), C.Row);
  }
  // From a current row the keys move as ever.
  Press(Qt::Key_End);
  Press(Qt::Key_Up);
  EXPECT_EQ(List().currentIndex().row(), Rows() - 2);
}

TEST_F(TGuiMessagesTest, ClickUpDownMoveTheCurrentRowAndHKeepsItsMessage) {
  Build();
  Click(RowWith("(5065)"));
  Press(Qt::Key_K);  // the library symbol hidden
  ASSERT_EQ(RowWith("(5065)"), -1);
  const int Target = RowWith("(5044)");  // platform symbol, shown
  ASSERT_GE(Target, 1);
  Click(Target);
  EXPECT_EQ(List().currentIndex().row(), Target);
  Press(Qt::Key_Down);
  EXPECT_EQ(List().currentIndex().row(), Target + 1);
  Press(Qt::Key_Up);
  Press(Qt::Key_Up);
  EXPECT_EQ(List().currentIndex().row(), Target - 1);
  Press(Qt::Key_Down);
  const int Message = Window->CurrentMessage();
  ASSERT_GE(Message, 0);
  const int Before = Rows();

  Press(Qt::Key_H);  // the peek, as the check box has it
  EXPECT_TRUE(Window->findChild<QCheckBox*>("ShowHidden")->isChecked());
  EXPECT_EQ(Rows(), static_cast<int>(Ide->ShownMessageCount(true)) + 1);
  ASSERT_GT(Rows(), Before);
  EXPECT_EQ(Window->CurrentMessage(), Message) << "the same message current";
  EXPECT_TRUE(InView(List().currentIndex().row()));
  int HiddenRows = 0;
  for (int Row = 0; Row < Rows(); ++Row)
    if (At(Row).data(TMessagesModel::KindRole).toInt() == mkHidden) {
      ++HiddenRows;
      EXPECT_TRUE(TextAt(Row).startsWith("[hidden] ")) << TextAt(Row).toStdString();
      EXPECT_TRUE(At(Row).data(Qt::FontRole).value<QFont>().italic());
    }
  EXPECT_EQ(HiddenRows, Rows() - Before) << "each row the peek adds is marked hidden";
  ASSERT_GE(RowWith("(5065)"), 0);
  EXPECT_EQ(At(RowWith("(5065)")).data(TMessagesModel::KindRole).toInt(), mkHidden);
  Press(Qt::Key_H);
  EXPECT_FALSE(Window->findChild<QCheckBox*>("ShowHidden")->isChecked());
  EXPECT_EQ(Rows(), Before);
  EXPECT_EQ(Window->CurrentMessage(), Message);
}

TEST_F(TGuiMessagesTest, KRunsTheCommandCtrlCCopiesAndTheNoticeSaysWhatChanged) {
  Build();
  const int Row = RowWith("(5065)");  // the library symbol
  ASSERT_GE(Row, 0);
  Click(Row);
  const QString Text = TextAt(Row);
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), Text);

  Press(Qt::Key_K);
  EXPECT_EQ(ReportedWarnings(Window->MessagesText().toStdString()),
            (std::array<bool, 6>{true, false, true, true, true, true}));
  EXPECT_TRUE(Ide->ActiveProject()->State().Modified);
  EXPECT_EQ(NoticeText(), "Library symbol hidden for hello.tpr; save to keep it");
  // Hidden now, the next message is current; in the peek it shows just above, and K there shows
  // its kind again.
  EXPECT_TRUE(TextAt(List().currentIndex().row()).contains("(5044)"));
  Window->findChild<QCheckBox*>("ShowHidden")->click();
  Press(Qt::Key_Up);
  ASSERT_TRUE(TextAt(List().currentIndex().row()).contains("(5065)"))
      << TextAt(List().currentIndex().row()).toStdString();
  QTest::keyClick(&List(), Qt::Key_K, Qt::ShiftModifier);  // Caps Lock: the same key
  EXPECT_EQ(NoticeText(), "Library symbol shown again for hello.tpr; save to keep it");
  EXPECT_EQ(ReportedWarnings(Window->MessagesText().toStdString()),
            (std::array<bool, 6>{true, true, true, true, true, true}));

  // A line with no command: K says so and changes nothing.
  Click(Rows() - 1);
  Press(Qt::Key_K);
  EXPECT_EQ(NoticeText(), "No command is offered on this message");
}

// Shift+F10 and the menu key open the current message's menu, even for its one command.
TEST_F(TGuiMessagesTest, ShiftF10AndTheMenuKeyOpenTheMessagesMenu) {
  Build();
  for (const auto& [Key, Mods] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
    SCOPED_TRACE(Key == Qt::Key_Menu ? "Menu" : "Shift+F10");
    Click(RowWith("(5044)"));
    QStringList Offered;
    TGuiSteps Steps;
    Steps.Add(
        "the key", [] { return true; }, [&, Key = Key, Mods = Mods] { Press(Key, Mods); });
    Steps.Add(
        "the menu", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [&] {
          auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          for (const QAction* A : Menu->actions()) Offered << A->text();
          QTest::keyClick(Menu, Qt::Key_Escape);
        });
    Steps.Add(
        "the menu gone", [] { return QApplication::activePopupWidget() == nullptr; }, [] {});
    ASSERT_TRUE(Steps.Run());
    EXPECT_EQ(Offered, QStringList{"Hide this kind of warning for the project"});
    EXPECT_FALSE(Ide->ActiveProject()->State().Modified) << "Esc closes the menu with nothing run";
  }
}

TEST_F(TGuiMessagesTest, TheFilterFindsMessagesByTextAndSlashGoesToIt) {
  Build();
  const int All = Rows();
  List().setFocus();
  Press(Qt::Key_Slash);
  auto* Filter = Window->findChild<QLineEdit*>("MessagesFilter");
  ASSERT_NE(Filter, nullptr);
  EXPECT_TRUE(Filter->hasFocus());
  QTest::keyClicks(Filter, "PORTABLE");  // found whatever the case
  ASSERT_EQ(Rows(), 2) << Window->MessagesText().toStdString();
  for (int Row = 0; Row < Rows(); ++Row) EXPECT_TRUE(TextAt(Row).contains("portable")) << TextAt(Row).toStdString();
  QTest::keyClick(Filter, Qt::Key_Return);  // on to the rows found, the first current
  EXPECT_TRUE(List().hasFocus());
  ASSERT_TRUE(List().currentIndex().isValid());
  const int Current = Window->CurrentMessage();
  Filter->setFocus();
  QTest::keyClick(Filter, Qt::Key_Escape);
  EXPECT_TRUE(Filter->text().isEmpty());
  EXPECT_EQ(Rows(), All);
  EXPECT_EQ(Window->CurrentMessage(), Current) << "the message found stays current";
  Filter->setText("no such words");
  EXPECT_EQ(Rows(), 0);
}

// A double click and Enter each open the place of the message in the source view.
TEST_F(TGuiMessagesTest, TheSourceViewOpensAtTheMessagesLineAndColumn) {
  Build();
  const fs::path Dir = fs::path(Main).parent_path();
  TSourceView& View = Window->SourceView();
  EXPECT_FALSE(View.isVisible());
  struct TCase {
    const char* Message;
    bool DoubleClick;
    fs::path File;
    int Line;
    int Column;
  };
  for (const TCase& C : {TCase{"hello.tpr(13,26) Warning: (5044)", true, Dir / "hello.tpr", 13, 26},
                         TCase{"hello.tpr(11,11) Warning: (5066)", false, Dir / "hello.tpr", 11, 11}}) {
    SCOPED_TRACE(C.DoubleClick ? "double click" : "Enter");
    View.hide();
    const int Row = RowWith(C.Message);
    ASSERT_GE(Row, 0) << Window->MessagesText().toStdString();
    if (C.DoubleClick) {
      // As a desktop delivers it: a click, then the second press as a double click.
      const QPoint Point = List().visualRect(At(Row)).center();
      QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, Point);
      QTest::mousePress(List().viewport(), Qt::LeftButton, {}, Point);
      QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, Point);
    } else {
      Click(Row);
      Press(Qt::Key_Return);
    }
    ASSERT_TRUE(View.isVisible()) << NoticeText().toStdString();
    EXPECT_EQ(View.Place().File, C.File.string());
    EXPECT_EQ(View.CurrentLine(), C.Line);
    const std::vector<std::string> Lines = SplitLines(ReadFile(C.File));
    const std::string& Source = Lines.at(static_cast<std::size_t>(C.Line - 1));
    EXPECT_EQ(View.MarkedText().toStdString(), Source.substr(static_cast<std::size_t>(C.Column - 1), 1));
    EXPECT_EQ(View.Text().textCursor().positionInBlock(), C.Column - 1);
    EXPECT_TRUE(View.Text().isReadOnly());
    EXPECT_TRUE(View.Title().contains(QString("line %1, column %2").arg(C.Line).arg(C.Column)))
        << View.Title().toStdString();
  }
  // Esc closes it, back to the list.
  QTest::keyClick(&View.Text(), Qt::Key_Escape);
  EXPECT_FALSE(View.isVisible());
  EXPECT_TRUE(List().hasFocus());
  // A line that names no place says so.
  Click(Rows() - 1);
  Press(Qt::Key_Return);
  EXPECT_FALSE(View.isVisible());
  EXPECT_EQ(NoticeText(), "This message names no place in the sources");
}

// Open in editor runs $VISUAL with the line and the file as arguments of their own: a file name
// with blanks and a quote stays one argument, never read by the shell.
TEST_F(TGuiMessagesTest, OpenInEditorPassesTheLineAndTheFileAsArguments) {
  const fs::path Record = Folder / "args.txt";
  const fs::path Editor = Folder / "record editor";
  WriteFile(Editor, "#!/bin/sh\nfor A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"$RECORD\"\n", true);
  TSourcePlace Place{Folder / "it's a $(file).pas", 7, 3};
  WriteFile(Place.File, "x\n");
  setenv("RECORD", Record.c_str(), 1);
  const std::string Quoted = "'" + Editor.string() + "'";
  setenv("VISUAL", Quoted.c_str(), 1);
  EXPECT_EQ(WindowEditorCommand(Place),
            (std::vector<std::string>{"/bin/sh", "-c", Quoted + " \"$@\"", Quoted, "+7", Place.File}));
  Window->SourceView().Show(Place, "a message");
  Window->findChild<QPushButton*>("OpenInEditor")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Record) && ReadFile(Record).size() > 3; }, 5000));
  EXPECT_EQ(ReadFile(Record), "+7\n" + Place.File + "\n");
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  EXPECT_EQ(WindowEditorCommand(Place), (std::vector<std::string>{"xdg-open", Place.File}));

  // $EDITOR is for a terminal: the terminal emulator runs it, every piece an argument. A stand-in
  // emulator on PATH records what it is given and runs the command after -e as xterm does.
  const fs::path Bin = Folder / "bin";
  fs::create_directories(Bin);
  const fs::path Emulated = Folder / "emulator.txt";
  WriteFile(Bin / "x-terminal-emulator",
            "#!/bin/sh\nfor A in \"$@\"; do printf '%s\\n' \"$A\"; done > \"" + Emulated.string() +
                "\"\n[ \"$1\" = -e ] || exit 2\nshift\nexec \"$@\"\n",
            true);
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (Bin.string() + ":" + Path).c_str(), 1);
  setenv("EDITOR", Quoted.c_str(), 1);
  fs::remove(Record);
  const std::vector<std::string> InTerminal{
      (Bin / "x-terminal-emulator").string(), "-e", "/bin/sh", "-c", Quoted + " \"$@\"", Quoted, "+7", Place.File};
  EXPECT_EQ(WindowEditorCommand(Place), InTerminal);
  Window->findChild<QPushButton*>("OpenInEditor")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(Record) && ReadFile(Record).size() > 3; }, 5000));
  EXPECT_EQ(ReadFile(Record), "+7\n" + Place.File + "\n");
  std::string Given;
  for (std::size_t I = 1; I < InTerminal.size(); ++I) Given += InTerminal[I] + "\n";
  EXPECT_EQ(ReadFile(Emulated), Given);
  // Without an emulator, the desktop's default.
  setenv("PATH", (Folder / "nothing here").c_str(), 1);
  EXPECT_EQ(WindowEditorCommand(Place), (std::vector<std::string>{"xdg-open", Place.File}));
  setenv("PATH", Path.c_str(), 1);
  unsetenv("EDITOR");
  unsetenv("RECORD");
}

// A slow compile started by its key, stopped by Esc in the list or by the Stop button: the
// compiler's processes are gone and the list says it stopped.
TEST_F(TGuiMessagesTest, EscInTheListAndTheStopButtonEndASlowCompile) {
  ASSERT_FALSE(FindInPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  WriteSlowProject(Folder.Path());
  Window->OpenAtStart((Folder.Path() / "slow.tpr").string());
  auto* Progress = Window->findChild<QLabel*>("Progress");
  auto* Stop = Window->findChild<QPushButton*>("StopButton");
  for (const bool ByEsc : {true, false}) {
    SCOPED_TRACE(ByEsc ? "Esc" : "Stop");
    fs::remove_all(Folder.Path() / "out");
    QTest::keyClick(Window.get(), Qt::Key_F9, Qt::ShiftModifier);  // Build
    ASSERT_TRUE(Ide->Compiling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Progress->text().contains("Compiling bulk.pas"); }, 20000))
        << Progress->text().toStdString();
    EXPECT_TRUE(Stop->isEnabled());
    const std::vector<pid_t> Compiler = ProcessTree(Ide->CompilePid());
    ASSERT_TRUE(std::any_of(Compiler.begin(), Compiler.end(), IsRunning));
    if (ByEsc) {
      List().setFocus();
      Press(Qt::Key_Escape);
    } else {
      Stop->click();
    }
    EXPECT_FALSE(Ide->Compiling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::none_of(Compiler.begin(), Compiler.end(), IsRunning); }, 5000))
        << "a compiler process is left";
    EXPECT_TRUE(TextAt(Rows() - 1).startsWith("Compile stopped after")) << TextAt(Rows() - 1).toStdString();
    EXPECT_TRUE(InView(Rows() - 1));
    EXPECT_FALSE(Stop->isEnabled());
    EXPECT_TRUE(Progress->text().isEmpty());
    EXPECT_FALSE(Ide->ActiveProject()->State().UpToDate);
    EXPECT_FALSE(fs::exists(Folder.Path() / "out" / "slow"));
  }
}

// Rows arrive as the compiler prints them: the list grows without starting anew.
TEST_F(TGuiMessagesTest, RowsAreAddedAsTheCompilerPrintsThem) {
  Main = CopySample(Folder);
  Window->OpenAtStart(Main);
  int Resets = 0, Inserted = 0;
  QObject::connect(List().model(), &QAbstractItemModel::modelReset, [&] { ++Resets; });
  QObject::connect(List().model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int First, int Last) { Inserted += Last - First + 1; });
  QTest::keyClick(Window.get(), Qt::Key_F9, Qt::ControlModifier);  // Compile
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Ide->Compiling(); }, 20000));
  EXPECT_EQ(Resets, 1) << "once, as the compile started";
  EXPECT_EQ(Inserted, Rows());
  EXPECT_EQ(TextAt(Rows() - 1), "Compiled successfully");
  EXPECT_TRUE(InView(Rows() - 1));
}

// Many lines streamed in, with and without a text to find: the list catches up in batches of
// many rows and repaints now and then, not once a line or a read of the compiler's output, and
// each batch holds the rows it should in their places.
TEST_F(TGuiMessagesTest, StreamedLinesReachTheListInBatchesOfManyRows) {
  Main = WriteWarningProgram(Folder.Path(), 20000);
  Window->OpenAtStart(Main);
  auto* Filter = Window->findChild<QLineEdit*>("MessagesFilter");
  for (const QString& Find : {QString(), QString("LIBRARY")}) {
    SCOPED_TRACE(Find.toStdString());
    Filter->setText(Find);
    int Batches = 0, Misplaced = 0, Paints = 0;
    const QMetaObject::Connection Inserted = QObject::connect(
        List().model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int First, int Last) {
          ++Batches;
          if (!Ide->Compiling()) return;
          for (const int Row : {First, Last}) {
            const std::string Text = TextAt(Row).toStdString();
            if (Find.isEmpty() ? Text != Ide->ShownMessageAt(static_cast<std::size_t>(Row), false).Text
                               : !TextAt(Row).contains(Find, Qt::CaseInsensitive))
              ++Misplaced;
          }
        });
    struct TPaintCount : QObject {
      int* Count;
      explicit TPaintCount(int* C) : Count(C) {}
      bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) ++*Count;
        return false;
      }
    } Painted(&Paints);
    List().viewport()->installEventFilter(&Painted);
    QTest::keyClick(Window.get(), Qt::Key_F9, Qt::ShiftModifier);  // Build
    ASSERT_TRUE(Ide->Compiling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Ide->Compiling(); }, 60000));
    QObject::disconnect(Inserted);
    std::vector<std::string> Expected;
    for (const TShownMessage& M : Ide->ShownMessages())
      if (QString::fromStdString(M.Text).contains(Find, Qt::CaseInsensitive)) Expected.push_back(M.Text);
    if (Find.isEmpty()) Expected.push_back("Compiled successfully");
    ASSERT_GE(Expected.size(), 10000u);
    ASSERT_EQ(Rows(), static_cast<int>(Expected.size()));
    for (const int Row : {0, Rows() / 2, Rows() - 1})
      EXPECT_EQ(TextAt(Row).toStdString(), Expected[static_cast<std::size_t>(Row)]) << Row;
    EXPECT_EQ(Misplaced, 0);
    // Ten batches a second: a compile would have to take 10 s to come near.
    EXPECT_LE(Batches * 100, Rows()) << Batches << " batches of rows";
    EXPECT_LE(Paints * 100, Rows()) << Paints << " repaints of the list";
  }
}

// The desktop's keys: F1 the About box with the version and the packages, Ctrl+O and Ctrl+N their
// file dialogs.
TEST_F(TGuiMessagesTest, ShortcutsOpenTheAboutBoxAndTheFileDialogs) {
  QString About;
  QStringList Titles;
  TGuiSteps Steps;
  Steps.Add(
      "F1", [] { return true; }, [&] { QTest::keyClick(Window.get(), Qt::Key_F1); });
  Steps.Add(
      "the About box", [] { return qobject_cast<QMessageBox*>(TopModal()) != nullptr; },
      [&] {
        auto* Box = qobject_cast<QMessageBox*>(TopModal());
        About = Box->text();
        EXPECT_EQ(Box->parentWidget(), Window.get());
        Box->button(QMessageBox::Ok)->click();
      });
  for (const Qt::Key K : {Qt::Key_O, Qt::Key_N}) {
    Steps.Add(
        "no box", [] { return TopModal() == nullptr; },
        [&, K] {
          Window->activateWindow();
          if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 200))
            QApplication::setActiveWindow(Window.get());
          QTest::keyClick(Window.get(), K, Qt::ControlModifier);
        });
    Steps.Add(
        "the file dialog", [] { return TopModal() != nullptr; },
        [&] {
          Titles << TopModal()->windowTitle();
          QMetaObject::invokeMethod(TopModal(), "reject");
        });
  }
  ASSERT_TRUE(Steps.Run());
  EXPECT_TRUE(About.contains("Tavrin 6 IDE " TAVRIN_VERSION)) << About.toStdString();
  EXPECT_TRUE(About.contains("tavrinwarnexpert.so (API version")) << About.toStdString();
  EXPECT_EQ(Titles, (QStringList{PathPromptTitle(pkOpenProject), PathPromptTitle(pkNewProject)}));
  EXPECT_EQ(Ide->ActiveProject(), nullptr) << "both cancelled";
}
