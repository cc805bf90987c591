// The text box: what it takes from keys, and how a letter pressed alone (an accelerator on the
// terminal and in the window) becomes its text only while it has the focus and takes that key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl/Edit.h"
#include "rtl/FormDriver.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"

namespace {

class TEditDialog : public TForm {
public:
  explicit TEditDialog(bool NumbersOnly) : TForm(nullptr) {
    ReadLayout(this, "EditDialog.layout",
               std::string(R"(object EditDialog: TEditDialog
  BorderStyle = bsDialog
  ClientWidth = 200
  ClientHeight = 80
  object TextLabel: TLabel
    Caption = '&Text:'
    FocusControl = Box
  end
  object Box: TEdit
    MaxLength = 4
    NumbersOnly = )") +
                   (NumbersOnly ? "True" : "False") + R"(
    TabOrder = 0
  end
  object GoButton: TButton
    Caption = '&Go'
    TabOrder = 1
    OnClick = GoClick
  end
end
)");
  }
  TLabel* TextLabel = nullptr;
  TEdit* Box = nullptr;
  TButton* GoButton = nullptr;
  int Goes = 0;
  void GoClick(TObject*) { ++Goes; }
  bool BindField(const std::string& FieldName, TComponent* Component) override {
    return BindLayoutField(FieldName, "TextLabel", TextLabel, Component) ||
           BindLayoutField(FieldName, "Box", Box, Component) ||
           BindLayoutField(FieldName, "GoButton", GoButton, Component) || TForm::BindField(FieldName, Component);
  }
  TNotifyEvent FindMethod(const std::string& MethodName) override {
    if (SameText(MethodName, "GoClick")) return Bind(this, &TEditDialog::GoClick);
    return {};
  }
};

TEST(Edit, KeysTypeLettersDigitsAndSpacesUpToMaxLengthAndBackspaceTakesTheLast) {
  TEdit Box(nullptr);
  Box.SetMaxLength(4);
  for (const auto& [Key, Shift] : {std::pair{int('A'), 0}, {int('B'), scShift}, {vkSpace, 0}, {int('7'), 0}})
    EXPECT_TRUE(Box.KeyDown(Key, Shift)) << Key;
  EXPECT_EQ(Box.Text(), "aB 7");
  EXPECT_TRUE(Box.KeyDown('8', 0)) << "taken, and dropped: the box is full";
  EXPECT_EQ(Box.Text(), "aB 7");
  EXPECT_FALSE(Box.KeyDown('C', scCtrl));
  EXPECT_FALSE(Box.KeyDown(vkTab, 0));
  EXPECT_TRUE(Box.KeyDown(vkBack, 0));
  EXPECT_EQ(Box.Text(), "aB ");
  Box.SetMaxLength(2);
  EXPECT_EQ(Box.Text(), "aB");
  Box.SetNumbersOnly(true);
  EXPECT_FALSE(Box.KeyDown('C', 0));
  EXPECT_FALSE(Box.KeyDown(vkSpace, 0));
}

// A driver that gives the inputs it was handed, then closes the form.
class TEventDriver : public TFormDriver {
public:
  std::vector<TInputEvent> Inputs;
  TInputEvent NextInput(TCustomForm&) override {
    if (FNext >= Inputs.size()) return TInputEvent::CloseBox();
    return Inputs[FNext++];
  }

private:
  std::size_t FNext = 0;
};

TEST(Edit, ALetterAloneIsTextInTheFocusedBoxThatTakesItElseItsAccelerator) {
  struct TCase {
    bool NumbersOnly;
    std::string Typed;  // after Alt+T (to the box), '1', 'G' alone, '2', Tab (to Go), '3' alone
    int Goes;
  };
  for (const TCase& C : {TCase{false, "1g2", 0}, TCase{true, "12", 1}}) {
    SCOPED_TRACE(C.NumbersOnly);
    TEditDialog Dialog(C.NumbersOnly);
    TEventDriver Driver;
    Driver.Inputs = {TInputEvent::KeyPress('T', scAlt), TInputEvent::LetterAlone('1'), TInputEvent::LetterAlone('G'),
                     TInputEvent::LetterAlone('2'),     TInputEvent::KeyPress(vkTab),  TInputEvent::LetterAlone('3')};
    const TFormDriverScope Scope(&Driver);
    Dialog.ShowModal();
    EXPECT_EQ(Dialog.Box->Text(), C.Typed);
    EXPECT_EQ(Dialog.Goes, C.Goes);
  }
  // A real Alt+letter is the accelerator even in a box that takes letters.
  TEditDialog Dialog(false);
  TEventDriver Driver;
  Driver.Inputs = {TInputEvent::KeyPress('T', scAlt), TInputEvent::KeyPress('G', scAlt)};
  const TFormDriverScope Scope(&Driver);
  Dialog.ShowModal();
  EXPECT_EQ(Dialog.Box->Text(), "");
  EXPECT_EQ(Dialog.Goes, 1);
}

TEST(Edit, ALayoutWithANegativeMaxLengthIsAnError) {
  TForm Form(nullptr);
  EXPECT_THROW(
      ReadLayout(&Form, "Bad.layout", "object Bad: TForm\n  object Box: TEdit\n    MaxLength = -1\n  end\nend\n"),
      Exception);
}

}  // namespace
