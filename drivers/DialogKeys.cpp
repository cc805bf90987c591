/*
 * Builds a line of key hints from a form's present state. DialogKeyHints gathers them in a fixed
 * order, first the list tick, Tab, Enter and Esc, then the Alt letters that CollectAccelerators
 * finds in the control tree, and joins them with two blanks. The words for buttons and letters
 * come from the captions, without trailing dots or colons.
 */
#include "drivers/DialogKeys.h"

#include <vector>

#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/StdCtrls.h"

namespace {

std::string WithoutTrailingMarks(std::string Word) {
  while (!Word.empty() && (Word.back() == '.' || Word.back() == ':')) Word.pop_back();
  return Word;
}

// What a button does, by its caption: "&About..." is "About".
std::string ButtonWord(const TButton& Button) { return WithoutTrailingMarks(StripHotkey(Button.Caption())); }

// The word of a caption that holds its accelerator: "Compiler &Warnings:" gives "Warnings".
std::string AcceleratorWord(const std::string& Caption) {
  const std::string Text = StripHotkey(Caption);
  const int Hotkey = HotkeyIndex(Caption);
  if (Hotkey < 0) return WithoutTrailingMarks(Text);
  // In "&Save as" the letter is at 0: there is no blank before it and the next is at 4, so the
  // word is "Save".
  const std::size_t Begin = Text.rfind(' ', static_cast<std::size_t>(Hotkey));
  const std::size_t End = Text.find(' ', static_cast<std::size_t>(Hotkey));
  const std::size_t From = Begin == std::string::npos ? 0 : Begin + 1;
  return WithoutTrailingMarks(Text.substr(From, End == std::string::npos ? std::string::npos : End - From));
}

// Controls whose accelerator does something: usable buttons, and labels that focus a control.
void CollectAccelerators(const TWinControl& Parent, std::vector<std::string>& Hints, std::string& Letters) {
  for (int I = 0; I < Parent.ControlCount(); ++I) {
    const TControl* C = Parent.Controls(I);
    const char Letter = C->Accelerator();
    const auto* Label = dynamic_cast<const TLabel*>(C);
    const bool Acts =
        dynamic_cast<const TButton*>(C) || (Label && Label->FocusControl() && Label->FocusControl()->CanFocus());
    // Letters holds those already taken, so when two controls share a letter the first in tree
    // order keeps the hint.
    if (Letter != 0 && C->IsUsable() && Acts && Letters.find(Letter) == std::string::npos) {
      Letters += Letter;
      Hints.push_back(std::string("Alt+") + Letter + " " + AcceleratorWord(C->Caption()));
    }
    if (const auto* W = dynamic_cast<const TWinControl*>(C)) CollectAccelerators(*W, Hints, Letters);
  }
}

}  // namespace

std::string DialogKeyHints(const TCustomForm& Form) {
  std::vector<std::string> Hints;
  if (dynamic_cast<const TCheckListBox*>(Form.ActiveControl())) Hints.push_back("Space Tick");
  if (Form.FocusOrder().size() > 1) Hints.push_back("Tab Next");
  const TButton* Enter = Form.EnterButton();
  const TButton* Cancel = Form.FindCancelButton();
  // One button that answers both keys gets a joint hint.
  if (Enter && Enter == Cancel) {
    Hints.push_back("Enter/Esc " + ButtonWord(*Enter));
  } else {
    if (Enter) Hints.push_back("Enter " + ButtonWord(*Enter));
    // Without a cancel button Esc still gets a hint, in a fixed word; with one that can't be used,
    // Esc is left out.
    if (!Cancel) {
      Hints.push_back("Esc Cancel");
    } else if (Cancel->IsUsable()) {
      Hints.push_back("Esc " + ButtonWord(*Cancel));
    }
  }
  std::string Letters;
  CollectAccelerators(Form, Hints, Letters);
  std::string Text;
  for (const std::string& H : Hints) Text += (Text.empty() ? "" : "  ") + H;
  return Text;
}
