/*
 * Keeps unsaved option values in a small ini file beside the main file and reads them back later.
 * Writer and reader share the section and key names, which have to stay alike. Reading tells three
 * cases apart: no note gives nullopt, a sound note gives the values, and a damaged one raises an
 * error that names it.
 */
#include "host/RecoveryNote.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/HostErrors.h"
#include "rtl/AtomicFile.h"
#include "rtl/IniFiles.h"

namespace {

const char* const Section = "Unsaved";

std::string Hex(const TWarningSet& Set) {
  std::string S;
  for (const std::uint8_t B : Set.Bytes) S += IntToHex(B, 2);
  return S;
}

// Stricter than the reader of the .tof: only capital hex digits pass. "0F" gives 0 * 16 + 15 = 15,
// "0f" is refused. Set may be partly changed when the result is false.
bool FromHex(const std::string& Text, TWarningSet& Set) {
  if (Text.size() != 2 * Set.Bytes.size()) return false;
  for (std::size_t I = 0; I < Set.Bytes.size(); ++I) {
    unsigned Byte = 0;
    for (const char C : Text.substr(2 * I, 2)) {
      const int Digit = C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
      if (Digit < 0) return false;
      Byte = Byte * 16 + static_cast<unsigned>(Digit);
    }
    Set.Bytes[I] = static_cast<std::uint8_t>(Byte);
  }
  return true;
}

[[noreturn]] void Invalid(const std::string& Note, const std::string& Key, const std::string& Value) {
  throw EProjectError("Invalid value \"" + Value + "\" for " + Key + " in the recovery note \"" + Note + "\"");
}

}  // namespace

// "/work/hello.tpr" gives "/work/.hello.tpr.recovery". The extension stays in the name, so
// hello.tpr and hello.pas have separate notes.
std::string RecoveryNoteFile(const std::string& MainFile) {
  return ExtractFilePath(MainFile) + "." + ExtractFileName(MainFile) + ".recovery";
}

// Values are written as they stand; the checks come when the note is read.
void WriteRecoveryNote(const std::string& MainFile, const TOptionValues& Values) {
  std::string Text = "; Unsaved changes of " + ExtractFileName(MainFile) +
                     ", kept when the IDE had to end. The next open offers them back.\r\n";
  Text += std::string("[") + Section + "]\r\n";
  Text += "Optimization=" + std::to_string(Values.Optimization) + "\r\n";
  Text += std::string("RangeChecks=") + (Values.RangeChecks ? "1" : "0") + "\r\n";
  Text += std::string("Assertions=") + (Values.Assertions ? "1" : "0") + "\r\n";
  Text += "SyntaxMode=" + Values.SyntaxMode + "\r\n";
  Text += "WarningSet=" + Hex(Values.WarningSet) + "\r\n";
  AtomicWriteFile(RecoveryNoteFile(MainFile), Text);
}

std::optional<TOptionValues> ReadRecoveryNote(const std::string& MainFile) {
  const std::string Note = RecoveryNoteFile(MainFile);
  struct stat Info {};
  // lstat does not follow links, so a link in the note's place is refused below as no regular
  // file.
  if (lstat(Note.c_str(), &Info) != 0) return std::nullopt;
  if (!S_ISREG(Info.st_mode))
    throw EProjectError("The recovery note \"" + Note + "\" is no regular file. " +
                        NotRegularReason(Note, "", Info.st_mode));
  TIniFile Ini(Note);
  if (!Ini.SectionExists(Section)) throw EProjectError("The recovery note \"" + Note + "\" has no section [Unsaved]");
  TOptionValues V;
  // The default -1 lies outside 0 to 3, so a missing key is an error and does not pass for
  // optimization 0.
  V.Optimization = Ini.ReadInteger(Section, "Optimization", -1);
  if (V.Optimization < 0 || V.Optimization > 3)
    Invalid(Note, "Optimization", Ini.ReadString(Section, "Optimization", ""));
  // The two switches are more lenient: a missing key counts as off.
  V.RangeChecks = Ini.ReadBool(Section, "RangeChecks", false);
  V.Assertions = Ini.ReadBool(Section, "Assertions", false);
  V.SyntaxMode = Ini.ReadString(Section, "SyntaxMode", "");
  if (!IsValidIdent(V.SyntaxMode)) Invalid(Note, "SyntaxMode", V.SyntaxMode);
  const std::string Set = Ini.ReadString(Section, "WarningSet", "");
  // Raising here discards V, so a half-filled set does not reach the caller.
  if (!FromHex(Set, V.WarningSet)) Invalid(Note, "WarningSet", Set);
  return V;
}

// True means that no note is left. One that was not there counts as removed, so a repeated call
// does no harm.
bool RemoveRecoveryNote(const std::string& MainFile) {
  return unlink(RecoveryNoteFile(MainFile).c_str()) == 0 || errno == ENOENT;
}
