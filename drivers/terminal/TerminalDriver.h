// The form driver of a text terminal (drivers/terminal/Terminal.h): shows modal dialogs on the screen and
// turns keys and mouse presses into the same inputs the scripted driver queues, so the form model
// alone decides what they do.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "drivers/CellCanvas.h"
#include "drivers/CellLayout.h"
#include "drivers/terminal/Terminal.h"
#include "rtl/FormDriver.h"

class TTerminalDriver : public TFormDriver {
public:
  explicit TTerminalDriver(TTerminal& Terminal) : FTerminal(Terminal) {}

  // Draws what lies under the dialogs (the IDE's screen) on the blank screen.
  std::function<void(TCellCanvas& Canvas)> OnPaintBackground;

  // The whole screen: the background, then the forms showing, bottom to top; the one waiting
  // for input (else the topmost) shows its focus.
  void Paint();
  // Draws, then waits for a key or a press of the mouse that means something to Form. A
  // terminal that goes away is an EInputError naming the dialog.
  TInputEvent NextInput(TCustomForm& Form) override;

  // What an event of the terminal means to Form placed at Where: Ctrl+W and Alt+F4 are the
  // close box; a letter or digit alone is its accelerator (terminals do not all pass Alt on);
  // a press of the mouse is what it lands on. Nothing for an event that means nothing to it.
  static std::optional<TInputEvent> DialogInput(const TTerminalEvent& Event, const TCustomForm& Form,
                                                const TFormPlacement& Where);

private:
  TTerminal& FTerminal;
  const TCustomForm* FWaiting = nullptr;
};
