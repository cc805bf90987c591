// The IDE in a desktop window (Qt Widgets): the main menu in a menu bar, the active project
// with its state, the compiler's messages, and a status bar with the menu's hints; dialogs in
// windows of their own through the Qt form driver, questions and errors in message boxes.
#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tavrin/window/ReadyLine.h"
#include "drivers/qt/QtFormDriver.h"
#include "drivers/qt/QtMenuBar.h"
#include "host/IdeUi.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressDialog;
class QPushButton;
class QSocketNotifier;
class QTimer;
class TIde;
class TMenuItem;
class TMessagesModel;
class TSourceView;

class TGuiIde final : public QMainWindow, private IIdeUi {
public:
  // How often the list catches up with a compile's lines as they arrive: ten times a second
  // reads as live and costs a layout of the list each time. While the lines flood in (more than
  // FloodRows since the last time, more than anyone reads), four times a second: at ten, the
  // updates cost the window more than all else of a 100,000-warning build.
  static constexpr int ViewPaceMilliseconds = 100;
  static constexpr int FloodPaceMilliseconds = 250;
  static constexpr int FloodRows = 200;
  // The rest between reads of a compile's output: at 10 MB/s the compiler fills a few pieces of
  // 4 KB meanwhile, far below what the pseudo-terminal holds before the compiler has to wait.
  static constexpr int ReadRestMilliseconds = 2;

  // Is the IDE's front end and takes over the application's error reports and the form driver
  // until it is destroyed.
  explicit TGuiIde(TIde& Ide);
  ~TGuiIde() override;

  // Opens Project; an error is shown and the IDE goes on without it.
  void OpenAtStart(const std::string& Project);

  TQtFormDriver& Driver() noexcept { return FDriver; }
  TQtMenuBar& Menus() noexcept { return *FMenus; }
  // What the window shows of the project and the compiler's messages, as text: the title and
  // the rows the filter lets through, one a line, without their glyphs.
  QString ProjectText() const;
  QString MessagesText() const;
  QListView& MessagesList() noexcept { return *FMessages; }
  // The current row's message in the IDE's log; -1 for none or the IDE's own line.
  int CurrentMessage() const;
  // The source view (hidden until a message's place is opened).
  TSourceView& SourceView() noexcept { return *FSource; }
  // Makes the first row whose text holds Part current and opens its place; false when none does.
  bool ShowSourceOf(const QString& Part);

  // Shows what the IDE's state is now: the project, the messages, the menu's states.
  void UpdateView();

protected:
  // The close box, and File > Exit once the IDE has left the project: the IDE's leaving rule
  // decides.
  void closeEvent(QCloseEvent* Event) override;

private:
  void Choose(TMenuItem& Item);
  // The packages' commands on the message under Point of the list's viewport (a right click).
  void MessageMenu(QPoint Point);
  // The commands on the current message as a menu at Point; OneRunsAtOnce (K) runs a single one
  // without a menu.
  void MessageCommands(QPoint Point, bool OneRunsAtOnce);
  void CurrentRowCommands(bool OneRunsAtOnce);
  // The keys of the messages list; true when it took the key.
  bool MessagesKey(const class QKeyEvent& Event);
  bool FirstMove(const class QKeyEvent& Event);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Opens the current message's place in the source view; a notice where it names none.
  void OpenSource();
  void CopyMessage();
  // The current row on the message Index, or at the end for the IDE's own line (-1).
  void SetCurrentMessage(int Index);
  void Report(const std::string& Title, const std::string& Message);

  // The front end: notices on the status bar, questions in message boxes, paths from file dialogs.
  void Notice(const std::string& Line) override;
  TSaveAnswer AskSaveChanges(const std::string& Title, const std::string& Question) override;
  std::string AskPath(TPathKind Kind) override;
  void Quit() override;
  TRestoreAnswer AskRestore(const std::string& Question) override;
  // A box with the message and Cancel, over the window, for as long as the wait lasts.
  bool KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) override;
  // The compile runs beside the window: a notifier on the compiler's output and a timer for
  // its time call the IDE; the status bar says what it does, Stop ends it.
  void CompileStarted(const TCompileStatus& Status) override;
  void CompileProgress(const TCompileStatus& Status) override;
  void CompileEnded(const TCompileStatus& Status) override;
  void ShowInformation(const std::string& Title, const std::string& Text) override;
  bool Confirm(const std::string& Title, const std::string& Question) override;
  void PollCompile();
  void StopCompile();

  TIde& FIde;
  TQtFormDriver FDriver;
  std::unique_ptr<TQtMenuBar> FMenus;
  QLabel* FProject = nullptr;
  QLabel* FState = nullptr;
  QLabel* FMessagesTitle = nullptr;
  QCheckBox* FShowHidden = nullptr;
  TMessagesModel* FModel = nullptr;
  QListView* FMessages = nullptr;
  QLineEdit* FFilter = nullptr;
  TSourceView* FSource = nullptr;
  QLabel* FNotice = nullptr;
  QLabel* FProgress = nullptr;
  QPushButton* FStop = nullptr;
  QSocketNotifier* FCompilerOutput = nullptr;
  QTimer* FCompileClock = nullptr;
  QTimer* FReadRest = nullptr;
  QTimer* FViewDue = nullptr;             // runs while the view lags behind a compile's lines
  std::optional<std::string> FDueNotice;  // the last notice and progress not shown yet
  std::optional<std::string> FDueProgress;
  unsigned FShownVersion = 0;  // the IDE's MessagesListVersion the list shows
  int FRowsShown = 0;          // the list's rows at the last update
  // The message last current (-1: the IDE's own line), kept across a new list of the same compile.
  std::optional<int> FCurrent;
  bool FReporting = false;
  QProgressDialog* FWaiting = nullptr;
  QTimer* FWaitOver = nullptr;      // hides FWaiting once no wait has asked for a while
  TReadyMode FReady = ReadyMode();  // whether a compile's end is said on standard output
};

// Why the window cannot be shown here (no display, or one that does not answer), or nothing
// when it can.
std::optional<std::string> NoDisplayReason();

// Runs the IDE in a window until it is closed, then unloads the packages. Without a display
// it says so on Err, naming the other ways to run the IDE. Returns the exit status.
int RunGuiIde(TIde& Ide, const std::optional<std::string>& Project, std::ostream& Err);
