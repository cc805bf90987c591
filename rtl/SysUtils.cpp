/*
 * Turns numbers, failures and arguments into text, parses text back into numbers, splits file
 * names and folds ASCII case. The helpers work on their arguments alone; the one piece of shared
 * state is a display prefix that none of them reads. Format takes its arguments in order, passes
 * hexadecimal to IntToHex and raises through FormatError, whereas TryStrToInt answers false on bad
 * input. The file-name functions rest on two backward scans, one for the period and one for the
 * last slash, so a path and a name cut from the same input join up to it again.
 */
#include "rtl/SysUtils.h"

#include <cxxabi.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

// Writable by the host at run time. Format and IntToHex do not add it, so code that shows a number
// puts it in front itself.
std::string HexDisplayPrefix = "$";

std::string Exception::ClassName() const {
  int Status = 0;
  // Exception is polymorphic, so typeid gives the class of the object actually thrown, even when
  // called through a base reference.
  const char* Mangled = typeid(*this).name();
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  return Status == 0 && Name ? std::string(Name.get()) : std::string(Mangled);
}

std::string SysErrorMessage(int ErrorCode) {
  char Buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* Text = strerror_r(ErrorCode, Buffer, sizeof Buffer);
  // Text may point into Buffer, which ends with this call, so the words are copied into the
  // result.
  return Text ? std::string(Text) : std::string("Unknown error ") + std::to_string(ErrorCode);
}

namespace {

[[noreturn]] void FormatError(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

// On Linux only "/" separates folders; ":" and "\\" are characters of a name.
bool IsDelimiter(char C) noexcept { return C == '/'; }

// Scans backwards and stops at the first period or slash: "a.tar.gz" gives 5, while "dir.d/name"
// meets the slash first and gives npos.
size_t ExtensionStart(std::string_view FileName) noexcept {
  for (size_t I = FileName.size(); I > 0; --I) {
    const char C = FileName[I - 1];
    if (C == '.') return I - 1;
    if (IsDelimiter(C)) break;
  }
  return std::string_view::npos;
}

// Index just after the last slash: 3 for "/a/b.c", so the path keeps its slash ("/a/") and the
// name is "b.c". Without a slash it is 0 and the path is empty.
size_t NameStart(std::string_view FileName) noexcept {
  for (size_t I = FileName.size(); I > 0; --I)
    if (IsDelimiter(FileName[I - 1])) return I;
  return 0;
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  std::string Out;
  Out.reserve(Fmt.size() + 16);
  auto Next = Args.begin();
  for (size_t I = 0; I < Fmt.size(); ++I) {
    const char C = Fmt[I];
    if (C != '%') {
      Out += C;
      continue;
    }
    // Steps on to the directive letter; a lone "%" at the end of the format has none and raises.
    if (++I >= Fmt.size()) FormatError(Fmt);
    const char D = Fmt[I];
    if (D == '%') {
      Out += '%';
      continue;
    }
    if (Next == Args.end()) FormatError(Fmt);
    // "%%" has already been handled above, so it uses up no argument.
    const TVarRec& Arg = *Next++;
    switch (D) {
      case 's':
      case 'S':
        if (Arg.Kind() != TVarRec::vkString) FormatError(Fmt);
        Out += Arg.AsString();
        break;
      case 'd':
      case 'D':
        if (Arg.Kind() != TVarRec::vkInteger) FormatError(Fmt);
        Out += std::to_string(Arg.AsInteger());
        break;
      case 'x':
      case 'X':
        if (Arg.Kind() != TVarRec::vkInteger) FormatError(Fmt);
        // The cast keeps the 64-bit pattern, so -1 comes out as sixteen F digits, not as a minus
        // sign and a digit.
        Out += IntToHex(static_cast<std::uint64_t>(Arg.AsInteger()), 1);
        break;
      default:
        FormatError(Fmt);
    }
  }
  if (Next != Args.end()) FormatError(Fmt);
  return Out;
}

std::string ChangeFileExt(std::string_view FileName, std::string_view Ext) {
  const size_t Dot = ExtensionStart(FileName);
  std::string Result(Dot == std::string_view::npos ? FileName : FileName.substr(0, Dot));
  Result += Ext;
  return Result;
}

std::string ExtractFileExt(std::string_view FileName) {
  const size_t Dot = ExtensionStart(FileName);
  return Dot == std::string_view::npos ? std::string() : std::string(FileName.substr(Dot));
}

std::string ExtractFileName(std::string_view FileName) { return std::string(FileName.substr(NameStart(FileName))); }

std::string ExtractFilePath(std::string_view FileName) { return std::string(FileName.substr(0, NameStart(FileName))); }

namespace {
// Works on the letters A to Z only, whatever the locale; bytes of UTF-8 sequences pass through
// unchanged.
char AsciiLower(char C) noexcept { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + ('a' - 'A')) : C; }
char AsciiUpper(char C) noexcept { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - ('a' - 'A')) : C; }
}  // namespace

bool SameText(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiLower(A[I]) != AsciiLower(B[I])) return false;
  return true;
}

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiUpper(C);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = AsciiLower(C);
  return R;
}

std::string_view Trim(std::string_view S) noexcept {
  // B and E close in on the kept range. Bytes are compared as unsigned, or those of UTF-8 letters
  // would be negative and be trimmed as blanks. Text of blanks alone ends with B equal to E. The
  // result is a view into S, so S's characters must outlive it.
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

std::size_t ByteOrderMarkSize(std::string_view Text) noexcept {
  constexpr std::string_view Mark = "\xEF\xBB\xBF";
  return Text.starts_with(Mark) ? Mark.size() : 0;
}

std::string_view WithoutByteOrderMark(std::string_view Text) noexcept { return Text.substr(ByteOrderMarkSize(Text)); }

std::string IntToStr(long long Value) { return std::to_string(Value); }

std::string IntToHex(std::uint64_t Value, int Digits) {
  static const char HexDigits[] = "0123456789ABCDEF";
  std::string Text;
  // Runs at least once, so 0 gives "0" even when Digits is 0. For 255 and 4 digits the text grows
  // F, FF, 0FF, 00FF; a value that needs more than Digits is not cut.
  do {
    Text.insert(Text.begin(), HexDigits[Value & 15]);
    Value >>= 4;
  } while (Value != 0 || static_cast<int>(Text.size()) < Digits);
  return Text;
}

// Value is written only on success, so a caller can preset a default and keep it when the text is
// refused.
bool TryStrToInt(std::string_view S, int& Value) noexcept {
  // Most values read are a single digit (the options files' switches).
  if (S.size() == 1 && S[0] >= '0' && S[0] <= '9') {
    Value = S[0] - '0';
    return true;
  }
  size_t I = 0;
  while (I < S.size() && (S[I] == ' ' || S[I] == '\t')) ++I;
  bool Negative = false;
  // Either sign is stepped over, but only "-" sets Negative. Blanks are skipped before the sign,
  // not after it, so "- 5" is refused.
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
  unsigned Base = 10;
  if (I < S.size() && S[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  // Refuses text with no digits left: empty, blanks, "-", "$" or "0x".
  if (I >= S.size()) return false;
  unsigned long long Acc = 0;
  for (; I < S.size(); ++I) {
    const char C = S[I];
    unsigned Digit;
    if (C >= '0' && C <= '9')
      Digit = static_cast<unsigned>(C - '0');
    else if (Base == 16 && C >= 'a' && C <= 'f')
      Digit = static_cast<unsigned>(C - 'a' + 10);
    else if (Base == 16 && C >= 'A' && C <= 'F')
      Digit = static_cast<unsigned>(C - 'A' + 10);
    else
      return false;
    Acc = Acc * Base + Digit;
    // Hexadecimal may use all 32 bits ("$FFFFFFFF" is -1); decimal must fit an int.
    const unsigned long long Limit = Base == 16 ? 0xFFFFFFFFull : (Negative ? 2147483648ull : 2147483647ull);
    // Checked after each digit, so Acc is at most 32 bits wide before the next multiplication and
    // cannot wrap, however long the text is.
    if (Acc > Limit) return false;
  }
  long long Signed =
      Base == 16 ? static_cast<long long>(static_cast<int>(static_cast<unsigned>(Acc))) : static_cast<long long>(Acc);
  if (Negative) Signed = -Signed;
  // Still needed for "-$80000000": the digits read as -2147483648, and negating that gives
  // 2147483648, one more than an int holds.
  if (Signed < INT_MIN || Signed > INT_MAX) return false;
  Value = static_cast<int>(Signed);
  return true;
}

bool IsValidIdent(std::string_view S) noexcept {
  // Must come first, since S[0] is read next. "a9" is accepted, "9a" is not.
  if (S.empty()) return false;
  auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  if (!Alpha(S[0])) return false;
  for (char C : S)
    if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
  return true;
}
