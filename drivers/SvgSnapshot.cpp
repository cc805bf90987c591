/*
 * Renders a form as an SVG document from its controls' bounds, fonts, colours and states.
 * TSvgWriter appends to one stream from back to front, frame and caption bar before the client
 * area and its controls, because later SVG elements cover earlier ones. WriteChildren sends each
 * visible control through TControlWriter, which draws it and comes back through WriteInner for the
 * controls it holds. The functions at the end measure text for this drawing and deliver the
 * document as a string or a file.
 */
#include "drivers/SvgSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "drivers/CellLayout.h"
#include "drivers/FontMetrics.h"
#include "rtl/AtomicFile.h"
#include "rtl/CheckLst.h"
#include "rtl/Edit.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"

namespace {

// The dialogs' font: its em in pixels, and the line height their layouts give it.
constexpr int DialogFontEm = 11;
constexpr int DialogLineHeight = 13;

// The mask leaves 24 bits, so that six hex digits are enough.
std::string ColorOf(TColor Color) { return "#" + LowerCase(IntToHex(ColorToRGB(Color) & 0xFFFFFF, 6)); }

const std::string White = "#ffffff";
const std::string Black = "#000000";

// A number as SVG writes it: whole numbers without a point.
std::string Num(double V) {
  // 7.0 is written as "7" and 7.5 as "7.5"; other fractions are rounded to one decimal.
  if (V == std::floor(V)) return std::to_string(static_cast<long long>(V));
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "%.1f", V);
  return Buffer;
}

double TextWidth(std::string_view Text, const TFont& Font) {
  // The width is not rounded, and of the font only its size and boldness count.
  return PictureTextWidth(Text, Font.EmPixels(), Font.Style().Contains(fsBold));
}

// Each text is held to the width it was measured at, for a renderer that falls back on a font
// other than the picture font and honours textLength.
std::string FittedLength(std::string_view Text, const TFont& Font) {
  if (Text.empty()) return {};
  return " textLength=\"" + Num(TextWidth(Text, Font)) + "\" lengthAdjust=\"spacingAndGlyphs\"";
}

class TSvgWriter {
public:
  // Keeps a reference, so the form must outlive the writer. A writer is good for one document, as
  // its stream is not emptied between calls of Write.
  explicit TSvgWriter(const TCustomForm& Form) : FForm(Form) {}

  std::string Write() {
    const int W = FForm.Width();
    const int H = FForm.Height();
    const int Frame = FForm.FrameWidth();
    const int Caption = FForm.CaptionHeight();
    FOut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
         << " " << H << "\" font-family=\"" << XmlEscape(PictureFontFamilyList()) << "\" font-size=\""
         << FForm.Font().EmPixels() << "\">\n";
    FOut << "  <title>" << XmlEscape(FForm.Caption()) << " (" << XmlEscape(ShortClassName(FForm)) << ")</title>\n";
    WriteFrame(W, H, Frame);
    if (FForm.HasCaption()) WriteCaptionBar(W, Frame, Caption);
    // Moves the origin to the client area's corner, so that controls can be written with their own
    // coordinates. With a frame of 3 and a caption of 19, the client's 0,0 lands at 3,22.
    FOut << "  <g id=\"client\" transform=\"translate(" << Frame << "," << Frame + Caption << ")\">\n";
    Rect("    ", "background", 0, 0, FForm.ClientWidth(), FForm.ClientHeight(), ColorOf(FForm.Color()));
    WriteChildren(FForm, "    ");
    FOut << "  </g>\n</svg>\n";
    return FOut.str();
  }

private:
  void Rect(const std::string& Indent, const std::string& Class, double X, double Y, double W, double H,
            const std::string& Fill, const std::string& Extra = {}) {
    FOut << Indent << "<rect";
    if (!Class.empty()) FOut << " class=\"" << Class << "\"";
    // Insets can push the size of a tiny control below zero, and a negative width or height is an
    // error in SVG, hence the clamp to 0.
    FOut << " x=\"" << Num(X) << "\" y=\"" << Num(Y) << "\" width=\"" << Num(std::max(0.0, W)) << "\" height=\""
         << Num(std::max(0.0, H)) << "\" fill=\"" << Fill << "\"" << Extra << "/>\n";
  }

  void Line(const std::string& Indent, double X1, double Y1, double X2, double Y2, const std::string& Stroke) {
    FOut << Indent << "<line x1=\"" << Num(X1) << "\" y1=\"" << Num(Y1) << "\" x2=\"" << Num(X2) << "\" y2=\""
         << Num(Y2) << "\" stroke=\"" << Stroke << "\"/>\n";
  }

  // A one-pixel edge round the inside of a box: light on the top and left, dark below and right.
  void Edge(const std::string& Indent, double X, double Y, double W, double H, const std::string& Light,
            const std::string& Dark) {
    // The half pixels centre each one-pixel stroke on a row or column of pixels, which keeps it
    // sharp. The light lines stop a pixel short at the top right and bottom left, leaving those
    // corners to the dark ones.
    Line(Indent, X + 0.5, Y + H - 1, X + 0.5, Y + 0.5, Light);
    Line(Indent, X + 0.5, Y + 0.5, X + W - 1, Y + 0.5, Light);
    Line(Indent, X + W - 0.5, Y, X + W - 0.5, Y + H - 0.5, Dark);
    Line(Indent, X, Y + H - 0.5, X + W - 0.5, Y + H - 0.5, Dark);
  }

  void Raised(const std::string& Indent, double X, double Y, double W, double H) {
    // A bevel two pixels thick: the second edge lies one pixel further in, so its box is 2 smaller
    // each way. Sunken swaps the light and dark sides.
    Edge(Indent, X, Y, W, H, ColorOf(cl3DLight), ColorOf(cl3DDkShadow));
    Edge(Indent, X + 1, Y + 1, W - 2, H - 2, ColorOf(clBtnHighlight), ColorOf(clBtnShadow));
  }

  void Sunken(const std::string& Indent, double X, double Y, double W, double H) {
    Edge(Indent, X, Y, W, H, ColorOf(clBtnShadow), ColorOf(clBtnHighlight));
    Edge(Indent, X + 1, Y + 1, W - 2, H - 2, ColorOf(cl3DDkShadow), ColorOf(cl3DLight));
  }

  // A clip path for a box, written at Indent, and the attribute that uses it: what does not
  // fit the box is cut, so a text too wide for it shows as cut rather than over its neighbours.
  std::string ClipTo(const std::string& Indent, const std::string& Name, int X, int Y, int W, int H) {
    // Ids must differ within a document: a named control gives "clip-" and its name, while unnamed
    // ones are told apart by a running number.
    const std::string Id = "clip-" + (Name.empty() ? std::to_string(++FClipCount) : Name);
    // Written to the stream at once, so call this before starting the element that takes the
    // returned attribute; called later, the definition would land inside an open tag. The box is
    // in the same coordinates as that element.
    FOut << Indent << "<clipPath id=\"" << XmlEscape(Id) << "\"><rect x=\"" << X << "\" y=\"" << Y << "\" width=\""
         << std::max(0, W) << "\" height=\"" << std::max(0, H) << "\"/></clipPath>\n";
    return " clip-path=\"url(#" + XmlEscape(Id) + ")\"";
  }

  void WriteFrame(int W, int H, int Frame) {
    FOut << "  <g id=\"frame\">\n";
    Rect("    ", "", 0, 0, W, H, ColorOf(clBtnFace));
    // The bevel is two pixels thick and needs a frame at least that wide.
    if (Frame >= 2) Raised("    ", 0, 0, W, H);
    FOut << "  </g>\n";
  }

  void WriteCaptionBar(int W, int Frame, int Caption) {
    const int BarW = W - 2 * Frame;
    // One pixel less than the caption height leaves a strip of the frame's face between the bar
    // and the client area.
    const int BarH = Caption - 1;
    FOut << "  <g id=\"caption\">\n";
    Rect("    ", "", Frame, Frame, BarW, BarH, ColorOf(clActiveCaption));
    const int BoxW = 16;
    // 3 is the margin on the left, and BoxW + 4 keeps the title clear of the close box. A bar 200
    // wide with a close box leaves 200 - 3 - 20 = 177, and a longer title is cut there.
    const int TextW = BarW - 3 - (FForm.HasCloseBox() ? BoxW + 4 : 0);
    const std::string Clip = ClipTo("    ", "caption", Frame + 3, Frame, TextW, BarH);
    FOut << "    <text x=\"" << Frame + 3 << "\" y=\"" << Frame + BarH / 2 + 4 << "\" fill=\"" << ColorOf(clCaptionText)
         << "\" font-weight=\"bold\"" << Clip << ">" << XmlEscape(FForm.Caption()) << "</text>\n";
    if (FForm.HasCloseBox()) {
      const int BoxH = BarH - 4;
      const int X = Frame + BarW - BoxW - 2;
      const int Y = Frame + 2;
      FOut << "    <g id=\"closebox\">\n";
      Rect("      ", "", X, Y, BoxW, BoxH, ColorOf(clBtnFace));
      Raised("      ", X, Y, BoxW, BoxH);
      // The cross is built round this centre, 7 pixels wide and 6 high.
      const double CX = X + BoxW / 2.0 - 0.5;
      const double CY = Y + BoxH / 2.0 - 0.5;
      FOut << "      <path d=\"M" << Num(CX - 3.5) << " " << Num(CY - 3) << " L" << Num(CX + 3.5) << " " << Num(CY + 3)
           << " M" << Num(CX + 3.5) << " " << Num(CY - 3) << " L" << Num(CX - 3.5) << " " << Num(CY + 3)
           << "\" stroke=\"" << ColorOf(clBtnText) << "\" stroke-width=\"1.6\"/>\n";
      FOut << "    </g>\n";
    }
    FOut << "  </g>\n";
  }

  // font-family, -size, -weight, -style and decoration where the control's font is not the form's.
  std::string FontAttributes(const TFont& Font) const {
    std::string A;
    const TFont& Base = FForm.Font();
    // The svg element sets the form's font size for everything inside it, so only a different size
    // is written. It sets no weight or style, so a bold control names its own even when the form's
    // font is bold too.
    if (Font.EmPixels() != Base.EmPixels()) A += " font-size=\"" + std::to_string(Font.EmPixels()) + "\"";
    if (Font.Style().Contains(fsBold)) A += " font-weight=\"bold\"";
    if (Font.Style().Contains(fsItalic)) A += " font-style=\"italic\"";
    // Both decorations share one attribute, separated by a space, because XML forbids the same
    // attribute twice on an element.
    if (Font.Style().Contains(fsUnderline) || Font.Style().Contains(fsStrikeOut)) {
      A += " text-decoration=\"";
      if (Font.Style().Contains(fsUnderline)) A += "underline";
      if (Font.Style().Contains(fsStrikeOut))
        A += std::string(Font.Style().Contains(fsUnderline) ? " " : "") + "line-through";
      A += "\"";
    }
    return A;
  }

  // The text of a caption, with its accelerator letter underlined.
  static std::string HotkeySpans(std::string_view Shown, int Hotkey) {
    // Hotkey is a byte offset into Shown; -1, or an offset past the end, gives the text without an
    // underline.
    if (Hotkey < 0 || static_cast<std::size_t>(Hotkey) >= Shown.size()) return XmlEscape(Shown);
    // Takes in the continuation bytes of a UTF-8 character, those of the form 10xxxxxx. A two-byte
    // letter at offset 3 moves End from 4 to 5; splitting it would leave invalid text on both
    // sides of the tag.
    std::size_t End = static_cast<std::size_t>(Hotkey) + 1;
    while (End < Shown.size() && (static_cast<unsigned char>(Shown[End]) & 0xC0) == 0x80) ++End;
    const std::size_t At = static_cast<std::size_t>(Hotkey);
    // The parts are escaped one by one, since escaping the whole first would shift the offsets.
    return XmlEscape(Shown.substr(0, At)) + "<tspan class=\"accel\" text-decoration=\"underline\">" +
           XmlEscape(Shown.substr(At, End - At)) + "</tspan>" + XmlEscape(Shown.substr(End));
  }

  std::string TextColor(const TControl& C) const {
    return C.IsUsable() ? ColorOf(C.Font().Color()) : ColorOf(clGrayText);
  }

  // Writes one control, then the controls it holds.
  class TControlWriter final : public IControlVisitor {
  public:
    // Both references must outlive the visitor, which is why WriteChildren holds the indent in a
    // variable of its own rather than passing a temporary.
    TControlWriter(TSvgWriter& Writer, const std::string& In) : FWriter(Writer), FIn(In) {}
    void Visit(const TLabel& Label) override { FWriter.WriteLabel(Label, FIn); }
    void Visit(const TButton& Button) override {
      // The control itself goes first, so that the controls it holds come out on top of it.
      FWriter.WriteButton(Button, FIn);
      FWriter.WriteInner(Button, FIn);
    }
    void Visit(const TCheckListBox& List) override {
      FWriter.WriteList(List, FIn);
      FWriter.WriteInner(List, FIn);
    }
    void Visit(const TEdit& Edit) override { FWriter.WriteEdit(Edit, FIn); }
    void Visit(const TWinControl& Group) override {
      FWriter.WritePlain(Group, FIn);
      FWriter.WriteInner(Group, FIn);
    }
    void Visit(const TControl& Control) override { FWriter.WritePlain(Control, FIn); }

  private:
    TSvgWriter& FWriter;
    const std::string& FIn;
  };

  // A control of no kind drawn here: its bounds and caption.
  void WritePlain(const TControl& C, const std::string& In) {
    Rect(In, "bounds", C.Left(), C.Top(), C.Width(), C.Height(), ColorOf(C.Color()));
    if (!C.Caption().empty())
      FOut << In << "<text x=\"" << C.Left() + 2 << "\" y=\"" << C.Top() + 10 << "\" fill=\"" << TextColor(C) << "\""
           << FontAttributes(C.Font()) << ">" << HotkeySpans(StripHotkey(C.Caption()), HotkeyIndex(C.Caption()))
           << "</text>\n";
  }

  // The controls a windowed control holds, placed in its client area.
  void WriteInner(const TWinControl& W, const std::string& In) {
    if (W.ControlCount() == 0) return;
    // Takes the border to be equally wide on opposite sides: a width of 100 with a client width of
    // 96 gives an inset of 2.
    const int InsetX = (W.Width() - W.ClientWidth()) / 2;
    const int InsetY = (W.Height() - W.ClientHeight()) / 2;
    // Left and Top are part of the shift because the group around the control is not moved itself.
    FOut << In << "<g class=\"children\" transform=\"translate(" << W.Left() + InsetX << "," << W.Top() + InsetY
         << ")\">\n";
    WriteChildren(W, In + "  ");
    FOut << In << "</g>\n";
  }

  void WriteChildren(const TWinControl& Parent, const std::string& Indent) {
    for (int I = 0; I < Parent.ControlCount(); ++I) {
      const TControl* C = Parent.Controls(I);
      // A hidden control is left out together with everything it holds.
      if (!C->Visible()) continue;
      FOut << Indent << "<g";
      if (!C->Name().empty()) FOut << " id=\"" << XmlEscape(C->Name()) << "\"";
      FOut << " class=\"" << XmlEscape(ShortClassName(*C)) << "\">\n";
      const std::string In = Indent + "  ";
      TControlWriter Writer(*this, In);
      // Accept picks the Visit overload for the control's kind; for one that holds others, this
      // leads back here one level deeper.
      C->Accept(Writer);
      FOut << Indent << "</g>\n";
    }
  }

  // Splits the text into lines, finds where the block starts from the vertical layout, then writes
  // each line as a tspan at its own position.
  void WriteLabel(const TLabel& Label, const std::string& In) {
    const int L = Label.Left(), T = Label.Top(), W = Label.Width(), H = Label.Height();
    Rect(In, "bounds", L, T, W, H, Label.Transparent() ? "none" : ColorOf(Label.Color()));
    const std::string Text = Label.DisplayText();
    // -1 keeps the underline off where the label does not treat its caption as having an
    // accelerator.
    const int Hotkey = Label.ShowAccelChar() ? HotkeyIndex(Label.Caption()) : -1;
    const TFont& Font = Label.Font();
    std::vector<TTextLine> Lines;
    if (Label.WordWrap()) {
      Lines = WrapText(Text, W, [&Font](std::string_view S) { return TextWidthPixels(S, Font); });
    } else {
      // A single piece covering the whole text lets the loop below serve both cases.
      Lines.push_back(TTextLine{0, Text.size()});
    }
    const int LineH = LineHeightPixels(Font);
    const int Count = static_cast<int>(Lines.size());
    int Y = T;
    switch (Label.Layout()) {
      case tlTop:
        break;
      case tlCenter:
        // Two lines of 13 in a box 40 high start (40 - 26) / 2 = 7 pixels down. With more text
        // than the box can hold this goes negative, and the block begins above the box.
        Y += (H - Count * LineH) / 2;
        break;
      case tlBottom:
        Y += H - Count * LineH;
        break;
    }
    std::string Anchor = "start";
    int X = L;
    switch (Label.Alignment()) {
      case taLeftJustify:
        break;
      case taRightJustify:
        // With this anchor X is where the text ends, so the renderer aligns each line and its
        // width need not be subtracted here.
        Anchor = "end";
        X = L + W;
        break;
      case taCenter:
        Anchor = "middle";
        X = L + W / 2;
        break;
    }
    // A label of a fixed size shows what fits its box; one sized to its text shows it all.
    std::string Clip;
    if (!Label.AutoSize() || Label.WordWrap()) {
      Clip = ClipTo(In, Label.Name(), L, T, W, H);
    }
    // The y of an SVG text is its baseline, not its top, so Baseline is added to the line's top.
    FOut << In << "<text class=\"caption\" x=\"" << X << "\" y=\"" << Y + Baseline(Font) << "\" fill=\""
         << TextColor(Label) << "\" text-anchor=\"" << Anchor << "\" xml:space=\"preserve\"" << FontAttributes(Font)
         << Clip << ">";
    for (int I = 0; I < Count; ++I) {
      const TTextLine& Line = Lines[static_cast<std::size_t>(I)];
      // Hotkey counts from the start of the whole text. Offset 12 falls at 2 in a line that starts
      // at 10 and reaches past it; the other lines get -1 and no underline.
      const int LineHotkey =
          Hotkey >= static_cast<int>(Line.Start) && Hotkey < static_cast<int>(Line.Start + Line.Length)
              ? Hotkey - static_cast<int>(Line.Start)
              : -1;
      const std::string_view Piece = std::string_view(Text).substr(Line.Start, Line.Length);
      // SVG does not break lines by itself, so each tspan carries its own x and y.
      FOut << "<tspan class=\"line\" x=\"" << X << "\" y=\"" << Y + Baseline(Font) + I * LineH << "\""
           << FittedLength(Piece, Font) << ">" << HotkeySpans(Piece, LineHotkey) << "</tspan>";
    }
    FOut << "</text>\n";
  }

  static int Baseline(const TFont& Font) {
    // Puts the baseline 10 pixels below the line's top for an em of 11, and 15 for an em of 16, as
    // 14.5 rounds up. It is at least 1 even for a tiny font.
    return std::max(1, static_cast<int>(std::lround(Font.EmPixels() * 10.0 / 11)));
  }

  void WriteButton(const TButton& Button, const std::string& In) {
    const int L = Button.Left(), T = Button.Top(), W = Button.Width(), H = Button.Height();
    Rect(In, "bounds", L, T, W, H, ColorOf(Button.Color()));
    if (Button.Default()) {
      // The default button's darker border, the bevel inside it.
      Rect(In, "default-border", L + 0.5, T + 0.5, W - 1, H - 1, "none", " stroke=\"" + Black + "\"");
      // The border takes the outermost pixel, so the bevel moves in by one and loses 2 in each
      // direction.
      Raised(In, L + 1, T + 1, W - 2, H - 2);
    } else {
      Raised(In, L, T, W, H);
    }
    if (FForm.ActiveControl() == &Button)
      Rect(In, "focus", L + 4.5, T + 4.5, W - 9, H - 9, "none", " stroke=\"" + Black + "\" stroke-dasharray=\"1 1\"");
    const std::string Caption = StripHotkey(Button.Caption());
    const std::string Clip = ClipTo(In, Button.Name(), L + 2, T + 2, W - 4, H - 4);
    // Centres the line's height in the button, then goes down to the baseline: a height of 25 with
    // an em of 11 gives (25 - 13) / 2 + 10 = 16 below the top.
    FOut << In << "<text class=\"caption\" x=\"" << Num(L + W / 2.0) << "\" y=\""
         << T + (H - LineHeightPixels(Button.Font())) / 2 + Baseline(Button.Font()) << "\" fill=\"" << TextColor(Button)
         << "\" text-anchor=\"middle\"" << FontAttributes(Button.Font()) << FittedLength(Caption, Button.Font()) << Clip
         << ">" << HotkeySpans(Caption, HotkeyIndex(Button.Caption())) << "</text>\n";
  }

  // A sunken white box with its text, and the caret after it while it has the focus.
  void WriteEdit(const TEdit& Edit, const std::string& In) {
    const int L = Edit.Left(), T = Edit.Top(), W = Edit.Width(), H = Edit.Height();
    Rect(In, "bounds", L, T, W, H, ColorOf(Edit.Color()));
    Sunken(In, L, T, W, H);
    const TFont& Font = Edit.Font();
    const int TextX = L + 4;
    const int TextY = T + (H - LineHeightPixels(Font)) / 2 + Baseline(Font);
    // The clip starts inside the two-pixel bevel, so long text cannot paint over it.
    const std::string Clip = ClipTo(In, Edit.Name(), L + 2, T + 2, std::max(0, W - 4), std::max(0, H - 4));
    // An empty box gets no text element, but still shows its caret when focused.
    if (!Edit.Text().empty())
      FOut << In << "<text class=\"caption\" x=\"" << TextX << "\" y=\"" << TextY << "\" fill=\"" << TextColor(Edit)
           << "\"" << FontAttributes(Font) << FittedLength(Edit.Text(), Font) << Clip << " xml:space=\"preserve\">"
           << XmlEscape(Edit.Text()) << "</text>\n";
    if (FForm.ActiveControl() == &Edit) {
      // The caret stands at the end of the measured text, whatever the editing position; the half
      // pixel centres its stroke on a column.
      const double X = TextX + TextWidth(Edit.Text(), Font) + 0.5;
      FOut << In << "<path class=\"caret\" d=\"M" << Num(X) << " " << T + 4 << " V" << T + H - 4 << "\" stroke=\""
           << Black << "\"/>\n";
    }
  }

  void WriteList(const TCheckListBox& List, const std::string& In) {
    const int L = List.Left(), T = List.Top(), W = List.Width(), H = List.Height();
    Rect(In, "bounds", L, T, W, H, ColorOf(List.Color()));
    Sunken(In, L, T, W, H);
    const int IH = List.ItemHeight();
    const int Inner = (W - List.ClientWidth()) / 2;
    const int ClientL = L + Inner, ClientT = T + (H - List.ClientHeight()) / 2;
    // A row only partly in view counts too: a client height of 70 with items of 13 leaves 5 pixels
    // over, so one more row is drawn and its text cut by the clip. ItemHeight must not be 0, as it
    // divides here.
    const int Rows = std::max(1, List.VisibleItemCount() + (List.ClientHeight() % IH ? 1 : 0));
    const TFont& Font = List.Font();
    const bool Focused = FForm.ActiveControl() == &List;
    const std::string Clip = ClipTo(In, List.Name(), ClientL, ClientT, List.ClientWidth(), List.ClientHeight());
    // Ends at the last item or the last row in view, whichever comes first, so an empty list draws
    // no rows.
    for (int K = 0; K < Rows && List.TopIndex() + K < List.Items().Count(); ++K) {
      const int Item = List.TopIndex() + K;
      const int Y = ClientT + K * IH;
      // Rows is at least 1, so a list with no client height would otherwise still draw a row below
      // its box.
      if (Y >= ClientT + List.ClientHeight()) break;
      const bool Selected = Item == List.ItemIndex();
      FOut << In << "<g class=\"item\" data-index=\"" << Item << "\">\n";
      // At most 11 pixels, less in low rows to leave room above and below: an item height of 13
      // gives 11, one of 10 gives 8.
      const int Box = std::min(IH - 2, 11);
      const int BX = ClientL + 2, BY = Y + (IH - Box) / 2;
      Rect(In + "  ", "check", BX, BY, Box, Box, White, " stroke=\"" + ColorOf(clBtnShadow) + "\"");
      // The mark is three points scaled to the box: for a Box of 11 they lie at 2,5, then 4,8,
      // then 9,2 from its corner.
      if (List.Checked(Item))
        FOut << In << "  <path class=\"mark\" d=\"M" << BX + 2 << " " << BY + Box / 2 << " L" << BX + Box / 2 - 1 << " "
             << BY + Box - 3 << " L" << BX + Box - 2 << " " << BY + 2 << "\" fill=\"none\" stroke=\"" << Black
             << "\" stroke-width=\"1.6\"/>\n";
      const int TextX = BX + Box + 3;
      // The bar starts one pixel before the text and ends at the client's right edge: with ClientL
      // 0, a client width of 100 and TextX 16, it starts at 15 and is 85 wide. It goes before the
      // text, which it would otherwise cover.
      if (Selected)
        Rect(In + "  ", "selected", TextX - 1, Y, ClientL + List.ClientWidth() - TextX + 1, IH,
             Focused ? ColorOf(clHighlight) : ColorOf(clBtnFace));
      FOut << In << "  <text class=\"caption\" x=\"" << TextX << "\" y=\""
           << Y + (IH - LineHeightPixels(Font)) / 2 + Baseline(Font) << "\" fill=\""
           << (Selected && Focused ? ColorOf(clHighlightText) : TextColor(List)) << "\"" << FontAttributes(Font)
           << FittedLength(List.Items()[Item], Font) << Clip << " xml:space=\"preserve\">"
           << XmlEscape(List.Items()[Item]) << "</text>\n";
      FOut << In << "</g>\n";
    }
    if (Focused) {
      // The row counted from the top one shown. A negative result, as with no selection or one
      // scrolled off above, becomes 0, so the focus still shows on the first row.
      const int Item = std::max(0, List.ItemIndex() - List.TopIndex());
      Rect(In, "focus", ClientL + 0.5, ClientT + Item * IH + 0.5, List.ClientWidth() - 1, IH - 1, "none",
           " stroke=\"" + Black + "\" stroke-dasharray=\"1 1\"");
    }
  }

  const TCustomForm& FForm;
  std::ostringstream FOut;
  int FClipCount = 0;
};

}  // namespace

// Escapes both kinds of quote as well, so the result fits element text and attribute values alike.
std::string XmlEscape(std::string_view Text) {
  std::string S;
  S.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '&':
        S += "&amp;";
        break;
      case '<':
        S += "&lt;";
        break;
      case '>':
        S += "&gt;";
        break;
      case '"':
        S += "&quot;";
        break;
      case '\'':
        S += "&apos;";
        break;
      // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
      // there, pass as below 0x20 and turn into spaces.
      default:
        // XML 1.0 has no place for control characters but tab and line ends.
        if (static_cast<unsigned char>(C) < 0x20 && C != '\t' && C != '\n' && C != '\r') {
          S += ' ';
        } else {
          S += C;
        }
    }
  }
  return S;
}

int TextWidthPixels(std::string_view Text, const TFont& Font) {
  // Rounds up so that the text fits the width returned. The small subtraction absorbs
  // floating-point error: 42.0000001 gives 42, not 43.
  return static_cast<int>(std::ceil(TextWidth(Text, Font) - 1e-6));
}

int LineHeightPixels(const TFont& Font) {
  // Scales the dialog font's ratio: an em of 11 gives 13, one of 16 gives 19. The cast to double
  // avoids an integer division that would cut the fraction.
  return static_cast<int>(std::lround(Font.EmPixels() * static_cast<double>(DialogLineHeight) / DialogFontEm));
}

// The quotes hold a family name with spaces together; the generic names after it are fallbacks.
std::string PictureFontFamilyList() { return "'" + std::string(PictureFontFamily) + "', Arial, Helvetica, sans-serif"; }

std::string FormToSvg(const TCustomForm& Form) { return TSvgWriter(Form).Write(); }

// The document is complete in memory before the write begins, so a failure while drawing leaves an
// existing file alone.
void SaveFormSvg(const TCustomForm& Form, const std::string& FileName) { AtomicWriteFile(FileName, FormToSvg(Form)); }

void SaveFormClassSvg(const std::string& ClassName, const std::string& FileName) {
  const TComponentFactory Factory = FindComponentClass(ClassName);
  if (!Factory)
    throw EArgumentError("Cannot draw \"" + ClassName +
                         "\": no class of that name is registered (is the package that has it loaded?)");
  // Made without an owner, so the unique_ptr frees it, also when the check below throws. The form
  // is drawn as its factory leaves it, without being shown.
  const std::unique_ptr<TComponent> Made(Factory(nullptr));
  const auto* Form = dynamic_cast<const TCustomForm*>(Made.get());
  if (!Form) throw EArgumentError("Cannot draw \"" + ClassName + "\": it is a component, not a form");
  SaveFormSvg(*Form, FileName);
}
