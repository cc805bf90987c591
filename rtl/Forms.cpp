/*
 * Runs dialogs without a window system: a form keeps its own size, focus and modal state and takes
 * input events one at a time from a driver. ShowModal places and shows the form, then passes each
 * event to HandleInput, which turns it into focus moves, accelerators or clicks until the modal
 * result is set. The shared screen object lists the showing forms; Show appends to the list, Hide
 * and the destructor remove from it. Stored layouts reach forms and data modules through
 * ReadProperty, which leaves names it does not know to the base class.
 */
#include "rtl/Forms.h"

#include <algorithm>
#include <cctype>

#include "rtl/Application.h"
#include "rtl/StdCtrls.h"

namespace {

TScreen TheScreen(nullptr);

// ReadProperty casts an index into these tables straight to the enum, so their order must match
// it: "bsDialog" at index 3 is bsDialog.
constexpr const char* BorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                            "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr const char* BorderIconNames[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
constexpr const char* PositionNames[] = {"poDesigned",     "poDefault",       "poDefaultPosOnly", "poDefaultSizeOnly",
                                         "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"};

// N is deduced from the table, so a name added there is searched with no count to update. What
// completes the message when none matches.
template <std::size_t N>
int NameIndex(const std::string& Ident, const char* const (&Names)[N], const char* What) {
  for (std::size_t I = 0; I < N; ++I)
    if (SameText(Ident, Names[I])) return static_cast<int>(I);
  throw EConvertError("\"" + Ident + "\" is not " + What);
}

// Every control of the tree below Parent, parents before their children.
template <class TVisit>
bool ForEachControl(const TWinControl* Parent, TVisit&& Visit) {
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    // True ends the whole walk, not just this level, and the tree is not touched again after a
    // visitor that acted.
    if (Visit(C)) return true;
    if (auto* W = dynamic_cast<const TWinControl*>(C))
      if (ForEachControl(W, Visit)) return true;
  }
  return false;
}

// Depth first: a panel holding two edits, followed by a button, gives panel, edit, edit, button.
void CollectTabOrder(const TWinControl* Parent, std::vector<TWinControl*>& Out) {
  for (TWinControl* W : Parent->TabList()) {
    Out.push_back(W);
    CollectTabOrder(W, Out);
  }
}

// A control contains itself; a null Inner is contained in nothing.
bool Contains(const TControl* Outer, const TControl* Inner) noexcept {
  for (const TControl* C = Inner; C; C = C->Parent())
    if (C == Outer) return true;
  return false;
}

}  // namespace

TScreen* Screen = &TheScreen;

// What a running ShowModal shares with the form, so that a form freed by a handler can tell
// the loop, which must not touch it again.
struct TCustomForm::TModalState {
  bool Alive = true;
  // The result at the moment the form was freed, since FModalResult goes with the form.
  int Result = mrNone;
  // Kept so that the driver that heard Shown also hears Hidden, even if another has become current
  // meanwhile.
  TFormDriver* Driver = nullptr;
};

// ---------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Calls the base setter by name, because this class's SetVisible(false) goes to Hide, which does
  // nothing for a form not showing.
  TControl::SetVisible(false);
  SetParentFont(false);
  InitColor(clBtnFace, false);
  SetTabStop(false);
  FClientWidth = 320;
  FClientHeight = 240;
}

TCustomForm::~TCustomForm() {
  if (FModalState) {
    // The state lies in the ShowModal call still running, which reads it once the form is gone.
    FModalState->Alive = false;
    FModalState->Result = FModalResult;
    TFormDriver* Driver = FModalState->Driver;
    // Cleared before the driver is called, so Modal() is already false when Hidden runs.
    FModalState = nullptr;
    if (Driver) Driver->Hidden(*this);
  }
  FActiveControl = nullptr;
  // The form may be freed while showing; erasing one that is not listed changes nothing.
  if (Screen) std::erase(Screen->FForms, this);
}

bool TCustomForm::HasCaption() const noexcept { return FBorderStyle != bsNone; }

bool TCustomForm::HasCloseBox() const noexcept { return HasCaption() && FBorderIcons.Contains(biSystemMenu); }

bool TCustomForm::HasMinimizeBox() const noexcept {
  // A bsDialog form has no minimize box whatever its icons say.
  return HasCloseBox() && FBorderIcons.Contains(biMinimize) && (FBorderStyle == bsSingle || FBorderStyle == bsSizeable);
}

bool TCustomForm::HasMaximizeBox() const noexcept {
  return HasCloseBox() && FBorderIcons.Contains(biMaximize) && (FBorderStyle == bsSingle || FBorderStyle == bsSizeable);
}

bool TCustomForm::IsResizable() const noexcept { return FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin; }

int TCustomForm::FrameWidth() const noexcept {
  switch (FBorderStyle) {
    case bsNone:
      return 0;
    case bsSingle:
    case bsDialog:
    case bsToolWindow:
      return 3;
    case bsSizeable:
    case bsSizeToolWin:
      return 4;
  }
  return 0;
}

int TCustomForm::CaptionHeight() const noexcept {
  switch (FBorderStyle) {
    case bsNone:
      return 0;
    case bsSingle:
    case bsSizeable:
    case bsDialog:
      return 19;
    case bsToolWindow:
    case bsSizeToolWin:
      return 15;
  }
  return 0;
}

void TCustomForm::SetClientWidth(int Value) { FClientWidth = std::max(Value, 0); }

void TCustomForm::SetClientHeight(int Value) { FClientHeight = std::max(Value, 0); }

int TCustomForm::Width() const noexcept { return FClientWidth + 2 * FrameWidth(); }

// A 320 x 240 client area in a bsSizeable frame is 328 wide and 240 + 8 + 19 = 267 high.
int TCustomForm::Height() const noexcept { return FClientHeight + 2 * FrameWidth() + CaptionHeight(); }

// The inverse of Width and Height: a bsDialog form set to 200 x 100 gets a client area of 194 x
// 75. A size smaller than the frame gives a client size of 0, and Width() then reports more than
// was asked for.
void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  SetClientWidth(AWidth - 2 * FrameWidth());
  SetClientHeight(AHeight - 2 * FrameWidth() - CaptionHeight());
}

bool TCustomForm::Visible() const noexcept { return FShowing; }

void TCustomForm::SetVisible(bool Value) {
  if (Value) {
    Show();
  } else {
    Hide();
  }
}

void TCustomForm::PlaceOnScreen() {
  const TCustomForm* Over = nullptr;
  switch (FPosition) {
    case poDesigned:
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly:
      return;
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      // Both positions look at the owner. No owner, or one that is not a form or not showing,
      // means centring on the screen.
      Over = dynamic_cast<const TCustomForm*>(Owner());
      if (Over && !Over->Visible()) Over = nullptr;
      break;
  }
  if (Over) {
    // The base method is called directly because only the place changes, and the client size need
    // not be derived again. A form 300 wide over an owner at Left 100 and 500 wide goes to 100 +
    // (500 - 300) / 2 = 200.
    TWinControl::SetBounds(Over->Left() + (Over->Width() - Width()) / 2, Over->Top() + (Over->Height() - Height()) / 2,
                           Width(), Height());
  } else if (Screen) {
    TWinControl::SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
  }
}

void TCustomForm::Show() {
  // A second Show neither moves the form, lists it twice nor enters its control again.
  if (FShowing) return;
  PlaceOnScreen();
  FShowing = true;
  if (Screen) Screen->FForms.push_back(this);
  // SetActiveControl only records the control while the form is hidden, so its DoEnter is made up
  // for here.
  if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->DoEnter();
}

void TCustomForm::Hide() {
  if (!FShowing) return;
  // The focus is kept, so a form shown again starts on the same control if that can still take it.
  FShowing = false;
  if (Screen) std::erase(Screen->FForms, this);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  if (Control) {
    if (GetParentForm(Control) != this)
      throw EInvalidOperation("Cannot focus " + Control->Name() + ": it is not on " + Describe());
    if (!Control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  }
  // Stored before DoEnter, so a handler that asks for ActiveControl sees the new one.
  FActiveControl = Control;
  if (Control && FShowing) Control->DoEnter();
}

std::vector<TWinControl*> TCustomForm::FocusOrder(bool CheckTabStop) const {
  std::vector<TWinControl*> All;
  CollectTabOrder(this, All);
  // Filtering comes after the walk, so a container that is no tab stop itself still contributes
  // its children.
  std::erase_if(All, [&](const TWinControl* W) { return !W->CanFocus() || (CheckTabStop && !W->TabStop()); });
  return All;
}

void TCustomForm::SelectNext(bool Forward, bool CheckTabStop) {
  const std::vector<TWinControl*> Order = FocusOrder(CheckTabStop);
  if (Order.empty()) return;
  const auto It = std::find(Order.begin(), Order.end(), FActiveControl);
  const std::ptrdiff_t N = static_cast<std::ptrdiff_t>(Order.size());
  std::ptrdiff_t Next = 0;
  if (It == Order.end()) {
    // Nothing has the focus, or a control outside the walk does, such as one without TabStop:
    // start at the near end.
    Next = Forward ? 0 : N - 1;
  } else {
    // Going back adds N - 1 instead of subtracting 1, so the remainder cannot be negative: from
    // index 0 of 4, (0 + 3) % 4 = 3, the last.
    Next = ((It - Order.begin()) + (Forward ? 1 : N - 1)) % N;
  }
  SetActiveControl(Order[static_cast<std::size_t>(Next)]);
}

TButton* TCustomForm::FindDefaultButton() const noexcept {
  TButton* Found = nullptr;
  ForEachControl(this, [&](TControl* C) {
    auto* B = dynamic_cast<TButton*>(C);
    if (B && B->Default()) Found = B;
    return Found != nullptr;
  });
  return Found;
}

TButton* TCustomForm::FindCancelButton() const noexcept {
  TButton* Found = nullptr;
  ForEachControl(this, [&](TControl* C) {
    auto* B = dynamic_cast<TButton*>(C);
    if (B && B->Cancel()) Found = B;
    return Found != nullptr;
  });
  return Found;
}

TButton* TCustomForm::EnterButton() const noexcept {
  // A focused button that is not usable gives null; the default button does not step in for it.
  if (auto* Focused = dynamic_cast<TButton*>(FActiveControl)) return Focused->IsUsable() ? Focused : nullptr;
  TButton* Default = FindDefaultButton();
  return Default && Default->IsUsable() ? Default : nullptr;
}

int TCustomForm::ShowModal() {
  // A handler can hide the form while its modal run goes on, so FShowing alone would let a nested
  // ShowModal through.
  if (FShowing || FModalState) throw EInvalidOperation("Cannot make a visible window modal");
  TFormDriver* Driver = FormDriver();
  if (!Driver) throw EInvalidOperation("Cannot show dialog " + Describe() + " modally: no input driver is set up");

  TModalState State;
  State.Driver = Driver;
  // Points into this call's stack frame, so every way out must clear it: EndModal does, or the
  // destructor if the form is freed.
  FModalState = &State;
  // A result left from an earlier run would end the loop before its first input.
  FModalResult = mrNone;
  try {
    Show();
    if (!FActiveControl || !FActiveControl->CanFocus()) {
      // Dropped first, so that the form is left without a focus when SelectNext finds no control
      // to take it.
      FActiveControl = nullptr;
      SelectNext(true);
    }
    Driver->Shown(*this);
    // Handlers may free the form: after each step only State may be looked at.
    while (State.Alive && FModalResult == mrNone) {
      const TInputEvent Input = Driver->NextInput(*this);
      if (!State.Alive) break;
      HandleInput(Input);
      if (!State.Alive) break;
      // Runs after the input that set the result too. The loop then tests State.Alive before it
      // reads FModalResult, which belongs to the form.
      Application->Idle();
    }
  } catch (...) {
    // A freed form has already told the driver from its destructor.
    if (State.Alive) EndModal();
    throw;
  }
  if (!State.Alive) return State.Result != mrNone ? State.Result : mrCancel;
  EndModal();
  return FModalResult;
}

void TCustomForm::EndModal() {
  // Taken before the state is dropped; when Hidden runs, the form is neither modal nor on the
  // screen.
  TFormDriver* Driver = FModalState ? FModalState->Driver : nullptr;
  FModalState = nullptr;
  Hide();
  if (Driver) Driver->Hidden(*this);
}

void TCustomForm::Close() {
  if (FModalState) {
    // The form stays on the screen until control is back in the ShowModal loop.
    SetModalResult(mrCancel);
  } else {
    Hide();
  }
}

void TCustomForm::ControlLeaving(TControl* Control) {
  // The focus is not passed on to another control; the next Tab starts from an end of the walk.
  if (FActiveControl && Contains(Control, FActiveControl)) FActiveControl = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Input

void TCustomForm::HandleInput(const TInputEvent& Input) {
  switch (Input.Kind) {
    case ikKey:
      if (Input.Alone && FActiveControl && FActiveControl->TakesTyping(Input.Key)) {
        // Passing 0 drops the scAlt that LetterAlone set, so the key gets to the control's KeyDown
        // and not to the accelerators.
        PressKey(Input.Key, 0);
      } else {
        PressKey(Input.Key, Input.Shift);
      }
      return;
    case ikClick:
      ClickOn(Input.Target, Input.Item);
      return;
    case ikDblClick:
      DblClickOn(Input.Target);
      return;
    case ikClose:
      CloseBoxClicked();
      return;
  }
}

void TCustomForm::PressKey(int Key, TShiftState Shift) {
  // Other bits in Shift would make the exact comparisons below fail.
  const TShiftState Mods = Shift & (scShift | scCtrl | scAlt);
  if (Key == vkTab && (Mods & ~scShift) == 0) {
    SelectNext((Mods & scShift) == 0);
    return;
  }
  // std::isalnum is defined only for EOF and values an unsigned char can hold, hence the range
  // test before it.
  if (Mods == scAlt && Key > 0 && Key < 0x80 && std::isalnum(Key)) {
    PressAccelerator(static_cast<char>(std::toupper(Key)));
    return;
  }
  // Plain Enter and Esc are handled ahead of the focused control, whose KeyDown does not see them.
  if (Key == vkReturn && Mods == 0) {
    if (TButton* B = EnterButton()) B->Click();
    return;
  }
  if (Key == vkEscape && Mods == 0) {
    // A cancel button that is not usable still swallows Esc; the form cancels by itself only when
    // it has none.
    if (TButton* B = FindCancelButton()) {
      if (B->IsUsable()) B->Click();
    } else {
      SetModalResult(mrCancel);
    }
    return;
  }
  TWinControl* Focused = FActiveControl;
  if (Focused && Focused->KeyDown(Key, Mods)) return;
  // Arrow keys walk the controls that do not use them, TabStop or not.
  if (Mods == 0 && (Key == vkLeft || Key == vkUp)) {
    SelectNext(false, false);
  } else if (Mods == 0 && (Key == vkRight || Key == vkDown)) {
    SelectNext(true, false);
  }
}

void TCustomForm::PressAccelerator(char Letter) {
  // A control whose AcceleratorPressed returns false leaves the letter to a later one that has the
  // same accelerator.
  ForEachControl(this,
                 [&](TControl* C) { return C->IsUsable() && C->Accelerator() == Letter && C->AcceleratorPressed(); });
}

TControl* TCustomForm::ClickTarget(const std::string& Target, const char* What) const {
  // The form's own name comes before a control's, and the form skips the visible and enabled
  // checks below.
  if (SameText(Target, Name())) return const_cast<TCustomForm*>(this);
  TControl* C = FindControl(Target);
  if (!C)
    throw EInputError("Cannot " + std::string(What) + " \"" + Target + "\": dialog " + Describe() +
                      " has no control of that name");
  // Ancestors are checked as well, since a control on a hidden or disabled panel cannot be
  // clicked; the message still names the target.
  for (const TControl* P = C; P && P != this; P = P->Parent()) {
    if (!P->Visible())
      throw EInputError("Cannot " + std::string(What) + " \"" + Target + "\" in dialog " + Describe() +
                        ": it is invisible");
    if (!P->Enabled())
      throw EInputError("Cannot " + std::string(What) + " \"" + Target + "\" in dialog " + Describe() +
                        ": it is disabled");
  }
  return C;
}

void TCustomForm::ClickOn(const std::string& Target, int Item) {
  TControl* C = ClickTarget(Target, "click");
  if (Item >= 0) {
    // Negative means no check list at all; an empty list has 0 items and gets the range message
    // below.
    const int Count = C->CheckItemCount();
    if (Count < 0)
      throw EInputError("Cannot click item " + std::to_string(Item) + " of \"" + Target + "\" in dialog " + Describe() +
                        ": it is not a check list");
    if (Item >= Count)
      throw EInputError("Cannot click item " + std::to_string(Item) + " of \"" + Target + "\" in dialog " + Describe() +
                        ": it has " + std::to_string(Count) + " items");
    C->CheckItemClicked(Item);
    return;
  }
  // The focus moves before the click is handled; a click on the form's background leaves it where
  // it was.
  if (C != this)
    if (auto* W = dynamic_cast<TWinControl*>(C)) W->SetFocus();
  C->Click();
}

void TCustomForm::DblClickOn(const std::string& Target) { ClickTarget(Target, "double-click")->DblClick(); }

void TCustomForm::CloseBoxClicked() {
  // Stricter than Close, which works whatever the frame shows.
  if (!HasCloseBox()) throw EInputError("Dialog " + Describe() + " has no close box");
  Close();
}

TControl* TCustomForm::FindControl(const std::string& AName) const {
  // An empty name would otherwise match the first control without a name.
  if (AName.empty()) return nullptr;
  TControl* Found = nullptr;
  ForEachControl(this, [&](TControl* C) {
    if (SameText(C->Name(), AName)) Found = C;
    return Found != nullptr;
  });
  return Found;
}

std::string TCustomForm::Describe() const { return "\"" + Caption() + "\" (" + TWinControl::Describe() + ")"; }

bool TCustomForm::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "BorderStyle")) {
    SetBorderStyle(static_cast<TFormBorderStyle>(NameIndex(Value.AsIdent(), BorderStyleNames, "a border style")));
  } else if (SameText(PropName, "BorderIcons")) {
    // Collected apart, so the stored set replaces the default icons, and a bad name raises before
    // FBorderIcons changes.
    TBorderIcons Icons;
    for (const std::string& Item : Value.AsSet())
      Icons.Include(static_cast<TBorderIcon>(NameIndex(Item, BorderIconNames, "a border icon")));
    SetBorderIcons(Icons);
  } else if (SameText(PropName, "Position")) {
    SetPosition(static_cast<TPosition>(NameIndex(Value.AsIdent(), PositionNames, "a position")));
  } else if (SameText(PropName, "ClientWidth")) {
    // The client size does not include the frame, so BorderStyle may be read before or after it.
    SetClientWidth(Value.AsInt());
  } else if (SameText(PropName, "ClientHeight")) {
    SetClientHeight(Value.AsInt());
  } else if (SameText(PropName, "PixelsPerInch")) {
    FPixelsPerInch = Value.AsInt();
  } else if (SameText(PropName, "TextHeight")) {
    FTextHeight = Value.AsInt();
  } else if (SameText(PropName, "ActiveControl")) {
    // SetActiveControl runs in the callback, with the component found for the name, and still
    // refuses one that is not on this form or cannot take the focus.
    Context.ResolveComponent(Value.AsIdent(), [this](TComponent* C) { SetActiveControl(As<TWinControl>(C)); });
  } else if (SameText(PropName, "Visible")) {
    // A form shows when it is told to, not while its layout is read.
    if (Value.AsBoolean()) throw EConvertError("A form cannot be stored as visible");
  } else {
    return TWinControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TDataModule

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

bool TDataModule::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  // The four bounds are only recorded here.
  if (SameText(PropName, "Left")) {
    FDesignLeft = Value.AsInt();
  } else if (SameText(PropName, "Top")) {
    FDesignTop = Value.AsInt();
  } else if (SameText(PropName, "Width")) {
    FDesignWidth = Value.AsInt();
  } else if (SameText(PropName, "Height")) {
    FDesignHeight = Value.AsInt();
  } else {
    return TComponent::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  // Forms freed later in the program's end must not reach back here.
  if (Screen == this) Screen = nullptr;
}

void TScreen::SetSize(int AWidth, int AHeight) {
  // Both are checked before either is stored, so a refused size leaves the screen as it was. Forms
  // already showing are not moved.
  if (AWidth <= 0 || AHeight <= 0)
    throw EInvalidOperation("Screen size " + std::to_string(AWidth) + "x" + std::to_string(AHeight) + " is not valid");
  FWidth = AWidth;
  FHeight = AHeight;
}

TCustomForm* TScreen::Forms(int Index) const {
  // Index 0 is the form that was shown first, FormCount() - 1 the topmost.
  if (Index < 0 || Index >= FormCount()) throw EListError("Form index out of bounds (" + std::to_string(Index) + ")");
  return FForms[static_cast<std::size_t>(Index)];
}
