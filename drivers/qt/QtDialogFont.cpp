/*
 * Turns a control's font into the Qt font that dialogs are drawn with, and measures a form's texts
 * in it. The texts and their boxes come from ForEachDrawnText, which for labels, buttons and list
 * items uses the same helpers as the painting code, so changing those helpers moves the drawing
 * and this check together.
 */
#include "drivers/qt/QtDialogFont.h"

#include <QFontMetrics>

#include "drivers/qt/QtFormPainter.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

const char* const DialogFontFamily = "Liberation Sans";

namespace {

std::string Describe(const TControl& C) { return C.Name().empty() ? C.ClassName() : C.Name(); }

std::string Size(int W, int H) { return std::to_string(W) + "x" + std::to_string(H); }

}  // namespace

QFont DialogQFont(const TFont& Font) {
  QFont F(DialogFontFamily);
  F.setPixelSize(Font.EmPixels());
  F.setBold(Font.Style().Contains(fsBold));
  F.setItalic(Font.Style().Contains(fsItalic));
  F.setUnderline(Font.Style().Contains(fsUnderline));
  F.setStrikeOut(Font.Style().Contains(fsStrikeOut));
  return F;
}

std::vector<std::string> TextsThatDoNotFit(const TCustomForm& Form) {
  std::vector<std::string> Faults;
  ForEachDrawnText(Form, [&](const TDrawnText& T) {
    const QFontMetrics Metrics(DialogQFont(T.Control->Font()));
    // Measured from the top left of a box of unlimited height: centring in it would round.
    const int Flags = (T.Flags & ~(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask)) | Qt::AlignLeft | Qt::AlignTop;
    // The box's width goes in because wrapped labels break their lines at it. A label 26 high
    // whose text wraps to three lines of 13 needs 39 and is reported.
    const QRect Needed = Metrics.boundingRect(QRect(0, 0, T.Box.width(), 100000), Flags, T.Text);
    if (Needed.width() > T.Box.width() || Needed.height() > T.Box.height())
      Faults.push_back(Describe(*T.Control) + ": \"" + T.Text.toStdString() + "\" needs " +
                       Size(Needed.width(), Needed.height()) + " pixels, its box is " +
                       Size(T.Box.width(), T.Box.height()));
  });
  return Faults;
}
