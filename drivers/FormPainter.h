// A form drawn in character cells, and a mouse press read back as the form's input.
//
// Checks show as "[x]" and "[ ]", the default button as "[ OK ]" and the others as
// "< Cancel >", accelerator letters underlined, the focused control reversed, the close box as
// "[x]" in the frame's top line. Only the form that has the input shows its focus.
#pragma once

#include <optional>
#include <string_view>

#include "drivers/CellCanvas.h"
#include "drivers/CellLayout.h"
#include "rtl/FormDriver.h"

class TCheckListBox;

void PaintForm(const TCustomForm& Form, const TFormPlacement& Where, TCellCanvas& Canvas, bool Active);

// Text with one of its characters (by byte offset, -1 for none) underlined: the accelerator.
void HotkeyText(TCellCanvas& Canvas, int Row, int Col, std::string_view Text, int Hotkey, TCellAttr Attr);

// The close box's three cells in the frame's top line (none without a close box).
std::optional<TCellRect> CloseBoxCells(const TCustomForm& Form, const TFormPlacement& Where);

// What a press of the mouse at Row, Col means to Form: the close box, a click on a control (on a
// check list's item: that item's check), a click on the form's background. Nothing outside the
// form, on its frame, or on a control that is disabled or has no name to be reached by.
std::optional<TInputEvent> FormInputAt(const TCustomForm& Form, const TFormPlacement& Where, int Row, int Col);

// The first item a list with that many rows shows: its TopIndex, moved so that the selected
// item is in view.
int VisibleTopItem(const TCheckListBox& List, int Rows) noexcept;
