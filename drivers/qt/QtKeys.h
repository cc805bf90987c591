// Keys between Qt and the form model.
#pragma once

#include <QKeySequence>
#include <Qt>
#include <optional>

#include "rtl/FormDriver.h"

// A key code of rtl/ShortCut.h with its modifiers (scShift, scCtrl, scAlt), or 0 for a Qt key
// that has none.
struct TModelKey {
  int Key = 0;
  TShiftState Shift = 0;
};
TModelKey ModelKey(int QtKey, Qt::KeyboardModifiers Modifiers);

// What a key means to a dialog, as on the terminal: Ctrl+W and Alt+F4 are the close box, a
// letter or digit alone is its accelerator (or text, for a control that takes it); nothing for
// a key the model has no code for.
std::optional<TInputEvent> DialogKeyInput(int QtKey, Qt::KeyboardModifiers Modifiers);

// A menu item's shortcut (rtl/ShortCut.h) as Qt writes it; empty for none.
QKeySequence QtShortCut(int ShortCut);
