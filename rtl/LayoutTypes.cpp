/*
 * Gives checked access to a parsed property value: an accessor compares Kind with the kind it
 * serves and returns the matching field, or raises EConvertError through WrongKind.
 */
#include "rtl/LayoutTypes.h"

#include <climits>

#include "rtl/SysUtils.h"

namespace {
[[noreturn]] void WrongKind(const char* Expected) {
  throw EConvertError(std::string("Layout value is not ") + Expected);
}
}  // namespace

const std::string& TLayoutValue::AsString() const {
  if (Kind != lvString) WrongKind("a string");
  return Text;
}

long long TLayoutValue::AsInteger() const {
  if (Kind != lvInteger) WrongKind("an integer");
  return Integer;
}

int TLayoutValue::AsInt() const {
  const long long V = AsInteger();
  // Checked before narrowing, as a value such as 3000000000 fits long long but not a 32-bit int.
  if (V < INT_MIN || V > INT_MAX) throw EConvertError("Layout value " + std::to_string(V) + " is out of range");
  return static_cast<int>(V);
}

bool TLayoutValue::AsBoolean() const {
  if (Kind == lvIdent && SameText(Text, "True")) return true;
  if (Kind == lvIdent && SameText(Text, "False")) return false;
  // A quoted 'True' ends up here too, since its kind is lvString.
  WrongKind("True or False");
}

const std::string& TLayoutValue::AsIdent() const {
  if (Kind != lvIdent) WrongKind("an identifier");
  return Text;
}

const std::vector<std::string>& TLayoutValue::AsSet() const {
  if (Kind != lvSet) WrongKind("a set");
  return Items;
}

const std::vector<std::string>& TLayoutValue::AsStrings() const {
  if (Kind != lvStrings) WrongKind("a list of strings");
  return Items;
}
