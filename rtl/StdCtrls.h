// Labels and push buttons.
#pragma once

#include <string>

#include "rtl/Controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

// Text on the form. Its accelerator moves the focus to FocusControl.
class TLabel : public TGraphicControl {
public:
  // Sized to its text, one line, taking the parent's font and colour.
  explicit TLabel(TComponent* AOwner);

  TWinControl* FocusControl() const noexcept { return FFocusControl; }
  // Forgotten when that control is freed.
  void SetFocusControl(TWinControl* Value);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  TTextLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TTextLayout Value) { FLayout = Value; }
  // With it off, '&' is shown as it is and marks no accelerator.
  bool ShowAccelChar() const noexcept { return FShowAccelChar; }
  void SetShowAccelChar(bool Value) { FShowAccelChar = Value; }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }

  // The caption as it is shown: without accelerator marks unless ShowAccelChar is off.
  std::string DisplayText() const;
  char Accelerator() const noexcept override;
  bool AcceleratorPressed() override;
  void Accept(IControlVisitor& Visitor) const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TWinControl* FFocusControl = nullptr;
  bool FAutoSize = true;
  bool FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FShowAccelChar = true;
  bool FTransparent = false;
};

// A push button. Pressing it (click, Space while focused, Enter while focused or as the
// default, Esc as the cancel button, its accelerator) sets its form's modal result to its own
// when that is not mrNone, then calls OnClick.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent* AOwner);

  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  int ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }

  void Click() override;
  bool AcceleratorPressed() override;
  bool KeyDown(int Key, TShiftState Shift) override;
  void Accept(IControlVisitor& Visitor) const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
};
