/*
 * Tests the Warnings and About dialogs as their layouts build them, then drives them with scripted
 * input. The first tests of each fixture compare frame, controls, fonts and texts with fixed
 * values. The others queue words such as "Tab" or "Click:OKButton" before ShowModal, which takes
 * them one by one, and then check the result, the focus seen before each input, the checks and the
 * dialogs left behind. An About dialog opened from the Warnings dialog takes its input from the
 * same queue, so one script can run through both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/ScriptedDriver.h"
#include "expert/NoWarnAbout.h"
#include "expert/NoWarnForm.h"
#include "rtl/Application.h"
#include "rtl/Layout.h"
#include "testsupport/ComponentTestSupport.h"

#include "NoWarnFormLayout.h"  // generated from the layout

namespace {

// Finds the About dialogs among the components Owner owns, in component order. Closed ones are
// included, because closing hides an About dialog but does not free it.
std::vector<TAboutWarnDlg*> AboutDialogs(const TComponent& Owner) {
  std::vector<TAboutWarnDlg*> Found;
  for (int I = 0; I < Owner.ComponentCount(); ++I)
    if (auto* About = dynamic_cast<TAboutWarnDlg*>(Owner.Components(I))) Found.push_back(About);
  return Found;
}

struct TExpectedControl {
  const char* Name;
  const char* Class;
  int Left, Top, Width, Height;
  const char* Caption;  // null: checked on its own
  int TabOrder;         // -1: takes no focus
};

// Both dialogs share these settings and a client height of 214; name, caption and width are what
// differ.
void ExpectDialogFrame(const TForm& Form, const char* Name, const char* Caption, int ClientWidth) {
  EXPECT_EQ(Form.Name(), Name);
  EXPECT_EQ(Form.Caption(), Caption);
  EXPECT_EQ(Form.BorderStyle(), bsDialog);
  EXPECT_TRUE(Form.HasCloseBox());
  EXPECT_FALSE(Form.HasMinimizeBox());
  EXPECT_FALSE(Form.HasMaximizeBox());
  EXPECT_FALSE(Form.IsResizable());
  EXPECT_EQ(Form.ClientWidth(), ClientWidth);
  EXPECT_EQ(Form.ClientHeight(), 214);
  EXPECT_EQ(Form.Position(), poScreenCenter);
  EXPECT_EQ(Form.Color(), clBtnFace);
  EXPECT_EQ(Form.Font().Name(), "MS Sans Serif");
  EXPECT_EQ(Form.Font().Size(), 8);
  // 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67, rounded to 11. The minus sign marks a
  // character height rather than a cell height.
  EXPECT_EQ(Form.Font().Height(), -11);
  EXPECT_EQ(Form.Font().Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(Form.Font().Color(), clWindowText);
  EXPECT_TRUE(Form.Font().Style().Empty());
  EXPECT_EQ(Form.PixelsPerInch(), 96);
  EXPECT_EQ(Form.TextHeight(), 13);
  EXPECT_FALSE(Form.Visible());
}

// The controls in the order the layout creates them, with the table's values.
void ExpectControls(const TForm& Form, const std::vector<TExpectedControl>& Expected) {
  // Must be an ASSERT: with fewer components than rows the loop would index past the last one. It
  // returns from this helper alone, and the calling test goes on.
  ASSERT_EQ(Form.ComponentCount(), static_cast<int>(Expected.size()));
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    const TExpectedControl& E = Expected[I];
    auto* C = dynamic_cast<TControl*>(Form.Components(static_cast<int>(I)));
    ASSERT_NE(C, nullptr) << E.Name;
    EXPECT_EQ(C->Name(), E.Name);
    EXPECT_EQ(C->ClassName(), E.Class) << E.Name;
    EXPECT_EQ(C->Parent(), &Form) << E.Name;
    EXPECT_EQ(C->Left(), E.Left) << E.Name;
    EXPECT_EQ(C->Top(), E.Top) << E.Name;
    EXPECT_EQ(C->Width(), E.Width) << E.Name;
    EXPECT_EQ(C->Height(), E.Height) << E.Name;
    if (E.Caption) {
      EXPECT_EQ(C->Caption(), E.Caption) << E.Name;
    }
    EXPECT_TRUE(C->Enabled() && C->Visible()) << E.Name;
    auto* W = dynamic_cast<TWinControl*>(C);
    // A label is no TWinControl and has no tab order, so it is compared as -1, the value its row
    // holds.
    EXPECT_EQ(W ? W->TabOrder() : -1, E.TabOrder) << E.Name;
    if (W) {
      EXPECT_TRUE(W->TabStop()) << E.Name;
    }
  }
}

// Shows the Warnings dialog under a scripted driver. The order of the members matters: Scope takes
// the address of Driver and Form comes last, so the form is destroyed while both still exist.
class WarningsDialog : public ::testing::Test {
protected:
  WarningsDialog() : Scope(&Driver) {}
  // Queues the words and runs the dialog until one of them closes it. A script that ends too early
  // makes ShowModal throw EInputError.
  int Run(const char* Words) {
    Driver.Queue(Words);
    return Form->ShowModal();
  }
  // Notes the focus before each input the Warnings dialog takes.
  TFocusRecordingDriver Driver{"TWarnngForm"};
  TFormDriverScope Scope;
  std::unique_ptr<TWarnngForm> Form = std::make_unique<TWarnngForm>(Application);
};

// The form's own click events are empty. The handler named FormDblClick is attached to the About
// button instead, as the control test below checks.
TEST_F(WarningsDialog, FormSettings) {
  ExpectDialogFrame(*Form, "WarnngForm", "Warnings", 257);
  EXPECT_EQ(Form->Owner(), Application);
  EXPECT_FALSE(Form->OnDblClick);
  EXPECT_FALSE(Form->OnClick);
}

TEST_F(WarningsDialog, ControlsAsTheTableSays) {
  // The list is created fourth but has tab order 0, so the focus starts there.
  ExpectControls(*Form, {
                            {"Label1", "TLabel", 8, 8, 91, 13, "Compiler &Warnings:", -1},
                            {"OKButton", "TButton", 96, 180, 75, 25, "OK", 2},
                            {"CancelButton", "TButton", 176, 180, 75, 25, "Cancel", 3},
                            {"WarningsList", "TCheckListBox", 8, 32, 241, 129, "", 0},
                            {"AboutButton", "TButton", 16, 180, 75, 25, "&About...", 1},
                        });
  // The layout reader has to bind each field to the very component it created, not merely to one
  // with the same settings.
  EXPECT_EQ(Form->Label1, Form->Components(0));
  EXPECT_EQ(Form->OKButton, Form->Components(1));
  EXPECT_EQ(Form->CancelButton, Form->Components(2));
  EXPECT_EQ(Form->WarningsList, Form->Components(3));
  EXPECT_EQ(Form->AboutButton, Form->Components(4));

  EXPECT_EQ(Form->Label1->FocusControl(), Form->WarningsList);
  EXPECT_TRUE(Form->Label1->AutoSize());
  EXPECT_EQ(Form->Label1->Accelerator(), 'W');

  EXPECT_TRUE(Form->OKButton->Default());
  EXPECT_FALSE(Form->OKButton->Cancel());
  EXPECT_EQ(Form->OKButton->ModalResult(), mrOk);
  EXPECT_FALSE(Form->OKButton->OnClick);

  EXPECT_TRUE(Form->CancelButton->Cancel());
  EXPECT_FALSE(Form->CancelButton->Default());
  EXPECT_EQ(Form->CancelButton->ModalResult(), mrCancel);

  EXPECT_FALSE(Form->AboutButton->Default() || Form->AboutButton->Cancel());
  EXPECT_EQ(Form->AboutButton->ModalResult(), mrNone);
  EXPECT_EQ(Form->AboutButton->Accelerator(), 'A');
  // Compares the bound object as well as the method, so a handler bound to another form would not
  // match.
  EXPECT_TRUE(Form->AboutButton->OnClick == Bind(Form.get(), &TWarnngForm::FormDblClick));

  EXPECT_EQ(Form->FindDefaultButton(), Form->OKButton);
  EXPECT_EQ(Form->FindCancelButton(), Form->CancelButton);
  // Across the bottom: About, OK, Cancel.
  EXPECT_LT(Form->AboutButton->Left(), Form->OKButton->Left());
  EXPECT_LT(Form->OKButton->Left(), Form->CancelButton->Left());
}

// A control with a font of its own would stop following the form's, even if the two looked alike,
// so both the flag and the values are checked.
TEST_F(WarningsDialog, EveryControlUsesTheFormsFont) {
  for (int I = 0; I < Form->ControlCount(); ++I) {
    const TControl* C = Form->Controls(I);
    EXPECT_TRUE(C->ParentFont()) << C->Name();
    EXPECT_TRUE(C->Font().SameAs(Form->Font())) << C->Name();
  }
}

// The order matters beyond looks: the command that opens this dialog uses the row number as the
// element number in the project's warning set. A sorted list would tie the checks to the wrong
// warnings.
TEST_F(WarningsDialog, TheListShowsTheSixWarningsUncheckedAndUnsorted) {
  const TCheckListBox* List = Form->WarningsList;
  EXPECT_EQ(List->Items().ToVector(),
            (std::vector<std::string>{"Deprecated symbol", "Library symbol", "Platform symbol", "Library unit",
                                      "Platform unit", "Depecated unit"}));
  EXPECT_EQ(List->Items()[5], "Depecated unit");
  for (int I = 0; I < List->Items().Count(); ++I) EXPECT_FALSE(List->Checked(I)) << I;
  // Six rows of 13 pixels come to 78, well within the list's height of 129.
  EXPECT_EQ(List->ItemHeight(), 13);
  EXPECT_FALSE(List->Sorted());
  EXPECT_EQ(List->ItemIndex(), -1);
  // Tall enough for all six without scrolling.
  EXPECT_GE(List->VisibleItemCount(), 6);
}

TEST_F(WarningsDialog, FocusWalksListAboutOkCancelAndStartsInTheList) {
  EXPECT_EQ(Form->FocusOrder(),
            (std::vector<TWinControl*>{Form->WarningsList, Form->AboutButton, Form->OKButton, Form->CancelButton}));
  // Six inputs give six entries in Focus, each noted before its input acts. Four Tabs go from the
  // list round to the list again, Shift+Tab steps back to Cancel, and Esc is taken there.
  EXPECT_EQ(Run("Tab Tab Tab Tab Shift+Tab Esc"), mrCancel);
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"WarningsList", "AboutButton", "OKButton", "CancelButton",
                                                    "WarningsList", "CancelButton"}));
}

TEST_F(WarningsDialog, ResultsOfEachWayOut) {
  struct TCase {
    const char* Words;
    int Result;
  };
  const TCase Cases[] = {
      {"Enter", mrOk},  // focus in the list: the default button
      {"Esc", mrCancel},
      {"Close", mrCancel},
      {"Click:OKButton", mrOk},
      {"Click:CancelButton", mrCancel},
      {"Tab Tab Enter", mrOk},          // the focused OK button
      {"Tab Tab Tab Enter", mrCancel},  // the focused Cancel button
      {"Tab Tab Tab Space", mrCancel},
      {"Tab Tab Space", mrOk},
  };
  for (const TCase& C : Cases) {
    // A new dialog for each case, so the focus starts in the list again and "Tab Tab" does reach
    // the OK button.
    auto Fresh = std::make_unique<TWarnngForm>(Application);
    Driver.Queue(C.Words);
    EXPECT_EQ(Fresh->ShowModal(), C.Result) << C.Words;
    // An empty queue shows that the last word, and none before it, closed the dialog.
    EXPECT_EQ(Driver.Pending(), 0) << C.Words;
    EXPECT_TRUE(AboutDialogs(*Fresh).empty()) << C.Words;
  }
  EXPECT_TRUE(IsPositiveResult(mrOk));
  EXPECT_FALSE(IsPositiveResult(mrCancel));
}

TEST_F(WarningsDialog, AltWFocusesTheListAndAltAOpensAbout) {
  // Eight words give seven focus entries, because the first Enter goes to the About dialog. Alt+W
  // moves the focus from OK to the list, and after About closes the list still has it.
  EXPECT_EQ(Run("Tab Tab Alt+W Alt+A Enter Alt+W Down Enter"), mrOk);
  // About's accelerator presses it and leaves the focus in the list.
  EXPECT_EQ(Driver.Focus, (std::vector<std::string>{"WarningsList", "AboutButton", "OKButton", "WarningsList",
                                                    "WarningsList", "WarningsList", "WarningsList"}));
  // The list has no current row before the dialog is shown, yet one Down ends on row 1: the count
  // starts from row 0.
  EXPECT_EQ(Form->WarningsList->ItemIndex(), 1);
  EXPECT_EQ(AboutDialogs(*Form).size(), 1u);
}

// The first Enter closes About through its default button. The second reaches the Warnings dialog,
// where OK is the default.
TEST_F(WarningsDialog, AltAEnterEnterShowsAboutThenIsOk) {
  EXPECT_EQ(Run("Alt+A Enter Enter"), mrOk);
  EXPECT_EQ(AboutDialogs(*Form).size(), 1u);
  EXPECT_EQ(Driver.Pending(), 0);
}

TEST_F(WarningsDialog, ChecksToggleByKeyAndByClick) {
  // Three Spaces check rows 0, 1 and 2, and Home with Space unchecks row 0. The clicks check row
  // 5, then check row 4 and uncheck it again, which leaves 1, 2 and 5.
  Run("Space Down Space Down Space Home Space Click:WarningsList:5 Click:WarningsList:4 Click:WarningsList:4 Enter");
  std::vector<bool> Checks;
  for (int I = 0; I < 6; ++I) Checks.push_back(Form->WarningsList->Checked(I));
  EXPECT_EQ(Checks, (std::vector<bool>{false, true, true, false, false, true}));
}

TEST_F(WarningsDialog, AboutLeavesTheChecksAndTheFocusOrderAsTheyWere) {
  Form->WarningsList->SetChecked(1, true);
  Form->WarningsList->SetChecked(4, true);
  // Twelve words, of which the first Enter and the first Esc go to About, leave ten focus entries.
  // Alt+A keeps the focus in the list, while the click moves it to the About button, so the next
  // Tab goes from there to OK.
  EXPECT_EQ(Run("Down Down Alt+A Enter Shift+Tab Shift+Tab Click:AboutButton Esc Tab Tab Tab Esc"), mrCancel);
  EXPECT_EQ(Driver.Focus,
            (std::vector<std::string>{"WarningsList", "WarningsList", "WarningsList", "WarningsList", "CancelButton",
                                      "OKButton", "AboutButton", "OKButton", "CancelButton", "WarningsList"}));
  EXPECT_EQ(Form->WarningsList->ItemIndex(), 2);
  for (int I = 0; I < 6; ++I) EXPECT_EQ(Form->WarningsList->Checked(I), I == 1 || I == 4) << I;
}

TEST_F(WarningsDialog, AboutThreeTimesMakesThreeDialogsFreedWithTheWarningsDialog) {
  // About is closed in three ways, by Enter, Esc and a click on its button. Each opening makes a
  // new dialog, and the second and third get a numbered name because the earlier ones still exist
  // under the same owner.
  EXPECT_EQ(Run("Click:AboutButton Enter Alt+A Esc Click:AboutButton Click:Button1 Click:OKButton"), mrOk);
  const std::vector<TAboutWarnDlg*> Abouts = AboutDialogs(*Form);
  ASSERT_EQ(Abouts.size(), 3u);
  EXPECT_EQ(Driver.ShownForms(),
            (std::vector<std::string>{"WarnngForm", "AboutWarnDlg", "AboutWarnDlg_1", "AboutWarnDlg_2"}));
  // Notes the names of the dialogs as they are freed. It has to be registered with each dialog
  // before the form is reset.
  TFreeWatch Watcher;
  for (TAboutWarnDlg* About : Abouts) {
    EXPECT_EQ(About->Owner(), Form.get());
    EXPECT_FALSE(About->Visible());  // closed, kept, hidden
    About->FreeNotification(&Watcher);
  }
  // The form frees the components it owns from the last to the first, hence the reversed names.
  Form.reset();
  EXPECT_EQ(Watcher.Freed, (std::vector<std::string>{"AboutWarnDlg_2", "AboutWarnDlg_1", "AboutWarnDlg"}));
}

TEST_F(WarningsDialog, DoubleClickOnTheBackgroundDoesNothing) {
  EXPECT_EQ(Run("DblClick:WarnngForm Click:WarnngForm DblClick:WarnngForm Esc"), mrCancel);
  EXPECT_TRUE(AboutDialogs(*Form).empty());
  EXPECT_EQ(Driver.ShownForms(), (std::vector<std::string>{"WarnngForm"}));
}

// Alt+A opens About and the queue is then empty. The error rises out of About's modal loop and
// through that of the Warnings dialog, and both must be hidden on the way. About still exists
// afterwards, owned by the form.
TEST_F(WarningsDialog, RunningOutOfInputInsideAboutNamesAboutAndClosesBoth) {
  Driver.Queue("Alt+A");
  try {
    Form->ShowModal();
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_EQ(E.Message(),
              "Dialog \"Tavrin Warning Expert\" (AboutWarnDlg) is waiting for input, but no keys are queued");
  }
  EXPECT_FALSE(Form->Visible());
  ASSERT_EQ(AboutDialogs(*Form).size(), 1u);
  EXPECT_FALSE(AboutDialogs(*Form)[0]->Visible());
  // No form may stay registered with the screen after the error.
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(WarningsDialog, RunningOutOfInputNamesTheWarningsDialog) {
  Driver.Queue("Tab");
  try {
    Form->ShowModal();
    FAIL();
  } catch (const EInputError& E) {
    EXPECT_EQ(E.Message(), "Dialog \"Warnings\" (WarnngForm) is waiting for input, but no keys are queued");
  }
  EXPECT_FALSE(Form->Visible());
}

// The fixture's form already holds the plain name under Application, so the second one gets a
// suffix. Scripts address a form by this name, as the double click here does.
TEST_F(WarningsDialog, EachDialogOfApplicationGetsItsOwnName) {
  TWarnngForm Second(Application);
  EXPECT_EQ(Second.Name(), "WarnngForm_1");
  Driver.Queue("DblClick:WarnngForm_1 Esc");
  EXPECT_EQ(Second.ShowModal(), mrCancel);
}

// A fault in the layout names the layout and its line, found from the text itself.
TEST_F(WarningsDialog, FaultsInTheLayoutNameItsLine) {
  // The tests spoil a copy of the real layout text one place at a time, so the expected line can
  // be worked out from the text and needs no update when the layout changes.
  const std::string Text(NoWarnFormLayout, NoWarnFormLayoutSize);
  struct TCase {
    const char* From;
    const char* To;
    const char* Fault;
  };
  const TCase Cases[] = {
      {"object CancelButton: TButton", "object CancelButton: TBotton", "unknown class \"TBotton\""},
      {"Caption = 'Cancel'", "Captoin = 'Cancel'", "unknown property \"Captoin\" of TButton"},
      {"object AboutButton: TButton", "object AbootButton: TButton", "unknown field \"AbootButton\" of TWarnngForm"},
      {"OnClick = FormDblClick", "OnClick = FormDoubleClick", "unknown method \"FormDoubleClick\" of TWarnngForm"},
      {"FocusControl = WarningsList", "FocusControl = WarningList",
       "unknown component \"WarningList\" in FocusControl"},
  };
  for (const TCase& C : Cases) {
    const std::size_t At = Text.find(C.From);
    ASSERT_NE(At, std::string::npos) << C.From;
    std::string Broken = Text;
    Broken.replace(At, std::string_view(C.From).size(), C.To);
    const long Line = 1 + std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(At), '\n');
    TWarnngForm Target(nullptr);
    // The constructor has already filled the form from the intact layout. Those components go
    // first, so that the spoilt text is read into an empty form.
    Target.DestroyComponents();
    try {
      ReadLayout(&Target, "NoWarnForm.layout", Broken);
      // Reached when the reader accepts the spoilt text. ADD_FAILURE records that and lets the
      // remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << C.To;
    } catch (const ELayoutError& E) {
      EXPECT_EQ(E.Message(), "NoWarnForm.layout(" + std::to_string(Line) + "): " + C.Fault);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The About dialog

class AboutDialog : public ::testing::Test {
protected:
  AboutDialog() : Scope(&Driver) {}
  TScriptedDriver Driver;
  TFormDriverScope Scope;
  TForm Owner{nullptr};
  // Freed by Owner, which is declared first and owns it, so the fixture needs no delete.
  TAboutWarnDlg* About = new TAboutWarnDlg(&Owner);
};

TEST_F(AboutDialog, FormSettings) {
  ExpectDialogFrame(*About, "AboutWarnDlg", "Tavrin Warning Expert", 350);
  EXPECT_EQ(About->Owner(), &Owner);
}

TEST_F(AboutDialog, ControlsAsTheTableSays) {
  // The four null captions are long texts, checked in the Texts test instead.
  ExpectControls(*About, {
                             {"Label1", "TLabel", 105, 16, 139, 13, "Tavrin 6 Warning Expert", -1},
                             {"Label2", "TLabel", 8, 40, 329, 41, nullptr, -1},
                             {"Label3", "TLabel", 8, 82, 329, 41, nullptr, -1},
                             {"Label4", "TLabel", 8, 124, 329, 33, nullptr, -1},
                             {"Label5", "TLabel", 8, 156, 329, 21, nullptr, -1},
                             {"Button1", "TButton", 137, 185, 75, 25, "OK", 0},
                         });
  EXPECT_EQ(About->Label1, About->Components(0));
  EXPECT_EQ(About->Label5, About->Components(4));
  EXPECT_EQ(About->Button1, About->Components(5));
  EXPECT_TRUE(About->Button1->Default());
  // Being both the default and the cancel button makes Enter and Esc press the same button, so
  // both give mrOk.
  EXPECT_TRUE(About->Button1->Cancel());
  EXPECT_EQ(About->Button1->ModalResult(), mrOk);
  EXPECT_EQ(About->FocusOrder(), (std::vector<TWinControl*>{About->Button1}));
  for (TLabel* L : {About->Label1, About->Label2, About->Label3, About->Label4, About->Label5}) {
    EXPECT_EQ(L->FocusControl(), nullptr) << L->Name();
    EXPECT_EQ(L->Accelerator(), 0) << L->Name();
  }
}

TEST_F(AboutDialog, Texts) {
  EXPECT_EQ(About->Label2->Caption(),
            "Use this Tavrin 6 add-on to enable and disable 'Library', 'Platform', and 'Deprecated\" warnings on a "
            "per-project basis. Uncheck any warning you do not want reported by the compiler.");
  EXPECT_EQ(About->Label3->Caption(),
            "This expert modifies your project's .tof and .cfg files which allows you to disable these warnings when "
            "using both the IDE and the command line compiler.");
  EXPECT_EQ(About->Label4->Caption(),
            "This expert is unsupported.  Please back-up any projects before opening them in Tavrin with this expert "
            "installed.");
  // The wording of this label is left open; it has to be there and fit on one line, without a
  // break of its own.
  const std::string Credits = About->Label5->Caption();
  EXPECT_FALSE(Credits.empty());
  EXPECT_EQ(Credits.find('\n'), std::string::npos);
  // One line of 329 pixels holds about 40 characters of the 8-point font at its widest.
  EXPECT_LE(Credits.size(), 40u);
}

TEST_F(AboutDialog, TheTitleAloneIsBold) {
  // Bold text needs a font of its own, so the title no longer follows the form's. The lines below
  // check that the other font values still equal the form's.
  EXPECT_FALSE(About->Label1->ParentFont());
  EXPECT_TRUE(About->Label1->Font().Style() == TFontStyles{fsBold});
  EXPECT_EQ(About->Label1->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(About->Label1->Font().Height(), -11);
  EXPECT_EQ(About->Label1->Font().Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(About->Label1->Font().Color(), clWindowText);
  EXPECT_TRUE(About->Label1->AutoSize());
  for (TLabel* L : {About->Label2, About->Label3, About->Label4, About->Label5}) {
    EXPECT_TRUE(L->ParentFont()) << L->Name();
    EXPECT_TRUE(L->Font().Style().Empty()) << L->Name();
    EXPECT_FALSE(L->AutoSize()) << L->Name();
    EXPECT_TRUE(L->WordWrap()) << L->Name();
  }
  EXPECT_TRUE(About->Button1->Font().SameAs(About->Font()));
}

// The close box presses no button, so it gives mrCancel although Esc gives mrOk.
TEST_F(AboutDialog, EnterEscAndOkGiveOkTheCloseBoxCancel) {
  struct TCase {
    const char* Words;
    int Result;
  };
  const TCase Cases[] = {{"Enter", mrOk}, {"Esc", mrOk}, {"Click:Button1", mrOk}, {"Space", mrOk}, {"Close", mrCancel}};
  // The same dialog is shown five times, so each round also checks that it can be opened again
  // after closing.
  for (const TCase& C : Cases) {
    Driver.Queue(C.Words);
    EXPECT_EQ(About->ShowModal(), C.Result) << C.Words;
    EXPECT_FALSE(About->Visible());
  }
}

}  // namespace
