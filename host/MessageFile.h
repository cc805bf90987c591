// The compiler's message file (errore.msg in its msg/ folder): every message number it knows,
// with its kind and text. It is what makes a number good for -vm, names a hidden message in the
// count line, and, copied with some warnings' kind changed to error and passed with -Fr, what
// makes the compiler itself stop at those warnings.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/SysUtils.h"

class EMessageFileError : public Exception {
  using Exception::Exception;
};

struct TMessageEntry {
  char Kind = 0;     // 'W' warning, 'H' hint, 'N' note, 'E' error, 'F' fatal, ...
  std::string Text;  // as the file has it: Parameter "$1" not used
};

class TMessageFile {
public:
  // Reads the message file's text; FileName is for errors. A file that holds no numbered
  // message is an EMessageFileError naming it.
  TMessageFile(std::string_view Text, std::string FileName);
  static TMessageFile Read(const std::string& FileName);

  const std::string& FileName() const noexcept { return FFileName; }
  const std::string& Text() const noexcept { return FText; }
  // The entry of Number, or null.
  const TMessageEntry* Find(int Number) const;
  // The numbers whose kind is one of Kinds ("HNW"), in order.
  std::vector<int> NumbersOfKinds(std::string_view Kinds) const;
  // Why Number cannot be hidden or made an error ("the compiler knows no message 9999"), empty when it
  // can. Errors only: a warning ("W").
  std::string RefusalToHide(int Number) const;
  std::string RefusalToMakeError(int Number) const;
  // The file's text with each of Numbers, a warning, made an error: "05044_W_" becomes "05044_E_".
  std::string WithErrors(const std::vector<int>& Numbers) const;

private:
  std::string FFileName;
  std::string FText;
  std::map<int, TMessageEntry> FEntries;
};

// The compiler's words for a message without its placeholders, for a count line: "Parameter not
// used" for Parameter "$1" not used.
std::string MessageShortName(std::string_view Text);

// The message file of the compiler on the PATH, found beside the compiler proper that `fpc -PB`
// names, read once per process; null when there is no compiler or no file (Why says which).
std::shared_ptr<const TMessageFile> CompilerMessageFile(std::string* Why = nullptr);
