/*
 * Drives dialogs through ShowModal with scripted input and checks focus, results, clicks, nesting,
 * placement and failures. Words such as "Tab" or "Click:List:2" are queued in a
 * TFocusRecordingDriver, which a TFormDriverScope puts in place; the modal loop takes them one by
 * one, and the driver notes the focused control each time input is asked for. The number of focus
 * entries therefore also tells how many inputs a run took. A run must be given enough words to
 * close the dialog, since an empty queue is an error, and words left over stay queued for the next
 * run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Application.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"
#include "testsupport/ComponentTestSupport.h"

namespace {

// A dialog of the usual shape: a label for the list, the list, Yes, No and More buttons.
class TDialog : public TForm {
public:
  // The layout is read in the constructor body, when the pointers below are already set to nullptr
  // and virtual calls reach this class's BindField and FindMethod. ExtraLayout goes in just before
  // the form's closing "end", so it can set properties of the form itself. The tab order (List,
  // More, Yes, No) differs from the order of the objects, which lets tests tell the two apart.
  explicit TDialog(TComponent* AOwner, const char* ExtraLayout = "") : TForm(AOwner) {
    ReadLayout(this, "Dialog.layout", std::string(R"(object Dialog: TDialog
  Caption = 'Choose'
  BorderStyle = bsDialog
  ClientWidth = 200
  ClientHeight = 150
  object ListLabel: TLabel
    Caption = '&Items:'
    FocusControl = List
  end
  object List: TCheckListBox
    Items.Strings = ('one' 'two' 'three')
    TabOrder = 0
  end
  object YesButton: TButton
    Caption = '&Yes'
    Default = True
    ModalResult = 6
    TabOrder = 2
  end
  object NoButton: TButton
    Caption = '&No'
    Cancel = True
    ModalResult = 7
    TabOrder = 3
  end
  object MoreButton: TButton
    Caption = '&More &&Stuff'
    TabOrder = 1
    OnClick = MoreClick
  end
)") + ExtraLayout + "end\n");
  }

  TLabel* ListLabel = nullptr;
  TCheckListBox* List = nullptr;
  TButton* YesButton = nullptr;
  TButton* NoButton = nullptr;
  TButton* MoreButton = nullptr;
  TButton* Extra = nullptr;
  int MoreClicks = 0;
  // What a click on More does beyond counting.
  std::function<void()> OnMore;

  void MoreClick(TObject*) {
    ++MoreClicks;
    // This must stay the last statement: OnMore may delete the form, and no field may be touched
    // after that.
    if (OnMore) OnMore();
  }

  // The chain stops at the first field that takes the name; a name that fits none of them gives
  // false.
  bool BindField(const std::string& FieldName, TComponent* Component) override {
    return BindLayoutField(FieldName, "ListLabel", ListLabel, Component) ||
           BindLayoutField(FieldName, "List", List, Component) ||
           BindLayoutField(FieldName, "YesButton", YesButton, Component) ||
           BindLayoutField(FieldName, "NoButton", NoButton, Component) ||
           BindLayoutField(FieldName, "MoreButton", MoreButton, Component) ||
           BindLayoutField(FieldName, "Extra", Extra, Component);
  }
  TNotifyEvent FindMethod(const std::string& MethodName) override {
    if (SameText(MethodName, "MoreClick")) return Bind(this, &TDialog::MoreClick);
    return {};
  }
};

class ModalDialog : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, the dialog first, then the scope, then the driver, so
  // the driver outlives both of its users. Keep the declarations in this order.
  ModalDialog() : Scope(&Driver) {}
  int Run(const char* Words) {
    Driver.Queue(Words);
    return Dialog->ShowModal();
  }
  TFocusRecordingDriver Driver;
  TFormDriverScope Scope;
  std::unique_ptr<TDialog> Dialog = std::make_unique<TDialog>(nullptr);
};

TEST_F(ModalDialog, OpensWithTheFirstControlInTabOrderFocused) {
  EXPECT_FALSE(Dialog->Visible());
  // Esc presses the cancel button, here NoButton, and the run returns its ModalResult of 7.
  EXPECT_EQ(Run("Esc"), 7);
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"List"}));
  EXPECT_FALSE(Dialog->Visible());
  EXPECT_EQ(Driver.Pending(), 0);
}

TEST_F(ModalDialog, TabAndShiftTabWalkTheTabOrderRound) {
  // Seven words give seven focus entries, each noted before its word acts. The fourth Tab wraps
  // from NoButton to List, and the first Shift+Tab wraps back.
  Run("Tab Tab Tab Tab Shift+Tab Shift+Tab Esc");
  EXPECT_EQ(Driver.Focus,
            (std::vector<std::string>{"List", "MoreButton", "YesButton", "NoButton", "List", "NoButton", "YesButton"}));
}

TEST_F(ModalDialog, TabSkipsControlsThatCannotTakeTheFocus) {
  // Each button is ruled out for a different reason, disabled, no tab stop or invisible, so List
  // is the sole stop left and Tab comes back to it.
  Dialog->MoreButton->SetEnabled(false);
  Dialog->YesButton->SetTabStop(false);
  Dialog->NoButton->SetVisible(false);
  // Esc would press the invisible cancel button: the close box ends this one.
  Run("Tab Tab Close");
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"List", "List", "List"}));
}

TEST_F(ModalDialog, ArrowsOnAButtonWalkAllControlsEvenWithoutTabStop) {
  Dialog->YesButton->SetTabStop(false);
  // Tab moves to MoreButton; from there Down reaches YesButton although it has no tab stop, Right
  // goes on to NoButton, and Up and Left go back the same way.
  Run("Tab Down Right Up Left Esc");
  EXPECT_EQ(Driver.Focus,
            (std::vector<std::string>{"List", "MoreButton", "YesButton", "NoButton", "YesButton", "MoreButton"}));
}

TEST_F(ModalDialog, EnterPressesTheFocusedButtonElseTheDefault) {
  EXPECT_EQ(Run("Enter"), 6);              // from the list: the default button
  EXPECT_EQ(Run("Tab Tab Tab Enter"), 7);  // the focused No button
  // A form shown again keeps its focus, which the run before left on NoButton; without this line
  // Tab would start from there.
  Dialog->List->SetFocus();
  EXPECT_EQ(Run("Tab Enter Esc"), 7);  // More has no result: the dialog stays
  EXPECT_EQ(Dialog->MoreClicks, 1);
}

TEST_F(ModalDialog, AShownAgainFormKeepsItsFocus) {
  Run("Tab Tab Esc");
  // Drops the entries of the first run, so the list below holds just the focus at the start of the
  // second.
  Driver.Focus.clear();
  Run("Esc");
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"YesButton"}));
}

TEST_F(ModalDialog, EnterDoesNothingWhenTheDefaultButtonIsDisabled) {
  Dialog->YesButton->SetEnabled(false);
  EXPECT_EQ(Run("Enter Esc"), 7);
  // Two entries mean that Enter was taken and the dialog then asked for more input, so Enter did
  // not close it.
  EXPECT_EQ(Driver.Focus.size(), 2u);
}

TEST_F(ModalDialog, EscPressesTheCancelButtonAndNothingWhenItIsDisabled) {
  Dialog->NoButton->SetEnabled(false);
  EXPECT_EQ(Run("Esc Close"), mrCancel);
  // The result alone would not prove the point, because an Esc that cancelled would also give
  // mrCancel. Two entries show that Esc did nothing and the close box ended the run.
  EXPECT_EQ(Driver.Focus.size(), 2u);
}

TEST_F(ModalDialog, EscWithoutACancelButtonCancels) {
  Dialog->NoButton->SetCancel(false);
  // NoButton still has its result 7, but with no cancel button on the form Esc gives mrCancel (2)
  // instead.
  EXPECT_EQ(Run("Esc"), mrCancel);
}

// The form has a cancel button with result 7, yet the close box gives mrCancel.
TEST_F(ModalDialog, CloseBoxCancelsWhateverTheCancelButtonSays) { EXPECT_EQ(Run("Close"), mrCancel); }

TEST_F(ModalDialog, AFormWithoutCloseBoxRefusesClose) {
  // An empty set of border icons takes the close box away. The queued Close then raises out of
  // ShowModal, which must still hide the form.
  Dialog->SetBorderIcons({});
  Driver.Queue("Close");
  try {
    Dialog->ShowModal();
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_EQ(E.Message(), "Dialog \"Choose\" (Dialog) has no close box");
  }
  EXPECT_FALSE(Dialog->Visible());
}

TEST_F(ModalDialog, AcceleratorsPressButtonsWithoutTakingTheFocusAndFocusLabelTargets) {
  EXPECT_EQ(Run("Tab Alt+I Alt+M Alt+y"), 6);
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"List", "MoreButton", "List", "List"}));
  EXPECT_EQ(Dialog->MoreClicks, 1);
  // After a button's accelerator Enter is still the default button's.
  EXPECT_EQ(Run("Alt+M Enter"), 6);
  EXPECT_EQ(Dialog->MoreClicks, 2);
  // "&&" is a plain ampersand, not a second accelerator; letters nobody has do nothing.
  Driver.Focus.clear();
  EXPECT_EQ(Run("Alt+S Alt+Q Esc"), 7);
  EXPECT_EQ(Dialog->MoreClicks, 2);
}

TEST_F(ModalDialog, AcceleratorOfADisabledButtonDoesNothing) {
  Dialog->YesButton->SetEnabled(false);
  // A result of 7 and not 6 shows that Alt+Y was ignored and Esc ended the run.
  EXPECT_EQ(Run("Alt+Y Esc"), 7);
}

TEST_F(ModalDialog, ListKeysMoveTheSelectionAndSpaceToggles) {
  // The list takes the focus with its first row current: Space ticks that row.
  Run("Space Down Down Down Space Up Home End Esc");
  // Space ticks row 0, two Downs reach row 2 and the third has nowhere to go, Space ticks row 2,
  // then Up and Home lead to row 0 and End to row 2.
  EXPECT_EQ(Dialog->List->ItemIndex(), 2);
  EXPECT_TRUE(Dialog->List->Checked(0));
  EXPECT_FALSE(Dialog->List->Checked(1));
  EXPECT_TRUE(Dialog->List->Checked(2));
}

TEST_F(ModalDialog, AListTakingTheFocusKeepsItsCurrentRowOrMakesTheFirstOneCurrent) {
  Dialog->List->SetFocus();  // on a hidden form: no row is made current yet
  EXPECT_EQ(Dialog->List->ItemIndex(), -1);
  Run("Esc");
  EXPECT_EQ(Dialog->List->ItemIndex(), 0);
  Dialog->List->SetItemIndex(2);
  Run("Tab Shift+Tab Space Esc");
  EXPECT_EQ(Dialog->List->ItemIndex(), 2);
  EXPECT_TRUE(Dialog->List->Checked(2));
  // Reached by Tab, and by its label's accelerator.
  for (const char* Words : {"Tab Tab Tab Tab Esc", "Tab Alt+I Esc"}) {
    // Both settings are needed in each round: with no current row and the focus on MoreButton, the
    // list gains the focus during the run and not at its opening. Three Tabs lead there by way of
    // YesButton and NoButton.
    Dialog->List->SetItemIndex(-1);
    Dialog->MoreButton->SetFocus();
    Run(Words);
    EXPECT_EQ(Dialog->List->ItemIndex(), 0) << Words;
  }
  // An empty list has no first row to make current, so the index stays -1 and Space has nothing to
  // tick.
  Dialog->List->Items().Clear();
  Dialog->List->SetFocus();
  Run("Space Esc");
  EXPECT_EQ(Dialog->List->ItemIndex(), -1);
}

TEST_F(ModalDialog, ClicksFocusAndPressAndToggleChecks) {
  // Row 2 is clicked twice, which ticks it and unticks it again; row 1 is clicked once and stays
  // ticked and current.
  EXPECT_EQ(Run("Click:MoreButton Click:List:2 Click:List:2 Click:List:1 Click:YesButton"), 6);
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"List", "MoreButton", "List", "List", "List"}));
  EXPECT_EQ(Dialog->List->ItemIndex(), 1);
  EXPECT_TRUE(Dialog->List->Checked(1));
  EXPECT_FALSE(Dialog->List->Checked(2));
}

TEST_F(ModalDialog, UnusableClickTargetsAreErrorsThatEndTheRun) {
  Dialog->MoreButton->SetEnabled(false);
  Dialog->NoButton->SetVisible(false);
  struct TCase {
    const char* Words;
    const char* Message;
  };
  const TCase Cases[] = {
      {"Click:Nobody", "Cannot click \"Nobody\": dialog \"Choose\" (Dialog) has no control of that name"},
      {"Click:MoreButton", "Cannot click \"MoreButton\" in dialog \"Choose\" (Dialog): it is disabled"},
      {"DblClick:NoButton", "Cannot double-click \"NoButton\" in dialog \"Choose\" (Dialog): it is invisible"},
      {"Click:List:3", "Cannot click item 3 of \"List\" in dialog \"Choose\" (Dialog): it has 3 items"},
      {"Click:YesButton:0",
       "Cannot click item 0 of \"YesButton\" in dialog \"Choose\" (Dialog): it is not a check list"},
  };
  for (const TCase& C : Cases) {
    // Each failed case leaves its Esc in the queue, which would otherwise be the first input of
    // the next case.
    Driver.Clear();
    Driver.Queue(std::string(C.Words) + " Esc");
    try {
      Dialog->ShowModal();
      ADD_FAILURE() << C.Words;
    } catch (const EInputError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_FALSE(Dialog->Modal());
    // The word that failed has been used up and the one after it has not, so the run ended exactly
    // at the bad click.
    EXPECT_EQ(Driver.Remaining(), (std::vector<std::string>{"Esc"}));
  }
  // The dialog object still exists here, so a count of 0 shows that a hidden form is not counted.
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(ModalDialog, RunningOutOfInputNamesTheDialog) {
  Driver.Queue("Tab");
  try {
    Dialog->ShowModal();
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_EQ(E.Message(), "Dialog \"Choose\" (Dialog) is waiting for input, but no keys are queued");
  }
  EXPECT_FALSE(Dialog->Visible());
  // The driver hears that the form was hidden even when the run ends with an error.
  EXPECT_EQ(Driver.HiddenForms, (std::vector<std::string>{"Dialog"}));
}

TEST_F(ModalDialog, ShowModalResetsTheResultOfAnEarlierRun) {
  // A result left from before would look like a finished run, so ShowModal has to clear it before
  // it takes input.
  Dialog->SetModalResult(mrOk);
  EXPECT_EQ(Run("Esc"), 7);
  EXPECT_EQ(Dialog->ModalResult(), 7);
}

TEST_F(ModalDialog, AVisibleFormCannotBeMadeModal) {
  Dialog->Show();
  try {
    Dialog->ShowModal();
    FAIL();
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Cannot make a visible window modal");
  }
  Dialog->Hide();
  // Nor may a handler run the form it is in a second time.
  bool Refused = false;
  // The handler runs while the form is visible and modal, so the same refusal applies. It catches
  // the error itself, which lets the outer run go on to its Esc.
  Dialog->OnMore = [&] {
    try {
      Dialog->ShowModal();
    } catch (const EInvalidOperation&) {
      Refused = true;
    }
  };
  EXPECT_EQ(Run("Alt+M Esc"), 7);
  EXPECT_TRUE(Refused);
}

TEST(ModalForm, WithoutADriverShowModalIsAnError) {
  // A null driver stands in for having none. The check must come before the form is shown, as it
  // is not visible afterwards.
  TFormDriverScope None(nullptr);
  TDialog Dialog(nullptr);
  try {
    Dialog.ShowModal();
    FAIL();
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Cannot show dialog \"Choose\" (Dialog) modally: no input driver is set up");
  }
  EXPECT_FALSE(Dialog.Visible());
}

TEST_F(ModalDialog, NestedDialogsTakeTheNextInputsInOrder) {
  TDialog* Inner = nullptr;
  int InnerResult = -1;
  Dialog->OnMore = [&] {
    // The outer dialog frees this one, so there is no delete here, and Inner stays valid for the
    // checks after the run.
    Inner = new TDialog(Dialog.get());  // owned by the outer dialog
    EXPECT_EQ(Screen->ActiveForm(), Dialog.get());
    InnerResult = Inner->ShowModal();
    EXPECT_FALSE(Inner->Visible());
  };
  // The inner dialog takes Tab Tab Enter (its Yes button), the outer one Esc.
  EXPECT_EQ(Run("Alt+M Tab Tab Enter Esc"), 7);
  ASSERT_NE(Inner, nullptr);
  EXPECT_EQ(InnerResult, mrYes);
  // The first and last entries are the outer dialog's; List, MoreButton and YesButton between them
  // are the inner one's, which starts with its own first control.
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"List", "List", "MoreButton", "YesButton", "List"}));
  EXPECT_EQ(Driver.ShownForms(), (std::vector<std::string>{"Dialog", "Dialog"}));
}

TEST_F(ModalDialog, InnerDialogRunningOutOfInputEndsBoth) {
  // The inner dialog's error passes through this handler and the outer modal loop, so both forms
  // have to be hidden on its way out.
  Dialog->OnMore = [&] { (new TDialog(Dialog.get()))->ShowModal(); };
  Driver.Queue("Alt+M");
  try {
    Dialog->ShowModal();
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_NE(E.Message().find("is waiting for input"), std::string::npos);
  }
  EXPECT_FALSE(Dialog->Visible());
  EXPECT_EQ(Screen->FormCount(), 0);
  EXPECT_EQ(Driver.HiddenForms.size(), 2u);
}

TEST_F(ModalDialog, AFormFreedByItsOwnHandlerEndsItsRun) {
  // Ownership is given up here because the handler deletes the form; the unique_ptr would
  // otherwise delete it a second time.
  TDialog* Raw = Dialog.release();
  Raw->OnMore = [&] {
    // The result is set before the delete, and ShowModal must still return it once the form is
    // gone. After that call Raw must not be used.
    Raw->SetModalResult(mrRetry);
    delete Raw;
  };
  Driver.Queue("Alt+M Esc");
  EXPECT_EQ(Raw->ShowModal(), mrRetry);
  EXPECT_EQ(Driver.Remaining(), (std::vector<std::string>{"Esc"}));
  // One entry shows that the hiding was reported once, not again after the form was freed.
  EXPECT_EQ(Driver.HiddenForms, (std::vector<std::string>{"Dialog"}));
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(ModalDialog, AHandlerExceptionEndsTheRunAndReachesTheCaller) {
  Dialog->OnMore = [] { throw EInvalidOperation("More is broken"); };
  Driver.Queue("Alt+M Esc");
  EXPECT_THROW(Dialog->ShowModal(), EInvalidOperation);
  EXPECT_FALSE(Dialog->Visible());
  // The form can run again.
  Dialog->OnMore = nullptr;
  // No words are queued for this run: it uses the Esc that the failed run left behind.
  EXPECT_EQ(Dialog->ShowModal(), 7);
}

struct TIdleCounter : TComponent {
  using TComponent::TComponent;
  int Count = 0;
  void Idle(TObject*) { ++Count; }
};

TEST_F(ModalDialog, TheApplicationIdlesBetweenInputs) {
  TIdleCounter Counter(nullptr);
  Application->OnIdle.Add(Bind(&Counter, &TIdleCounter::Idle));
  Run("Tab Tab Esc");
  // Removal works with a newly made binding, as it is matched by object and method. It has to
  // happen before Counter goes out of scope, or Application would keep a handler on a dead object.
  Application->OnIdle.Remove(Bind(&Counter, &TIdleCounter::Idle));
  EXPECT_EQ(Counter.Count, 3);  // once after each input
}

TEST_F(ModalDialog, ButtonResultIsStoredBeforeItsHandlerRuns) {
  Dialog->MoreButton->SetModalResult(mrAbort);
  int SeenByHandler = -1;
  // Alt+M is the single word queued, so the button's result also has to end the run without
  // further input.
  Dialog->OnMore = [&] { SeenByHandler = Dialog->ModalResult(); };
  EXPECT_EQ(Run("Alt+M"), mrAbort);
  EXPECT_EQ(SeenByHandler, mrAbort);
}

TEST_F(ModalDialog, ScreenCentredFormsArePlacedWhenShown) {
  Dialog->SetPosition(poScreenCenter);
  // Screen is shared by the tests, so its size is set to 1024 by 768 again after the run. The
  // position is read in the handler, while the form is on show.
  Screen->SetSize(800, 600);
  int Left = -1, Top = -1;
  Dialog->OnMore = [&] {
    Left = Dialog->Left();
    Top = Dialog->Top();
  };
  Run("Alt+M Esc");
  Screen->SetSize(1024, 768);
  EXPECT_EQ(Dialog->Width(), 206);   // 200 + a frame of 3 on each side
  EXPECT_EQ(Dialog->Height(), 175);  // 150 + frames + a caption of 19
  // This works out to 297, and the top to 425 / 2 = 212, rounded down.
  EXPECT_EQ(Left, (800 - 206) / 2);
  EXPECT_EQ(Top, (600 - 175) / 2);
}

TEST_F(ModalDialog, OwnerCentredFormsSitOverTheirOwner) {
  Dialog->SetBounds(100, 50, 406, 325);
  TDialog* Inner = nullptr;
  Dialog->OnMore = [&] {
    Inner = new TDialog(Dialog.get());
    Inner->SetPosition(poOwnerFormCenter);
    Inner->ShowModal();
  };
  // The first Esc closes the inner dialog and the second the outer one.
  Run("Alt+M Esc Esc");
  ASSERT_NE(Inner, nullptr);
  // With the outer form at 100, 50 and 406 by 325 in size, the inner one lands at 100 + 100 = 200
  // and 50 + 75 = 125.
  EXPECT_EQ(Inner->Left(), 100 + (406 - 206) / 2);
  EXPECT_EQ(Inner->Top(), 50 + (325 - 175) / 2);
}

TEST(FormFrame, SizesFollowTheBorderStyle) {
  struct TCase {
    TFormBorderStyle Style;
    int Width, Height;
    bool CloseBox, MinBox, Resizable;
  };
  // Sizes are for a client area of 100 by 50. The frame is 3 on each side, or 4 for the two
  // resizable styles; the caption adds 19, or 15 for the tool windows. So bsSizeable is 100 + 8 =
  // 108 wide and 50 + 8 + 19 = 77 high, and bsSizeToolWin 50 + 8 + 15 = 73 high.
  const TCase Cases[] = {
      {bsNone, 100, 50, false, false, false},      {bsSingle, 106, 75, true, true, false},
      {bsSizeable, 108, 77, true, true, true},     {bsDialog, 106, 75, true, false, false},
      {bsToolWindow, 106, 71, true, false, false}, {bsSizeToolWin, 108, 73, true, false, true},
  };
  for (const TCase& C : Cases) {
    TForm Form(nullptr);
    Form.SetBorderStyle(C.Style);
    Form.SetClientWidth(100);
    Form.SetClientHeight(50);
    EXPECT_EQ(Form.Width(), C.Width) << C.Style;
    EXPECT_EQ(Form.Height(), C.Height) << C.Style;
    EXPECT_EQ(Form.HasCloseBox(), C.CloseBox) << C.Style;
    EXPECT_EQ(Form.HasMinimizeBox(), C.MinBox) << C.Style;
    EXPECT_EQ(Form.IsResizable(), C.Resizable) << C.Style;
    // Setting the outer size gives the same client area back.
    Form.SetBounds(0, 0, C.Width, C.Height);
    EXPECT_EQ(Form.ClientWidth(), 100);
    EXPECT_EQ(Form.ClientHeight(), 50);
  }
}

TEST(ModalResults, OnlyConfirmingResultsArePositive) {
  // By number, mrNone (0) to one past mrClose (11): Ok, Yes, All and YesToAll confirm.
  const bool Positive[] = {false, true, false, false, false, false, true, false, true, false, true, false, false};
  EXPECT_FALSE(IsPositiveResult(-1));
  for (int R = 0; R <= 12; ++R) EXPECT_EQ(IsPositiveResult(R), Positive[R]) << R;
  // The numbers themselves are fixed here because layouts write results as plain numbers, such as
  // ModalResult = 6 for the Yes button above.
  EXPECT_EQ(mrOk, 1);
  EXPECT_EQ(mrCancel, 2);
  EXPECT_EQ(mrYes, 6);
  EXPECT_EQ(mrAll, 8);
  EXPECT_EQ(mrYesToAll, 10);
}

TEST(FormFocus, AFreedFocusedControlLeavesNoActiveControl) {
  TDialog Dialog(nullptr);
  Dialog.MoreButton->SetFocus();
  ASSERT_EQ(Dialog.ActiveControl(), Dialog.MoreButton);
  // The dialog owns this button, so deleting it early also has to take it off the dialog's books;
  // the dialog would otherwise free it again at its own end.
  delete Dialog.MoreButton;
  EXPECT_EQ(Dialog.ActiveControl(), nullptr);
  EXPECT_EQ(Dialog.FindControl("MoreButton"), nullptr);
}

TEST(FormFocus, FreeingAContainerTakesTheFocusInsideItAndLetsItsChildrenGo) {
  TForm Form(nullptr);
  auto* Panel = new TWinControl(&Form);
  // Owner and parent differ here: the form owns both controls, but Button sits inside Panel. The
  // parents are set before SetFocus because a control that is on no form cannot take the focus.
  Panel->SetParent(&Form);
  auto* Button = new TButton(&Form);
  Button->SetParent(Panel);
  Button->SetFocus();
  ASSERT_TRUE(Button->Focused());
  delete Panel;
  EXPECT_EQ(Form.ActiveControl(), nullptr);
  // Deleting the panel does not delete the button, which loses its parent and stays owned by the
  // form.
  EXPECT_EQ(Button->Parent(), nullptr);
  EXPECT_EQ(Form.ControlCount(), 0);
}

TEST(FormFocus, OnlyUsableControlsOfTheFormTakeTheFocus) {
  TDialog Dialog(nullptr);
  TDialog Other(nullptr);
  Dialog.YesButton->SetEnabled(false);
  // Three ways to be unusable follow: a disabled control, a control of another form, and a control
  // with no form at all.
  EXPECT_THROW(Dialog.SetActiveControl(Dialog.YesButton), EInvalidOperation);
  EXPECT_THROW(Dialog.SetActiveControl(Other.List), EInvalidOperation);
  TButton Loose(nullptr);
  EXPECT_THROW(Loose.SetFocus(), EInvalidOperation);
}

TEST(FormFocus, ActiveControlFromTheLayoutIsFocusedFirst) {
  TFocusRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  TDialog Dialog(nullptr, "  ActiveControl = NoButton\n");
  EXPECT_EQ(Dialog.ActiveControl(), Dialog.NoButton);
  Driver.Queue("Enter");
  // Enter presses the focused NoButton and gives 7; had the focus started on List, the default
  // button would have given 6.
  EXPECT_EQ(Dialog.ShowModal(), 7);
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"NoButton"}));
}

TEST(FormBackground, ClicksOnTheFormReachItsOwnEvents) {
  TFocusRecordingDriver Driver;
  TFormDriverScope Scope(&Driver);
  TDialog Dialog(nullptr, "  OnDblClick = MoreClick\n");
  // MoreButton's OnClick is also MoreClick, so the count of 1 below shows as well that a double
  // click on it does not run its click handler.
  Driver.Queue("Click:Dialog DblClick:Dialog DblClick:MoreButton Esc");
  EXPECT_EQ(Dialog.ShowModal(), 7);
  // The form's double click is bound; its click and the button's double click are not.
  EXPECT_EQ(Dialog.MoreClicks, 1);
}

}  // namespace
