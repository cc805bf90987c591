// A list box whose items each carry a check box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/Controls.h"

class TCheckListBox : public TWinControl {
public:
  // The item texts. A check stays with its item when items are added, deleted or sorted.
  class TItems {
  public:
    int Count() const noexcept { return static_cast<int>(FList.FItems.size()); }
    const std::string& Strings(int Index) const;
    const std::string& operator[](int Index) const { return Strings(Index); }
    // Appends, or in a sorted list inserts in order; returns the new item's index.
    int Add(const std::string& S);
    // Not allowed in a sorted list: the order is the list's to keep.
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear();
    // The first item equal to S ignoring case, or -1.
    int IndexOf(std::string_view S) const noexcept;
    // The texts in order.
    std::vector<std::string> ToVector() const;
    void Assign(const std::vector<std::string>& Texts);

  private:
    friend class TCheckListBox;
    explicit TItems(TCheckListBox& AList) : FList(AList) {}
    TCheckListBox& FList;
  };

  explicit TCheckListBox(TComponent* AOwner);

  TItems& Items() noexcept { return FItemsView; }
  const TItems& Items() const noexcept { return FItemsView; }

  bool Checked(int Index) const;
  void SetChecked(int Index, bool Value);

  // The selected item, -1 for none.
  int ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int Value);
  // The first item shown; the list scrolls so that the selected item stays in view.
  int TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(int Value);
  int ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(int Value);
  // How many items fit the client area whole.
  int VisibleItemCount() const noexcept;
  bool Sorted() const noexcept { return FSorted; }
  // Turning it on sorts the items at once (ignoring case, ties keep their order).
  void SetSorted(bool Value);

  // The list's frame is two pixels on each side.
  int ClientWidth() const noexcept override { return Width() > 4 ? Width() - 4 : 0; }
  int ClientHeight() const noexcept override { return Height() > 4 ? Height() - 4 : 0; }

  // Called with the list as Sender when the user toggles a check.
  TNotifyEvent OnClickCheck;
  // The user clicks item Index's check box: it is selected and its check toggles.
  void ClickCheck(int Index);
  int CheckItemCount() const noexcept override { return Items().Count(); }
  // Focuses the list, then clicks the check.
  void CheckItemClicked(int Index) override;

  // Taking the focus without a selected item selects the first, so that Space has a row to tick.
  void DoEnter() override;
  // Up, Down, Home and End move the selection; Space toggles the selected item's check.
  bool KeyDown(int Key, TShiftState Shift) override;
  void Accept(IControlVisitor& Visitor) const override;

  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override;

private:
  struct TItem {
    std::string Text;
    bool Checked = false;
  };
  void CheckIndex(int Index) const;
  void Sort();
  void ScrollIntoView();
  void UserSelect(int Index);
  void UserToggle(int Index);

  std::vector<TItem> FItems;
  TItems FItemsView{*this};
  int FItemIndex = -1;
  int FTopIndex = 0;
  int FItemHeight = 13;
  bool FSorted = false;
};
