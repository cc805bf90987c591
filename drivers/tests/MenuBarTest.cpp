/*
 * Drives a menu bar with keys and with presses at grid cells, and checks what it hands back. Each
 * input is answered with Taken, whether the bar used it, and Chosen, the item picked, if any;
 * acting on the item is left to the caller. The bar keeps its open menu and selection between
 * inputs, so the steps of a test build on each other and their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "drivers/CellCanvas.h"
#include "drivers/MenuBar.h"
#include "rtl/Menus.h"

namespace {

// File: Open (Ctrl+O), a line, Exit (disabled); Project: Build (F9), a hidden item.
class MenuBarTest : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared: Owner must come before the items made
  // with it, and each parent before its children. Bar is last, so it is also destroyed first,
  // while the menu it refers to still exists.
  TComponent Owner{nullptr};
  TMainMenu* Menu = new TMainMenu(&Owner);
  TMenuItem* File = Item(Menu->Items(), "&File");
  TMenuItem* Open = Item(File, "&Open...");
  TMenuItem* Line = Item(File, "-");
  TMenuItem* Exit = Item(File, "E&xit");
  TMenuItem* Project = Item(Menu->Items(), "&Project");
  TMenuItem* Build = Item(Project, "&Build");
  TMenuItem* Hidden = Item(Project, "&Hidden");
  TMenuBar Bar{*Menu};

  // Runs after Bar is built, so the bar has to take these properties from the items as they are
  // when it is used.
  void SetUp() override {
    Open->SetShortCut(scCtrl | 'O');
    Exit->SetEnabled(false);
    // Function keys are numbered in sequence from F1, so eight further is F9.
    Build->SetShortCut(vkF1 + 8);
    Hidden->SetVisible(false);
  }

  // Items are added at the end, so the order of the fields above is the order in the menus.
  TMenuItem* Item(TMenuItem* Parent, const char* Caption) {
    auto* I = new TMenuItem(&Owner);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
  }

  TMenuBarInput Key(int K, TShiftState Shift = 0) { return Bar.KeyDown(K, Shift); }
};

TEST_F(MenuBarTest, KeysOpenMoveAndHandTheChosenItemBackClosed) {
  EXPECT_FALSE(Key(vkDown).Taken) << "with no menu open, other keys are the caller's";
  EXPECT_TRUE(Key(vkF10).Taken);
  ASSERT_TRUE(Bar.IsOpen());
  EXPECT_EQ(Bar.Selected(), Open);
  Key(vkDown);
  // The disabled Exit can still be selected; just the line is passed over.
  EXPECT_EQ(Bar.Selected(), Exit) << "the line is skipped";
  Key(vkDown);
  EXPECT_EQ(Bar.Selected(), Open) << "moving wraps round";
  Key(vkEnd);
  EXPECT_EQ(Bar.Selected(), Exit);
  Key(vkRight);
  EXPECT_EQ(Bar.Selected(), Build) << "Right opens the next menu; the hidden item is not in it";
  Key(vkRight);
  EXPECT_EQ(Bar.Selected(), Open) << "and wraps to the first";
  const TMenuBarInput Chosen = Key(vkReturn);
  EXPECT_TRUE(Chosen.Taken);
  EXPECT_EQ(Chosen.Chosen, Open);
  EXPECT_FALSE(Bar.IsOpen());
}

TEST_F(MenuBarTest, LettersAndShortcutsChooseEvenADisabledItemForTheCallerToRefuse) {
  EXPECT_TRUE(Key('P', scAlt).Taken);
  EXPECT_EQ(Bar.Selected(), Build);
  EXPECT_TRUE(Key('F', scAlt).Taken);
  EXPECT_EQ(Bar.Selected(), Open) << "Alt with a menu's letter moves to it while one is open";
  EXPECT_TRUE(Key('Q').Taken) << "an open menu takes every key";
  EXPECT_TRUE(Bar.IsOpen());
  // With a menu open, a letter needs no Alt. Exit comes back although it is disabled, and the menu
  // closes as for any choice.
  EXPECT_EQ(Key('X').Chosen, Exit);
  EXPECT_FALSE(Bar.IsOpen());

  // Both shortcuts work with no menu open, and Build's is found without opening its menu.
  EXPECT_EQ(Key('O', scCtrl).Chosen, Open);
  EXPECT_EQ(Key(vkF1 + 8).Chosen, Build);
  EXPECT_FALSE(Key('O', scAlt).Taken) << "no menu has that letter";

  Key(vkF10);
  EXPECT_TRUE(Key(vkEscape).Taken);
  EXPECT_FALSE(Bar.IsOpen());
  Key(vkF10);
  Key(vkF10);
  EXPECT_FALSE(Bar.IsOpen()) << "F10 closes what it opened";
}

TEST_F(MenuBarTest, ThePaintedBarAndMenuAreWhereTheMouseFindsThem) {
  TCellGrid Grid(8, 40);
  EXPECT_FALSE(Bar.MouseDown(3, 3).Taken) << "below a closed bar the press is the caller's";
  // The bar finds titles without having been painted: two blanks, File on columns 2 to 5, two
  // blanks, then the P of Project on column 8.
  EXPECT_TRUE(Bar.MouseDown(0, 8).Taken);
  ASSERT_TRUE(Bar.IsOpen());
  Bar.Paint(Grid);
  EXPECT_EQ(Grid.Line(0).substr(0, 16), "  File  Project ");
  EXPECT_TRUE(Grid.Attr(0, 2).Styles.Contains(csUnderline)) << "the F of File";
  EXPECT_EQ(Grid.Attr(0, 8).Role, crMenuSelected) << "Project is the open one";
  EXPECT_EQ(Grid.Attr(0, 2).Role, crMenuBar);
  int Row = 0, Col = 0;
  ASSERT_TRUE(Grid.Find("Build", Row, Col));
  EXPECT_NE(Grid.Line(Row).find("F9"), std::string::npos);
  EXPECT_EQ(Bar.MouseDown(Row, Col).Chosen, Build);
  EXPECT_FALSE(Bar.IsOpen());

  Bar.MouseDown(0, 2);
  // A new grid, so that nothing of the Project menu painted before can be found in it.
  TCellGrid FileOpen(8, 40);
  Bar.Paint(FileOpen);
  ASSERT_TRUE(FileOpen.Find("Exit", Row, Col));
  EXPECT_TRUE(FileOpen.Attr(Row, Col).Styles.Contains(csDim)) << "a disabled item is greyed";
  EXPECT_FALSE(FileOpen.Attr(Row, Col + 1).Styles.Contains(csUnderline)) << "and shows no letter to press";
  ASSERT_TRUE(FileOpen.Find("Open", Row, Col));
  EXPECT_TRUE(FileOpen.Attr(Row, Col).Styles.Contains(csUnderline));
  // The line is the item directly below Open, so one row further down hits it.
  const TMenuBarInput OnLine = Bar.MouseDown(Row + 1, Col);
  EXPECT_TRUE(OnLine.Taken);
  EXPECT_EQ(OnLine.Chosen, nullptr) << "a press on the line chooses nothing and closes";
  EXPECT_FALSE(Bar.IsOpen());
  Bar.MouseDown(0, 2);
  Bar.MouseDown(0, 2);
  EXPECT_FALSE(Bar.IsOpen()) << "a press on the open menu's title closes it";
}

}  // namespace
