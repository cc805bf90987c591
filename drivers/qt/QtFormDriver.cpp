/*
 * Runs modal forms as a stack of Qt windows and turns what the user does in them into a queue of
 * inputs. Shown pushes a window, NextInput waits on that window's queue in a nested event loop,
 * and Hidden removes the window and gives the focus look back to the one on top. The event
 * handlers go through Feed, which both queues an input and ends a running wait. A window keeps a
 * reference to its form and paints from it, so the form must live until Hidden has been called.
 */
#include "drivers/qt/QtFormDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "drivers/qt/QtDialogFont.h"
#include "drivers/qt/QtFormPainter.h"
#include "drivers/qt/QtKeys.h"
#include "rtl/Forms.h"

namespace {

Qt::WindowFlags FrameFlags(const TCustomForm& Form) {
  Qt::WindowFlags Flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (Form.HasCaption()) Flags |= Qt::WindowTitleHint;
  if (Form.HasCloseBox()) Flags |= Qt::WindowCloseButtonHint;
  if (Form.HasMinimizeBox()) Flags |= Qt::WindowMinimizeButtonHint;
  if (Form.HasMaximizeBox()) Flags |= Qt::WindowMaximizeButtonHint;
  return Flags;
}

// Where the window goes, as the form's Position says: centred on the screen, over the window
// below it, or at the form's own place.
void Place(QWidget& Window, const TCustomForm& Form, QWidget* Below) {
  // Stays empty when there is no screen or no window below to centre on; the window then keeps the
  // place Qt gives it.
  QRect Area;
  switch (Form.Position()) {
    case poDesigned:
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
      Window.move(Form.Left(), Form.Top());
      return;
    case poScreenCenter:
    case poDesktopCenter:
      if (const QScreen* S = Below ? Below->screen() : QGuiApplication::primaryScreen()) Area = S->availableGeometry();
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      if (Below) Area = Below->frameGeometry();
      break;
  }
  if (Area.isEmpty()) return;
  // Half the client size is taken off the centre: an area centred on (500, 400) and a client of
  // 300x200 put the corner at (350, 300).
  Window.move(Area.center() - QPoint(Form.ClientWidth() / 2, Form.ClientHeight() / 2));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQtFormWindow

TQtFormWindow::TQtFormWindow(const TCustomForm& Form, QWidget* Below) : QWidget(Below, FrameFlags(Form)), FForm(Form) {
  setObjectName(QString::fromStdString(Form.Name()));
  setWindowTitle(QString::fromStdString(Form.Caption()));
  setWindowModality(Qt::ApplicationModal);
  // Controls are painted and hit at fixed layout pixels, so the window must not be resized.
  setFixedSize(Form.ClientWidth(), Form.ClientHeight());
  setFocusPolicy(Qt::StrongFocus);
  // With compression on, Qt may merge quick key presses into one event, and keyPressEvent makes at
  // most one input from an event.
  setAttribute(Qt::WA_KeyCompression, false);
  setFont(DialogQFont(Form.Font()));
  Place(*this, Form, Below);
}

void TQtFormWindow::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  update();
}

std::optional<TInputEvent> TQtFormWindow::TakeInput() {
  if (FInputs.empty()) return std::nullopt;
  TInputEvent Input = FInputs.front();
  FInputs.pop_front();
  return Input;
}

std::optional<TInputEvent> TQtFormWindow::WaitForInput() {
  // An input queued earlier, for instance by Feed from OnShown, is taken at once without entering
  // the loop.
  if (std::optional<TInputEvent> Input = TakeInput()) return Input;
  QEventLoop Loop;
  FLoop = &Loop;
  // The application's end (quit, or the last window closed) ends the wait as well.
  const QMetaObject::Connection Quit =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &Loop, &QEventLoop::quit);
  update();
  Loop.exec();
  QObject::disconnect(Quit);
  FLoop = nullptr;
  // Empty if the application's end stopped the loop before an input came; NextInput turns that
  // into an error.
  return TakeInput();
}

void TQtFormWindow::Feed(const TInputEvent& Input) {
  FInputs.push_back(Input);
  // FLoop is null outside a wait, and the input then just stays queued. Inputs that arrive before
  // the loop has returned stay queued too, for the next calls.
  if (FLoop) FLoop->quit();
}

void TQtFormWindow::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  PaintQtForm(FForm, Painter, *this, FActive);
}

void TQtFormWindow::keyPressEvent(QKeyEvent* Event) {
  if (std::optional<TInputEvent> Input = DialogKeyInput(Event->key(), Event->modifiers())) {
    Feed(*Input);
  } else {
    QWidget::keyPressEvent(Event);
  }
}

void TQtFormWindow::mousePressEvent(QMouseEvent* Event) {
  // A press of another button clears a waiting left press, so the release that follows gives no
  // click.
  FPressed = Event->button() == Qt::LeftButton ? FormInputAtPixel(FForm, Event->position().toPoint()) : std::nullopt;
}

void TQtFormWindow::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FPressed) return;
  const std::optional<TInputEvent> Here = FormInputAtPixel(FForm, Event->position().toPoint());
  // Both the control and the list item must match: a press on item 2 released on item 3 gives
  // nothing.
  if (Here && Here->Target == FPressed->Target && Here->Item == FPressed->Item) Feed(*Here);
  FPressed.reset();
}

// Qt sends press, release, double click, release. The first pair has already fed a click, and the
// last release finds FPressed empty, so the form gets one click and then one double click.
void TQtFormWindow::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  if (std::optional<TInputEvent> Input = FormDblClickAtPixel(FForm, Event->position().toPoint())) Feed(*Input);
}

void TQtFormWindow::closeEvent(QCloseEvent* Event) {
  // The form decides whether it closes: the close box is its input like any other.
  Event->ignore();
  Feed(TInputEvent::CloseBox());
}

// Returning false makes Qt pass Tab on to keyPressEvent instead of moving the widget focus.
bool TQtFormWindow::focusNextPrevChild(bool) { return false; }

// ---------------------------------------------------------------------------------------------
// TQtFormDriver

TQtFormDriver::~TQtFormDriver() = default;

TQtFormWindow* TQtFormDriver::WindowOf(const TCustomForm& Form) const {
  for (const auto& [F, W] : FWindows)
    if (F == &Form) return W.get();
  return nullptr;
}

void TQtFormDriver::Shown(TCustomForm& Form) {
  // Must be read before the new window is added, or the window would become its own parent.
  QWidget* Below = FWindows.empty() ? FMainWindow : FWindows.back().second.get();
  if (!FWindows.empty()) FWindows.back().second->SetActive(false);
  FWindows.emplace_back(&Form, std::make_unique<TQtFormWindow>(Form, Below));
  TQtFormWindow& Window = *FWindows.back().second;
  Window.SetActive(true);
  Window.show();
  Window.raise();
  Window.activateWindow();
  Window.setFocus(Qt::ActiveWindowFocusReason);
  if (OnShown) OnShown(Window);
}

TInputEvent TQtFormDriver::NextInput(TCustomForm& Form) {
  TQtFormWindow* Window = WindowOf(Form);
  // Shown must have been called for this form, and Hidden not yet.
  if (!Window) throw EInputError("Dialog " + Form.Describe() + " waits for input but has no window");
  Window->SetActive(true);
  Window->update();
  if (std::optional<TInputEvent> Input = Window->WaitForInput()) return *Input;
  throw EInputError("The IDE is closing while dialog " + Form.Describe() + " waits for input");
}

void TQtFormDriver::Hidden(TCustomForm& Form) {
  const auto At = std::find_if(FWindows.begin(), FWindows.end(), [&](const auto& P) { return P.first == &Form; });
  if (At == FWindows.end()) return;
  FWindows.erase(At);
  if (!FWindows.empty()) FWindows.back().second->SetActive(true);
}
