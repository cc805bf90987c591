// Forms, data modules and the screen.
//
// A form is a windowed control at the top of its tree: it has a frame, a caption, a focus and
// a modal result. ShowModal runs it until the result is set, handling the input the current
// driver (rtl/FormDriver.h) gives it as a dialog does: Tab walks the controls, '&'
// marks accelerators, Enter presses the default button, Esc the cancel button.
//
// A form or data module designed in a stored layout reads it in its own constructor, once its
// fields exist (a base constructor cannot reach a derived class's fields or methods):
//
//   TWarnngForm::TWarnngForm(TComponent* AOwner) : TForm(AOwner) {
//     ReadLayout(this, "NoWarnForm.layout", NoWarnFormLayout);
//   }
#pragma once

#include <string>
#include <vector>

#include "rtl/Controls.h"
#include "rtl/FormDriver.h"

class TButton;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TEnumSet<TBorderIcon>;

enum TPosition {
  poDesigned,  // where Left and Top say
  poDefault,   // the same here: there is no window manager to choose
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,  // centred on the screen each time it shows
  poDesktopCenter,
  poMainFormCenter,  // centred over the owner form when that is showing, else on the screen
  poOwnerFormCenter,
};

class TCustomForm : public TWinControl {
public:
  // Created hidden.
  explicit TCustomForm(TComponent* AOwner);
  // A form freed while it runs modally ends that run (ShowModal returns its result so far,
  // or mrCancel) and its driver hears that it is hidden.
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
  // What the frame shows, from the border style and the icons.
  bool HasCaption() const noexcept;
  bool HasCloseBox() const noexcept;
  bool HasMinimizeBox() const noexcept;
  bool HasMaximizeBox() const noexcept;
  bool IsResizable() const noexcept;
  // The frame's thickness on each side and the caption bar's height, in pixels.
  int FrameWidth() const noexcept;
  int CaptionHeight() const noexcept;

  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  // The client area is what the layout fixes; the outer size follows from the frame.
  int ClientWidth() const noexcept override { return FClientWidth; }
  int ClientHeight() const noexcept override { return FClientHeight; }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  int Width() const noexcept override;
  int Height() const noexcept override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // The resolution the layout was designed at and its text height, as stored.
  int PixelsPerInch() const noexcept { return FPixelsPerInch; }
  int TextHeight() const noexcept { return FTextHeight; }

  bool Visible() const noexcept override;
  void SetVisible(bool Value) override;
  // Show places the form as Position says and puts it on the screen.
  void Show();
  void Hide();

  // The control with the focus, or null.
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  // The control must be on this form, visible and enabled; null takes the focus away.
  void SetActiveControl(TWinControl* Control);
  // The controls Tab walks, in tab order: usable, TabStop (when CheckTabStop) and windowed.
  std::vector<TWinControl*> FocusOrder(bool CheckTabStop = true) const;
  // Moves the focus to the next (or previous) control of the walk, wrapping round.
  void SelectNext(bool Forward, bool CheckTabStop = true);

  // The first button marked Default or Cancel, whatever its state; null when none is.
  TButton* FindDefaultButton() const noexcept;
  TButton* FindCancelButton() const noexcept;
  // The button Enter presses now: the focused button, else the default one; null when that
  // is not usable.
  TButton* EnterButton() const noexcept;

  int ModalResult() const noexcept { return FModalResult; }
  // During ShowModal, a result other than mrNone ends the run with it.
  void SetModalResult(int Value) { FModalResult = Value; }
  bool Modal() const noexcept { return FModalState != nullptr; }
  // Shows the form, focuses its first control in tab order (or its ActiveControl) and handles
  // the current driver's input until the modal result is set; hides it and returns the
  // result. A form already showing cannot be made modal. An exception from the driver or from
  // a handler ends the run: the form hides and the exception goes on to the caller.
  int ShowModal();
  // The close box: ends a modal run with mrCancel, or hides a modeless form.
  void Close();

  // Input as a driver gives it. Unknown or unusable targets raise EInputError.
  void HandleInput(const TInputEvent& Input);
  void PressKey(int Key, TShiftState Shift = 0);
  void ClickOn(const std::string& Target, int Item = -1);
  void DblClickOn(const std::string& Target);
  void CloseBoxClicked();

  // The control of that name on this form (any depth), ignoring case, or null.
  TControl* FindControl(const std::string& AName) const;
  // How messages name the form: "Warnings" (WarnngForm).
  std::string Describe() const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  friend class TWinControl;
  struct TModalState;
  // A control (or one containing the focus) is leaving the form.
  void ControlLeaving(TControl* Control);
  void PlaceOnScreen();
  void EndModal();
  void PressAccelerator(char Letter);
  TControl* ClickTarget(const std::string& Target, const char* What) const;

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  int FClientWidth = 0;
  int FClientHeight = 0;
  int FPixelsPerInch = DefaultPixelsPerInch;
  int FTextHeight = 13;
  bool FShowing = false;
  TWinControl* FActiveControl = nullptr;
  int FModalResult = mrNone;
  TModalState* FModalState = nullptr;
};

class TForm : public TCustomForm {
public:
  using TCustomForm::TCustomForm;
};

// A root for non-visual components (actions, menus) designed in a layout.
class TDataModule : public TComponent {
public:
  explicit TDataModule(TComponent* AOwner);

  // Where the designer showed the module; nothing at run time depends on it.
  int DesignLeft() const noexcept { return FDesignLeft; }
  int DesignTop() const noexcept { return FDesignTop; }
  int DesignWidth() const noexcept { return FDesignWidth; }
  int DesignHeight() const noexcept { return FDesignHeight; }

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  int FDesignLeft = 0;
  int FDesignTop = 0;
  int FDesignWidth = 0;
  int FDesignHeight = 0;
};

// The screen forms are shown on: its size and the forms showing, the topmost last.
class TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  void SetSize(int AWidth, int AHeight);
  int PixelsPerInch() const noexcept { return DefaultPixelsPerInch; }

  int FormCount() const noexcept { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const;
  // The topmost form showing, or null.
  TCustomForm* ActiveForm() const noexcept { return FForms.empty() ? nullptr : FForms.back(); }

private:
  friend class TCustomForm;
  int FWidth = 1024;
  int FHeight = 768;
  std::vector<TCustomForm*> FForms;
};

// Null once the screen has gone at the program's end.
extern TScreen* Screen;
