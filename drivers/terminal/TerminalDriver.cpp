/*
 * Draws the background and the showing forms on the terminal, and turns terminal events into form
 * inputs. NextInput paints, reads and translates until DialogInput yields an input, so a resize,
 * which yields none, leads to a repaint at the new size. FWaiting joins the two halves: NextInput
 * sets it, and Paint uses it to choose the active form.
 */
#include "drivers/terminal/TerminalDriver.h"

#include "drivers/FormPainter.h"
#include "rtl/Forms.h"

void TTerminalDriver::Paint() {
  FTerminal.Clear();
  FTerminal.ResetClip();
  if (OnPaintBackground) OnPaintBackground(FTerminal);
  FTerminal.ResetClip();
  FTerminal.SetCursor(-1, -1);
  if (Screen) {
    const int Count = Screen->FormCount();
    bool WaitingShown = false;
    for (int I = 0; I < Count; ++I) WaitingShown = WaitingShown || Screen->Forms(I) == FWaiting;
    for (int I = 0; I < Count; ++I) {
      const TCustomForm* Form = Screen->Forms(I);
      // With three forms showing and the second one waiting, index 1 is active, not 2.
      const bool Active = WaitingShown ? Form == FWaiting : I == Count - 1;
      PaintForm(*Form, PlaceForm(*Form, FTerminal.Rows(), FTerminal.Cols()), FTerminal, Active);
    }
  }
  FTerminal.Present();
}

TInputEvent TTerminalDriver::NextInput(TCustomForm& Form) {
  FWaiting = &Form;
  // Clears FWaiting on return and on a throw alike, so that a later Paint does not look for a
  // dialog that has ended.
  struct TForget {
    const TCustomForm*& Waiting;
    ~TForget() { Waiting = nullptr; }
  } Forget{FWaiting};
  while (true) {
    Paint();
    const TTerminalEvent Event = FTerminal.Read();
    // Has to come before DialogInput, which yields nothing for teClosed: the loop would paint and
    // read again.
    if (Event.Kind == teClosed)
      throw EInputError("The terminal closed while dialog " + Form.Describe() + " was waiting for input");
    if (std::optional<TInputEvent> Input =
            DialogInput(Event, Form, PlaceForm(Form, FTerminal.Rows(), FTerminal.Cols())))
      return *Input;
  }
}

std::optional<TInputEvent> TTerminalDriver::DialogInput(const TTerminalEvent& Event, const TCustomForm& Form,
                                                        const TFormPlacement& Where) {
  switch (Event.Kind) {
    case teKey:
      if ((Event.Key == 'W' && Event.Shift == scCtrl) || (Event.Key == vkF4 && Event.Shift == scAlt))
        return TInputEvent::CloseBox();
      if (Event.Key == 0) return std::nullopt;
      // 'c' arrives as Key 'C' with Shift 0 and is an accelerator; 'C' arrives with scShift and
      // goes on to KeyPress.
      if (Event.Shift == 0 && ((Event.Key >= 'A' && Event.Key <= 'Z') || (Event.Key >= '0' && Event.Key <= '9')))
        return TInputEvent::LetterAlone(Event.Key);
      return TInputEvent::KeyPress(Event.Key, Event.Shift);
    case teMouse:
      if (Event.Secondary) return std::nullopt;  // dialogs have no context menus
      return FormInputAt(Form, Where, Event.Row, Event.Col);
    case teResize:
    case teClosed:
      return std::nullopt;
  }
  return std::nullopt;
}
