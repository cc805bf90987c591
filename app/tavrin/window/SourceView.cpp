/*
 * Shows a source file at the place a compiler message names and hands that place on to an outside
 * editor. Show remembers the place, loads the file, marks the line and the column and moves the
 * cursor there; OpenInEditor later works from the remembered place, so Show has to come first.
 * Closing is left to the owner: the button and Esc both just call OnClose.
 */
#include "app/tavrin/window/SourceView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cstdlib>

#include "host/DisplayPath.h"
#include "rtl/Application.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

std::vector<std::string> WindowEditorCommand(const TSourcePlace& Place) {
  const char* Visual = std::getenv("VISUAL");
  if (Visual && *Visual)
    return {"/bin/sh", "-c", std::string(Visual) + " \"$@\"", Visual, "+" + std::to_string(Place.Line), Place.File};
  return {"xdg-open", Place.File};
}

TSourceView::TSourceView(QWidget* Parent) : QWidget(Parent) {
  setObjectName("SourceView");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Row = new QHBoxLayout;
  FTitle = new QLabel(this);
  FTitle->setObjectName("SourceTitle");
  FTitle->setTextFormat(Qt::PlainText);  // a file name and a message from outside
  FEdit = new QPushButton("Open in &editor", this);
  FEdit->setObjectName("OpenInEditor");
  FClose = new QPushButton("Close", this);
  FClose->setObjectName("CloseSource");
  FClose->setToolTip("Close the source (Esc)");
  Row->addWidget(FTitle, 1);
  Row->addWidget(FEdit);
  Row->addWidget(FClose);
  Layout->addLayout(Row);
  FText = new QPlainTextEdit(this);
  FText->setObjectName("SourceText");
  FText->setReadOnly(true);
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  FText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Comes after setReadOnly, which sets these flags itself; the keyboard flag lets the keys move
  // and select in the read-only text.
  FText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Layout->addWidget(FText, 1);
  QObject::connect(FEdit, &QPushButton::clicked, this, [this] { OpenInEditor(); });
  QObject::connect(FClose, &QPushButton::clicked, this, [this] {
    // OnClose is looked up at the click, so the owner can set it after construction.
    if (OnClose) OnClose();
  });
}

void TSourceView::Show(const TSourcePlace& Place, const std::string& Message) {
  FPlace = Place;
  QString Content;
  try {
    // A source larger than this is no file a compiler message points into.
    const TFileContent File = ReadFileContent(Place.File, 64u << 20);
    // Thrown to reach the handler below, so that a missing file and a failed read both end as text
    // in the view.
    if (!File.Exists) throw Exception("The file " + Place.File + " is not there any more");
    Content = QString::fromUtf8(File.Data.get(), static_cast<qsizetype>(File.Size));
  } catch (...) {
    Content = QString::fromStdString(DescribeException(std::current_exception()));
  }
  Content.remove('\r');
  FText->setPlainText(Content);
  std::string Where = DisplayPath(Place.File) + ": line " + std::to_string(Place.Line);
  if (Place.Column > 0) Where += ", column " + std::to_string(Place.Column);
  FTitle->setText(QString::fromStdString(Where + "\n" + Message));

  const QTextBlock Block = FText->document()->findBlockByNumber(std::max(0, Place.Line - 1));
  QTextCursor Line(Block);
  QList<QTextEdit::ExtraSelection> Marks;
  QTextEdit::ExtraSelection Whole;
  Whole.cursor = Line;
  Whole.format.setBackground(QColor(0xFF, 0xF0, 0xA0));
  Whole.format.setProperty(QTextFormat::FullWidthSelection, true);
  Marks.append(Whole);
  if (Place.Column > 0 && Block.isValid()) {
    // The column's character stands out in any colours: underlined and reversed.
    const int At = std::min(Place.Column - 1, std::max(0, Block.length() - 2));
    QTextCursor Mark(Block);
    Mark.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, At);
    Mark.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection Column;
    Column.cursor = Mark;
    Column.format.setFontUnderline(true);
    Column.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    Column.format.setBackground(palette().color(QPalette::Text));
    Column.format.setForeground(palette().color(QPalette::Base));
    Marks.append(Column);
    // Puts the view's cursor on the marked character, so that centring brings it into sight. Whole
    // keeps its own copy of the cursor and does not move along.
    Line.setPosition(Mark.selectionStart());
  }
  FText->setTextCursor(Line);
  FText->setExtraSelections(Marks);
  FText->centerCursor();
  show();
  FText->setFocus();
}

int TSourceView::CurrentLine() const { return FText->textCursor().blockNumber() + 1; }

QString TSourceView::MarkedText() const {
  // Show appends the line's mark first and the column's second, so a single mark means that no
  // column was given. Changing that order would make this return the wrong text.
  const QList<QTextEdit::ExtraSelection> Marks = FText->extraSelections();
  return Marks.size() > 1 ? Marks[1].cursor.selectedText() : QString();
}

QString TSourceView::Title() const { return FTitle->text(); }

void TSourceView::OpenInEditor() {
  const std::vector<std::string> Command = WindowEditorCommand(FPlace);
  // The first element is the program and the rest go over as separate arguments, so nothing has to
  // be quoted here.
  QStringList Args;
  for (std::size_t I = 1; I < Command.size(); ++I) Args << QString::fromStdString(Command[I]);
  if (!QProcess::startDetached(QString::fromStdString(Command[0]), Args)) {
    if (OnNotice) OnNotice("Cannot start the editor " + Command[0] + " for " + FPlace.File);
  } else if (OnNotice) {
    OnNotice("Opened " + FPlace.File + " at line " + std::to_string(FPlace.Line) + " in the editor");
  }
}

void TSourceView::keyPressEvent(QKeyEvent* Event) {
  // The focus is in the text widget after Show; Esc gets here because that widget passes on the
  // keys it does not use. Without an OnClose, Esc goes the usual way to the base class.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier && OnClose) {
    OnClose();
    return;
  }
  QWidget::keyPressEvent(Event);
}
