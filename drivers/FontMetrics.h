// The face pictures of forms are drawn in, and the widths of texts in it.
//
// The dialogs' layouts were made for an 8-point sans-serif font 11 pixels high. Liberation Sans
// (Debian package fonts-liberation) at 11 pixels fits them, and has the advance widths of Arial,
// which a browser without it uses instead; so a text measured here takes the same room in
// either. Widths are the font's own advances, unhinted and without kerning, which is at least
// as wide as renderers draw the text.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* PictureFontFamily = "Liberation Sans";

// The font file of the regular or bold face. An EFOpenError names the files looked for and the
// package that has them when none is installed.
const std::string& PictureFontFile(bool Bold);
// The width in pixels of UTF-8 Text in the picture font at PixelSize (the em).
double PictureTextWidth(std::string_view Text, double PixelSize, bool Bold);
