/*
 * Maintains the tree of controls and what flows through it: fonts and colours going down, focus
 * and tab order within a form. SetParent changes the tree through InsertControl and RemoveControl,
 * which keep FParent, the parent's FControls and, for windowed controls, its FTabList in step. A
 * font or colour change is handed to the children, and each one takes it only while its ParentFont
 * or ParentColor is set. When a layout is read, ReadProperty and ReadChild fill in the tree piece
 * by piece, and Loaded puts the tab order right at the end.
 */
#include "rtl/Controls.h"

#include <algorithm>
#include <climits>

#include "rtl/Forms.h"
#include "rtl/Hotkeys.h"

bool IsPositiveResult(int AModalResult) noexcept {
  return AModalResult == mrOk || AModalResult == mrYes || AModalResult == mrAll || AModalResult == mrYesToAll;
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) { FFont.OnChange = Bind(this, &TControl::FontChanged); }

TControl::~TControl() {
  // FontChanged is a member of this control, so the font must not call it once teardown has begun.
  FFont.OnChange = {};
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  // The walk starts at AParent itself, which also catches a control put directly into itself. It
  // runs before any link changes, so a refused call leaves the control where it was.
  for (const TControl* P = AParent; P; P = P->FParent)
    if (P == this) throw EInvalidOperation("Control " + Name() + " cannot be its own parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    // FParent must be set before the two calls below, which read the font and colour from it.
    AParent->InsertControl(this);
    ParentFontChanged();
    ParentColorChanged();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
}

bool TControl::IsUsable() const noexcept {
  for (const TControl* C = this; C; C = C->FParent) {
    if (!C->FEnabled) return false;
    // Only a form's visibility is passed over; a disabled form still makes everything on it
    // unusable, because FEnabled is tested first.
    if (!C->FVisible && !dynamic_cast<const TCustomForm*>(C)) return false;
  }
  return true;
}

void TControl::FontChanged(TObject*) {
  // FFollowingParent tells a font copied from the parent from one set on this control; only the
  // latter ends the following.
  if (!FFollowingParent) FParentFont = false;
  if (auto* W = dynamic_cast<TWinControl*>(this)) W->FontOrColorChangedForChildren(true);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  FFollowingParent = true;
  try {
    FFont.Assign(FParent->Font());
  } catch (...) {
    // Left set, the flag would make a later change of the control's own font look inherited, and
    // ParentFont would stay true.
    FFollowingParent = false;
    throw;
  }
  FFollowingParent = false;
}

void TControl::InitColor(TColor Value, bool FromParent) {
  FColor = Value;
  FParentColor = FromParent;
}

void TControl::SetColor(TColor Value) {
  // Cleared before the comparison, so setting the colour the control already shows still detaches
  // it from its parent.
  FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  if (auto* W = dynamic_cast<TWinControl*>(this)) W->FontOrColorChangedForChildren(false);
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  // FColor is written directly because SetColor would clear FParentColor and end the following.
  if (FParentColor && FParent) FColor = FParent->Color();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

char TControl::Accelerator() const noexcept { return GetHotkey(FCaption); }

// Overload choice uses the static type of *this, so a class with its own Visit needs its own
// Accept; inheriting this one would report a plain TControl.
void TControl::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TControl::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  // "Font.Size" reaches the font as "Size". A bare "Font." is too short and falls through to the
  // names below.
  if (PropName.size() > 5 && SameText(std::string_view(PropName).substr(0, 5), "Font."))
    return FFont.ReadProperty(PropName.substr(5), Value);
  if (SameText(PropName, "Left")) {
    SetLeft(Value.AsInt());
  } else if (SameText(PropName, "Top")) {
    SetTop(Value.AsInt());
  } else if (SameText(PropName, "Width")) {
    SetWidth(Value.AsInt());
  } else if (SameText(PropName, "Height")) {
    SetHeight(Value.AsInt());
  } else if (SameText(PropName, "Caption")) {
    SetCaption(Value.AsString());
  } else if (SameText(PropName, "Hint")) {
    SetHint(Value.AsString());
  } else if (SameText(PropName, "Enabled")) {
    SetEnabled(Value.AsBoolean());
  } else if (SameText(PropName, "Visible")) {
    SetVisible(Value.AsBoolean());
  } else if (SameText(PropName, "Color")) {
    // SetColor clears ParentColor, so the order in the layout counts: a later ParentColor of true
    // brings the parent's colour back.
    SetColor(LayoutColor(Value));
  } else if (SameText(PropName, "ParentColor")) {
    SetParentColor(Value.AsBoolean());
  } else if (SameText(PropName, "ParentFont")) {
    SetParentFont(Value.AsBoolean());
  } else if (SameText(PropName, "OnClick")) {
    OnClick = Context.ResolveMethod(Value.AsIdent());
  } else if (SameText(PropName, "OnDblClick")) {
    OnDblClick = Context.ResolveMethod(Value.AsIdent());
  } else {
    return TComponent::ReadProperty(PropName, Value, Context);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Only the tab list entry and the children's links go here. The entry in the parent's FControls
// goes later, when ~TControl calls SetParent(nullptr).
TWinControl::~TWinControl() {
  // The form must forget a focused control inside us while the parent links still show it.
  if (TCustomForm* Form = GetParentForm(Parent())) Form->ControlLeaving(this);
  // Past this destructor we are no TWinControl, and RemoveControl could not tell.
  if (Parent()) std::erase(Parent()->FTabList, this);
  // The children may outlive us (their owner frees them); they must not point back here.
  for (TControl* C : FControls) C->FParent = nullptr;
  // The children were detached by writing FParent, since RemoveControl would erase from the very
  // list being walked.
  FControls.clear();
  FTabList.clear();
}

void TWinControl::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw EListError("Control index out of bounds (" + std::to_string(Index) + ")");
  return FControls[static_cast<std::size_t>(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(W);
}

void TWinControl::RemoveControl(TControl* AControl) {
  // The form hears of it while the control is still linked, so it can tell whether its focused
  // control lies inside.
  if (TCustomForm* Form = GetParentForm(this)) Form->ControlLeaving(AControl);
  std::erase(FControls, AControl);
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) std::erase(FTabList, W);
  AControl->FParent = nullptr;
}

int TWinControl::TabOrder() const noexcept {
  if (!Parent()) return -1;
  const auto& List = Parent()->FTabList;
  return static_cast<int>(std::find(List.begin(), List.end(), this) - List.begin());
}

void TWinControl::SetTabOrder(int Value) {
  // Kept even without a parent, because Loaded sorts by this value.
  FLoadedTabOrder = Value;
  if (!Parent()) return;
  auto& List = Parent()->FTabList;
  // Taken out first, so Value counts places among the others: in A, B, C, moving A to 1 gives B,
  // A, C. A negative or too large Value puts it last.
  std::erase(List, this);
  const std::size_t At = Value < 0 ? List.size() : std::min(static_cast<std::size_t>(Value), List.size());
  List.insert(List.begin() + static_cast<std::ptrdiff_t>(At), this);
}

void TWinControl::Loaded() {
  // A layout writes tab orders in creation order, not in tab order: sort once all are known.
  std::stable_sort(FTabList.begin(), FTabList.end(), [](const TWinControl* A, const TWinControl* B) {
    // Controls without a stored order go last: 2, -1, 0 becomes 0, 2, -1. The sort is stable, so
    // equal values keep their present order.
    const int KA = A->FLoadedTabOrder < 0 ? INT_MAX : A->FLoadedTabOrder;
    const int KB = B->FLoadedTabOrder < 0 ? INT_MAX : B->FLoadedTabOrder;
    return KA < KB;
  });
}

bool TWinControl::Focused() const noexcept {
  const TCustomForm* Form = GetParentForm(this);
  return Form && Form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* Form = GetParentForm(this);
  if (!Form) throw EInvalidOperation("Cannot focus " + Name() + ": it is on no form");
  Form->SetActiveControl(this);
}

bool TWinControl::KeyDown(int, TShiftState) { return false; }

void TWinControl::FontOrColorChangedForChildren(bool Font) {
  // A copy, so that an override which adds or removes children does not invalidate the loop's
  // iterators.
  const std::vector<TControl*> Children = FControls;
  for (TControl* C : Children) {
    if (Font) {
      C->ParentFontChanged();
    } else {
      C->ParentColorChanged();
    }
  }
}

void TWinControl::ParentColorChanged() {
  // Colour has no change handler like FontChanged, so a followed colour is passed on here, and
  // only if it really changed.
  const TColor Before = Color();
  TControl::ParentColorChanged();
  if (Color() != Before) FontOrColorChangedForChildren(false);
}

bool TWinControl::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "TabOrder")) {
    SetTabOrder(Value.AsInt());
  } else if (SameText(PropName, "TabStop")) {
    SetTabStop(Value.AsBoolean());
  } else {
    return TControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}

void TWinControl::ReadChild(TComponent* Child) {
  // A component that is not a control gets no parent and is otherwise left alone.
  if (auto* C = dynamic_cast<TControl*>(Child)) C->SetParent(this);
}

TCustomForm* GetParentForm(const TControl* Control) noexcept {
  // The search begins with Control itself, so a form is its own parent form.
  for (const TControl* C = Control; C; C = C->Parent())
    if (auto* Form = dynamic_cast<const TCustomForm*>(C)) return const_cast<TCustomForm*>(Form);
  return nullptr;
}
