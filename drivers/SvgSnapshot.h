// A form drawn as an SVG picture at its layout's pixels.
//
// The picture has the form's outer size: the frame, the caption bar with its close box, and
// the client area with each control at its place and size. Every control is a group
// <g id="NAME" class="TClass"> whose first element is <rect class="bounds"> with the control's
// Left, Top, Width and Height in its parent's client pixels; the client area is the group
// id="client", moved by the frame and the caption. Texts are in the picture font at the size
// of the control's font, measured by its real metrics and clipped to their control; wrapped
// labels wrap inside their box; the default button has its darker border.
#pragma once

#include <string>
#include <string_view>

class TCustomForm;
class TFont;

std::string FormToSvg(const TCustomForm& Form);
// Writes the picture to FileName, replacing it whole or not at all.
void SaveFormSvg(const TCustomForm& Form, const std::string& FileName);
// Creates a form of a registered class (rtl/Layout.h: packages register theirs while they are
// loaded), writes its picture to FileName and frees it. A class that is not registered, or is
// not a form, is an EArgumentError naming it.
void SaveFormClassSvg(const std::string& ClassName, const std::string& FileName);

// Text as it may stand in XML content and in attribute values.
std::string XmlEscape(std::string_view Text);
// The width in pixels of Text in Font, rounded up: every font is drawn in the picture font
// (drivers/FontMetrics.h) at the font's height, bold where it is bold.
int TextWidthPixels(std::string_view Text, const TFont& Font);
// The height of one line of Font: 13 pixels for the dialog font.
int LineHeightPixels(const TFont& Font);
// The CSS font-family list of the pictures: the picture font, then faces with its widths.
std::string PictureFontFamilyList();
