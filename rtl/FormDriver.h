// Where a modal form's input comes from.
//
// A form has no screen of its own. While ShowModal runs, it asks the current driver for one
// input at a time (a key, a click, the close box) and handles it, until its modal result is
// set. Drivers: scripted input for tests and session scripts, a terminal, a snapshot.
#pragma once

#include <string>

#include "rtl/Controls.h"
#include "rtl/SysUtils.h"

class TCustomForm;

// Input that a form cannot take: a script word that means nothing, a click on a control that
// is not there or cannot be used, a dialog waiting for input that will never come.
class EInputError : public Exception {
  using Exception::Exception;
};

enum TInputKind { ikKey, ikClick, ikDblClick, ikClose };

struct TInputEvent {
  TInputKind Kind = ikKey;
  int Key = 0;            // ikKey: a key code of rtl/ShortCut.h, letters and digits in upper case
  TShiftState Shift = 0;  // ikKey: scShift, scCtrl, scAlt
  std::string Target;     // ikClick, ikDblClick: a control's name, or the form's own for its background
  int Item = -1;          // ikClick on a check list: the item whose check box is clicked
  // ikKey: a letter or digit pressed without modifiers, given as its accelerator (scAlt). The
  // form decides as it handles it: text for a focused control that takes it, else the accelerator.
  bool Alone = false;

  static TInputEvent KeyPress(int AKey, TShiftState AShift = 0);
  static TInputEvent LetterAlone(int AKey);
  static TInputEvent Click(const std::string& ATarget, int AItem = -1);
  static TInputEvent DblClick(const std::string& ATarget);
  static TInputEvent CloseBox();
};

class TFormDriver {
public:
  TFormDriver() = default;
  TFormDriver(const TFormDriver&) = delete;
  TFormDriver& operator=(const TFormDriver&) = delete;
  virtual ~TFormDriver() = default;

  // The form has become visible and modal; its place, size and focus are set.
  virtual void Shown(TCustomForm& Form);
  // The next input for Form, which is the innermost modal form. A driver that has none to
  // give raises EInputError rather than wait for ever.
  virtual TInputEvent NextInput(TCustomForm& Form) = 0;
  // The form is no longer modal: it closed, failed or is being freed.
  virtual void Hidden(TCustomForm& Form);
};

// The driver ShowModal takes input from; null (the start) makes ShowModal an error. The
// driver is not owned.
TFormDriver* FormDriver() noexcept;
// Returns the driver that was current before.
TFormDriver* SetFormDriver(TFormDriver* Driver) noexcept;

// Makes a driver current for a scope and puts the former one back on every exit.
class TFormDriverScope {
public:
  explicit TFormDriverScope(TFormDriver* Driver) noexcept : FPrevious(SetFormDriver(Driver)) {}
  TFormDriverScope(const TFormDriverScope&) = delete;
  TFormDriverScope& operator=(const TFormDriverScope&) = delete;
  ~TFormDriverScope() { SetFormDriver(FPrevious); }

private:
  TFormDriver* FPrevious;
};
