/*
 * Keeps rows of text with check marks, plus one selected row and the first row shown. The item
 * methods change the row vector directly, so those that shift rows also move the selected index to
 * stay on the same item. Keys and clicks go through UserSelect and UserToggle, which notify after
 * the change; SetItemIndex and SetChecked change the state without notifying.
 */
#include "rtl/CheckLst.h"

#include <algorithm>
#include <climits>

#include "rtl/Layout.h"

namespace {

bool LessText(const std::string& A, const std::string& B) noexcept { return LowerCase(A) < LowerCase(B); }

// Constructed during static initialization, before any code looks the class up by this name from
// main on.
const TComponentClassRegistration CheckListBoxClass("TCheckListBox", &CreateComponentOf<TCheckListBox>);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCheckListBox::TItems

const std::string& TCheckListBox::TItems::Strings(int Index) const {
  FList.CheckIndex(Index);
  return FList.FItems[static_cast<std::size_t>(Index)].Text;
}

int TCheckListBox::TItems::Add(const std::string& S) {
  auto& Items = FList.FItems;
  std::size_t At = Items.size();
  if (FList.FSorted) {
    // upper_bound puts a new text after those equal to it apart from case: adding "b" to "a", "B",
    // "c" gives index 2. This relies on the rows already being in LessText order.
    const auto It = std::upper_bound(Items.begin(), Items.end(), S,
                                     [](const std::string& V, const TItem& I) { return LessText(V, I.Text); });
    At = static_cast<std::size_t>(It - Items.begin());
  }
  Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(At), TItem{S, false});
  const int Index = static_cast<int>(At);
  // The selected item moved down one row if the new one went in at or before it. Without a
  // selection the index is -1, below any insert position, so it stays.
  if (FList.FItemIndex >= Index) ++FList.FItemIndex;
  return Index;
}

void TCheckListBox::TItems::Insert(int Index, const std::string& S) {
  // A sorted list chooses the position itself in Add; a caller's index could break the order its
  // binary search needs.
  if (FList.FSorted) throw EListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FList.FItems.insert(FList.FItems.begin() + Index, TItem{S, false});
  if (FList.FItemIndex >= Index) ++FList.FItemIndex;
}

void TCheckListBox::TItems::Delete(int Index) {
  FList.CheckIndex(Index);
  FList.FItems.erase(FList.FItems.begin() + Index);
  if (FList.FItemIndex == Index) {
    FList.FItemIndex = -1;
  } else if (FList.FItemIndex > Index) {
    --FList.FItemIndex;
  }
  // Fewer rows may leave the top row too far down, so it is clamped again to the new count.
  FList.SetTopIndex(FList.FTopIndex);
}

void TCheckListBox::TItems::Clear() {
  FList.FItems.clear();
  FList.FItemIndex = -1;
  FList.FTopIndex = 0;
}

int TCheckListBox::TItems::IndexOf(std::string_view S) const noexcept {
  for (std::size_t I = 0; I < FList.FItems.size(); ++I)
    if (SameText(FList.FItems[I].Text, S)) return static_cast<int>(I);
  return -1;
}

std::vector<std::string> TCheckListBox::TItems::ToVector() const {
  std::vector<std::string> Texts;
  Texts.reserve(FList.FItems.size());
  for (const TItem& I : FList.FItems) Texts.push_back(I.Text);
  return Texts;
}

// Replaces all rows, dropping the selection and every check mark. Rows are appended first and
// sorted once, rather than each being placed by Add.
void TCheckListBox::TItems::Assign(const std::vector<std::string>& Texts) {
  Clear();
  for (const std::string& S : Texts) FList.FItems.push_back(TItem{S, false});
  if (FList.FSorted) FList.Sort();
}

// ---------------------------------------------------------------------------------------------
// TCheckListBox

TCheckListBox::TCheckListBox(TComponent* AOwner) : TWinControl(AOwner) {
  InitColor(clWindow, false);
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
}

void TCheckListBox::CheckIndex(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FItems.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

bool TCheckListBox::Checked(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)].Checked;
}

void TCheckListBox::SetChecked(int Index, bool Value) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)].Checked = Value;
}

void TCheckListBox::SetItemIndex(int Value) {
  // -1 means no selection and is the one value allowed outside the rows.
  if (Value != -1) CheckIndex(Value);
  FItemIndex = Value;
  ScrollIntoView();
}

int TCheckListBox::VisibleItemCount() const noexcept { return FItemHeight > 0 ? ClientHeight() / FItemHeight : 0; }

void TCheckListBox::SetTopIndex(int Value) {
  // The last top row that still fills the view: 10 rows with 4 visible give 6. At least one row
  // counts as visible, so a control too low for a whole row can still scroll to its last item.
  const int Last = std::max(0, static_cast<int>(FItems.size()) - std::max(1, VisibleItemCount()));
  FTopIndex = std::clamp(Value, 0, Last);
}

// Scrolls as little as needed. With 5 rows visible from row 0, selecting row 7 makes row 3 the
// top, so rows 3 to 7 show.
void TCheckListBox::ScrollIntoView() {
  if (FItemIndex < 0) return;
  const int Rows = std::max(1, VisibleItemCount());
  if (FItemIndex < FTopIndex) {
    FTopIndex = FItemIndex;
  } else if (FItemIndex >= FTopIndex + Rows) {
    FTopIndex = FItemIndex - Rows + 1;
  }
}

void TCheckListBox::SetItemHeight(int Value) {
  if (Value <= 0) throw EInvalidOperation("Item height must be positive, not " + std::to_string(Value));
  FItemHeight = Value;
  SetTopIndex(FTopIndex);
}

void TCheckListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  if (FSorted) Sort();
}

// Sorts indices instead of the rows, so the selected item can be found again by its address in the
// old vector. Equal texts keep their order, and check marks travel with their rows.
void TCheckListBox::Sort() {
  const TItem* Selected = FItemIndex >= 0 ? &FItems[static_cast<std::size_t>(FItemIndex)] : nullptr;
  std::vector<std::size_t> Order(FItems.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(),
                   [this](std::size_t A, std::size_t B) { return LessText(FItems[A].Text, FItems[B].Text); });
  std::vector<TItem> Sorted;
  Sorted.reserve(FItems.size());
  int NewIndex = -1;
  for (std::size_t I = 0; I < Order.size(); ++I) {
    // Moving a row's content out leaves its address unchanged, so this comparison holds for the
    // whole loop.
    if (Selected == &FItems[Order[I]]) NewIndex = static_cast<int>(I);
    Sorted.push_back(std::move(FItems[Order[I]]));
  }
  FItems = std::move(Sorted);
  FItemIndex = NewIndex;
  ScrollIntoView();
}

void TCheckListBox::UserSelect(int Index) {
  // Choosing the row already selected is no change, so no Click follows.
  if (Index == FItemIndex) return;
  SetItemIndex(Index);
  TWinControl::Click();
}

void TCheckListBox::UserToggle(int Index) {
  SetChecked(Index, !Checked(Index));
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::ClickCheck(int Index) {
  // Checked first because UserSelect accepts -1 as "no selection": a bad index would otherwise
  // clear the selection before UserToggle raised.
  CheckIndex(Index);
  UserSelect(Index);
  UserToggle(Index);
}

void TCheckListBox::DoEnter() {
  // Gives the keyboard a row to start from. SetItemIndex is used so that gaining focus does not
  // count as a user's Click.
  if (FItemIndex < 0 && !FItems.empty()) SetItemIndex(0);
}

void TCheckListBox::CheckItemClicked(int Index) {
  SetFocus();
  ClickCheck(Index);
}

void TCheckListBox::Accept(IControlVisitor& Visitor) const { Visitor.Visit(*this); }

bool TCheckListBox::KeyDown(int Key, TShiftState Shift) {
  // Keys pressed with a modifier are left unhandled. The keys below return true even when nothing
  // changes, as at either end or in an empty list.
  if (Shift != 0) return false;
  const int Last = static_cast<int>(FItems.size()) - 1;
  switch (Key) {
    case vkUp:
      // With nothing selected, Up and Down both lead to row 0: -2 is raised to 0, and -1 + 1 is 0.
      if (Last >= 0) UserSelect(std::max(FItemIndex - 1, 0));
      return true;
    case vkDown:
      if (Last >= 0) UserSelect(std::min(FItemIndex + 1, Last));
      return true;
    case vkHome:
      if (Last >= 0) UserSelect(0);
      return true;
    case vkEnd:
      if (Last >= 0) UserSelect(Last);
      return true;
    case vkSpace:
      if (FItemIndex >= 0) UserToggle(FItemIndex);
      return true;
    default:
      return false;
  }
}

// Items.Strings and Sorted may come in either order: Assign sorts if the list is already sorted,
// and SetSorted sorts the rows present when it is turned on.
bool TCheckListBox::ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) {
  if (SameText(PropName, "Items.Strings")) {
    Items().Assign(Value.AsStrings());
  } else if (SameText(PropName, "ItemHeight")) {
    const long long V = Value.AsInteger();
    SetItemHeight(V > INT_MAX ? INT_MAX : static_cast<int>(V));
  } else if (SameText(PropName, "Sorted")) {
    SetSorted(Value.AsBoolean());
  } else {
    return TWinControl::ReadProperty(PropName, Value, Context);
  }
  return true;
}
