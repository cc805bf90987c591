/*
 * Builds a dialog sized from its own text and buttons, then runs it modally. The constructor
 * measures the text in character cells, wraps it to a clamped width and turns cells into pixels,
 * with the buttons in a centred row below. Each button carries its caller's result, which
 * ShowModal hands back through ShowMessageBox.
 */
#include "app/tavrin/terminal/MessageForm.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "drivers/CellLayout.h"
#include "rtl/Hotkeys.h"

namespace {

// Laid out for the terminal's cells of 5 by 13 pixels, which the dialog font's texts need.
constexpr int PixelsPerChar = 5;
constexpr int LineHeight = 13;
constexpr int Margin = 8;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 5;
constexpr int MinTextChars = 24;
constexpr int MaxTextChars = 64;
constexpr int MaxLines = 14;

int WidestLine(const std::string& Text) {
  int Widest = 0;
  std::size_t Pos = 0;
  while (Pos <= Text.size()) {
    // On the last line find gives npos; without min, End + 1 would wrap to 0 and the loop would
    // never end.
    const std::size_t End = std::min(Text.find('\n', Pos), Text.size());
    Widest = std::max(Widest, CellWidth(std::string_view(Text).substr(Pos, End - Pos)));
    Pos = End + 1;
  }
  return Widest;
}

// Keeps only letters and digits, since a component name must be an identifier: "&Yes" gives
// YesButton, "2 files" gives Choice2filesButton.
std::string ButtonName(const std::string& Caption) {
  std::string Name;
  for (const char C : StripHotkey(Caption))
    if (std::isalnum(static_cast<unsigned char>(C))) Name += C;
  return (Name.empty() || std::isdigit(static_cast<unsigned char>(Name[0])) ? "Choice" + Name : Name) + "Button";
}

}  // namespace

TMessageForm::TMessageForm(TComponent* AOwner, const std::string& Title, const std::string& Text,
                           const std::vector<TMessageChoice>& Choices)
    : TForm(AOwner) {
  const std::vector<TMessageChoice> Used = Choices.empty() ? std::vector<TMessageChoice>{{"OK", mrOk}} : Choices;
  SetName("MessageForm");
  SetCaption(Title);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  const int Count = static_cast<int>(Used.size());
  const int ButtonsWidth = Count * ButtonWidth + (Count - 1) * ButtonGap;
  // A 30-cell title over a shorter text gives 38 columns, so 190 pixels of text width.
  const int Chars = std::clamp(std::max(WidestLine(Text), CellWidth(Title) + 8), MinTextChars, MaxTextChars);
  const int Lines = std::min(MaxLines, static_cast<int>(WrapCells(Text, Chars).size()));
  const int TextWidth = Chars * PixelsPerChar;
  SetClientWidth(std::max(TextWidth, ButtonsWidth) + 2 * Margin);

  Message = new TLabel(this);  // owned by the form, as every control below
  Message->SetName("Message");
  Message->SetParent(this);
  Message->SetAutoSize(false);
  Message->SetWordWrap(true);
  Message->SetShowAccelChar(false);
  Message->SetCaption(Text);
  // A blank row above the text, one between it and the buttons and one below them, as the
  // dialogs have: the buttons' faces centred on their row.
  Message->SetBounds(Margin, LineHeight, TextWidth, Lines * LineHeight);
  const int ButtonRow = Lines + 2;
  // The face is taller than its row, so the offset is -6: with one text line the row starts at 39
  // and the button at 33.
  const int ButtonTop = ButtonRow * LineHeight + (LineHeight - ButtonHeight) / 2;
  int Left = (ClientWidth() - ButtonsWidth) / 2;
  for (int I = 0; I < Count; ++I) {
    const TMessageChoice& C = Used[static_cast<std::size_t>(I)];
    auto* B = new TButton(this);
    // Looked up before this button is named, so only a repeated caption gets its index: OKButton,
    // then OKButton1.
    B->SetName(ButtonName(C.Caption) + (FindComponent(ButtonName(C.Caption)) ? std::to_string(I) : ""));
    B->SetParent(this);
    B->SetCaption(C.Caption);
    B->SetModalResult(C.Result);
    B->SetBounds(Left, ButtonTop, ButtonWidth, ButtonHeight);
    B->SetTabOrder(I);
    B->SetDefault(I == 0);
    // A lone button is also the cancel button, whatever its result.
    B->SetCancel(C.Result == mrCancel || Count == 1);
    Buttons.push_back(B);
    Left += ButtonWidth + ButtonGap;
  }
  SetClientHeight((ButtonRow + 2) * LineHeight);
}

int ShowMessageBox(const std::string& Title, const std::string& Text, const std::vector<TMessageChoice>& Choices) {
  // Without an owner, the box is freed by the unique_ptr alone, after the result is taken.
  const auto Box = std::make_unique<TMessageForm>(nullptr, Title, Text, Choices);
  return Box->ShowModal();
}
