/*
 * Checks the controls without a screen: fonts, colours, parents, tab order, labels and the check
 * list are driven through their public methods, and keys and clicks by calling KeyDown and
 * ClickCheck directly. Owner and parent are separate relations throughout: the owner frees a
 * component, while the parent supplies font and colour and lists the control. Small TComponent
 * classes with counting or recording methods are bound to events to show which changes are
 * announced. The check list tests share a fixture of four unsorted items, two of them checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/StdCtrls.h"

namespace {

struct TChangeCounter : TComponent {
  using TComponent::TComponent;
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

TEST(Font, SizeAndHeightAreOneValue) {
  struct TCase {
    int Points;
    int Height;
  };
  // The pairs follow height = -(points * 96 / 72), rounded: 8 points give 10.67, so -11, and 10
  // give 13.33, so -13. The way back rounds too: 11 * 72 / 96 is 8.25, which is 8 again.
  const TCase Cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {24, -32}};
  for (const TCase& C : Cases) {
    TFont F;
    F.SetSize(C.Points);
    EXPECT_EQ(F.Height(), C.Height) << C.Points;
    TFont G;
    G.SetHeight(C.Height);
    EXPECT_EQ(G.Size(), C.Points) << C.Height;
  }
}

TEST(Font, DefaultsAreTheDialogFont) {
  TFont F;
  EXPECT_EQ(F.Name(), "MS Sans Serif");
  EXPECT_EQ(F.Size(), 8);
  EXPECT_EQ(F.Height(), -11);
  EXPECT_EQ(F.Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(F.Color(), clWindowText);
  EXPECT_TRUE(F.Style().Empty());
}

TEST(Font, OnChangeHearsOnlyRealChanges) {
  TChangeCounter Counter(nullptr);
  TFont F;
  F.OnChange = Bind(&Counter, &TChangeCounter::Changed);
  // These three calls set what a new font already has, so none of them may raise the event.
  F.SetSize(8);  // already 8
  F.SetName("MS Sans Serif");
  F.SetStyle({});
  EXPECT_EQ(Counter.Count, 0);
  F.SetStyle({fsBold});
  F.SetColor(clRed);
  F.SetCharset(ANSI_CHARSET);
  // Style, colour and character set each changed once.
  EXPECT_EQ(Counter.Count, 3);
  TFont Same;
  Same.Assign(F);
  F.Assign(Same);  // equal: no change
  EXPECT_EQ(Counter.Count, 3);
  EXPECT_TRUE(Same.SameAs(F));
}

TEST(ParentFont, ControlsFollowTheFormUntilTheyGetTheirOwn) {
  TForm Form(nullptr);
  auto* Follower = new TLabel(&Form);
  Follower->SetParent(&Form);
  auto* Own = new TLabel(&Form);
  Own->SetParent(&Form);
  // Changing the label's font is enough to end its ParentFont; nothing sets the flag by hand.
  Own->Font().SetStyle({fsBold});
  EXPECT_FALSE(Own->ParentFont());
  EXPECT_TRUE(Follower->ParentFont());

  // The labels already have their parent, so the form must pass each change on to those that still
  // follow it.
  Form.Font().SetName("Arial");
  Form.Font().SetSize(10);
  EXPECT_EQ(Follower->Font().Name(), "Arial");
  EXPECT_EQ(Follower->Font().Size(), 10);
  EXPECT_TRUE(Follower->ParentFont());
  EXPECT_EQ(Own->Font().Name(), "MS Sans Serif");
  EXPECT_TRUE(Own->Font().Style().Contains(fsBold));

  // Back on the parent's font: it takes the form's at once.
  Own->SetParentFont(true);
  // The fonts match in full, so the label's own bold is gone as well.
  EXPECT_TRUE(Own->Font().SameAs(Form.Font()));
}

TEST(ParentFont, AControlTakesItsNewParentsFont) {
  TForm Form(nullptr);
  Form.Font().SetSize(12);
  TButton Button(nullptr);
  Button.SetParent(&Form);
  EXPECT_EQ(Button.Font().Size(), 12);
  // Button is a local without an owner, so it is taken off the form by hand.
  Button.SetParent(nullptr);
}

TEST(ParentColor, LabelsTakeTheirParentsColourButButtonsKeepTheirs) {
  TForm Form(nullptr);
  auto* Label = new TLabel(&Form);
  Label->SetParent(&Form);
  auto* Button = new TButton(&Form);
  Button->SetParent(&Form);
  auto* List = new TCheckListBox(&Form);
  List->SetParent(&Form);
  EXPECT_EQ(Form.Color(), clBtnFace);
  Form.SetColor(clWhite);
  EXPECT_EQ(Label->Color(), clWhite);
  EXPECT_EQ(Button->Color(), clBtnFace);
  EXPECT_EQ(List->Color(), clWindow);
  // A colour of its own ends ParentColor, so the black set next on the form must not reach the
  // label.
  Label->SetColor(clRed);
  Form.SetColor(clBlack);
  EXPECT_EQ(Label->Color(), clRed);
  EXPECT_FALSE(Label->ParentColor());
}

TEST(Colors, NamesNumbersAndScreenValues) {
  TColor C = 0;
  EXPECT_TRUE(IdentToColor("clBtnFace", C));
  EXPECT_EQ(C, clBtnFace);
  EXPECT_TRUE(IdentToColor("CLRED", C));
  EXPECT_EQ(C, clRed);
  EXPECT_FALSE(IdentToColor("clPlaid", C));
  EXPECT_EQ(ColorToString(clWindowText), "clWindowText");
  // A colour without a name is written as a dollar sign and eight hexadecimal digits.
  EXPECT_EQ(ColorToString(0x00102030), "$00102030");
  EXPECT_EQ(ColorToRGB(clRed), 0xFF0000u);  // $00BBGGRR becomes $00RRGGBB
  // Red and blue change places: blue 10, green 20, red 30 become 30, 20, 10.
  EXPECT_EQ(ColorToRGB(0x00102030), 0x302010u);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0u);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
}

TEST(Parent, AControlCannotContainItself) {
  TForm Form(nullptr);
  TWinControl Outer(nullptr);
  TWinControl Inner(nullptr);
  Outer.SetParent(&Form);
  Inner.SetParent(&Outer);
  // Outer already holds Inner, so this would close a loop in which walking up the parents never
  // ends. The check must look at the whole chain, not only at the control itself.
  EXPECT_THROW(Outer.SetParent(&Inner), EInvalidOperation);
  EXPECT_THROW(Outer.SetParent(&Outer), EInvalidOperation);
  // The refused calls must leave the old parent in place.
  EXPECT_EQ(Outer.Parent(), &Form);
  Inner.SetParent(nullptr);
  Outer.SetParent(nullptr);
}

TEST(Parent, AFreedParentLeavesItsChildrenWithoutOne) {
  TComponent Owner(nullptr);
  auto* Panel = new TWinControl(&Owner);
  auto* A = new TButton(&Owner);
  auto* B = new TLabel(&Owner);
  A->SetParent(Panel);
  B->SetParent(Panel);
  // Panel is only the parent of the two controls. Owner owns them, so they outlive it and must not
  // keep a pointer to it.
  delete Panel;
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(B->Parent(), nullptr);
  // And the children can still go without reaching back.
  delete A;
  delete B;
}

TEST(Parent, AFreedChildLeavesItsParentsLists) {
  TForm Form(nullptr);
  auto* A = new TButton(&Form);
  auto* B = new TButton(&Form);
  A->SetParent(&Form);
  B->SetParent(&Form);
  delete A;
  ASSERT_EQ(Form.ControlCount(), 1);
  EXPECT_EQ(Form.Controls(0), B);
  // The freed control leaves the tab list as well as the control list, and B moves up from 1 to 0.
  EXPECT_EQ(Form.TabList(), (std::vector<TWinControl*>{B}));
  EXPECT_EQ(B->TabOrder(), 0);
  EXPECT_THROW(Form.Controls(1), EListError);
}

TEST(TabOrder, SettingItMovesTheControlAndTheRestCloseUp) {
  TForm Form(nullptr);
  std::vector<TButton*> B;
  for (int I = 0; I < 4; ++I) {
    B.push_back(new TButton(&Form));
    B.back()->SetParent(&Form);
  }
  // The last button moves to the front and the other three each shift back by one, keeping their
  // order.
  B[3]->SetTabOrder(0);
  EXPECT_EQ(Form.TabList(), (std::vector<TWinControl*>{B[3], B[0], B[1], B[2]}));
  B[3]->SetTabOrder(99);  // past the end: last
  EXPECT_EQ(Form.TabList(), (std::vector<TWinControl*>{B[0], B[1], B[2], B[3]}));
  EXPECT_EQ(B[2]->TabOrder(), 2);
  TButton Loose(nullptr);
  // Without a parent there is no tab list to have a place in.
  EXPECT_EQ(Loose.TabOrder(), -1);
}

TEST(Label, FocusControlIsForgottenWhenThatControlGoes) {
  TForm Form(nullptr);
  auto* Label = new TLabel(&Form);
  auto* List = new TCheckListBox(&Form);
  Label->SetFocusControl(List);
  // The label does not own the list, so it has to be told of its end; otherwise it would keep a
  // dangling pointer.
  delete List;
  EXPECT_EQ(Label->FocusControl(), nullptr);
}

TEST(Label, AcceleratorsAndShownText) {
  TLabel Label(nullptr);
  Label.SetCaption("Compiler &Warnings:");
  EXPECT_EQ(Label.Accelerator(), 'W');
  EXPECT_EQ(Label.DisplayText(), "Compiler Warnings:");
  Label.SetShowAccelChar(false);
  // With accelerators off there is no key, and the ampersand is shown as an ordinary character.
  EXPECT_EQ(Label.Accelerator(), 0);
  EXPECT_EQ(Label.DisplayText(), "Compiler &Warnings:");
  EXPECT_TRUE(TLabel(nullptr).AutoSize());
  EXPECT_FALSE(TLabel(nullptr).WordWrap());
}

// ---------------------------------------------------------------------------------------------
// TCheckListBox

class CheckList : public ::testing::Test {
protected:
  CheckList() {
    // The order is unsorted and the case mixed, so sorting by byte value, which puts "Charlie"
    // first, can be told from sorting without regard to case.
    List.Items().Assign({"delta", "alpha", "Charlie", "bravo"});
    List.SetChecked(0, true);  // delta
    List.SetChecked(2, true);  // Charlie
  }
  // Reads the marks one by one through Checked, so that a test can compare them all in item order.
  std::vector<bool> Checks() const {
    std::vector<bool> C;
    for (int I = 0; I < List.Items().Count(); ++I) C.push_back(List.Checked(I));
    return C;
  }
  TCheckListBox List{nullptr};
};

TEST_F(CheckList, NewItemsStartUnchecked) {
  TCheckListBox Fresh(nullptr);
  Fresh.Items().Add("x");
  EXPECT_FALSE(Fresh.Checked(0));
  EXPECT_EQ(Fresh.ItemIndex(), -1);
}

TEST_F(CheckList, SortingCarriesChecksAndSelection) {
  List.SetItemIndex(0);  // delta
  // Delta moves from 0 to 3 and takes its check and the selection along; Charlie stays at 2 with
  // its check.
  List.SetSorted(true);
  EXPECT_EQ(List.Items().ToVector(), (std::vector<std::string>{"alpha", "bravo", "Charlie", "delta"}));
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(List.ItemIndex(), 3);
  // Sorted lists keep their order when adding and refuse inserting.
  EXPECT_EQ(List.Items().Add("beta"), 1);
  // "beta" lands at 1, between alpha and bravo, so the selected delta moves from 3 to 4.
  EXPECT_EQ(List.ItemIndex(), 4);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false, true, true}));
  EXPECT_THROW(List.Items().Insert(0, "zulu"), EListError);
}

TEST_F(CheckList, AnUnsortedListKeepsItsOrder) {
  EXPECT_EQ(List.Items().ToVector(), (std::vector<std::string>{"delta", "alpha", "Charlie", "bravo"}));
  EXPECT_EQ(List.Items().Add("aardvark"), 4);
}

TEST_F(CheckList, DeletingAndInsertingMoveChecksAndSelectionWithTheirItems) {
  List.SetItemIndex(2);    // Charlie
  // An item before the selection goes, so Charlie moves from 2 to 1 and stays selected.
  List.Items().Delete(1);  // alpha
  EXPECT_EQ(List.ItemIndex(), 1);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, false}));
  // The new item comes in unchecked at the front, and the old checks move back by one with their
  // items.
  List.Items().Insert(0, "echo");
  EXPECT_EQ(List.ItemIndex(), 2);
  EXPECT_EQ(List.Items()[2], "Charlie");
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, true, false}));
  List.Items().Delete(2);  // the selected one
  // Deleting the selected item leaves no selection; it does not pass to a neighbour.
  EXPECT_EQ(List.ItemIndex(), -1);
  List.Items().Clear();
  EXPECT_EQ(List.Items().Count(), 0);
}

TEST_F(CheckList, IndexesOutOfRangeAreListErrors) {
  // With four items the valid indexes are 0 to 3, so 4 is the first one past the end.
  for (int Bad : {-1, 4, 100}) {
    EXPECT_THROW(List.Checked(Bad), EListError) << Bad;
    EXPECT_THROW(List.SetChecked(Bad, true), EListError) << Bad;
    EXPECT_THROW(List.Items().Strings(Bad), EListError) << Bad;
    EXPECT_THROW(List.Items().Delete(Bad), EListError) << Bad;
    EXPECT_THROW(List.ClickCheck(Bad), EListError) << Bad;
  }
  EXPECT_THROW(List.SetItemIndex(4), EListError);
  // 5 lies beyond even the place just after the last item.
  EXPECT_THROW(List.Items().Insert(5, "x"), EListError);
  EXPECT_THROW(List.SetItemHeight(0), EInvalidOperation);
}

TEST_F(CheckList, KeysMoveTheSelectionClampedAndSpaceTogglesIt) {
  struct TStep {
    int Key;
    int ItemIndex;
  };
  // From no selection; Up and Down stop at the ends.
  const TStep Steps[] = {{vkUp, 0}, {vkUp, 0}, {vkDown, 1}, {vkEnd, 3}, {vkDown, 3}, {vkHome, 0}, {vkDown, 1}};
  for (const TStep& S : Steps) {
    EXPECT_TRUE(List.KeyDown(S.Key, 0));
    EXPECT_EQ(List.ItemIndex(), S.ItemIndex) << S.Key;
  }
  EXPECT_TRUE(List.KeyDown(vkSpace, 0));
  // The steps ended on 1, so Space checks alpha and leaves the other marks alone.
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true, false}));
  // False means that the list did not use the key, so the caller may. Down with Shift is not taken
  // as plain Down.
  EXPECT_FALSE(List.KeyDown(vkTab, 0));
  EXPECT_FALSE(List.KeyDown(vkDown, scShift));
}

TEST_F(CheckList, SpaceWithoutSelectionAndKeysOnAnEmptyListDoNothing) {
  // Space counts as handled even with nothing selected to toggle.
  EXPECT_TRUE(List.KeyDown(vkSpace, 0));
  EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true, false}));
  TCheckListBox Empty(nullptr);
  for (int Key : {vkUp, vkDown, vkHome, vkEnd, vkSpace}) {
    Empty.KeyDown(Key, 0);
    // Home and End have no item to go to, so the index must stay at -1 and not become 0.
    EXPECT_EQ(Empty.ItemIndex(), -1);
  }
}

// Writes both events into one list, so a test can check their order as well as their number.
struct TListEvents : TComponent {
  using TComponent::TComponent;
  std::vector<std::string> Heard;
  void Click(TObject*) { Heard.push_back("click"); }
  void Check(TObject*) { Heard.push_back("check"); }
};

TEST_F(CheckList, UserActionsRaiseClickOnSelectionAndClickCheckOnToggle) {
  TListEvents Events(nullptr);
  List.OnClick = Bind(&Events, &TListEvents::Click);
  List.OnClickCheck = Bind(&Events, &TListEvents::Check);
  List.ClickCheck(1);     // selects, then toggles
  List.ClickCheck(1);     // already selected: toggles only
  List.KeyDown(vkUp, 0);  // selects 0
  List.KeyDown(vkUp, 0);  // stays at 0: nothing
  List.KeyDown(vkSpace, 0);
  List.SetChecked(3, true);  // by program: no event
  List.SetItemIndex(2);
  // The first ClickCheck gives click and check, the second only check, the first Up click, and
  // Space check. The second Up and the two calls by program add nothing.
  EXPECT_EQ(Events.Heard, (std::vector<std::string>{"click", "check", "check", "click", "check"}));
  // Alpha was toggled twice and is unchecked again, Space unchecked delta, and SetChecked marked
  // bravo.
  EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(CheckList, TheSelectionScrollsIntoView) {
  List.SetBounds(0, 0, 100, 30);  // 26 pixels inside: two rows of 13
  EXPECT_EQ(List.ClientHeight(), 26);
  EXPECT_EQ(List.VisibleItemCount(), 2);
  List.SetItemIndex(3);
  // Two rows fit, so item 3 shows with item 2 at the top: the list scrolls only as far as it must.
  EXPECT_EQ(List.TopIndex(), 2);
  List.SetItemIndex(0);
  EXPECT_EQ(List.TopIndex(), 0);
  List.SetTopIndex(10);  // no further than the last page
  // Four items less the two visible give 2 as the highest top index.
  EXPECT_EQ(List.TopIndex(), 2);
}

TEST_F(CheckList, IndexOfIgnoresCase) {
  EXPECT_EQ(List.Items().IndexOf("CHARLIE"), 2);
  EXPECT_EQ(List.Items().IndexOf("zulu"), -1);
}

}  // namespace
