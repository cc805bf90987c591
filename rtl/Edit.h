// A one-line text box: the user types into it while it has the focus.
#pragma once

#include <cstddef>
#include <string>

#include "rtl/Controls.h"

class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* AOwner);

  const std::string& Text() const noexcept { return FText; }
  // Cut to MaxLength when there is one.
  void SetText(const std::string& Value);
  // Digits only: other keys are left to the form, so letters alone stay accelerators.
  bool NumbersOnly() const noexcept { return FNumbersOnly; }
  void SetNumbersOnly(bool Value) { FNumbersOnly = Value; }
  // How many characters it takes; 0 for no limit.
  std::size_t MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(std::size_t Value);

  // Called with the box as Sender after the user changed the text.
  TNotifyEvent OnChange;

  // A letter, digit or space typed without Ctrl or Alt is added at the end (keys name letters
  // in upper case: Shift keeps them so, without it they are lower case); Backspace takes the
  // last character away. Every other key is left to the form.
  bool KeyDown(int Key, TShiftState Shift) override;
  // The drivers send a letter typed alone to the box, not to the accelerator it would press.
  bool TakesTyping(int Key) const noexcept override;
  void Accept(IControlVisitor& Visitor) const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  void Changed();

  std::string FText;
  std::size_t FMaxLength = 0;
  bool FNumbersOnly = false;
};
