/*
 * Turns layout text into live components in two stages. A parser reads the text into a tree of
 * objects and entries, then a reader walks that tree against the caller's root, creating inner
 * objects through factories looked up by class name in a shared registry. Both stages throw
 * ELayoutError with the layout's name and a line, so line numbers travel from the text into the
 * tree. The reader's order matters: objects and properties first, then the queued references
 * between components, then Loaded.
 */
#include "rtl/Layout.h"

#include <map>
#include <memory>
#include <vector>

#include "rtl/Controls.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Registry

struct TLessText {
  // Folding both sides makes names that differ in case one key: TButton and tbutton are
  // equivalent, as neither sorts before the other.
  bool operator()(const std::string& A, const std::string& B) const { return LowerCase(A) < LowerCase(B); }
};

using TRegistry = std::map<std::string, TComponentFactory, TLessText>;

// The map is built on the first call, so a unit-level registration may run before this unit's own
// initialisation. Such a registration finishes its constructor after the map exists and is
// therefore destroyed before it.
TRegistry& Registry() {
  // Filled by each unit's own registrations, the runtime's as much as a package's.
  static TRegistry Classes;
  return Classes;
}

// ---------------------------------------------------------------------------------------------
// Parsing: the whole text becomes a tree first, so a syntax fault creates nothing.

struct TLayoutObject;

struct TEntry {
  int Line = 0;
  std::string PropName;  // a property...
  TLayoutValue Value;
  std::unique_ptr<TLayoutObject> Object;  // ...or an inner object
};

struct TLayoutObject {
  int Line = 0;
  std::string Name;
  std::string ClassName;
  std::vector<TEntry> Entries;
};

class TParser {
public:
  // Neither argument is copied, so the name and the text must outlive the parser; the tree it
  // returns holds its own strings.
  TParser(const std::string& LayoutName, std::string_view Text) : FName(LayoutName), FText(Text) {}

  std::unique_ptr<TLayoutObject> ParseRoot() {
    SkipBlanks();
    if (AtEnd()) Fail("the layout is empty");
    auto Root = ParseObject();
    SkipBlanks();
    if (!AtEnd()) Fail("text after the root object's \"end\"");
    return Root;
  }

private:
  [[noreturn]] void Fail(const std::string& Msg) const { FailAt(FLine, Msg); }
  [[noreturn]] void FailAt(int Line, const std::string& Msg) const {
    throw ELayoutError(FName + "(" + std::to_string(Line) + "): " + Msg);
  }

  bool AtEnd() const noexcept { return FPos >= FText.size(); }
  // NUL stands for the end and is no letter, digit or punctuation the grammar knows, so the loops
  // over names and digits stop there without a check of their own.
  char Peek() const noexcept { return AtEnd() ? '\0' : FText[FPos]; }

  // Line counting happens here, so code that steps over a line break must come through this
  // method, and code that moves FPos back across one must restore FLine too.
  void SkipBlanks() {
    while (!AtEnd()) {
      const char C = FText[FPos];
      if (C == '\n') {
        ++FLine;
      } else if (C != ' ' && C != '\t' && C != '\r') {
        break;
      }
      ++FPos;
    }
  }

  static bool IsIdentStart(char C) noexcept { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
  static bool IsIdentChar(char C) noexcept { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
  static bool IsDigit(char C) noexcept { return C >= '0' && C <= '9'; }

  std::string Describe() const {
    if (AtEnd()) return "the end of the layout";
    const char C = Peek();
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
      return "character #" + std::to_string(static_cast<unsigned char>(C));
    return "\"" + std::string(1, C) + "\"";
  }

  std::string Ident(const char* What) {
    SkipBlanks();
    if (!IsIdentStart(Peek())) Fail(std::string("expected ") + What + ", found " + Describe());
    const std::size_t Start = FPos;
    while (IsIdentChar(Peek())) ++FPos;
    return std::string(FText.substr(Start, FPos - Start));
  }

  // A property name: identifiers joined by dots ("Font.Style").
  std::string PropertyName() {
    std::string Name = Ident("a property name");
    while (Peek() == '.') {
      ++FPos;
      // Checked here because Ident skips blanks first and would accept "Font. Style".
      if (!IsIdentStart(Peek())) Fail("expected a name after \".\" in \"" + Name + ".\"");
      Name += "." + Ident("a name");
    }
    return Name;
  }

  void Expect(char C, const std::string& Context) {
    SkipBlanks();
    if (Peek() != C) Fail("expected \"" + std::string(1, C) + "\" " + Context + ", found " + Describe());
    ++FPos;
  }

  std::unique_ptr<TLayoutObject> ParseObject() {
    SkipBlanks();
    auto Obj = std::make_unique<TLayoutObject>();
    Obj->Line = FLine;
    const std::string Keyword = Ident("\"object\"");
    if (!SameText(Keyword, "object")) Fail("expected \"object\", found \"" + Keyword + "\"");
    Obj->Name = Ident("the object's name");
    Expect(':', "after the object's name " + Obj->Name);
    Obj->ClassName = Ident("the object's class");
    for (;;) {
      SkipBlanks();
      if (AtEnd()) FailAt(Obj->Line, "object " + Obj->Name + " has no \"end\"");
      const std::size_t Mark = FPos;
      const int Line = FLine;
      const std::string Word = PropertyName();
      if (SameText(Word, "end")) return Obj;
      TEntry Entry;
      Entry.Line = Line;
      if (SameText(Word, "object")) {
        // ParseObject reads the keyword itself, so the position goes back to it. FLine needs no
        // such step, as a property name never spans a line break.
        FPos = Mark;
        Entry.Object = ParseObject();
      } else {
        Entry.PropName = Word;
        Expect('=', "after the property " + Word);
        Entry.Value = ParseValue(Word);
      }
      Obj->Entries.push_back(std::move(Entry));
    }
  }

  TLayoutValue ParseValue(const std::string& PropName) {
    SkipBlanks();
    TLayoutValue V;
    const char C = Peek();
    if (C == '\'' || C == '#') {
      V.Kind = TLayoutValue::lvString;
      V.Text = ParseString();
    } else if (IsDigit(C) || C == '-' || C == '+' || C == '$') {
      V.Kind = TLayoutValue::lvInteger;
      V.Integer = ParseInteger();
    } else if (IsIdentStart(C)) {
      V.Kind = TLayoutValue::lvIdent;
      V.Text = Ident("a value");
    } else if (C == '[') {
      ++FPos;
      V.Kind = TLayoutValue::lvSet;
      SkipBlanks();
      // The empty set is settled before the loop, which demands a member at its start and after
      // each comma: [] is accepted, [a,] is not.
      if (Peek() == ']') {
        ++FPos;
        return V;
      }
      for (;;) {
        V.Items.push_back(Ident("a set member"));
        SkipBlanks();
        if (Peek() == ']') {
          ++FPos;
          return V;
        }
        Expect(',', "between the members of " + PropName);
      }
    } else if (C == '(') {
      ++FPos;
      V.Kind = TLayoutValue::lvStrings;
      for (;;) {
        SkipBlanks();
        if (Peek() == ')') {
          ++FPos;
          return V;
        }
        // Strings in a list are separated by blanks alone. ParseString joins pieces that touch or
        // have a '+' between them, so 'a' 'b' gives two items and 'a' + 'b' one.
        if (Peek() != '\'' && Peek() != '#')
          Fail("expected a string or \")\" in the list of " + PropName + ", found " + Describe());
        V.Items.push_back(ParseString());
      }
    } else {
      Fail("expected a value for " + PropName + ", found " + Describe());
    }
    return V;
  }

  // Reads an optional sign, an optional $ for hexadecimal, then digits, with no blanks in between:
  // -$1F adds up to 16 + 15 = 31 and returns -31.
  long long ParseInteger() {
    bool Negative = false;
    if (Peek() == '-' || Peek() == '+') {
      Negative = Peek() == '-';
      ++FPos;
    }
    const int Base = Peek() == '$' ? 16 : 10;
    if (Base == 16) ++FPos;
    const std::size_t Start = FPos;
    unsigned long long V = 0;
    for (;;) {
      const char C = Peek();
      int D = -1;
      if (IsDigit(C)) {
        D = C - '0';
      } else if (Base == 16 && C >= 'A' && C <= 'F') {
        D = C - 'A' + 10;
      } else if (Base == 16 && C >= 'a' && C <= 'f') {
        D = C - 'a' + 10;
      }
      if (D < 0) break;
      V = V * static_cast<unsigned>(Base) + static_cast<unsigned>(D);
      // Testing after each digit keeps V far below the 64-bit limit before the next
      // multiplication, so it cannot wrap, and the signed conversion and negation below are exact.
      if (V > 0xFFFFFFFFFFFFull) Fail("number too large");
      ++FPos;
    }
    if (FPos == Start) Fail("expected digits, found " + Describe());
    if (IsIdentChar(Peek())) Fail("expected a number, found " + Describe() + " inside it");
    const long long S = static_cast<long long>(V);
    return Negative ? -S : S;
  }

  // Code must be at most 0x10FFFF and no surrogate, which ParseString checks before calling. In
  // the longer forms the first byte carries the length mark and the top bits, and the following
  // bytes carry six bits each.
  static void AppendUtf8(std::string& Out, unsigned long Code) {
    if (Code < 0x80) {
      Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
      // #233 is 0xE9: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
      Out += static_cast<char>(0xC0 | (Code >> 6));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
      Out += static_cast<char>(0xE0 | (Code >> 12));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (Code >> 18));
      Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
  }

  // Quoted pieces and #codes, side by side or joined by '+' (also across lines).
  std::string ParseString() {
    std::string Out;
    for (;;) {
      if (Peek() == '\'') {
        const int Line = FLine;
        ++FPos;
        for (;;) {
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') FailAt(Line, "unterminated string");
          const char C = FText[FPos++];
          if (C != '\'') {
            Out += C;
          } else if (Peek() == '\'') {
            // A doubled quote is one quote character: 'It''s' yields It's.
            Out += '\'';
            ++FPos;
          } else {
            break;
          }
        }
      } else if (Peek() == '#') {
        ++FPos;
        const bool Hex = Peek() == '$';
        if (Hex) ++FPos;
        const std::size_t Start = FPos;
        unsigned long Code = 0;
        for (;;) {
          const char C = Peek();
          int D = -1;
          if (IsDigit(C)) {
            D = C - '0';
          } else if (Hex && C >= 'A' && C <= 'F') {
            D = C - 'A' + 10;
          } else if (Hex && C >= 'a' && C <= 'f') {
            D = C - 'a' + 10;
          }
          if (D < 0) break;
          Code = Code * (Hex ? 16 : 10) + static_cast<unsigned>(D);
          if (Code > 0x10FFFF) Fail("character code too large");
          ++FPos;
        }
        if (FPos == Start) Fail("expected a character code after \"#\", found " + Describe());
        // These codes are the halves of UTF-16 surrogate pairs and have no valid UTF-8 form.
        if (Code >= 0xD800 && Code <= 0xDFFF) Fail("character code " + std::to_string(Code) + " is not a character");
        AppendUtf8(Out, Code);
      } else {
        return Out;
      }
      // A '+' continues the string, possibly on the next line.
      const std::size_t Mark = FPos;
      const int MarkLine = FLine;
      SkipBlanks();
      if (Peek() == '+') {
        ++FPos;
        SkipBlanks();
        if (Peek() != '\'' && Peek() != '#') Fail("expected a string after \"+\", found " + Describe());
      } else {
        // No '+' was found, so the blanks and line breaks skipped in the search are given back.
        // The test below then sees the character right after the piece: 'a'#34'b' goes on as one
        // string, while a blank there ends it.
        FPos = Mark;
        FLine = MarkLine;
        if (Peek() != '\'' && Peek() != '#') return Out;
      }
    }
  }

  const std::string& FName;
  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
};

// ---------------------------------------------------------------------------------------------
// Building the components

class TReader final : public TLayoutContext {
public:
  TReader(TComponent* Root, const std::string& LayoutName) : FRoot(Root), FName(LayoutName) {}

  // The class is checked before the root is touched; after that, a failure leaves what was already
  // done in place. The collected references and components are never cleared, so one reader serves
  // one Read.
  void Read(const TLayoutObject& Obj) {
    const std::string RootClass = ShortClassName(*FRoot);
    if (!SameText(Obj.ClassName, RootClass))
      Fail(Obj.Line, "the layout is for " + Obj.ClassName + ", not for " + RootClass);
    Guard(Obj.Line, "", [&] { FRoot->SetName(UniqueRootName(Obj.Name)); });
    ReadEntries(Obj, FRoot);
    for (const TReference& R : FReferences) {
      TComponent* Target = SameText(R.Name, FRoot->Name()) ? FRoot : FRoot->FindComponent(R.Name);
      if (!Target) Fail(R.Line, "unknown component \"" + R.Name + "\" in " + R.PropName);
      Guard(R.Line, "cannot set " + R.PropName + " to " + R.Name + ": ", [&] { R.Apply(Target); });
    }
    // Loaded runs in creation order, so an outer control hears it before the controls written
    // inside it, and the root hears it last. Components that are not controls are passed over.
    for (const TCreated& C : FCreated)
      if (auto* Control = dynamic_cast<TControl*>(C.Component)) Guard(C.Line, "", [&] { Control->Loaded(); });
    if (auto* Control = dynamic_cast<TControl*>(FRoot)) Guard(Obj.Line, "", [&] { Control->Loaded(); });
  }

  void ResolveComponent(const std::string& Name, std::function<void(TComponent*)> Apply) override {
    // FLine and FPropName are copied now because ReadEntries will have moved on to other
    // properties when the reference is applied or reported.
    FReferences.push_back(TReference{FLine, FPropName, Name, std::move(Apply)});
  }

  TMethod<TObject*> ResolveMethod(const std::string& Name) override {
    TNotifyEvent Method = FRoot->FindMethod(Name);
    if (!Method) Fail(FLine, "unknown method \"" + Name + "\" of " + ShortClassName(*FRoot));
    return Method;
  }

private:
  struct TReference {
    int Line;
    std::string PropName;
    std::string Name;
    std::function<void(TComponent*)> Apply;
  };
  struct TCreated {
    int Line;
    TComponent* Component;
  };

  [[noreturn]] void Fail(int Line, const std::string& Msg) const {
    throw ELayoutError(FName + "(" + std::to_string(Line) + "): " + Msg);
  }

  // Runs Step, giving a component's own failure the layout's name and line.
  template <class TStep>
  void Guard(int Line, const std::string& Context, TStep&& Step) {
    try {
      Step();
    } catch (const ELayoutError&) {
      // An ELayoutError already carries a name and line. It derives from Exception, so without
      // this clause the handler below would put a second position in front.
      throw;
    } catch (const Exception& E) {
      Fail(Line, Context + E.Message());
    }
  }

  // Tries Name, then Name_1, Name_2 and so on. The root itself may hold the name already and does
  // not count as a clash. With Main and Main_1 taken by others, the result is Main_2.
  std::string UniqueRootName(const std::string& Name) const {
    const TComponent* Owner = FRoot->Owner();
    if (!Owner) return Name;
    std::string Candidate = Name;
    for (int N = 1;; ++N) {
      const TComponent* Existing = Owner->FindComponent(Candidate);
      if (!Existing || Existing == FRoot) return Candidate;
      Candidate = Name + "_" + std::to_string(N);
    }
  }

  void ReadEntries(const TLayoutObject& Obj, TComponent* Component) {
    for (const TEntry& E : Obj.Entries) {
      if (E.Object) {
        ReadObject(*E.Object, Component);
        continue;
      }
      // ReadProperty may call back into ResolveComponent or ResolveMethod, which take the line and
      // property name from these fields, so they are set before each call.
      FLine = E.Line;
      FPropName = E.PropName;
      bool Known = false;
      Guard(E.Line, "bad value for " + E.PropName + " of " + ShortClassName(*Component) + ": ",
            [&] { Known = Component->ReadProperty(E.PropName, E.Value, *this); });
      if (!Known) Fail(E.Line, "unknown property \"" + E.PropName + "\" of " + ShortClassName(*Component));
    }
  }

  void ReadObject(const TLayoutObject& Obj, TComponent* Parent) {
    const TComponentFactory Factory = FindComponentClass(Obj.ClassName);
    if (!Factory) Fail(Obj.Line, "unknown class \"" + Obj.ClassName + "\"");
    TComponent* Child = nullptr;
    // The owner is the root even for deeply nested objects; Parent gets the object through
    // ReadChild below.
    Guard(Obj.Line, "cannot create " + Obj.Name + ": ", [&] { Child = Factory(FRoot); });
    FCreated.push_back(TCreated{Obj.Line, Child});
    // The name is set before the hand-over so that ReadChild and BindField receive a named
    // component; BindLayoutField puts that name in its error.
    Guard(Obj.Line, "", [&] { Child->SetName(Obj.Name); });
    Guard(Obj.Line, "", [&] { Parent->ReadChild(Child); });
    bool Bound = false;
    Guard(Obj.Line, "", [&] { Bound = FRoot->BindField(Obj.Name, Child); });
    // An inner object at whatever depth needs a field in the root; one that BindField does not
    // accept stops the reading.
    if (!Bound) Fail(Obj.Line, "unknown field \"" + Obj.Name + "\" of " + ShortClassName(*FRoot));
    ReadEntries(Obj, Child);
  }

  TComponent* FRoot;
  const std::string& FName;
  int FLine = 0;
  std::string FPropName;
  std::vector<TReference> FReferences;
  std::vector<TCreated> FCreated;
};

}  // namespace

void RegisterComponentClass(const std::string& ClassName, TComponentFactory Factory) {
  if (!IsValidIdent(ClassName)) throw EArgumentError("'" + ClassName + "' is not a class name");
  // Refusing null here lets FindComponentClass use null for an unknown class without ambiguity.
  if (!Factory) throw EArgumentError("No factory given for class " + ClassName);
  Registry()[ClassName] = Factory;
}

TComponentFactory FindComponentClass(const std::string& ClassName) {
  const TRegistry& Classes = Registry();
  const auto It = Classes.find(ClassName);
  return It == Classes.end() ? nullptr : It->second;
}

void UnregisterComponentClass(const std::string& ClassName, TComponentFactory Factory) noexcept {
  TRegistry& Classes = Registry();
  const auto It = Classes.find(ClassName);
  // If a second package has registered the name with its own factory, the first one's removal
  // leaves that entry alone. A replaced factory is not brought back when its successor goes.
  if (It != Classes.end() && It->second == Factory) Classes.erase(It);
}

TComponentClassRegistration::TComponentClassRegistration(std::string ClassName, TComponentFactory Factory)
    : FClassName(std::move(ClassName)), FFactory(Factory) {
  // The parameter has been moved from, so the member is passed. If this throws, the destructor
  // does not run and nothing is unregistered.
  RegisterComponentClass(FClassName, FFactory);
}

TComponentClassRegistration::~TComponentClassRegistration() { UnregisterComponentClass(FClassName, FFactory); }

void ReadLayout(TComponent* Root, const std::string& LayoutName, std::string_view Text) {
  if (!Root) throw ELayoutError(LayoutName + ": no component to read the layout into");
  const std::unique_ptr<TLayoutObject> Tree = TParser(LayoutName, Text).ParseRoot();
  TReader(Root, LayoutName).Read(*Tree);
}
