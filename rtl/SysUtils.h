// Exceptions, string helpers, Format and file-name helpers of the runtime library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

// The root of every failure the runtime, the host and packages raise.
class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // The class name as users see it in error reports ("EFOpenError").
  std::string ClassName() const;

private:
  std::string FMessage;
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class EInvalidCast : public Exception {
  using Exception::Exception;
};
class EComponentError : public Exception {
  using Exception::Exception;
};
class EListError : public Exception {
  using Exception::Exception;
};
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
class EArgumentError : public Exception {
  using Exception::Exception;
};

// A failure reported by the operating system; ErrorCode is the errno value.
class EOSError : public Exception {
public:
  EOSError(std::string Msg, int Code) : Exception(std::move(Msg)), FErrorCode(Code) {}
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

class EStreamError : public EOSError {
  using EOSError::EOSError;
};
class EFileStreamError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFOpenError : public EFileStreamError {
  using EFileStreamError::EFileStreamError;
};
class EFCreateError : public EFileStreamError {
  using EFileStreamError::EFileStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EInOutError : public EOSError {
  using EOSError::EOSError;
};

// The operating system's words for an errno value ("No such file or directory").
std::string SysErrorMessage(int ErrorCode);

// Prefix used when showing hexadecimal numbers; "$" unless the host says otherwise.
extern std::string HexDisplayPrefix;

// One argument of Format: a string or an integer.
class TVarRec {
public:
  enum TKind { vkString, vkInteger };
  TVarRec(const char* S) : FKind(vkString), FString(S ? S : "") {}
  TVarRec(std::string S) : FKind(vkString), FString(std::move(S)) {}
  TVarRec(std::string_view S) : FKind(vkString), FString(S) {}
  TVarRec(int V) : FKind(vkInteger), FInteger(V) {}
  TVarRec(long V) : FKind(vkInteger), FInteger(V) {}
  TVarRec(long long V) : FKind(vkInteger), FInteger(V) {}
  TVarRec(unsigned V) : FKind(vkInteger), FInteger(V) {}
  TVarRec(unsigned long V) : FKind(vkInteger), FInteger(static_cast<long long>(V)) {}
  TVarRec(unsigned long long V) : FKind(vkInteger), FInteger(static_cast<long long>(V)) {}

  TKind Kind() const noexcept { return FKind; }
  const std::string& AsString() const noexcept { return FString; }
  long long AsInteger() const noexcept { return FInteger; }

private:
  TKind FKind;
  std::string FString;
  long long FInteger = 0;
};

// Formats %s (string), %d (decimal), %x (upper-case hexadecimal) and %%. A directive whose
// argument is missing or of the wrong kind, an unknown directive, or an argument left over
// raises EConvertError naming the format.
std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);

// Replaces the extension of FileName by Ext (which carries its own period, ".tof"). The
// extension begins at the last period after the last "/", the only folder separator on
// Linux (":" and "\" belong to names); a name without one gets Ext appended.
std::string ChangeFileExt(std::string_view FileName, std::string_view Ext);
std::string ExtractFileExt(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
std::string ExtractFilePath(std::string_view FileName);

// ASCII-only, case-insensitive comparison, as identifiers and INI names are compared.
bool SameText(std::string_view A, std::string_view B) noexcept;
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// Spaces, tabs and control characters off both ends.
std::string_view Trim(std::string_view S) noexcept;
// The length of the UTF-8 byte-order mark that some editors put at the start of a text file (3),
// or 0 when Text does not start with one. The mark belongs to no line: every reader of text passes
// over it, and a writer that keeps the file's bytes keeps it.
std::size_t ByteOrderMarkSize(std::string_view Text) noexcept;
// Text without a leading byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view Text) noexcept;

std::string IntToStr(long long Value);
// Value in upper-case hexadecimal digits, with leading zeros up to Digits of them.
std::string IntToHex(std::uint64_t Value, int Digits);
// Decimal with an optional sign, or hexadecimal after "$" or "0x"; leading blanks are
// allowed, anything else (trailing text, an empty string, overflow of 32 bits) is not.
bool TryStrToInt(std::string_view S, int& Value) noexcept;

// True when S can name a component: a letter or "_" followed by letters, digits and "_".
bool IsValidIdent(std::string_view S) noexcept;
