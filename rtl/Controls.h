// Controls: the model behind every form and its contents.
//
// A control has a place (Left, Top, Width, Height in its parent's client pixels), a caption, a
// font and a colour, and may sit in a windowed control that is its parent. Windowed controls
// (buttons, lists, forms) can hold the focus and are walked in tab order. Nothing here draws:
// drivers read this model to show it and feed input back through the form.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/ControlVisitor.h"
#include "rtl/ShortCut.h"

// A small set over an enumeration whose members are 0 to 31.
template <class E>
class TEnumSet {
public:
  constexpr TEnumSet() noexcept = default;
  constexpr TEnumSet(std::initializer_list<E> Members) noexcept {
    for (E M : Members) Include(M);
  }
  constexpr bool Contains(E M) const noexcept { return (FBits & Bit(M)) != 0; }
  constexpr void Include(E M) noexcept { FBits |= Bit(M); }
  constexpr void Exclude(E M) noexcept { FBits &= ~Bit(M); }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr std::uint32_t Bits() const noexcept { return FBits; }
  friend constexpr bool operator==(TEnumSet L, TEnumSet R) noexcept { return L.FBits == R.FBits; }

private:
  static constexpr std::uint32_t Bit(E M) noexcept { return std::uint32_t{1} << static_cast<unsigned>(M); }
  std::uint32_t FBits = 0;
};

// Colours: $00BBGGRR for a fixed colour, or a system colour (high bit set, the low byte its
// index) that stands for whatever the desktop scheme says.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// The colour as red, green and blue ($00RRGGBB), system colours by the classic desktop scheme.
std::uint32_t ColorToRGB(TColor Color) noexcept;
// "clBtnFace" for a named colour, "$00C08040" for any other.
std::string ColorToString(TColor Color);
// A colour's name or a number; false when Text is neither.
bool IdentToColor(std::string_view Text, TColor& Color) noexcept;

using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset OEM_CHARSET = 255;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;

// Fonts are sized for this many pixels per inch: 8 points are 11 pixels high.
constexpr int DefaultPixelsPerInch = 96;

// A font description. Size (points) and Height (pixels; negative: the character height
// without internal leading) are two views of one value at DefaultPixelsPerInch.
class TFont : public TObject {
public:
  TFont() = default;

  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& Value);
  int Size() const noexcept;
  void SetSize(int Points);
  int Height() const noexcept { return FHeight; }
  void SetHeight(int Pixels);
  // The character height in pixels, what drivers size the font by: -Height, or for a positive
  // Height (a line with its internal leading) the dialog font's 11 of each 13 pixels.
  int EmPixels() const noexcept;
  TFontCharset Charset() const noexcept { return FCharset; }
  void SetCharset(TFontCharset Value);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles Value);

  void Assign(const TFont& Source);
  bool SameAs(const TFont& Other) const noexcept;

  // Called once after each change that altered something.
  TNotifyEvent OnChange;

  // The layout's "Font.<SubName>"; false for a name the font does not have.
  bool ReadProperty(const std::string& SubName, const TLayoutValue& Value);

private:
  void Changed();

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
};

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

// Reads a layout's colour: a colour name or a number.
TColor LayoutColor(const TLayoutValue& Value);
