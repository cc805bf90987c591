/*
 * Converts colours between names, numbers and RGB, and keeps a font description that reports its
 * own changes. Layout values enter through LayoutColor and TFont::ReadProperty, which look names
 * up in the constant tables and throw EConvertError for one they do not hold. ReadProperty passes
 * the converted value to the matching setter. The setters and Assign store only a value that
 * differs and then call Changed, so OnChange stays quiet when nothing altered.
 */
#include "rtl/Graphics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct TColorName {
  TColor Color;
  const char* Name;
};

// Searched from the top in both directions, by value and by name. The values are distinct, so a
// colour has one name here.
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
  // Widened before multiplying, since the product of two ints may not fit an int.
  const long long P = static_cast<long long>(A) * B;
  // Half takes the sign of P because division truncates toward zero: -11 * 72 = -792, less 48 is
  // -840, and -840 / 96 gives -8. C must be positive.
  const long long Half = C / 2;
  return static_cast<int>(P >= 0 ? (P + Half) / C : (P - Half) / C);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours

std::uint32_t ColorToRGB(TColor Color) noexcept {
  if ((Color & clSystemColor) != 0) {
    const std::size_t Index = Color & 0xFF;
    // The low byte can reach 255 but the table ends at 24; a higher index gives black.
    return Index < SystemColors.size() ? SystemColors[Index] : 0;
  }
  const std::uint32_t BGR = Color & 0xFFFFFF;
  // Swaps the outer bytes and leaves green in place: clRed, 0x0000FF, becomes 0xFF0000.
  return ((BGR & 0xFF) << 16) | (BGR & 0xFF00) | ((BGR >> 16) & 0xFF);
}

std::string ColorToString(TColor Color) {
  for (const TColorName& N : ColorNames)
    if (N.Color == Color) return N.Name;
  return "$" + IntToHex(Color, 8);
}

// Color is written only on a match, so a caller's value survives a false return.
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
  // A number is taken as the TColor itself, bit for bit, so it may also carry the system colour
  // bit.
  if (Value.Kind == TLayoutValue::lvInteger) return static_cast<TColor>(Value.Integer);
  TColor Color = clBlack;
  if (!IdentToColor(Value.AsIdent(), Color)) throw EConvertError("\"" + Value.Text + "\" is not a colour");
  return Color;
}

// ---------------------------------------------------------------------------------------------
// TFont

void TFont::Changed() {
  // The handler may be unset. It runs after the fields are stored, so it sees the new state.
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
  if (FName == Value) return;
  FName = Value;
  Changed();
}

// The sign flips because a negative height is a character height: -11 pixels gives 8 points, and a
// positive height gives a negative size.
int TFont::Size() const noexcept { return -MulDiv(FHeight, 72, DefaultPixelsPerInch); }

int TFont::EmPixels() const noexcept {
  constexpr int DialogFontEm = 11;
  constexpr int DialogLineHeight = 13;
  if (FHeight < 0) return -FHeight;
  // A height of 16 gives 16 * 11 / 13 = 13.54, rounded to 14. A height of 0 would give 0, so the
  // result is held to at least 1.
  return std::max(1, static_cast<int>(std::lround(FHeight * static_cast<double>(DialogFontEm) / DialogLineHeight)));
}

// 8 points give 768 / 72, rounded to 11 and stored as -11. Rounding to whole pixels means that
// Size may not return every point size set.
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

// Copies the fields directly instead of through the setters, so that several differences raise one
// notification. OnChange is not copied: the handler stays with its own font.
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
      // Checked before the cast, which would wrap a larger number into the byte: 256 would become
      // 0.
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
    // The whole set is gathered first, so an unknown style throws with the font unchanged and a
    // valid set notifies at most once. An empty set clears the styles.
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
