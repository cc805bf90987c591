#include "app/tavrin/window/tests/GuiSession.h"

#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "drivers/qt/QtFormDriver.h"
#include "rtl/Application.h"
#include "rtl/Forms.h"

namespace {

constexpr int PollMilliseconds = 5;
constexpr int PatienceMilliseconds = 10000;

}  // namespace

void TGuiSteps::Add(std::string What, std::function<bool()> When, std::function<void()> Do) {
  FSteps.push_back({std::move(What), std::move(When), std::move(Do)});
}

bool TGuiSteps::Run() {
  FNext = 0;
  FWaited = 0;
  FFailed = false;
  QTimer::singleShot(0, &FTimers, [this] { Poll(); });
  while ((FNext < FSteps.size() && !FFailed) || (FFailed && QApplication::activeModalWidget()))
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return !FFailed;
}

// Each poll is a timer of its own: a timer does not fire again while its own handler runs,
// and a step's handler may run a dialog's event loop for a long time.
void TGuiSteps::Poll() {
  if (FFailed) {
    // Whatever is modal is closed, one window after the other, so that the loops they run end.
    if (QWidget* Top = QApplication::activeModalWidget()) {
      Top->close();
      QTimer::singleShot(PollMilliseconds, &FTimers, [this] { Poll(); });
    }
    return;
  }
  if (FNext >= FSteps.size()) return;
  TStep& Step = FSteps[FNext];
  if (!Step.When()) {
    FWaited += PollMilliseconds;
    if (FWaited > PatienceMilliseconds) {
      ADD_FAILURE() << "Waited in vain for: " << Step.What;
      FFailed = true;
      QTimer::singleShot(PollMilliseconds, &FTimers, [this] { Poll(); });
      return;
    }
    QTimer::singleShot(PollMilliseconds, &FTimers, [this] { Poll(); });
    return;
  }
  ++FNext;
  FWaited = 0;
  QTimer::singleShot(PollMilliseconds, &FTimers, [this] { Poll(); });
  Step.Do();
}

void TGuiTest::SetUp() {
  TIdeOptions Options;
  Options.Packages.push_back(std::string(TAVRIN_LIB_DIR) + "/tavrinwarnexpert.so");
  Ide = std::make_unique<TIde>(Options);
  Ide->Start();
  Window = std::make_unique<TGuiIde>(*Ide);
  Window->show();
  Window->activateWindow();
  // Shortcuts, the menu bar's accelerators among them, work in the active window only.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
}

void TGuiTest::TearDown() {
  Window.reset();
  Ide->Shutdown();
  Ide.reset();
  Application->Terminate();
}

QWidget* TGuiTest::TopModal() { return QApplication::activeModalWidget(); }

QMessageBox* TGuiTest::MessageBox() { return qobject_cast<QMessageBox*>(TopModal()); }

QWidget* TGuiTest::Dialog(const std::string& FormName) {
  auto* W = dynamic_cast<TQtFormWindow*>(TopModal());
  return W && W->Form().Name() == FormName ? W : nullptr;
}

void TGuiTest::Key(QWidget* Target, Qt::Key K, Qt::KeyboardModifiers Modifiers) {
  ASSERT_NE(Target, nullptr);
  QTest::keyClick(Target, K, Modifiers);
}

void TGuiTest::ChooseByKeys(char MenuLetter, const QString& Entry) {
  // A window manager gives the main window the input back once a dialog or menu closes; the
  // offscreen platform may leave it with the closed menu.
  Window->activateWindow();
  if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 200))
    QApplication::setActiveWindow(Window.get());
  ASSERT_EQ(QApplication::activeWindow(), Window.get());
  QTest::keyClick(Window.get(), static_cast<Qt::Key>(Qt::Key_A + (MenuLetter - 'A')), Qt::AltModifier);
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr) << "Alt+" << MenuLetter << " opened no menu";
  for (int Tries = 0; Tries < 12 && !(Menu->activeAction() && Menu->activeAction()->text() == Entry); ++Tries)
    QTest::keyClick(Menu, Qt::Key_Down);
  ASSERT_TRUE(Menu->activeAction() && Menu->activeAction()->text() == Entry) << "no entry " << Entry.toStdString();
  LastHint = Window->statusBar()->currentMessage();
  QTest::keyClick(Menu, Qt::Key_Return);
}

void TGuiTest::AddFileDialogSteps(TGuiSteps& Steps, const QString& Entry, const std::string& Path, bool Accept,
                                  bool Saving) {
  Steps.Add(
      "File > " + Entry.toStdString(), [] { return true; }, [this, Entry] { ChooseByKeys('F', Entry); });
  Steps.Add(
      "the file dialog", [] { return qobject_cast<QFileDialog*>(TopModal()) != nullptr; },
      [Path, Accept, Saving] {
        auto* Files = qobject_cast<QFileDialog*>(TopModal());
        EXPECT_EQ(Files->acceptMode(), Saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        Files->selectFile(QString::fromStdString(Path));
        QMetaObject::invokeMethod(Files, Accept ? "accept" : "reject");
      });
}
