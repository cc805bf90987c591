// What a stored layout hands to the components it creates.
//
// A layout is a text beside a form's or data module's source, compiled into its library:
//
//   object WarnngForm: TWarnngForm
//     Caption = 'Warnings'
//     ClientWidth = 257
//     Font.Style = [fsBold]
//     object Label1: TLabel
//       FocusControl = WarningsList
//     end
//   end
//
// Reading it creates each inner object by class name, names it, gives it to the object it is
// written in (ReadChild), sets its properties (ReadProperty), lets the root fill its field of
// that name (BindField) and binds event properties to the root's methods (FindMethod).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/Methods.h"

class TComponent;
class TObject;

// One property value: 'text' (with #nn character codes joined by +), an integer, an
// identifier (True, bsDialog, clBtnFace, a component's or a method's name), a set [a, b]
// or a list of strings ('a' 'b').
struct TLayoutValue {
  enum TKind { lvString, lvInteger, lvIdent, lvSet, lvStrings };
  TKind Kind = lvString;
  std::string Text;                // lvString, lvIdent
  long long Integer = 0;           // lvInteger
  std::vector<std::string> Items;  // lvSet, lvStrings

  // Each raises EConvertError naming the expected kind when the value is of another.
  const std::string& AsString() const;
  long long AsInteger() const;
  int AsInt() const;       // an integer that fits an int
  bool AsBoolean() const;  // the identifiers True and False
  const std::string& AsIdent() const;
  const std::vector<std::string>& AsSet() const;
  const std::vector<std::string>& AsStrings() const;
};

// Services of the reader while a layout is read.
class TLayoutContext {
public:
  virtual ~TLayoutContext() = default;
  // Calls Apply with the component of that name once every object of the layout exists, so a
  // property may name a component written further down. An unknown name is an error.
  virtual void ResolveComponent(const std::string& Name, std::function<void(TComponent*)> Apply) = 0;
  // The root's method of that name; an unknown name is an error.
  virtual TMethod<TObject*> ResolveMethod(const std::string& Name) = 0;
};
