/*
 * Implements a text label and a push button and registers both so that stored layouts can name
 * them. Each ReadProperty handles its class's own properties and hands other names to the base
 * class, whose result it returns. A label passes its accelerator on as focus for a linked control,
 * while a button turns its accelerator or the space key into Click, which also gives the form its
 * modal result.
 */
#include "rtl/StdCtrls.h"

#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"
#include "rtl/Layout.h"

namespace {

// The index of the matching name is cast to E, so Names must follow the enum's order with values
// from 0: "taCenter" is entry 2 and becomes the value 2. Reordering either side alone would
// silently change what layouts mean.
template <class E, std::size_t N>
E LayoutEnum(const TLayoutValue& Value, const char* const (&Names)[N], const char* What) {
  for (std::size_t I = 0; I < N; ++I)
    if (SameText(Value.AsIdent(), Names[I])) return static_cast<E>(I);
  throw EConvertError("\"" + Value.Text + "\" is not " + What);
}

constexpr const char* AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* TextLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};

struct TModalResultName {
  int Result;
  const char* Name;
};

constexpr TModalResultName ModalResultNames[] = {
    {mrNone, "mrNone"},   {mrOk, "mrOk"},           {mrCancel, "mrCancel"},     {mrAbort, "mrAbort"},
    {mrRetry, "mrRetry"}, {mrIgnore, "mrIgnore"},   {mrYes, "mrYes"},           {mrNo, "mrNo"},
    {mrAll, "mrAll"},     {mrNoToAll, "mrNoToAll"}, {mrYesToAll, "mrYesToAll"}, {mrClose, "mrClose"},
};

// A number is taken as it stands, even one the table does not list; only names are looked up.
int LayoutModalResult(const TLayoutValue& Value) {
  if (Value.Kind == TLayoutValue::lvInteger) return Value.AsInt();
  for (const TModalResultName& N : ModalResultNames)
    if (SameText(Value.AsIdent(), N.Name)) return N.Result;
  throw EConvertError("\"" + Value.Text + "\" is not a modal result");
}

const TComponentClassRegistration LabelClass("TLabel", &CreateComponentOf<TLabel>);
const TComponentClassRegistration ButtonClass("TButton", &CreateComponentOf<TButton>);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  InitColor(clBtnFace, true);
  SetBounds(0, 0, 65, 13);
}

// The free notification moves with the link: it is dropped for the old control and requested for
// the new one, so that Notification can clear the pointer before it dangles. Null just unlinks.
void TLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  if (FFocusControl) FreeNotification(FFocusControl);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Cleared directly, as SetFocusControl would also call RemoveFreeNotification on the control
  // being removed.
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// With FShowAccelChar off, '&' is ordinary text: it stays in the display, and Accelerator reports
// 0.
std::string TLabel::DisplayText() const { return FShowAccelChar ? StripHotkey(Caption()) : Caption(); }

char TLabel::Accelerator() const noexcept { return FShowAccelChar ? TGraphicControl::Accelerator() : 0; }

bool TLabel::AcceleratorPressed() {
  // The press counts as unhandled when there is no linked control, when it cannot take focus, or
  // when it belongs to another form than the label.
  if (!FFocusControl || !FFocusControl->CanFocus() || GetParentForm(FFocusControl) != GetParentForm(this)) return false;
  FFocusControl->SetFocus();
  return true;
}

void TLabel::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TLabel::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "FocusControl")) {
    // The link is set in a callback the context is given, so the label does not itself need the
    // named component at this point.
    Context.ResolveComponent(Value.AsIdent(), [this](TComponent* C) { SetFocusControl(As<TWinControl>(C)); });
  } else if (SameText(PropName, "AutoSize")) {
    SetAutoSize(Value.AsBoolean());
  } else if (SameText(PropName, "WordWrap")) {
    SetWordWrap(Value.AsBoolean());
  } else if (SameText(PropName, "Alignment")) {
    SetAlignment(LayoutEnum<TAlignment>(Value, AlignmentNames, "an alignment"));
  } else if (SameText(PropName, "Layout")) {
    SetLayout(LayoutEnum<TTextLayout>(Value, TextLayoutNames, "a text layout"));
  } else if (SameText(PropName, "ShowAccelChar")) {
    SetShowAccelChar(Value.AsBoolean());
  } else if (SameText(PropName, "Transparent")) {
    SetTransparent(Value.AsBoolean());
  } else {
    return TGraphicControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  InitColor(clBtnFace, false);
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

// With mrNone the form's result is left as it was, so such a button gives a modal form no answer.
void TButton::Click() {
  // The result goes first: OnClick may free the button, and nothing may touch it after.
  if (FModalResult != mrNone)
    if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  TWinControl::Click();
}

// Pressed, not focused: Enter after it still presses the default button.
bool TButton::AcceleratorPressed() {
  // Click sets the modal result without testing whether the button is usable, so the test must
  // come first.
  if (!IsUsable()) return false;
  Click();
  return true;
}

bool TButton::KeyDown(int Key, TShiftState Shift) {
  // Space counts only without modifiers. Since Click may free the button, only a constant is
  // returned after it; other keys, Enter included, are reported as unhandled.
  if (Key == vkSpace && Shift == 0) {
    Click();
    return true;
  }
  return false;
}

void TButton::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TButton::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "Default")) {
    SetDefault(Value.AsBoolean());
  } else if (SameText(PropName, "Cancel")) {
    SetCancel(Value.AsBoolean());
  } else if (SameText(PropName, "ModalResult")) {
    // Only stored here; the form receives it when the button is clicked.
    SetModalResult(LayoutModalResult(Value));
  } else {
    return TWinControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}
