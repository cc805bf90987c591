// Modal forms in desktop windows (Qt Widgets).
//
// Each form that ShowModal runs gets a top-level window of its client size (the window
// manager adds the frame and the caption), modal over the window below it: the main window
// or the dialog that opened it. The window turns keys, clicks and its close box into the same
// inputs the terminal driver gives, and paints what the model says after each one.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "rtl/FormDriver.h"

class QEventLoop;
class TCustomForm;

// A form's window.
class TQtFormWindow final : public QWidget {
public:
  TQtFormWindow(const TCustomForm& Form, QWidget* Below);

  const TCustomForm& Form() const noexcept { return FForm; }
  // Shows the focus: the form has the input.
  void SetActive(bool Value);
  // The inputs given so far and not taken, oldest first.
  std::optional<TInputEvent> TakeInput();
  // Runs the event loop until an input comes or the application ends (nothing then).
  std::optional<TInputEvent> WaitForInput();
  // An input as if the user had made it in the window.
  void Feed(const TInputEvent& Input);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Tab and Shift+Tab are the form's to handle.
  bool focusNextPrevChild(bool Next) override;

private:
  const TCustomForm& FForm;
  bool FActive = false;
  std::deque<TInputEvent> FInputs;
  std::optional<TInputEvent> FPressed;  // a press of the mouse waits for its release on the same spot
  QEventLoop* FLoop = nullptr;
};

class TQtFormDriver final : public TFormDriver {
public:
  // The windows of modal forms stay over MainWindow (may be null).
  explicit TQtFormDriver(QWidget* MainWindow = nullptr) : FMainWindow(MainWindow) {}
  ~TQtFormDriver() override;

  void SetMainWindow(QWidget* Window) noexcept { FMainWindow = Window; }
  // The window of a form showing modally, or null.
  TQtFormWindow* WindowOf(const TCustomForm& Form) const;

  // Called once a form's window is on the screen, before it waits for input: screenshots and
  // tests look at it there.
  std::function<void(TQtFormWindow& Window)> OnShown;

  void Shown(TCustomForm& Form) override;
  // Waits in the event loop for the form's window to give an input. The application ending
  // meanwhile is an EInputError naming the dialog.
  TInputEvent NextInput(TCustomForm& Form) override;
  void Hidden(TCustomForm& Form) override;

private:
  QWidget* FMainWindow;
  // Modal forms from the bottom up; each window is modal over the one before it.
  std::vector<std::pair<const TCustomForm*, std::unique_ptr<TQtFormWindow>>> FWindows;
};
