// The font the desktop driver draws dialogs in.
//
// The layouts were measured in an 11-pixel dialog font that is not free. Liberation Sans
// (fonts-liberation), the font the SVG pictures are measured in, keeps every caption and label
// of the package's dialogs inside its box at the layouts' own pixel height, and its lines fit
// their 13 pixels; DejaVu Sans at that height does not fit.
#pragma once

#include <QFont>
#include <string>
#include <vector>

class TCustomForm;
class TFont;

extern const char* const DialogFontFamily;

// A control's font as drawn: the dialog family at the font's pixel height (a positive height
// counts the internal leading: about 11 of 13 pixels are the character), its bold, italic,
// underline and strike-out.
QFont DialogQFont(const TFont& Font);

// Every text of Form that does not fit its box in the dialog font, as "Label2: needs 4 lines
// of 13 pixels in a box 41 high"; empty when all fit. A label sized to its text must stay
// inside its parent; buttons and the list's items must fit their width and height.
std::vector<std::string> TextsThatDoNotFit(const TCustomForm& Form);
