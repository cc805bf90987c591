#include "app/tavrin/window/GuiIde.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/tavrin/window/MessagesModel.h"
#include "app/tavrin/window/ReadyLine.h"
#include "app/tavrin/window/SourceView.h"
#include "host/DisplayPath.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/Menus.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Every path of a notice inside the folder the IDE was started in is shown from there.
std::string ShownPaths(std::string Line) {
  std::error_code Error;
  const std::string Here = std::filesystem::current_path(Error).string() + "/";
  if (Error || Here == "//") return Line;
  for (std::size_t At = Line.find(Here); At != std::string::npos; At = Line.find(Here, At)) Line.erase(At, Here.size());
  return Line;
}

// Qt needs its arguments for as long as the application lives.
int QtArgc = 1;
char QtProgramName[] = "tavrin";
char* QtArgv[] = {QtProgramName, nullptr};

}  // namespace

TGuiIde::TGuiIde(TIde& Ide) : FIde(Ide), FDriver(this) {
  setWindowTitle("Tavrin 6");
  setObjectName("MainWindow");
  auto* Central = new QWidget(this);  // Qt's parent owns every widget made below
  auto* Layout = new QVBoxLayout(Central);
  FProject = new QLabel(Central);
  FProject->setObjectName("Project");
  FProject->setTextFormat(Qt::RichText);
  // Every label but the project's (which escapes what it shows) takes its text as plain text:
  // file names and messages come from outside, and "<h1>" in one is not a heading.
  FState = new QLabel(Central);
  FState->setObjectName("State");
  FState->setTextFormat(Qt::PlainText);
  FMessagesTitle = new QLabel(Central);
  FMessagesTitle->setObjectName("MessagesTitle");
  FMessagesTitle->setTextFormat(Qt::PlainText);
  // A peek at the warnings the project hides, marked where they stand.
  FShowHidden = new QCheckBox("Show hi&dden", Central);  // Alt+H is the Help menu
  FShowHidden->setObjectName("ShowHidden");
  QObject::connect(FShowHidden, &QCheckBox::toggled, this, [this] { UpdateView(); });
  FModel = new TMessagesModel(FIde, this);
  FModel->SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FMessages = new QListView(Central);
  FMessages->setObjectName("Messages");
  // Rows of one height: the view then asks only for the rows in sight, whatever the count.
  FMessages->setUniformItemSizes(true);
  FMessages->setModel(FModel);
  FMessages->setSelectionMode(QAbstractItemView::SingleSelection);
  FMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FMessages->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMessages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FMessages->setContextMenuPolicy(Qt::CustomContextMenu);
  FMessages->installEventFilter(this);
  QObject::connect(FMessages, &QListView::customContextMenuRequested, this, [this](QPoint P) { MessageMenu(P); });
  QObject::connect(FMessages, &QListView::doubleClicked, this, [this] { OpenSource(); });
  QObject::connect(FMessages->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& Current) {
                     if (Current.isValid()) FCurrent = Current.data(TMessagesModel::IndexRole).toInt();
                   });
  FFilter = new QLineEdit(Central);
  FFilter->setObjectName("MessagesFilter");
  FFilter->setPlaceholderText("Find (/)");
  FFilter->setToolTip("Show only the messages that hold this text (/ in the list)");
  FFilter->installEventFilter(this);
  QObject::connect(FFilter, &QLineEdit::textChanged, this, [this](const QString& Text) {
    // The clear button shows only over a text; made when the first one is typed, since its icon
    // alone took a quarter of the window's start-up.
    if (!Text.isEmpty() && !FFilter->isClearButtonEnabled()) FFilter->setClearButtonEnabled(true);
    FModel->SetFilter(Text);
    if (FCurrent) SetCurrentMessage(*FCurrent);
  });
  FSource = new TSourceView(Central);
  FSource->hide();
  FSource->OnClose = [this] {
    FSource->hide();
    FMessages->setFocus();
  };
  FSource->OnNotice = [this](const std::string& Line) { Notice(Line); };
  auto* Split = new QSplitter(Qt::Vertical, Central);
  Split->setObjectName("MessagesAndSource");
  Split->addWidget(FMessages);
  Split->addWidget(FSource);
  Split->setChildrenCollapsible(false);
  Layout->addWidget(FProject);
  Layout->addWidget(FState);
  Layout->addSpacing(6);
  auto* TitleRow = new QHBoxLayout;
  TitleRow->addWidget(FMessagesTitle, 1);
  TitleRow->addWidget(FFilter);
  TitleRow->addWidget(FShowHidden);
  Layout->addLayout(TitleRow);
  Layout->addWidget(Split, 1);
  setCentralWidget(Central);
  FNotice = new QLabel(this);
  FNotice->setObjectName("Notice");
  FNotice->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(FNotice, 1);
  FProgress = new QLabel(this);
  FProgress->setObjectName("Progress");
  statusBar()->addPermanentWidget(FProgress);
  FStop = new QPushButton("Stop", this);
  FStop->setObjectName("StopButton");
  FStop->setToolTip("Stop the running compile (Esc in the messages)");
  FStop->setEnabled(false);
  QObject::connect(FStop, &QPushButton::clicked, this, [this] { StopCompile(); });
  TitleRow->addWidget(FStop);
  FCompileClock = new QTimer(this);
  FCompileClock->setInterval(100);
  QObject::connect(FCompileClock, &QTimer::timeout, this, [this] { PollCompile(); });
  FReadRest = new QTimer(this);
  FReadRest->setSingleShot(true);
  FReadRest->setTimerType(Qt::PreciseTimer);
  FReadRest->setInterval(ReadRestMilliseconds);
  QObject::connect(FReadRest, &QTimer::timeout, this, [this] {
    if (FCompilerOutput) FCompilerOutput->setEnabled(true);
  });
  FViewDue = new QTimer(this);
  FViewDue->setSingleShot(true);
  FViewDue->setInterval(ViewPaceMilliseconds);
  QObject::connect(FViewDue, &QTimer::timeout, this, [this] { UpdateView(); });
  resize(760, 480);

  FMenus = std::make_unique<TQtMenuBar>(*menuBar(), *FIde.MainWindow()->MainMenu());
  FMenus->OnRefresh = [this] {
    try {
      FIde.UpdateCommands();
    } catch (...) {
      Notice("Updating the menu: " + DescribeException(std::current_exception()));
    }
  };
  FMenus->OnChoose = [this](TMenuItem& Item) { Choose(Item); };

  SetFormDriver(&FDriver);
  Application->SetReporter([this](const std::string& Title, const std::string& Message) { Report(Title, Message); });
  FIde.SetUi(this);
  UpdateView();
}

TGuiIde::~TGuiIde() {
  if (FIde.Ui() == this) FIde.SetUi(nullptr);
  Application->SetReporter(nullptr);
  if (FormDriver() == &FDriver) SetFormDriver(nullptr);
}

void TGuiIde::OpenAtStart(const std::string& Project) {
  try {
    FIde.OpenProject(Project);
  } catch (...) {
    Application->ShowException("Opening " + Project, std::current_exception());
  }
  UpdateView();
}

QString TGuiIde::ProjectText() const { return FProject->text() + "\n" + FState->text(); }

QString TGuiIde::MessagesText() const {
  QString Text = FMessagesTitle->text();
  for (int Row = 0; Row < FModel->rowCount(); ++Row)
    Text += "\n" + FModel->index(Row).data(TMessagesModel::TextRole).toString();
  return Text;
}

int TGuiIde::CurrentMessage() const {
  const QModelIndex Current = FMessages->currentIndex();
  if (!Current.isValid()) return -1;
  return Current.data(TMessagesModel::IndexRole).toInt();
}

void TGuiIde::SetCurrentMessage(int Index) {
  // The message's row; where it does not show now (hidden, not peeking), the next that does;
  // the IDE's own line (-1) and a message after every shown one: the last row.
  int Row = FModel->RowOfMessage(Index);
  const int Kept = static_cast<int>(FIde.MessageLog().Messages().size());
  for (int Next = Index + 1; Row < 0 && Index >= 0 && Next < Kept; ++Next) Row = FModel->RowOfMessage(Next);
  if (Row < 0) Row = FModel->AllRows() - 1;
  const int Shown = FModel->FilteredRow(Row);
  const QModelIndex At = Shown >= 0 ? FModel->index(Shown) : QModelIndex();
  if (!At.isValid()) {
    FMessages->scrollToBottom();  // the newest lines and the summary in view
    return;
  }
  FMessages->setCurrentIndex(At);
  FMessages->scrollTo(At);
}

void TGuiIde::UpdateView() {
  FViewDue->stop();
  if (FDueProgress) FProgress->setText(Q(*FDueProgress));
  FDueProgress.reset();
  if (FDueNotice) FNotice->setText(Q(ShownPaths(*FDueNotice)));
  FDueNotice.reset();
  FMenus->Refresh();
  if (TProject* Project = FIde.ActiveProject()) {
    setWindowTitle(Q("Tavrin 6 - " + Project->DisplayName()));
    FProject->setText("Project: <b>" + Q(Project->DisplayName()).toHtmlEscaped() + "</b>  " +
                      Q(DisplayPath(Project->FileName())).toHtmlEscaped());
    const TProject::TState State = Project->State();
    FState->setText(Q(std::string("State: ") + (State.Modified ? "modified" : "saved") + ", " +
                      (State.UpToDate ? "up to date" : "not compiled since the last change")));
  } else {
    setWindowTitle("Tavrin 6");
    FProject->setText("<b>No project open</b>");
    FState->setText("File > Open or File > New to begin");
  }
  const bool Peek = FShowHidden->isChecked();
  const bool Again = FIde.MessagesListVersion() != FShownVersion;
  if (FModel->Sync(Peek)) {
    // A new list: after another compile nothing is current and the end is in view; the peek
    // switched, the current message stays current.
    FShownVersion = FIde.MessagesListVersion();
    if (Again) FCurrent.reset();
    if (FCurrent)
      SetCurrentMessage(*FCurrent);
    else
      FMessages->scrollToBottom();
  } else if (!FMessages->currentIndex().isValid()) {
    FMessages->scrollToBottom();
  }
  const int Rows = FModel->rowCount();
  FViewDue->setInterval(Rows - FRowsShown > FloodRows ? FloodPaceMilliseconds : ViewPaceMilliseconds);
  FRowsShown = Rows;
  const TCompilerMessageLog& Log = FIde.MessageLog();
  const int Hidden = Log.HiddenCount();
  FShowHidden->setEnabled(Hidden + Log.AcceptedCount() > 0 || Peek || !Log.NotCounted().empty());
  if (Log.Messages().empty()) {
    FMessagesTitle->setText("Compiler messages: none (Project > Compile or Build)");
  } else {
    std::string Title = "Compiler messages: " + std::to_string(Log.ShownWarnings()) + " warnings shown";
    if (Hidden > 0) Title += ", " + std::to_string(Hidden) + " hidden by the project's settings";
    if (!Log.NotCounted().empty()) Title += ", hidden warnings not counted";
    FMessagesTitle->setText(Q(Title));
  }
}

void TGuiIde::Choose(TMenuItem& Item) {
  std::string What = StripHotkey(Item.Caption());
  if (const TMenuItem* Parent = Item.Parent(); Parent && Parent->Parent())
    What = StripHotkey(Parent->Caption()) + " > " + What;
  try {
    Item.Click();  // may free the item: it is not looked at again
  } catch (const EPromptCancelled&) {
  } catch (...) {
    Application->ShowException(What, std::current_exception());
  }
  UpdateView();
}

void TGuiIde::MessageMenu(QPoint Point) {
  // A right click makes its row current first.
  const QModelIndex At = FMessages->indexAt(Point);
  if (!At.isValid()) return;
  FMessages->setCurrentIndex(At);
  MessageCommands(Point, false);
}

void TGuiIde::MessageCommands(QPoint Point, bool OneRunsAtOnce) {
  const int Index = CurrentMessage();
  const std::vector<TMessageCommand> Commands =
      Index < 0 ? std::vector<TMessageCommand>{} : FIde.MessageCommandsOn(static_cast<std::size_t>(Index));
  if (Commands.empty()) {
    if (OneRunsAtOnce) Notice("No command is offered on this message");
    return;
  }
  std::size_t K = 0;
  if (!OneRunsAtOnce || Commands.size() > 1) {
    QMenu Menu(this);
    Menu.setObjectName("MessageMenu");
    for (const TMessageCommand& C : Commands) Menu.addAction(Q(C.Caption));
    const QAction* Chosen = Menu.exec(FMessages->viewport()->mapToGlobal(Point));
    if (!Chosen) return;
    K = static_cast<std::size_t>(Menu.actions().indexOf(const_cast<QAction*>(Chosen)));
  }
  try {
    FIde.RunMessageCommand(Commands.at(K), static_cast<std::size_t>(Index));
  } catch (...) {
    Application->ShowException(Commands.at(K).Caption, std::current_exception());
  }
  // The same messages filtered anew: the current row stays on its message where it still shows.
  // Made current before the rest of the view, which would otherwise lay the whole list out once
  // more to scroll to its end.
  FModel->Sync(FShowHidden->isChecked());
  FShownVersion = FIde.MessagesListVersion();
  FCurrent = Index;
  SetCurrentMessage(Index);
  UpdateView();
}

void TGuiIde::CurrentRowCommands(bool OneRunsAtOnce) {
  const QModelIndex Current = FMessages->currentIndex();
  if (!Current.isValid()) return;
  FMessages->scrollTo(Current);
  MessageCommands(FMessages->visualRect(Current).bottomLeft() + QPoint(24, 0), OneRunsAtOnce);
}

bool TGuiIde::MessagesKey(const QKeyEvent& Event) {
  const Qt::KeyboardModifiers Mods = Event.modifiers() & ~Qt::KeypadModifier;
  const int Key = Event.key();
  if ((Key == Qt::Key_Menu && Mods == Qt::NoModifier) || (Key == Qt::Key_F10 && Mods == Qt::ShiftModifier)) {
    CurrentRowCommands(false);
    return true;
  }
  if (Key == Qt::Key_C && Mods == Qt::ControlModifier) {
    CopyMessage();
    return true;
  }
  if (FirstMove(Event)) return true;
  if (Mods != Qt::NoModifier && Mods != Qt::ShiftModifier) return false;
  switch (Key) {
    case Qt::Key_K:
      CurrentRowCommands(true);
      return true;
    case Qt::Key_H:
      // The peek, as the check box has it; where there is nothing to peek at, nothing.
      if (FShowHidden->isEnabled()) FShowHidden->toggle();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (Mods != Qt::NoModifier) return false;
      OpenSource();
      return true;
    case Qt::Key_Escape:
      if (Mods != Qt::NoModifier) return false;
      if (FIde.Compiling()) StopCompile();
      return true;
    case Qt::Key_Slash:
      FFilter->setFocus();
      FFilter->selectAll();
      return true;
    default:
      return false;
  }
}

// With no row current, as after a compile, the first move starts where the terminal's does: End
// at the last row, Up and Down at the first row in view. The list would start each at the top.
bool TGuiIde::FirstMove(const QKeyEvent& Event) {
  if (FMessages->currentIndex().isValid() || FModel->rowCount() == 0 ||
      (Event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  int Row = 0;
  switch (Event.key()) {
    case Qt::Key_End:
      Row = FModel->rowCount() - 1;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      Row = std::max(0, FMessages->indexAt(QPoint(0, 0)).row());
      break;
    default:
      return false;
  }
  FMessages->setCurrentIndex(FModel->index(Row));
  return true;
}

bool TGuiIde::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(Watched, Event);
  const auto& Key = static_cast<const QKeyEvent&>(*Event);
  if (Watched == FMessages) return MessagesKey(Key);
  if (Watched == FFilter) {
    // Enter and Down go on to the rows found; Esc empties the box first, then leaves it.
    if (Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter || Key.key() == Qt::Key_Down) {
      FMessages->setFocus();
      if (!FMessages->currentIndex().isValid() && FModel->rowCount() > 0) FMessages->setCurrentIndex(FModel->index(0));
      return true;
    }
    if (Key.key() == Qt::Key_Escape) {
      if (FFilter->text().isEmpty())
        FMessages->setFocus();
      else
        FFilter->clear();
      return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TGuiIde::OpenSource() {
  if (!FMessages->currentIndex().isValid()) return;
  const int Index = CurrentMessage();
  const std::optional<TSourcePlace> Place = Index < 0 ? std::nullopt : FIde.SourceOf(static_cast<std::size_t>(Index));
  if (!Place) {
    Notice("This message names no place in the sources");
    return;
  }
  FSource->Show(*Place, std::string(FIde.MessageLog().Messages().at(static_cast<std::size_t>(Index)).Text));
}

bool TGuiIde::ShowSourceOf(const QString& Part) {
  for (int Row = 0; Row < FModel->rowCount(); ++Row) {
    const QModelIndex At = FModel->index(Row);
    if (!At.data(TMessagesModel::TextRole).toString().contains(Part)) continue;
    FMessages->setCurrentIndex(At);
    OpenSource();
    return FSource->isVisible();
  }
  return false;
}

void TGuiIde::CopyMessage() {
  const QModelIndex Current = FMessages->currentIndex();
  if (!Current.isValid()) return;
  QApplication::clipboard()->setText(Current.data(TMessagesModel::TextRole).toString());
  Notice("Copied the message");
}

void TGuiIde::Notice(const std::string& Line) {
  // A compile's lines come as notices, one each: the status bar shows the last of them when
  // the view catches up.
  if (FIde.Compiling()) {
    FDueNotice = Line;
    if (!FViewDue->isActive()) FViewDue->start();
    return;
  }
  FDueNotice.reset();
  FNotice->setText(Q(ShownPaths(Line)));
}

void TGuiIde::Report(const std::string& Title, const std::string& Message) {
  Notice(Title + ": " + Message);
  if (FReporting) return;  // a failure while showing a failure: the status bar has it
  FReporting = true;
  QMessageBox Box(QMessageBox::Critical, "Error", Q(Title + ":\n" + Message), QMessageBox::Ok,
                  isVisible() ? this : nullptr);
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
  FReporting = false;
}

std::string TGuiIde::AskPath(TPathKind Kind) {
  const QString Title = PathPromptTitle(Kind);
  const QString Filter = "Projects (*.tpr);;All files (*)";
  const QFileDialog::Options Options = QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite;
  QString Path;
  switch (Kind) {
    case pkNewProject:
      Path = QFileDialog::getSaveFileName(this, Title, QDir::currentPath(), Filter, nullptr, Options);
      break;
    case pkOpenProject:
      Path = QFileDialog::getOpenFileName(this, Title, QDir::currentPath(), Filter, nullptr, Options);
      break;
  }
  if (Path.isEmpty()) throw EPromptCancelled("No path given");
  return Path.toStdString();
}

TSaveAnswer TGuiIde::AskSaveChanges(const std::string& Title, const std::string& Question) {
  QMessageBox Box(QMessageBox::Question, Q(Title), Q(Question),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  Box.setDefaultButton(QMessageBox::Yes);
  Box.setTextFormat(Qt::PlainText);  // the question names the project's file
  const auto Answer = static_cast<QMessageBox::StandardButton>(Box.exec());
  return Answer == QMessageBox::Yes ? saSave : Answer == QMessageBox::No ? saDontSave : saCancel;
}

void TGuiIde::Quit() { close(); }

TRestoreAnswer TGuiIde::AskRestore(const std::string& Question) {
  QMessageBox Box(QMessageBox::Question, "Restore", Q(Question), QMessageBox::NoButton, this);
  QPushButton* Restore = Box.addButton("&Restore", QMessageBox::AcceptRole);
  QPushButton* Discard = Box.addButton("&Discard", QMessageBox::DestructiveRole);
  Box.addButton(QMessageBox::Close);
  Box.setDefaultButton(Restore);
  Box.exec();
  return Box.clickedButton() == Restore ? raRestore : Box.clickedButton() == Discard ? raDiscard : raNobodyToAsk;
}

bool TGuiIde::KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) {
  if (!FWaiting) {
    FWaiting = new QProgressDialog(this);
    FWaiting->setWindowTitle("Waiting");
    FWaiting->setCancelButtonText("Cancel");
    FWaiting->setRange(0, 0);
    FWaiting->setWindowModality(Qt::WindowModal);
    FWaiting->setMinimumDuration(0);
    FWaiting->setAutoReset(false);
    FWaiting->setAutoClose(false);
    FWaitOver = new QTimer(this);
    FWaitOver->setSingleShot(true);
    FWaitOver->setInterval(200);
    connect(FWaitOver, &QTimer::timeout, FWaiting, &QProgressDialog::hide);
  }
  if (Waited.count() == 0) {
    Notice(Message);
    FWaiting->reset();
    FWaiting->setLabelText(Q(ShownPaths(Message)));
    FWaiting->show();
  }
  // Restarted at each call: it runs out only once the wait is over and the event loop is back.
  FWaitOver->start();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!FWaiting->wasCanceled()) return true;
  FWaiting->hide();
  Notice("Gave up waiting: " + Message);
  return false;
}

void TGuiIde::CompileStarted(const TCompileStatus& Status) {
  FCompilerOutput = new QSocketNotifier(FIde.CompileFd(), QSocketNotifier::Read, this);
  QObject::connect(FCompilerOutput, &QSocketNotifier::activated, this, [this] {
    PollCompile();
    // Where the reads took all there was, a short rest lets the compiler's next lines gather:
    // read as they come, they arrive a few at a time, and each read and each turn of the event
    // loop costs. Where more is waiting, the compiler writes faster than a rest would let it.
    if (!FCompilerOutput) return;
    pollfd Waiting{FIde.CompileFd(), POLLIN, 0};
    if (poll(&Waiting, 1, 0) > 0) return;
    FCompilerOutput->setEnabled(false);
    FReadRest->start();
  });
  FCompileClock->start();
  FStop->setEnabled(true);
  CompileProgress(Status);
}

void TGuiIde::CompileProgress(const TCompileStatus& Status) {
  // After every line: kept until the view catches up, as the notices are.
  FDueProgress = Status.Doing + "  " + SecondsText(Status.Seconds);
  if (!FViewDue->isActive()) FViewDue->start();
}

void TGuiIde::CompileEnded(const TCompileStatus&) {
  delete FCompilerOutput;
  FCompilerOutput = nullptr;
  FReadRest->stop();
  FCompileClock->stop();
  FStop->setEnabled(false);
  FDueProgress.reset();
  FProgress->clear();
  if (FReady == rmSay)
    QTimer::singleShot(0, this, [this] { SayReadyLine("built " + std::to_string(FModel->rowCount())); });
}

void TGuiIde::PollCompile() {
  try {
    FIde.PollCompile();
  } catch (...) {
    Application->ShowException("Compiling", std::current_exception());
  }
  // While the lines stream in, the list catches up on a pace of its own: a layout and a repaint
  // of the list for every read of the compiler's output cost more than the compile itself.
  if (FIde.Compiling()) {
    if (!FViewDue->isActive()) FViewDue->start();
    return;
  }
  UpdateView();
}

void TGuiIde::StopCompile() {
  try {
    FIde.StopCompile();
  } catch (...) {
    Application->ShowException("Stopping the compile", std::current_exception());
  }
  UpdateView();
}

void TGuiIde::ShowInformation(const std::string& Title, const std::string& Text) {
  QMessageBox Box(QMessageBox::Information, Q(Title), Q(Text), QMessageBox::Ok, this);
  Box.setObjectName("InformationBox");
  Box.setTextFormat(Qt::PlainText);
  Box.exec();
}

bool TGuiIde::Confirm(const std::string& Title, const std::string& Question) {
  return QMessageBox::question(this, Q(Title), Q(Question), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

void TGuiIde::closeEvent(QCloseEvent* Event) {
  // A dialog is modal: it goes first.
  if (Screen && Screen->ActiveForm()) {
    Event->ignore();
    return;
  }
  bool Leave = false;
  try {
    Leave = FIde.LeaveProject(lrExit);
  } catch (...) {
    Application->ShowException("Exit", std::current_exception());  // a failed save: the project stays
  }
  UpdateView();
  if (Leave)
    Event->accept();
  else
    Event->ignore();
}

// ---------------------------------------------------------------------------------------------

std::optional<std::string> NoDisplayReason() {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform && *Platform) return std::nullopt;  // the user chose where Qt draws
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) {
    if (Wayland && *Wayland) return std::nullopt;
    return std::string("there is no display (DISPLAY is not set)");
  }
  xcb_connection_t* Connection = xcb_connect(Display, nullptr);
  const bool Failed = xcb_connection_has_error(Connection) != 0;
  xcb_disconnect(Connection);
  if (Failed) return "the display \"" + std::string(Display) + "\" does not answer";
  return std::nullopt;
}

namespace {

// SIGTERM and SIGHUP reach the event loop through this pipe: only there may the IDE's state be read.
int SignalPipe[2] = {-1, -1};

void SignalToPipe(int Signal) {
  const int Saved = errno;
  const ssize_t Ignored = write(SignalPipe[1], &Signal, sizeof Signal);
  (void)Ignored;
  errno = Saved;
}

// The session ending without a person's word: SIGTERM, SIGHUP, or the display gone (Qt then ends
// the program with exit(), from its event loop, which runs what atexit was given). The open
// project's unsaved changes go into a recovery note first.
class TEndWithoutWord {
public:
  TEndWithoutWord(TIde& Ide, std::ostream& Err) : FFormer{} {
    Current = this;
    FIde = &Ide;
    FErr = &Err;
    if (SignalPipe[0] < 0 && pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) SignalPipe[0] = SignalPipe[1] = -1;
    struct sigaction Action = {};
    Action.sa_handler = SignalToPipe;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (std::size_t I = 0; I < 2; ++I) sigaction(Handled[I], &Action, &FFormer[I]);
    static bool Registered = false;
    if (!Registered)
      std::atexit([] {
        if (Current) Current->Keep();
      });
    Registered = true;
  }
  ~TEndWithoutWord() {
    for (std::size_t I = 0; I < 2; ++I) sigaction(Handled[I], &FFormer[I], nullptr);
    Current = nullptr;
  }
  TEndWithoutWord(const TEndWithoutWord&) = delete;
  TEndWithoutWord& operator=(const TEndWithoutWord&) = delete;

  // Writes the note, once, and says where it is.
  void Keep() {
    if (FKept) return;
    FKept = true;
    try {
      const std::string Note = FIde->KeepForRecovery();
      if (!Note.empty())
        *FErr << "tavrin: the unsaved changes are kept in \"" << Note << "\"; the next open offers them back"
              << std::endl;
    } catch (...) {
      *FErr << "tavrin: the unsaved changes could not be kept. " << DescribeException(std::current_exception())
            << std::endl;
    }
  }

private:
  static constexpr int Handled[2] = {SIGTERM, SIGHUP};
  static inline TEndWithoutWord* Current = nullptr;
  TIde* FIde = nullptr;
  std::ostream* FErr = nullptr;
  struct sigaction FFormer[2];
  bool FKept = false;
};

}  // namespace

int RunGuiIde(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err) {
  if (const std::optional<std::string> Reason = NoDisplayReason()) {
    Err << "tavrin: --gui needs a desktop, and " << *Reason
        << ". Run the IDE on the terminal (tavrin without --gui) or a session script (tavrin --script FILE)."
        << std::endl;
    ShutdownReporting(Ide, Err);
    return 1;
  }
  int Status = 0;
  int Signal = 0;
  {
    QApplication App(QtArgc, QtArgv);
    TGuiIde Window(Ide);
    TEndWithoutWord Ending(Ide, Err);
    QSocketNotifier Signals(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&Signals, &QSocketNotifier::activated, [&] {
      int Got = 0;
      if (read(SignalPipe[0], &Got, sizeof Got) != static_cast<ssize_t>(sizeof Got)) return;
      Signal = Got;
      Ending.Keep();
      App.exit(1);
    });
    Window.show();
    if (Project) Window.OpenAtStart(*Project);
    if (const TReadyMode Mode = ReadyMode(); Mode != rmSilent)
      QTimer::singleShot(0, &Window, [Mode, &App] {
        SayReadyLine("ready");
        if (Mode == rmQuit) App.quit();
      });
    Status = App.exec();
  }
  const bool Down = ShutdownReporting(Ide, Err);
  if (Signal != 0) {
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
  }
  return Down ? Status : 1;
}
