// A form drawn in a Qt window at its layout's pixels with the platform's style, and a mouse
// press read back as the form's input.
//
// Buttons, check boxes and frames are QStyle's; the button Enter would press has the default
// button's frame; the focused control shows its focus when the form has the input;
// accelerators are underlined. Only the model decides what is focused, default or checked.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "rtl/FormDriver.h"

class QPainter;
class QWidget;
class TControl;
class TCustomForm;

// One text as the painter lays it out: the box it must stay in (client pixels of the form)
// and the Qt text flags it is drawn with.
struct TDrawnText {
  const TControl* Control = nullptr;
  QString Text;
  QRect Box;
  int Flags = 0;
};

// Calls Visit for each text the form shows, in drawing order.
void ForEachDrawnText(const TCustomForm& Form, const std::function<void(const TDrawnText&)>& Visit);

// Paints the client area; Window gives the style and palette. Active: the form has the input
// and shows its focus.
void PaintQtForm(const TCustomForm& Form, QPainter& Painter, const QWidget& Window, bool Active);

// What a press of the mouse at a point of the client area means: a click on a control (on a
// check list's item: that item's check), on the form's background; nothing on a control that
// is disabled or has no name to be reached by.
std::optional<TInputEvent> FormInputAtPixel(const TCustomForm& Form, QPoint Point);
// The same for a double click: a double click on the control under the point.
std::optional<TInputEvent> FormDblClickAtPixel(const TCustomForm& Form, QPoint Point);
