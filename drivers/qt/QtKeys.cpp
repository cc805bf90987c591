/*
 * Translates keys between Qt's codes and the model's, in both directions. A Qt key press is first
 * reduced to a model key with shift bits, and that pair then decides which dialog input it
 * becomes; a menu shortcut goes the other way, into a Qt key sequence. Both directions share one
 * table for the named keys and work out function keys, letters and digits by range.
 */
#include "drivers/qt/QtKeys.h"

#include "rtl/ShortCut.h"

namespace {

struct TKeyPair {
  int QtKey;
  int Model;
};

constexpr TKeyPair NamedKeys[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab},     {Qt::Key_Return, vkReturn}, {Qt::Key_Enter, vkReturn},
    {Qt::Key_Escape, vkEscape},  {Qt::Key_Space, vkSpace}, {Qt::Key_PageUp, vkPrior},  {Qt::Key_PageDown, vkNext},
    {Qt::Key_End, vkEnd},        {Qt::Key_Home, vkHome},   {Qt::Key_Left, vkLeft},     {Qt::Key_Up, vkUp},
    {Qt::Key_Right, vkRight},    {Qt::Key_Down, vkDown},   {Qt::Key_Insert, vkInsert}, {Qt::Key_Delete, vkDelete},
};

constexpr int FunctionKeys = 12;

}  // namespace

// The modifiers are kept even when the key has no model code, so a caller must test Key: the Shift
// key alone gives Key 0 with scShift.
TModelKey ModelKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  TModelKey K;
  if (Modifiers & Qt::ShiftModifier) K.Shift |= scShift;
  if (Modifiers & Qt::ControlModifier) K.Shift |= scCtrl;
  if (Modifiers & Qt::AltModifier) K.Shift |= scAlt;
  // Qt reports Shift+Tab as a key of its own, so scShift is set here whatever Modifiers holds.
  if (QtKey == Qt::Key_Backtab) {
    K.Key = vkTab;
    K.Shift |= scShift;
    return K;
  }
  for (const TKeyPair& P : NamedKeys)
    if (P.QtKey == QtKey) {
      K.Key = P.Model;
      return K;
    }
  if (QtKey >= Qt::Key_F1 && QtKey < Qt::Key_F1 + FunctionKeys) {
    K.Key = vkF1 + (QtKey - Qt::Key_F1);
  } else if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)) {
    K.Key = QtKey;  // Qt's codes for letters and digits are their upper-case characters, as the model's
  }
  return K;
}

std::optional<TInputEvent> DialogKeyInput(int QtKey, Qt::KeyboardModifiers Modifiers) {
  const TModelKey K = ModelKey(QtKey, Modifiers);
  // The modifiers must match exactly: Ctrl+Shift+W is no close box and goes on to be an ordinary
  // key press.
  if ((K.Key == 'W' && K.Shift == scCtrl) || (K.Key == vkF1 + 3 && K.Shift == scAlt)) return TInputEvent::CloseBox();
  if (K.Key == 0) return std::nullopt;
  const bool LetterOrDigit = (K.Key >= 'A' && K.Key <= 'Z') || (K.Key >= '0' && K.Key <= '9');
  if (LetterOrDigit && K.Shift == 0) return TInputEvent::LetterAlone(K.Key);
  return TInputEvent::KeyPress(K.Key, K.Shift);
}

QKeySequence QtShortCut(int ShortCut) {
  if (ShortCut == 0) return {};
  const int Key = ShortCut & 0xFF;
  int Code = 0;
  for (const TKeyPair& P : NamedKeys)
    if (P.Model == Key) Code = P.QtKey;
  if (Key >= vkF1 && Key < vkF1 + FunctionKeys) Code = Qt::Key_F1 + (Key - vkF1);
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) Code = Key;
  // A key without a Qt code gives an empty sequence, even when the shortcut has modifiers.
  if (Code == 0) return {};
  if (ShortCut & scShift) Code |= Qt::SHIFT;
  if (ShortCut & scCtrl) Code |= Qt::CTRL;
  if (ShortCut & scAlt) Code |= Qt::ALT;
  return QKeySequence(Code);
}
