#include "app/tavrin/window/GuiIde.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/Menus.h"

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// A path inside the folder the IDE was started in is shown from there, as the user gave it.
std::string ShownPath(const std::string& Path) {
  std::error_code Error;
  const std::filesystem::path Here = std::filesystem::current_path(Error);
  if (Error) return Path;
  const std::filesystem::path Relative = std::filesystem::path(Path).lexically_relative(Here);
  if (Relative.empty() || *Relative.begin() == "..") return Path;
  return Relative.string();
}

// The same for every path of a notice.
std::string ShownPaths(std::string Line) {
  std::error_code Error;
  const std::string Here = std::filesystem::current_path(Error).string() + "/";
  if (Error || Here == "//") return Line;
  for (std::size_t At = Line.find(Here); At != std::string::npos; At = Line.find(Here, At)) Line.erase(At, Here.size());
  return Line;
}

bool IsCompilerProblem(const std::string& Line) {
  return Line.find("Warning:") != std::string::npos || Line.find("Error:") != std::string::npos;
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
  FMessages = new QPlainTextEdit(Central);
  FMessages->setObjectName("Messages");
  FMessages->setReadOnly(true);
  FMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMessages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FMessages->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FMessages, &QPlainTextEdit::customContextMenuRequested, this, [this](QPoint P) { MessageMenu(P); });
  Layout->addWidget(FProject);
  Layout->addWidget(FState);
  Layout->addSpacing(6);
  auto* TitleRow = new QHBoxLayout;
  TitleRow->addWidget(FMessagesTitle, 1);
  TitleRow->addWidget(FShowHidden);
  Layout->addLayout(TitleRow);
  Layout->addWidget(FMessages, 1);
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

QString TGuiIde::MessagesText() const { return FMessagesTitle->text() + "\n" + FMessages->toPlainText(); }

void TGuiIde::UpdateView() {
  FMenus->Refresh();
  if (TProject* Project = FIde.ActiveProject()) {
    setWindowTitle(Q("Tavrin 6 - " + Project->DisplayName()));
    FProject->setText("Project: <b>" + Q(Project->DisplayName()).toHtmlEscaped() + "</b>  " +
                      Q(ShownPath(Project->FileName())).toHtmlEscaped());
    const TProject::TState State = Project->State();
    FState->setText(Q(std::string("State: ") + (State.Modified ? "modified" : "saved") + ", " +
                      (State.UpToDate ? "up to date" : "not compiled since the last change")));
  } else {
    setWindowTitle("Tavrin 6");
    FProject->setText("<b>No project open</b>");
    FState->setText("File > Open or File > New to begin");
  }
  const bool Peek = FShowHidden->isChecked();
  if (!FMessagesEver || FIde.MessagesVersion() != FMessagesShown || Peek != FPeekShown) {
    FMessagesEver = true;
    FMessagesShown = FIde.MessagesVersion();
    FPeekShown = Peek;
    FMessages->clear();
    FLineMessages.clear();
    for (const TShownMessage& Line : FIde.ShownMessages(Peek)) {
      FLineMessages.push_back(Line.Index);
      const QString Text = Q(Line.Text).toHtmlEscaped();
      FMessages->appendHtml(Line.Hidden                    ? "<span style=\"color:gray\">" + Text + "</span>"
                            : IsCompilerProblem(Line.Text) ? "<b>" + Text + "</b>"
                                                           : Text);
    }
    if (!FIde.CompileOutcome().empty()) {
      FMessages->appendHtml("<b>" + Q(FIde.CompileOutcome()).toHtmlEscaped() + "</b>");
      FLineMessages.push_back(-1);
    }
    FMessages->moveCursor(QTextCursor::End);  // the newest lines and the summary in view
    FMessages->ensureCursorVisible();
  }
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
  const int Line = FMessages->cursorForPosition(Point).blockNumber();
  if (Line < 0 || Line >= static_cast<int>(FLineMessages.size()) || FLineMessages[static_cast<std::size_t>(Line)] < 0)
    return;
  const auto Index = static_cast<std::size_t>(FLineMessages[static_cast<std::size_t>(Line)]);
  const std::vector<TMessageCommand> Commands = FIde.MessageCommandsOn(Index);
  if (Commands.empty()) return;
  QMenu Menu(this);
  Menu.setObjectName("MessageMenu");
  for (const TMessageCommand& C : Commands) Menu.addAction(Q(C.Caption));
  const QAction* Chosen = Menu.exec(FMessages->viewport()->mapToGlobal(Point));
  if (!Chosen) return;
  const std::size_t K = static_cast<std::size_t>(Menu.actions().indexOf(const_cast<QAction*>(Chosen)));
  try {
    FIde.RunMessageCommand(Commands.at(K), Index);
  } catch (...) {
    Application->ShowException(Commands.at(K).Caption, std::current_exception());
  }
  UpdateView();
}

void TGuiIde::Notice(const std::string& Line) { FNotice->setText(Q(ShownPaths(Line))); }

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
  QObject::connect(FCompilerOutput, &QSocketNotifier::activated, this, [this] { PollCompile(); });
  FCompileClock->start();
  FStop->setEnabled(true);
  CompileProgress(Status);
}

void TGuiIde::CompileProgress(const TCompileStatus& Status) {
  FProgress->setText(Q(Status.Doing + "  " + SecondsText(Status.Seconds)));
}

void TGuiIde::CompileEnded(const TCompileStatus&) {
  delete FCompilerOutput;
  FCompilerOutput = nullptr;
  FCompileClock->stop();
  FStop->setEnabled(false);
  FProgress->clear();
}

void TGuiIde::PollCompile() {
  try {
    FIde.PollCompile();
  } catch (...) {
    Application->ShowException("Compiling", std::current_exception());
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
    Status = App.exec();
  }
  const bool Down = ShutdownReporting(Ide, Err);
  if (Signal != 0) {
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
  }
  return Down ? Status : 1;
}
