// Colours and fonts: what a control is drawn in, apart from the controls (rtl/Controls.h). A
// driver turns these into its own: terminal colour pairs, pixels, a desktop font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/Classes.h"
#include "rtl/EnumSet.h"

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

// Reads a layout's colour: a colour name or a number.
TColor LayoutColor(const TLayoutValue& Value);
