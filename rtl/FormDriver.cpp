/*
 * Builds the input events a modal form handles and holds the one pointer to the driver that
 * supplies them. SetFormDriver swaps the pointer and hands back the old one, so that callers can
 * nest drivers by restoring it.
 */
#include "rtl/FormDriver.h"

namespace {
// Not owned, so a driver must live as long as it is set here.
TFormDriver* CurrentDriver = nullptr;
}  // namespace

TInputEvent TInputEvent::KeyPress(int AKey, TShiftState AShift) {
  TInputEvent E;
  E.Kind = ikKey;
  E.Key = AKey;
  E.Shift = AShift;
  return E;
}

TInputEvent TInputEvent::LetterAlone(int AKey) {
  TInputEvent E = KeyPress(AKey, scAlt);
  E.Alone = true;
  return E;
}

TInputEvent TInputEvent::Click(const std::string& ATarget, int AItem) {
  TInputEvent E;
  E.Kind = ikClick;
  E.Target = ATarget;
  E.Item = AItem;
  return E;
}

TInputEvent TInputEvent::DblClick(const std::string& ATarget) {
  TInputEvent E;
  E.Kind = ikDblClick;
  E.Target = ATarget;
  return E;
}

TInputEvent TInputEvent::CloseBox() {
  TInputEvent E;
  E.Kind = ikClose;
  return E;
}

void TFormDriver::Shown(TCustomForm&) {}

void TFormDriver::Hidden(TCustomForm&) {}

TFormDriver* FormDriver() noexcept { return CurrentDriver; }

TFormDriver* SetFormDriver(TFormDriver* Driver) noexcept {
  TFormDriver* Previous = CurrentDriver;
  CurrentDriver = Driver;
  return Previous;
}
