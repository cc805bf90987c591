#include "rtl/Controls.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"

namespace {

struct TColorName {
  TColor Color;
  const char* Name;
};

constexpr TColorName ColorNames[] = {
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
};

// The classic desktop scheme, $00RRGGBB, indexed by system colour number.
constexpr std::array<std::uint32_t, 25> SystemColors = {
    0xC0C0C0, 0x008080, 0x000080, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x000080, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
    0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xFFFFE1,
};

struct TCharsetName {
  TFontCharset Charset;
  const char* Name;
};

constexpr TCharsetName CharsetNames[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

struct TStyleName {
  TFontStyle Style;
  const char* Name;
};

constexpr TStyleName StyleNames[] = {
    {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};

// Rounds A * B / C to the nearest integer, halves away from zero.
int MulDiv(int A, int B, int C) noexcept {
  const long long P = static_cast<long long>(A) * B;
  const long long Half = C / 2;
  return static_cast<int>(P >= 0 ? (P + Half) / C : (P - Half) / C);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours

std::uint32_t ColorToRGB(TColor Color) noexcept {
  if ((Color & clSystemColor) != 0) {
    const std::size_t Index = Color & 0xFF;
    return Index < SystemColors.size() ? SystemColors[Index] : 0;
  }
  const std::uint32_t BGR = Color & 0xFFFFFF;
  return ((BGR & 0xFF) << 16) | (BGR & 0xFF00) | ((BGR >> 16) & 0xFF);
}

std::string ColorToString(TColor Color) {
  for (const TColorName& N : ColorNames)
    if (N.Color == Color) return N.Name;
  return "$" + IntToHex(Color, 8);
}

bool IdentToColor(std::string_view Text, TColor& Color) noexcept {
  for (const TColorName& N : ColorNames) {
    if (SameText(Text, N.Name)) {
      Color = N.Color;
      return true;
    }
  }
  return false;
}

TColor LayoutColor(const TLayoutValue& Value) {
  if (Value.Kind == TLayoutValue::lvInteger) return static_cast<TColor>(Value.Integer);
  TColor Color = clBlack;
  if (!IdentToColor(Value.AsIdent(), Color)) throw EConvertError("\"" + Value.Text + "\" is not a colour");
  return Color;
}

// ---------------------------------------------------------------------------------------------
// TFont

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
  if (FName == Value) return;
  FName = Value;
  Changed();
}

int TFont::Size() const noexcept { return -MulDiv(FHeight, 72, DefaultPixelsPerInch); }

int TFont::EmPixels() const noexcept {
  constexpr int DialogFontEm = 11;
  constexpr int DialogLineHeight = 13;
  if (FHeight < 0) return -FHeight;
  return std::max(1, static_cast<int>(std::lround(FHeight * static_cast<double>(DialogFontEm) / DialogLineHeight)));
}

void TFont::SetSize(int Points) { SetHeight(-MulDiv(Points, DefaultPixelsPerInch, 72)); }

void TFont::SetHeight(int Pixels) {
  if (FHeight == Pixels) return;
  FHeight = Pixels;
  Changed();
}

void TFont::SetCharset(TFontCharset Value) {
  if (FCharset == Value) return;
  FCharset = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

bool TFont::SameAs(const TFont& Other) const noexcept {
  return FName == Other.FName && FHeight == Other.FHeight && FCharset == Other.FCharset && FColor == Other.FColor &&
         FStyle == Other.FStyle;
}

void TFont::Assign(const TFont& Source) {
  if (SameAs(Source)) return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FCharset = Source.FCharset;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

bool TFont::ReadProperty(const std::string& SubName, const TLayoutValue& Value) {
  if (SameText(SubName, "Name")) {
    SetName(Value.AsString());
  } else if (SameText(SubName, "Size")) {
    SetSize(Value.AsInt());
  } else if (SameText(SubName, "Height")) {
    SetHeight(Value.AsInt());
  } else if (SameText(SubName, "Color")) {
    SetColor(LayoutColor(Value));
  } else if (SameText(SubName, "Charset")) {
    if (Value.Kind == TLayoutValue::lvInteger) {
      const int C = Value.AsInt();
      if (C < 0 || C > 255) throw EConvertError("Charset " + std::to_string(C) + " is out of range");
      SetCharset(static_cast<TFontCharset>(C));
      return true;
    }
    for (const TCharsetName& N : CharsetNames) {
      if (SameText(Value.AsIdent(), N.Name)) {
        SetCharset(N.Charset);
        return true;
      }
    }
    throw EConvertError("\"" + Value.Text + "\" is not a character set");
  } else if (SameText(SubName, "Style")) {
    TFontStyles Styles;
    for (const std::string& Item : Value.AsSet()) {
      const auto It = std::find_if(std::begin(StyleNames), std::end(StyleNames),
                                   [&](const TStyleName& N) { return SameText(Item, N.Name); });
      if (It == std::end(StyleNames)) throw EConvertError("\"" + Item + "\" is not a font style");
      Styles.Include(It->Style);
    }
    SetStyle(Styles);
  } else {
    return false;
  }
  return true;
}

bool IsPositiveResult(int AModalResult) noexcept {
  return AModalResult == mrOk || AModalResult == mrYes || AModalResult == mrAll || AModalResult == mrYesToAll;
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) { FFont.OnChange = Bind(this, &TControl::FontChanged); }

TControl::~TControl() {
  FFont.OnChange = {};
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  for (const TControl* P = AParent; P; P = P->FParent)
    if (P == this) throw EInvalidOperation("Control " + Name() + " cannot be its own parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    ParentFontChanged();
    ParentColorChanged();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
}

bool TControl::IsUsable() const noexcept {
  for (const TControl* C = this; C; C = C->FParent) {
    if (!C->FEnabled) return false;
    if (!C->FVisible && !dynamic_cast<const TCustomForm*>(C)) return false;
  }
  return true;
}

void TControl::FontChanged(TObject*) {
  if (!FFollowingParent) FParentFont = false;
  if (auto* W = dynamic_cast<TWinControl*>(this)) W->FontOrColorChangedForChildren(true);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FFollowingParent = true;
  try {
    FFont.Assign(FParent->Font());
  } catch (...) {
    FFollowingParent = false;
    throw;
  }
  FFollowingParent = false;
}

void TControl::InitColor(TColor Value, bool FromParent) {
  FColor = Value;
  FParentColor = FromParent;
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  if (auto* W = dynamic_cast<TWinControl*>(this)) W->FontOrColorChangedForChildren(false);
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (FParentColor && FParent) FColor = FParent->Color();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

char TControl::Accelerator() const noexcept { return GetHotkey(FCaption); }

void TControl::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TControl::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (PropName.size() > 5 && SameText(std::string_view(PropName).substr(0, 5), "Font."))
    return FFont.ReadProperty(PropName.substr(5), Value);
  if (SameText(PropName, "Left")) {
    SetLeft(Value.AsInt());
  } else if (SameText(PropName, "Top")) {
    SetTop(Value.AsInt());
  } else if (SameText(PropName, "Width")) {
    SetWidth(Value.AsInt());
  } else if (SameText(PropName, "Height")) {
    SetHeight(Value.AsInt());
  } else if (SameText(PropName, "Caption")) {
    SetCaption(Value.AsString());
  } else if (SameText(PropName, "Hint")) {
    SetHint(Value.AsString());
  } else if (SameText(PropName, "Enabled")) {
    SetEnabled(Value.AsBoolean());
  } else if (SameText(PropName, "Visible")) {
    SetVisible(Value.AsBoolean());
  } else if (SameText(PropName, "Color")) {
    SetColor(LayoutColor(Value));
  } else if (SameText(PropName, "ParentColor")) {
    SetParentColor(Value.AsBoolean());
  } else if (SameText(PropName, "ParentFont")) {
    SetParentFont(Value.AsBoolean());
  } else if (SameText(PropName, "OnClick")) {
    OnClick = Context.ResolveMethod(Value.AsIdent());
  } else if (SameText(PropName, "OnDblClick")) {
    OnDblClick = Context.ResolveMethod(Value.AsIdent());
  } else {
    return TComponent::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // The form must forget a focused control inside us while the parent links still show it.
  if (TCustomForm* Form = GetParentForm(Parent())) Form->ControlLeaving(this);
  // Past this destructor we are no TWinControl, and RemoveControl could not tell.
  if (Parent()) std::erase(Parent()->FTabList, this);
  // The children may outlive us (their owner frees them); they must not point back here.
  for (TControl* C : FControls) C->FParent = nullptr;
  FControls.clear();
  FTabList.clear();
}

void TWinControl::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EListError("Control index out of bounds (" + std::to_string(Index) + ")");
  return FControls[static_cast<std::size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(W);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (TCustomForm* Form = GetParentForm(this)) Form->ControlLeaving(AControl);
  std::erase(FControls, AControl);
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) std::erase(FTabList, W);
  AControl->FParent = nullptr;
}

int TWinControl::TabOrder() const noexcept {
  if (!Parent()) return -1;
  const auto& List = Parent()->FTabList;
  return static_cast<int>(std::find(List.begin(), List.end(), this) - List.begin());
}

void TWinControl::SetTabOrder(int Value) {
  FLoadedTabOrder = Value;
  if (!Parent()) return;
  auto& List = Parent()->FTabList;
  std::erase(List, this);
  const std::size_t At = Value < 0 ? List.size() : std::min(static_cast<std::size_t>(Value), List.size());
  List.insert(List.begin() + static_cast<std::ptrdiff_t>(At), this);
}

void TWinControl::Loaded() {
  // A layout writes tab orders in creation order, not in tab order: sort once all are known.
  std::stable_sort(FTabList.begin(), FTabList.end(), [](const TWinControl* A, const TWinControl* B) {
    const int KA = A->FLoadedTabOrder < 0 ? INT_MAX : A->FLoadedTabOrder;
    const int KB = B->FLoadedTabOrder < 0 ? INT_MAX : B->FLoadedTabOrder;
    return KA < KB;
  });
}

bool TWinControl::Focused() const noexcept {
  const TCustomForm* Form = GetParentForm(this);
  return Form && Form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* Form = GetParentForm(this);
  if (!Form) throw EInvalidOperation("Cannot focus " + Name() + ": it is on no form");
  Form->SetActiveControl(this);
}

bool TWinControl::KeyDown(int, TShiftState) { return false; }

void TWinControl::FontOrColorChangedForChildren(bool Font) {
  const std::vector<TControl*> Children = FControls;
  for (TControl* C : Children) {
    if (Font) {
      C->ParentFontChanged();
    } else {
      C->ParentColorChanged();
    }
  }
}

void TWinControl::ParentColorChanged() {
  const TColor Before = Color();
  TControl::ParentColorChanged();
  if (Color() != Before) FontOrColorChangedForChildren(false);
}

bool TWinControl::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "TabOrder")) {
    SetTabOrder(Value.AsInt());
  } else if (SameText(PropName, "TabStop")) {
    SetTabStop(Value.AsBoolean());
  } else {
    return TControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}

void TWinControl::ReadChild(TComponent* Child) {
  if (auto* C = dynamic_cast<TControl*>(Child)) C->SetParent(this);
}

TCustomForm* GetParentForm(const TControl* Control) noexcept {
  for (const TControl* C = Control; C; C = C->Parent())
    if (auto* Form = dynamic_cast<const TCustomForm*>(C)) return const_cast<TCustomForm*>(Form);
  return nullptr;
}
