// Controls: the model behind every form and its contents.
//
// A control has a place (Left, Top, Width, Height in its parent's client pixels), a caption, a
// font and a colour, and may sit in a windowed control that is its parent. Windowed controls
// (buttons, lists, forms) can hold the focus and are walked in tab order. Nothing here draws:
// drivers read this model to show it and feed input back through the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/ControlVisitor.h"
#include "rtl/Graphics.h"
#include "rtl/ShortCut.h"

// What a modal form's run ended with.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// True for the results that confirm: mrOk, mrYes, mrAll and mrYesToAll.
bool IsPositiveResult(int AModalResult) noexcept;

// Modifier keys held with a key: a combination of scShift, scCtrl and scAlt (rtl/ShortCut.h).
using TShiftState = int;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  // Leaves its parent first, so the parent and its form keep no link to it.
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  // Null takes the control out of its parent. A control cannot sit in itself or in one of
  // the controls it contains.
  void SetParent(TWinControl* AParent);

  int Left() const noexcept { return FLeft; }
  int Top() const noexcept { return FTop; }
  virtual int Width() const noexcept { return FWidth; }
  virtual int Height() const noexcept { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, Width(), Height()); }
  void SetTop(int Value) { SetBounds(FLeft, Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, Height()); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, Width(), Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // The inside of the control, without its border.
  virtual int ClientWidth() const noexcept { return Width(); }
  virtual int ClientHeight() const noexcept { return Height(); }

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }

  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  virtual bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool Value) { FVisible = Value; }
  // Visible and enabled here and in every parent up to the form (whose own visibility does
  // not count: a hidden form's controls are still set up before it shows).
  bool IsUsable() const noexcept;

  // Changing the font takes the control off its parent's font (ParentFont false); with
  // ParentFont true it follows the parent's font.
  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool Value);

  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }

  // Both are called with the control as Sender.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // What a mouse click does: the control's own reaction, then OnClick.
  virtual void Click();
  virtual void DblClick();

  // The accelerator letter of the caption ("&About..." gives 'A'), upper case, or 0.
  virtual char Accelerator() const noexcept;
  // Its accelerator was typed (Alt+letter); true when the control acted on it.
  virtual bool AcceleratorPressed() { return false; }

  // Items with a check box of their own that a click can reach (a check list's); -1 for none.
  virtual int CheckItemCount() const noexcept { return -1; }
  // A click on item Index's check box, Index below CheckItemCount().
  virtual void CheckItemClicked(int /*Index*/) {}

  // Calls the Visit of the control's own class.
  virtual void Accept(IControlVisitor& Visitor) const;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;
  // Called once after a layout has created every component and resolved every reference.
  virtual void Loaded() {}

protected:
  // A control's own default colour, set by a derived class's constructor.
  void InitColor(TColor Value, bool FromParent);
  // The parent's font or colour changed; the control follows it if it is set to.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

private:
  friend class TWinControl;
  void FontChanged(TObject* Sender);

  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  std::string FCaption;
  std::string FHint;
  bool FEnabled = true;
  bool FVisible = true;
  TFont FFont;
  bool FParentFont = true;
  bool FFollowingParent = false;
  TColor FColor = clWindow;
  bool FParentColor = false;
};

// A control that can hold the focus and contain other controls.
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  // Lets every child go (their parent becomes null) before the control itself goes.
  ~TWinControl() override;

  // Children in the order they joined, which is also their drawing order.
  int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;

  // The place among the parent's windowed children in the focus walk; -1 without a parent.
  int TabOrder() const noexcept;
  void SetTabOrder(int Value);
  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  // The windowed children in tab order.
  const std::vector<TWinControl*>& TabList() const noexcept { return FTabList; }

  bool CanFocus() const noexcept { return IsUsable(); }
  bool Focused() const noexcept;
  // Makes this control its form's active control.
  void SetFocus();
  // The control has just taken the focus on a showing form.
  virtual void DoEnter() {}

  // Keys that reach the focused control; true when it used the key.
  virtual bool KeyDown(int Key, TShiftState Shift);
  // Whether a letter or digit Key pressed alone is text typed into this control rather than an
  // accelerator.
  virtual bool TakesTyping(int /*Key*/) const noexcept { return false; }

  void Accept(IControlVisitor& Visitor) const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;
  // Controls written inside this one in a layout become its children.
  void ReadChild(TComponent* Child) override;
  void Loaded() override;

protected:
  void ParentColorChanged() override;

private:
  friend class TControl;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void FontOrColorChangedForChildren(bool Font);

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  int FLoadedTabOrder = -1;  // the layout's value, applied once every sibling exists
};

// A control without a window of its own (a label): it never takes the focus.
class TGraphicControl : public TControl {
public:
  using TControl::TControl;
};

// The form a control sits in, or null.
TCustomForm* GetParentForm(const TControl* Control) noexcept;
