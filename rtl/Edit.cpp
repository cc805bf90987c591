/*
 * Holds a text field's content and edits it at its end, by typed keys and Backspace. SetText and
 * KeyDown both keep the text within FMaxLength, where 0 means no limit, but only KeyDown calls
 * Changed; SetText raises no OnChange.
 */
#include "rtl/Edit.h"

#include <cctype>

#include "rtl/ControlVisitor.h"
#include "rtl/Layout.h"
#include "rtl/ShortCut.h"

namespace {
const TComponentClassRegistration EditClass("TEdit", &CreateComponentOf<TEdit>);
}  // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

void TEdit::SetText(const std::string& Value) {
  FText = FMaxLength > 0 && Value.size() > FMaxLength ? Value.substr(0, FMaxLength) : Value;
}

void TEdit::SetMaxLength(std::size_t Value) {
  FMaxLength = Value;
  // Trims text already there: "abcdef" with a limit of 4 becomes "abcd".
  SetText(FText);
}

bool TEdit::KeyDown(int Key, TShiftState Shift) {
  if (Key == vkBack && Shift == 0) {
    if (FText.empty()) return true;
    FText.pop_back();
    Changed();
    return true;
  }
  if ((Shift & ~scShift) != 0 || Key <= 0 || Key >= 0x80) return false;
  if (!TakesTyping(Key) && Key != vkSpace) return false;
  if (Key == vkSpace && FNumbersOnly) return false;
  // A full field still reports the key as used, but adds nothing and raises no OnChange.
  if (FMaxLength > 0 && FText.size() >= FMaxLength) return true;
  // Key 65 gives 'a' alone and 'A' with Shift.
  FText += (Shift & scShift) != 0 ? static_cast<char>(Key) : static_cast<char>(std::tolower(Key));
  Changed();
  return true;
}

bool TEdit::TakesTyping(int Key) const noexcept {
  if (Key <= 0 || Key >= 0x80) return false;
  return FNumbersOnly ? std::isdigit(Key) != 0 : std::isalnum(Key) != 0;
}

void TEdit::Changed() {
  if (OnChange) OnChange(this);
}

void TEdit::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TEdit::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "Text")) {
    SetText(Value.AsString());
  } else if (SameText(PropName, "NumbersOnly")) {
    SetNumbersOnly(Value.AsBoolean());
  } else if (SameText(PropName, "MaxLength")) {
    const long long N = Value.AsInteger();
    // Checked before the cast, which would turn -1 into a huge limit.
    if (N < 0) throw EConvertError("MaxLength " + std::to_string(N) + " is below 0");
    SetMaxLength(static_cast<std::size_t>(N));
  } else {
    return TWinControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}
