// Pictures of forms: the package's two dialogs drawn by `tavrin --snapshot`, read back and held
// against the form model, and the SVG writer's own rules on forms made here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "drivers/SvgSnapshot.h"
#include "host/Ide.h"
#include "rtl/CheckLst.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"
#include "rtl/StdCtrls.h"
#include "testsupport/TestSupport.h"

namespace {

// Just enough XML to read the pictures back: elements, attributes, text and the five entities.
// Anything that is not well formed (a tag closed out of order, an unquoted value) fails.
struct TXmlNode {
  // Empty for a piece of text that stood after a child element.
  std::string Name;
  std::map<std::string, std::string> Attrs;
  std::vector<TXmlNode> Children;
  std::string Text;  // the text directly inside, pieces joined

  // A missing attribute reads the same as an empty one, which is how the tests below check that
  // one was not written.
  std::string Attr(const std::string& Key) const {
    const auto It = Attrs.find(Key);
    return It == Attrs.end() ? std::string() : It->second;
  }
  // A missing attribute makes stod throw, which fails the test instead of passing for a zero.
  double Number(const std::string& Key) const { return std::stod(Attr(Key)); }
  // Every text below, in document order.
  std::string AllText() const {
    // Taking the own text first is document order, because the reader puts into Text only what
    // precedes the first child. From "a<b>c</b>d" come Text "a", the child b and a nameless child
    // "d", joined as "acd".
    std::string S = Text;
    for (const TXmlNode& C : Children) S += C.AllText();
    return S;
  }
  // Visits this node first and then each subtree, so searches built on it include the node they
  // are called on.
  void Walk(const std::function<void(const TXmlNode&)>& Visit) const {
    Visit(*this);
    for (const TXmlNode& C : Children) C.Walk(Visit);
  }
  // Gives the first match in document order, or null. The pointer leads into this tree and holds
  // only while the tree is neither changed nor destroyed.
  const TXmlNode* FindById(const std::string& Id) const {
    const TXmlNode* Found = nullptr;
    Walk([&](const TXmlNode& N) {
      if (!Found && N.Attr("id") == Id) Found = &N;
    });
    return Found;
  }
  // Class is compared with the whole attribute, and an empty one accepts any element of that name.
  // The pointers are in document order and live no longer than the tree.
  std::vector<const TXmlNode*> All(const std::string& Element, const std::string& Class = {}) const {
    std::vector<const TXmlNode*> Out;
    Walk([&](const TXmlNode& N) {
      if (N.Name == Element && (Class.empty() || N.Attr("class") == Class)) Out.push_back(&N);
    });
    return Out;
  }
};

// A recursive descent over one position: each step leaves FPos just behind what it has read, and
// the first error throws. The text is held by reference and has to outlive the reader.
class TXmlReader {
public:
  explicit TXmlReader(const std::string& Text) : FText(Text) {}

  TXmlNode Read() {
    Skip();
    // Declarations and comments are accepted here only, before the root. Inside an element a
    // "<!--" fails, because "!" cannot begin a name.
    while (Starts("<?") || Starts("<!--")) {
      const std::size_t End = FText.find(Starts("<?") ? "?>" : "-->", FPos);
      if (End == std::string::npos) Fail("an unclosed declaration");
      // End is at the first character of the closing mark, which is two long for "?>" and three
      // for "-->".
      FPos = End + (FText[End] == '?' ? 2 : 3);
      Skip();
    }
    TXmlNode Root = Element();
    Skip();
    if (FPos != FText.size()) Fail("text after the root element");
    return Root;
  }

private:
  [[noreturn]] void Fail(const std::string& What) const {
    throw std::runtime_error("SVG is not well formed at byte " + std::to_string(FPos) + ": " + What);
  }
  bool Starts(const char* S) const { return FText.compare(FPos, std::char_traits<char>::length(S), S) == 0; }
  void Skip() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
  }
  std::string Name() {
    const std::size_t Start = FPos;
    while (FPos < FText.size() &&
           (std::isalnum(static_cast<unsigned char>(FText[FPos])) || std::strchr(":-_.", FText[FPos])))
      ++FPos;
    if (FPos == Start) Fail("a name expected");
    return FText.substr(Start, FPos - Start);
  }
  // Numeric references such as "&#228;" are refused like any unknown entity. Without a semicolon
  // the rest of the text is taken for the name, and the check below throws before it is used.
  static std::string Decode(const std::string& S) {
    std::string Out;
    for (std::size_t I = 0; I < S.size(); ++I) {
      if (S[I] != '&') {
        Out += S[I];
        continue;
      }
      const std::size_t Semi = S.find(';', I);
      const std::string Entity = S.substr(I + 1, Semi - I - 1);
      static const std::map<std::string, char> Known = {
          {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
      const auto It = Known.find(Entity);
      if (Semi == std::string::npos || It == Known.end()) throw std::runtime_error("unknown entity &" + Entity + ";");
      Out += It->second;
      // The loop's own step then moves past the semicolon.
      I = Semi;
    }
    return Out;
  }
  // Reads one element with all it contains, calling itself for each child, so the call stack is
  // the list of open tags.
  TXmlNode Element() {
    if (!Starts("<")) Fail("an element expected");
    ++FPos;
    TXmlNode N;
    N.Name = Name();
    while (true) {
      Skip();
      if (Starts("/>")) {
        FPos += 2;
        return N;
      }
      if (Starts(">")) {
        ++FPos;
        break;
      }
      const std::string Key = Name();
      Skip();
      if (!Starts("=\"")) Fail("attribute " + Key + " without a quoted value");
      FPos += 2;
      const std::size_t End = FText.find('"', FPos);
      if (End == std::string::npos) Fail("unclosed value");
      const std::string Raw = FText.substr(FPos, End - FPos);
      // Checked before decoding, since "&lt;" may well stand in a value and becomes "<" there.
      if (Raw.find('<') != std::string::npos) Fail("'<' in a value");
      N.Attrs[Key] = Decode(Raw);
      FPos = End + 1;
    }
    while (true) {
      // The closing tag has to be tried before a plain "<", which it also begins with, or it would
      // be read as a child.
      if (Starts("</")) {
        FPos += 2;
        // This call belongs to the innermost open element, so in "<a><b></a>" the reading of b
        // meets the name a and fails.
        if (Name() != N.Name) Fail("</" + N.Name + "> expected");
        Skip();
        if (!Starts(">")) Fail("'>' expected");
        ++FPos;
        return N;
      }
      if (Starts("<")) {
        N.Children.push_back(Element());
        // Text after a child belongs to this element in document order; keep it with the child.
        continue;
      }
      // At the end of the text nothing is found either, so an element left open ends in an error
      // and not in an endless loop.
      const std::size_t End = FText.find('<', FPos);
      if (End == std::string::npos) Fail("unclosed element " + N.Name);
      const std::string Piece = Decode(FText.substr(FPos, End - FPos));
      // Blank text between elements is kept too, so Children can hold nameless nodes, though never
      // as the first one.
      if (N.Children.empty()) {
        N.Text += Piece;
      } else {
        TXmlNode TextNode;  // text between children, as a node without a name
        TextNode.Text = Piece;
        N.Children.push_back(TextNode);
      }
      FPos = End;
    }
  }

  const std::string& FText;
  std::size_t FPos = 0;
};

TXmlNode ParseSvg(const std::string& Text) { return TXmlReader(Text).Read(); }

// "translate(3,22)" as its two numbers.
std::pair<double, double> Translation(const std::string& Transform) {
  double X = 0, Y = 0;
  if (std::sscanf(Transform.c_str(), "translate(%lf,%lf)", &X, &Y) != 2)
    throw std::runtime_error("not a translation: " + Transform);
  return {X, Y};
}

// Turns each run of white space into one blank and drops it at both ends: "  a \n b " becomes "a
// b".
std::string Squeeze(const std::string& S) {
  std::string Out;
  for (const char C : S) {
    if (std::isspace(static_cast<unsigned char>(C))) {
      if (!Out.empty() && Out.back() != ' ') Out += ' ';
    } else {
      Out += C;
    }
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

std::string PackagePath() { return std::string(TAVRIN_LIB_DIR) + "/tavrinwarnexpert.so"; }

// The package loaded into an IDE of this process, so its dialogs can be made by class name.
class PackageSnapshotTest : public ::testing::TestWithParam<const char*> {
protected:
  // The form is made twice, here as the model and in the program as the picture, and the tests
  // compare the two. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    TIdeOptions Options;
    Options.Packages.push_back(PackagePath());
    Ide = std::make_unique<TIde>(Options);
    // The package's classes can be looked up only after the start.
    Ide->Start();
    const TComponentFactory Factory = FindComponentClass(GetParam());
    ASSERT_NE(Factory, nullptr) << GetParam() << " is not registered by the loaded package";
    // Made owns the form, and Form below is the same object under another type, not to be deleted.
    Made.reset(Factory(nullptr));
    Form = dynamic_cast<TCustomForm*>(Made.get());
    ASSERT_NE(Form, nullptr);
    // The picture as the program draws it, not as this process would.
    const std::string File = Temp / "form.svg";
    const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--snapshot", GetParam(), File});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    Svg = ParseSvg(ReadFile(File));
  }
  void TearDown() override {
    // The form goes first, because its class is the package's and the shutdown takes the package
    // away. Ide can be null when SetUp ended early.
    Made.reset();
    if (Ide) Ide->Shutdown();
  }
  // Each control of the form, by name, in creation order and at every depth.
  std::vector<const TControl*> Controls() const {
    std::vector<const TControl*> All;
    // A named std::function, because the lambda has to call itself for the controls inside a
    // control.
    std::function<void(const TWinControl&)> Add = [&](const TWinControl& P) {
      for (int I = 0; I < P.ControlCount(); ++I) {
        All.push_back(P.Controls(I));
        if (const auto* W = dynamic_cast<const TWinControl*>(P.Controls(I))) Add(*W);
      }
    };
    Add(*Form);
    return All;
  }
  const TXmlNode& Client() const {
    const TXmlNode* C = Svg.FindById("client");
    if (!C) throw std::runtime_error("the picture has no client group");
    return *C;
  }

  TTempFolder Temp{"snapshot"};
  std::unique_ptr<TIde> Ide;
  // Declared after Ide, so that it is also destroyed before it.
  std::unique_ptr<TComponent> Made;
  TCustomForm* Form = nullptr;
  TXmlNode Svg;
};

TEST_P(PackageSnapshotTest, EveryControlIsDrawnAtItsLayoutsPlaceAndSize) {
  EXPECT_EQ(Svg.Name, "svg");
  EXPECT_EQ(Svg.Number("width"), Form->Width());
  EXPECT_EQ(Svg.Number("height"), Form->Height());
  // The client area starts one frame width in, and one frame width plus the caption down: a frame
  // of 3 and a caption of 19 give "translate(3,22)".
  EXPECT_EQ(Translation(Client().Attr("transform")),
            std::make_pair(double(Form->FrameWidth()), double(Form->FrameWidth() + Form->CaptionHeight())));
  const std::vector<const TControl*> All = Controls();
  ASSERT_FALSE(All.empty());
  for (const TControl* C : All) {
    SCOPED_TRACE(C->Name());
    const TXmlNode* Group = Client().FindById(C->Name());
    ASSERT_NE(Group, nullptr) << "no group for the control";
    ASSERT_FALSE(Group->Children.empty());
    // The first child is an element even if blanks precede it, since the reader keeps those in
    // Text.
    const TXmlNode& Bounds = Group->Children.front();
    EXPECT_EQ(Bounds.Name, "rect");
    EXPECT_EQ(Bounds.Attr("class"), "bounds");
    // Compared without the frame's offset, which the transform of the client group already adds.
    EXPECT_EQ(Bounds.Number("x"), C->Left());
    EXPECT_EQ(Bounds.Number("y"), C->Top());
    EXPECT_EQ(Bounds.Number("width"), C->Width());
    EXPECT_EQ(Bounds.Number("height"), C->Height());
    EXPECT_EQ(Group->Attr("class"), C->ClassName());
  }
  // Nothing drawn that the form does not have.
  std::size_t Groups = 0;
  Client().Walk([&](const TXmlNode& N) {
    // The client group itself and groups without an id are left out. Together with the loop above,
    // the equal count shows that no further named group was drawn.
    if (&N != &Client() && N.Name == "g" && !N.Attr("id").empty()) ++Groups;
  });
  EXPECT_EQ(Groups, All.size());
}

TEST_P(PackageSnapshotTest, TheFrameHasTheCaptionAndTheCloseBox) {
  const TXmlNode* Caption = Svg.FindById("caption");
  ASSERT_NE(Caption, nullptr);
  EXPECT_NE(Caption->AllText().find(Form->Caption()), std::string::npos);
  EXPECT_NE(Svg.FindById("closebox"), nullptr);
  const std::string Family = Svg.Attr("font-family");
  // Found at position 0 means that the list begins with these two, and the order matters because a
  // viewer takes the first font it has.
  EXPECT_EQ(Family.rfind("'Liberation Sans', Arial", 0), 0u) << Family;
  EXPECT_NE(Family.find("sans-serif"), std::string::npos);
  // The font's height is negative, so -11 is a font size of 11.
  EXPECT_EQ(Svg.Number("font-size"), -Form->Font().Height());
}

TEST_P(PackageSnapshotTest, OnlyTheDefaultButtonHasTheDarkerBorder) {
  for (const TControl* C : Controls()) {
    const auto* B = dynamic_cast<const TButton*>(C);
    if (!B) continue;
    SCOPED_TRACE(B->Name());
    // The exact count also catches a border drawn twice on the default button.
    EXPECT_EQ(Client().FindById(B->Name())->All("rect", "default-border").size(), B->Default() ? 1u : 0u);
  }
}

TEST_P(PackageSnapshotTest, EachLabelShowsItsWholeTextInsideItsBox) {
  for (const TControl* C : Controls()) {
    const auto* L = dynamic_cast<const TLabel*>(C);
    if (!L) continue;
    SCOPED_TRACE(L->Name());
    const TXmlNode* Group = Client().FindById(L->Name());
    const std::vector<const TXmlNode*> Lines = Group->All("tspan", "line");
    ASSERT_FALSE(Lines.empty());
    std::string Joined;
    // A label sized to its text grows with the font it is drawn in, within its form.
    const int Room = L->AutoSize() && !L->WordWrap() ? Form->ClientWidth() - L->Left() : L->Width();
    for (const TXmlNode* Line : Lines) {
      // The blank stands for the one lost where the text was wrapped. Squeeze removes it where it
      // is one too many, and after the last line.
      Joined += Line->AllText() + " ";
      // Within the box: each line as wide as the picture font makes it, each baseline inside.
      EXPECT_LE(TextWidthPixels(Line->AllText(), L->Font()), Room) << Line->AllText();
      EXPECT_LE(Line->Number("y"), L->Top() + L->Height()) << Line->AllText();
    }
    EXPECT_EQ(Squeeze(Joined), Squeeze(L->DisplayText()));
    // Several lines are expected exactly when wrapping is on and the text on one line would be
    // wider than the box, so a label without wrapping must stay on one.
    EXPECT_EQ(Lines.size() > 1, L->WordWrap() && TextWidthPixels(L->DisplayText(), L->Font()) > L->Width());
    const bool Bold = L->Font().Style().Contains(fsBold);
    // A normal label is expected to carry no weight attribute, which reads as an empty string.
    EXPECT_EQ(Group->All("text", "caption").front()->Attr("font-weight"), Bold ? "bold" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PackageSnapshotTest, ::testing::Values("TWarnngForm", "TAboutWarnDlg"),
                         [](const auto& Info) { return std::string(Info.param).substr(1); });

TEST(WarningsPictureTest, ListsTheSixWarningsUncheckedWithTheAcceleratorsMarked) {
  TTempFolder Temp("snapshot");
  const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--snapshot", "TWarnngForm", Temp / "w.svg"});
  ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
  const TXmlNode Svg = ParseSvg(ReadFile(Temp.Path() / "w.svg"));
  const TXmlNode* List = Svg.FindById("WarningsList");
  ASSERT_NE(List, nullptr);
  std::vector<std::string> Items;
  for (const TXmlNode* T : List->All("text", "caption")) Items.push_back(T->AllText());
  EXPECT_EQ(Items, (std::vector<std::string>{"Deprecated symbol", "Library symbol", "Platform symbol", "Library unit",
                                             "Platform unit", "Depecated unit"}));
  EXPECT_EQ(List->All("rect", "check").size(), 6u);
  EXPECT_TRUE(List->All("path", "mark").empty());  // a new dialog has every item unchecked
  std::vector<std::string> Accelerators;
  // The whole picture is searched, not just the list, so these two are the only marked letters in
  // the dialog, in document order.
  Svg.Walk([&](const TXmlNode& N) {
    if (N.Name == "tspan" && N.Attr("class") == "accel") Accelerators.push_back(N.AllText());
  });
  EXPECT_EQ(Accelerators, (std::vector<std::string>{"W", "A"}));
}

TEST(SnapshotProgramTest, AClassThatIsNoFormOrNotThereIsAnErrorNamingIt) {
  TTempFolder Temp("snapshot");
  const struct {
    const char* Class;
    // The two cases fail at different steps: the first name is not found at all, while TButton is
    // a registered class and fails only for not being a form.
    const char* Says;
  } Cases[] = {{"TNoSuchForm", "no class of that name"}, {"TButton", "not a form"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Class);
    const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--snapshot", C.Class, Temp / "x.svg"});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find(C.Class), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find(C.Says), std::string::npos) << Run.Err;
    // The failed run must not leave an empty or partial picture behind.
    EXPECT_FALSE(std::filesystem::exists(Temp.Path() / "x.svg"));
  }
}

TEST(SnapshotProgramTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  TTempFolder Temp("snapshot");
  // The folder is never made, so opening the file is what fails.
  const std::string File = Temp / "no-such-folder/w.svg";
  const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--snapshot", "TWarnngForm", File});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(Run.Err.find(File), std::string::npos) << Run.Err;
  EXPECT_NE(Run.Err.find("No such file or directory"), std::string::npos) << Run.Err;
}

// A dangling factory after the package's code is gone would crash the next layout that names it.
TEST(PackageFormClassesTest, UnloadingThePackageTakesItsFormClassesBack) {
  TIdeOptions Options;
  Options.Packages.push_back(PackagePath());
  TIde Ide(Options);
  Ide.Start();
  // Found before the shutdown, so that the nulls after it come from the unloading and not from
  // classes that were never registered.
  EXPECT_NE(FindComponentClass("TWarnngForm"), nullptr);
  EXPECT_NE(FindComponentClass("TAboutWarnDlg"), nullptr);
  Ide.Shutdown();
  EXPECT_EQ(FindComponentClass("TWarnngForm"), nullptr);
  EXPECT_EQ(FindComponentClass("TAboutWarnDlg"), nullptr);
  EXPECT_NE(FindComponentClass("TButton"), nullptr);  // the runtime's own stay
}

// ---------------------------------------------------------------------------------------------
// The writer on forms made here

TEST(XmlEscapeTest, EscapesWhatXmlReservesAndDropsControlCharacters) {
  // The control character becomes a blank, while the tab and the bytes of a UTF-8 letter pass
  // unchanged. "bell" is a literal of its own because "b" and "e" are hex digits and would be read
  // into the "\x01" before them.
  const struct {
    std::string In, Out;
  } Cases[] = {
      {"plain", "plain"},
      {"a & b", "a &amp; b"},
      {"<tag>", "&lt;tag&gt;"},
      {"\"double\" 'single'", "&quot;double&quot; &apos;single&apos;"},
      {"tab\tand\x01"
       "bell",
       "tab\tand bell"},
      {"\xC3\xA4", "\xC3\xA4"},
  };
  for (const auto& C : Cases) EXPECT_EQ(XmlEscape(C.In), C.Out);
}

TEST(TextWidthPixelsTest, GrowsWithBoldAndWithTheFontsHeight) {
  TFont Normal;
  TFont Bold;
  Bold.SetStyle({fsBold});
  TFont Big;
  Big.SetHeight(-22);
  const std::string Text = "Compiler Warnings:";
  EXPECT_EQ(TextWidthPixels("", Normal), 0);
  EXPECT_GT(TextWidthPixels(Text, Bold), TextWidthPixels(Text, Normal));
  // Rounding up makes this equality depend on the text: "0" is 6.12 pixels at 11 and 12.24 at 22,
  // which round to 7 and 13, not 14. Another text here may need a looser check.
  EXPECT_EQ(TextWidthPixels(Text, Big), 2 * TextWidthPixels(Text, Normal));
  EXPECT_EQ(LineHeightPixels(Normal), 13);
  // Rounded up, so a text measured to fit a box never overflows it by a fraction.
  EXPECT_EQ(TextWidthPixels("0", Normal), 7);  // 6.12 pixels in Liberation Sans at 11
}

TEST(FormToSvgTest, TextsWithXmlSpecialsComeBackAsTheyWere) {
  TForm Form(nullptr);
  Form.SetCaption("Fish & <Chips> \"now\"");
  auto* Label = new TLabel(&Form);
  Label->SetParent(&Form);
  Label->SetName("Label1");
  // The single "&" marks the S as the accelerator and "&&" is one ampersand to be shown, so this
  // reads "Salt & 'vinegar' <b>" in the picture.
  Label->SetCaption("&Salt && 'vinegar' <b>");
  auto* List = new TCheckListBox(&Form);
  List->SetParent(&Form);
  List->SetName("List");
  List->SetBounds(8, 30, 200, 60);
  // In a list item the "&" is plain text, so it has to come back unchanged and mark no letter.
  List->Items().Add("<one> & two");
  List->Items().Add("three");
  List->SetChecked(0, true);
  const TXmlNode Svg = ParseSvg(FormToSvg(Form));
  EXPECT_EQ(Svg.All("title").front()->AllText(), "Fish & <Chips> \"now\" (TForm)");
  EXPECT_EQ(Svg.FindById("Label1")->All("tspan", "line").front()->AllText(), "Salt & 'vinegar' <b>");
  EXPECT_EQ(Svg.FindById("Label1")->All("tspan", "accel").front()->AllText(), "S");
  const std::vector<const TXmlNode*> Items = Svg.FindById("List")->All("g", "item");
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0]->All("text").front()->AllText(), "<one> & two");
  EXPECT_EQ(Items[0]->All("path", "mark").size(), 1u);  // checked
  EXPECT_TRUE(Items[1]->All("path", "mark").empty());
}

TEST(FormToSvgTest, AFixedLabelIsClippedToItsBoxAndAnAutoSizedOneIsNot) {
  TForm Form(nullptr);
  auto* Fixed = new TLabel(&Form);
  Fixed->SetParent(&Form);
  Fixed->SetName("Fixed");
  // Turned off before the bounds and the caption are set, so that the text does not resize the
  // box.
  Fixed->SetAutoSize(false);
  Fixed->SetWordWrap(true);
  // The height of 26 is two lines of 13 pixels in the default font.
  Fixed->SetBounds(8, 8, 60, 26);
  Fixed->SetCaption("A text far too long for two lines of sixty pixels each");
  auto* Sized = new TLabel(&Form);
  Sized->SetParent(&Form);
  Sized->SetName("Sized");
  Sized->SetCaption("Sized to its text");
  const TXmlNode Svg = ParseSvg(FormToSvg(Form));
  // The label's only text element carries the clip, and its id is built from the control's name,
  // so each label refers to its own.
  const TXmlNode* FixedText = Svg.FindById("Fixed")->All("text").front();
  EXPECT_EQ(FixedText->Attr("clip-path"), "url(#clip-Fixed)");
  ASSERT_EQ(Svg.FindById("Fixed")->All("clipPath").size(), 1u);
  const TXmlNode* Clip = Svg.FindById("Fixed")->All("clipPath").front()->All("rect").front();
  EXPECT_EQ(Clip->Number("width"), 60);
  EXPECT_EQ(Clip->Number("height"), 26);
  // The wrapping alone keeps each line within the 60 pixels, so what the clip has to cut off is
  // the lines below the box.
  for (const TXmlNode* Line : FixedText->All("tspan", "line"))
    EXPECT_LE(TextWidthPixels(Line->AllText(), Fixed->Font()), 60) << Line->AllText();
  EXPECT_EQ(Svg.FindById("Sized")->All("text").front()->Attr("clip-path"), "");
}

}  // namespace
