/*
 * Feeds layout texts held in string literals to ReadLayout and checks either the resulting
 * component tree or the ELayoutError that comes out. The root objects take part in the reading:
 * BindField receives a component by field name and stores its pointer, and FindMethod turns a
 * handler name into a bound event. Successful reads are checked through those stored pointers, so
 * a test that follows one depends on the binding having worked. Failing reads are checked by exact
 * message and by what the root owns afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/ActnList.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/Menus.h"
#include "rtl/StdCtrls.h"

namespace {

// A form with a few fields and one method, read from whatever layout a test gives it.
class TSampleForm : public TForm {
public:
  using TForm::TForm;

  // These start null and are filled through BindField while the layout is read. They are plain
  // references: the form owns the components, so nothing here deletes them.
  TLabel* Label1 = nullptr;
  TButton* OKButton = nullptr;
  TCheckListBox* List = nullptr;
  TButton* Other = nullptr;
  int Clicks = 0;

  void ButtonClick(TObject*) { ++Clicks; }

  bool BindField(const std::string& FieldName, TComponent* Component) override {
    // The chain stops at the first name that takes the component. If no name does, the result is
    // false, and a layout naming such an object fails with "unknown field", as Cancel does in the
    // fault table.
    return BindLayoutField(FieldName, "Label1", Label1, Component) ||
           BindLayoutField(FieldName, "OKButton", OKButton, Component) ||
           BindLayoutField(FieldName, "List", List, Component) || BindLayoutField(FieldName, "Other", Other, Component);
  }
  TNotifyEvent FindMethod(const std::string& MethodName) override {
    if (SameText(MethodName, "ButtonClick")) return Bind(this, &TSampleForm::ButtonClick);
    // An empty event means there is no such method. The reader reports that as "unknown method",
    // as the misspelt ButtonClik case shows.
    return {};
  }
};

const char SampleLayout[] = R"(object SampleForm: TSampleForm
  Caption = 'Sample'
  ClientWidth = 200
  ClientHeight = 100
  BorderStyle = bsDialog
  Position = poScreenCenter
  Font.Style = [fsBold, fsItalic]
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = '&Name:'
    FocusControl = List
  end
  object OKButton: TButton
    Left = 8
    Top = 60
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    OnClick = ButtonClick
  end
  object List: TCheckListBox
    Left = 60
    Top = 8
    Width = 120
    Height = 40
    Items.Strings = (
      'b'
      'a' + 'c'
      #65)
  end
end
)";

TEST(Layout, CreatesNamesParentsAndBindsEveryObject) {
  TComponent Owner(nullptr);
  // Owner frees the form when it goes out of scope, so the test must not delete it.
  auto* Form = new TSampleForm(&Owner);
  ReadLayout(Form, "Sample.layout", SampleLayout);

  // The test never names the form; the name comes from the object line of the layout.
  EXPECT_EQ(Form->Name(), "SampleForm");
  EXPECT_EQ(Form->Caption(), "Sample");
  EXPECT_EQ(Form->ClientWidth(), 200);
  EXPECT_EQ(Form->BorderStyle(), bsDialog);
  EXPECT_EQ(Form->Position(), poScreenCenter);
  EXPECT_TRUE(Form->Font().Style() == (TFontStyles{fsBold, fsItalic}));

  // Created in layout order, owned by the root, parented by the object they are written in.
  ASSERT_EQ(Form->ComponentCount(), 3);
  EXPECT_EQ(Form->Components(0), Form->Label1);
  EXPECT_EQ(Form->Components(1), Form->OKButton);
  EXPECT_EQ(Form->Components(2), Form->List);
  // The three fields have different classes, so they are gathered as TControl pointers. The ASSERT
  // ends the test at an unbound field, before the pointer is used.
  for (TControl* C : std::vector<TControl*>{Form->Label1, Form->OKButton, Form->List}) {
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->Parent(), Form) << C->Name();
  }
  // A reference to a component written further down.
  EXPECT_EQ(Form->Label1->FocusControl(), Form->List);
  EXPECT_EQ(Form->OKButton->ModalResult(), mrOk);
  // 'a' + 'c' joins into one item, so the list has three entries, not four. #65 is the character
  // code of "A".
  EXPECT_EQ(Form->List->Items().ToVector(), (std::vector<std::string>{"b", "ac", "A"}));
  // The root's font reached the controls that follow it.
  EXPECT_TRUE(Form->OKButton->Font().Style().Contains(fsBold));

  // Checked first because the next line calls the event, which has to hold a handler by then.
  ASSERT_TRUE(Form->OKButton->OnClick);
  Form->OKButton->OnClick(Form->OKButton);
  EXPECT_EQ(Form->Clicks, 1);
}

TEST(Layout, StringsTakeQuotesCharacterCodesAndJoins) {
  // Written is the value exactly as it stands in the layout; Read is the expected string in UTF-8.
  struct TCase {
    const char* Written;
    const char* Read;
  };
  // A quote inside a string is doubled, so '''' reads as a single quote. Codes may be decimal or,
  // after $, hexadecimal: #$41 is 65, "A". Codes above 127 become several bytes: #8364 is U+20AC,
  // stored as E2 82 AC. Pieces join with or without "+", and a "+" may be followed by a line
  // break.
  const TCase Cases[] = {
      {"'plain'", "plain"},
      {"''", ""},
      {"'it''s'", "it's"},
      {"''''", "'"},
      {"'a'#34'b'", "a\"b"},
      {"'a' + #34 + 'b'", "a\"b"},
      {"'first' +\n      'second'", "firstsecond"},
      {"#65#66", "AB"},
      {"#$41", "A"},
      {"#233", "\xC3\xA9"},
      {"#8364", "\xE2\x82\xAC"},
      {"'two  blanks'", "two  blanks"},
      {"'caf\xC3\xA9'", "caf\xC3\xA9"},
  };
  for (const TCase& C : Cases) {
    // A fresh form for each case keeps a caption read earlier from passing for the current one.
    TSampleForm Form(nullptr);
    const std::string Text = std::string("object F: TSampleForm\n  Caption = ") + C.Written + "\nend\n";
    ReadLayout(&Form, "Strings.layout", Text);
    EXPECT_EQ(Form.Caption(), C.Read) << C.Written;
  }
}

TEST(Layout, NumbersIdentifiersAndSets) {
  TSampleForm Form(nullptr);
  ReadLayout(&Form, "Values.layout", R"(object F: TSampleForm
  Left = -12
  Top = +7
  Color = $00C0C0C0
  Font.Color = clRed
  Font.Style = []
  BorderIcons = [biSystemMenu]
end)");
  EXPECT_EQ(Form.Left(), -12);
  EXPECT_EQ(Form.Top(), 7);
  // The three colour bytes are all C0, so this check does not depend on the order of red and blue.
  EXPECT_EQ(Form.Color(), clSilver);
  EXPECT_EQ(Form.Font().Color(), clRed);
  EXPECT_TRUE(Form.Font().Style().Empty());
  EXPECT_TRUE(Form.BorderIcons() == TBorderIcons{biSystemMenu});
}

// Each fault names the layout and the line it is on.
TEST(Layout, FaultsNameLayoutAndLine) {
  // Message is the complete expected text, including the layout name and line number, so rewording
  // a fault means changing the table too.
  struct TCase {
    const char* Text;
    const char* Message;
  };
  const TCase Cases[] = {
      {"object F: TSampleForm\n  object OKButton: TButtn\n  end\nend", "Bad.layout(2): unknown class \"TButtn\""},
      {"object F: TSampleForm\n  object OKButton: TButton\n    Left = 1\n    Captoin = 'OK'\n  end\nend",
       "Bad.layout(4): unknown property \"Captoin\" of TButton"},
      {"object F: TSampleForm\n  Colour = clRed\nend", "Bad.layout(2): unknown property \"Colour\" of TSampleForm"},
      {"object F: TSampleForm\n  Font.Weight = 3\nend",
       "Bad.layout(2): unknown property \"Font.Weight\" of TSampleForm"},
      {"object F: TSampleForm\n\n  object Cancel: TButton\n  end\nend",
       "Bad.layout(3): unknown field \"Cancel\" of TSampleForm"},
      {"object F: TSampleForm\n  object OKButton: TButton\n    OnClick = ButtonClik\n  end\nend",
       "Bad.layout(3): unknown method \"ButtonClik\" of TSampleForm"},
      {"object F: TSampleForm\n  object Label1: TLabel\n    FocusControl = Lst\n  end\nend",
       "Bad.layout(3): unknown component \"Lst\" in FocusControl"},
      {"object F: TOtherForm\nend", "Bad.layout(1): the layout is for TOtherForm, not for TSampleForm"},
      {"object F: TSampleForm\n  object OKButton: TLabel\n  end\nend",
       "Bad.layout(2): component \"OKButton\" is a TLabel, which does not fit the field OKButton"},
      {"object F: TSampleForm\n  object Label1: TLabel\n    FocusControl = Label1\n  end\nend",
       "Bad.layout(3): cannot set FocusControl to Label1: Invalid class typecast"},
      {"object F: TSampleForm\n  object OKButton: TButton\n  end\n  object OKButton: TButton\n  end\nend",
       "Bad.layout(4): A component named OKButton already exists"},
      {"object F: TSampleForm\n  Caption = 12\nend",
       "Bad.layout(2): bad value for Caption of TSampleForm: Layout value is not a string"},
      {"object F: TSampleForm\n  BorderStyle = bsFancy\nend",
       "Bad.layout(2): bad value for BorderStyle of TSampleForm: \"bsFancy\" is not a border style"},
      {"object F: TSampleForm\n  Font.Style = [fsBold, fsHeavy]\nend",
       "Bad.layout(2): bad value for Font.Style of TSampleForm: \"fsHeavy\" is not a font style"},
      // Syntax
      {"", "Bad.layout(1): the layout is empty"},
      {"object F: TSampleForm\n  Caption = 'open\nend", "Bad.layout(2): unterminated string"},
      {"object F: TSampleForm\n  Caption 'x'\nend",
       "Bad.layout(2): expected \"=\" after the property Caption, found \"'\""},
      {"object F: TSampleForm\n  Caption = 'x'\n", "Bad.layout(1): object F has no \"end\""},
      {"object F: TSampleForm\nend\nend", "Bad.layout(3): text after the root object's \"end\""},
      {"object F TSampleForm\nend", "Bad.layout(1): expected \":\" after the object's name F, found \"T\""},
      {"thing F: TSampleForm\nend", "Bad.layout(1): expected \"object\", found \"thing\""},
      {"object F: TSampleForm\n  Caption = 'a' +\nend", "Bad.layout(3): expected a string after \"+\", found \"e\""},
      {"object F: TSampleForm\n  Font.Style = [fsBold fsItalic]\nend",
       "Bad.layout(2): expected \",\" between the members of Font.Style, found \"f\""},
      {"object F: TSampleForm\n  Left = 12px\nend", "Bad.layout(2): expected a number, found \"p\" inside it"},
      {"object F: TSampleForm\n  Caption = #\nend",
       "Bad.layout(2): expected a character code after \"#\", found character #10"},
      {"object F: TSampleForm\n  Caption = #55296\nend", "Bad.layout(2): character code 55296 is not a character"},
      {"object F: TSampleForm\n  object List: TCheckListBox\n    Items.Strings = ('a' 3)\n  end\nend",
       "Bad.layout(3): expected a string or \")\" in the list of Items.Strings, found \"3\""},
      {"object F: TSampleForm\n  Caption = @\nend", "Bad.layout(2): expected a value for Caption, found \"@\""},
  };
  for (const TCase& C : Cases) {
    TSampleForm Form(nullptr);
    try {
      ReadLayout(&Form, "Bad.layout", C.Text);
      // This records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for:\n" << C.Text;
    } catch (const ELayoutError& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Text;
    }
  }
}

// The fault comes after a complete, valid button. A count of zero therefore shows that the whole
// text is checked for syntax before the first component is created.
TEST(Layout, SyntaxFaultCreatesNothing) {
  TSampleForm Form(nullptr);
  EXPECT_THROW(
      ReadLayout(&Form, "Bad.layout", "object F: TSampleForm\n  object OKButton: TButton\n  end\n  Left = \nend"),
      ELayoutError);
  EXPECT_EQ(Form.ComponentCount(), 0);
}

TEST(Layout, ComponentsMadeBeforeAFaultStayOwnedByTheRoot) {
  // Held by pointer so that the form can be destroyed at a chosen point, inside the test.
  auto Form = std::make_unique<TSampleForm>(nullptr);
  EXPECT_THROW(ReadLayout(Form.get(), "Bad.layout",
                          "object F: TSampleForm\n  object OKButton: TButton\n  end\n  object X: TButton\n  end\nend"),
               ELayoutError);
  // Both buttons exist (the second failed at its field) and go with the form.
  EXPECT_EQ(Form->ComponentCount(), 2);
  // The first button was already bound when X failed, so the field stays set after the exception.
  EXPECT_EQ(Form->OKButton, Form->Components(0));
  // Destroys the form together with both buttons, including X, which no field refers to.
  Form.reset();
}

TEST(Layout, SecondRootOfTheSameOwnerGetsAFreeName) {
  // The clash arises because all the forms share this owner and read the same object name. The
  // first keeps the plain name and later ones get _1 and _2.
  TComponent Owner(nullptr);
  std::vector<TSampleForm*> Forms;
  for (int I = 0; I < 3; ++I) {
    Forms.push_back(new TSampleForm(&Owner));
    ReadLayout(Forms.back(), "Sample.layout", SampleLayout);
  }
  EXPECT_EQ(Forms[0]->Name(), "SampleForm");
  EXPECT_EQ(Forms[1]->Name(), "SampleForm_1");
  EXPECT_EQ(Forms[2]->Name(), "SampleForm_2");
  // The name is free again once its holder is gone.
  delete Forms[0];
  // With SampleForm_1 and SampleForm_2 still alive, the new form gets the plain name back rather
  // than the next number.
  auto* Again = new TSampleForm(&Owner);
  ReadLayout(Again, "Sample.layout", SampleLayout);
  EXPECT_EQ(Again->Name(), "SampleForm");
}

// OKButton asks for position 2 while it is still the only child, so the numbers can only be
// honoured after the other two exist. Written as 2, 0, 1, they must give the focus order Other,
// List, OKButton.
TEST(Layout, TabOrdersWrittenOutOfOrderAreSortedOnceAllExist) {
  TSampleForm Form(nullptr);
  ReadLayout(&Form, "Tabs.layout", R"(object F: TSampleForm
  object OKButton: TButton
    TabOrder = 2
  end
  object Other: TButton
    TabOrder = 0
  end
  object List: TCheckListBox
    TabOrder = 1
  end
end)");
  EXPECT_EQ(Form.List->TabOrder(), 1);
  EXPECT_EQ(Form.Other->TabOrder(), 0);
  EXPECT_EQ(Form.OKButton->TabOrder(), 2);
  EXPECT_EQ(Form.FocusOrder(), (std::vector<TWinControl*>{Form.Other, Form.List, Form.OKButton}));
}

class TCustomThing : public TComponent {
public:
  using TComponent::TComponent;
  std::string Text;
  // Returning true marks the property as handled. Other names go on to the base class, which keeps
  // inherited properties readable.
  bool ReadProperty(const std::string& PropName, const TLayoutValue& Value, TLayoutContext& Context) override {
    if (SameText(PropName, "Text")) {
      Text = Value.AsString();
      return true;
    }
    return TComponent::ReadProperty(PropName, Value, Context);
  }
};

// A root that is not a form, with a single field for the component class registered by the test
// below.
class TThingModule : public TDataModule {
public:
  using TDataModule::TDataModule;
  TCustomThing* Thing = nullptr;
  bool BindField(const std::string& FieldName, TComponent* Component) override {
    return BindLayoutField(FieldName, "Thing", Thing, Component);
  }
};

TEST(Layout, RegisteredClassesAreCreatedByNameIgnoringCase) {
  // Holds only as long as nothing earlier in the process has registered this name.
  EXPECT_EQ(FindComponentClass("TCustomThing"), nullptr);
  RegisterComponentClass("TCustomThing", &CreateComponentOf<TCustomThing>);
  EXPECT_NE(FindComponentClass("tcustomthing"), nullptr);
  TThingModule Module(nullptr);
  // The class is written in lower case here, so creating Thing depends on the lookup ignoring
  // case.
  ReadLayout(&Module, "Thing.layout",
             "object M: TThingModule\n  Left = 5\n  object Thing: tcustomthing\n    Text = 'x'\n  end\nend");
  ASSERT_NE(Module.Thing, nullptr);
  EXPECT_EQ(Module.Thing->Text, "x");
  // For a data module, Left in the layout ends up in DesignLeft.
  EXPECT_EQ(Module.DesignLeft(), 5);
  // Registration refuses a name that is not an identifier, and likewise a null factory.
  EXPECT_THROW(RegisterComponentClass("not a name", &CreateComponentOf<TCustomThing>), EArgumentError);
  EXPECT_THROW(RegisterComponentClass("TNull", nullptr), EArgumentError);
}

TEST(Layout, RuntimeClassesAreRegistered) {
  for (const char* Name :
       {"TLabel", "TButton", "TCheckListBox", "TAction", "TActionList", "TMenuItem", "TPopupMenu", "TMainMenu"}) {
    const TComponentFactory Factory = FindComponentClass(Name);
    ASSERT_NE(Factory, nullptr) << Name;
    // Owns the component made on the next line, which is thus freed at the end of each pass.
    TComponent Owner(nullptr);
    // Catches a factory registered under the name of another class.
    EXPECT_EQ(Factory(&Owner)->ClassName(), Name);
  }
}

// A data module in the shape of a command module: the action and menu classes read their
// own properties; the reader nests, references and binds them.
class TCommandModule : public TDataModule {
public:
  using TDataModule::TDataModule;
  TActionList* ActionList1 = nullptr;
  TAction* RunCmd = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* RunItem = nullptr;
  int Runs = 0;
  void RunCmdExecute(TObject*) { ++Runs; }

  bool BindField(const std::string& FieldName, TComponent* Component) override {
    // Objects nested deeper are bound here as well: RunCmd sits inside ActionList1 and RunItem
    // inside PopupMenu1, yet both are fields of the module.
    return BindLayoutField(FieldName, "ActionList1", ActionList1, Component) ||
           BindLayoutField(FieldName, "RunCmd", RunCmd, Component) ||
           BindLayoutField(FieldName, "PopupMenu1", PopupMenu1, Component) ||
           BindLayoutField(FieldName, "RunItem", RunItem, Component);
  }
  TNotifyEvent FindMethod(const std::string& MethodName) override {
    if (SameText(MethodName, "RunCmdExecute")) return Bind(this, &TCommandModule::RunCmdExecute);
    return {};
  }
};

TEST(Layout, DataModuleWithActionsAndMenus) {
  TCommandModule Module(nullptr);
  ReadLayout(&Module, "Cmd.layout", R"(object CommandModule: TCommandModule
  Left = 200
  Top = 100
  Height = 150
  Width = 215
  object ActionList1: TActionList
    object RunCmd: TAction
      Category = 'Project'
      Caption = 'Run...'
      OnExecute = RunCmdExecute
    end
  end
  object PopupMenu1: TPopupMenu
    object RunItem: TMenuItem
      Action = RunCmd
    end
  end
end)");
  ASSERT_NE(Module.RunItem, nullptr);
  EXPECT_EQ(Module.RunCmd->ActionList(), Module.ActionList1);
  // An item written directly inside a popup menu hangs under the menu's root item, Items, not
  // under the menu component itself.
  EXPECT_EQ(Module.RunItem->Parent(), Module.PopupMenu1->Items());
  EXPECT_EQ(Module.RunItem->Action(), Module.RunCmd);
  // The layout gives RunItem no caption; the text comes from the action it is linked to.
  EXPECT_EQ(Module.RunItem->Caption(), "Run...");
  // RunItem has no click handler in the layout, so the click reaches RunCmdExecute through RunCmd
  // and its OnExecute, raising Runs from 0 to 1.
  Module.RunItem->Click();
  EXPECT_EQ(Module.Runs, 1);
  EXPECT_EQ(Module.DesignWidth(), 215);
}

}  // namespace
