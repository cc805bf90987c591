// INI files that keep every byte they do not change.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

// A name or value that would put lines into the file nobody asked for.
class EIniFileException : public Exception { using Exception::Exception; };

// An INI file: "[Section]" lines, "Key=Value" lines, ";" comments. Section and key names match
// ignoring ASCII case, and blanks (spaces, tabs) around names and values are not part of them; where
// a section or a key stands twice, the first one counts. CR LF, LF and a lone CR each end a line.
//
// The file is read when first needed: constructing neither opens nor creates it, and a missing file
// reads as empty. A file that exists but cannot be read raises the error (EFOpenError, EReadError)
// from every call that needs it, so that defaults are never saved over a file that was not read.
//
// Writes are kept until UpdateFile, which replaces the file atomically (TAtomicFile) and leaves every
// byte it did not change as it was: other sections, comments, blank lines, spacing, line endings,
// bytes above 127. A changed value keeps its line and the key's spelling. A new key goes after the
// last line of its section that is not blank (a comment counts), or under its header; a new section goes at the end of the file as "[Name]"; both
// use the file's first line ending (CR LF for a file without one). The destructor writes nothing.
class TIniFile {
public:
  explicit TIniFile(std::string FileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const noexcept { return FFileName; }

  // The value, or Default when the section or the key is missing. A value reads the same from the
  // file and while still pending: without blanks around it, and without one outer pair of identical
  // quotes ("0" and '0' read as 0).
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default);
  // The value as an integer (TryStrToInt), or Default when it is missing or no integer.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
  // False for the integer 0, true for any other integer, Default when missing or no integer.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);

  // Sets a value, adding the key or the section when missing. Refused with EIniFileException: an
  // empty section or key, a line break (CR, LF) or NUL byte in any of the three, "]" in a section
  // name, "=" in a key, a key starting with ";" or "[". A value is written as given.
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
  // Stores "1" for true and "0" for false.
  void WriteBool(std::string_view Section, std::string_view Ident, bool Value);

  bool SectionExists(std::string_view Section);
  bool ValueExists(std::string_view Section, std::string_view Ident);
  // The keys of a section, or the sections of the file, in file order, each name once as first spelled.
  void ReadSection(std::string_view Section, std::vector<std::string>& Idents);
  void ReadSections(std::vector<std::string>& Sections);

  // Writes the pending changes; with none, touches nothing. Errors name the file and the OS's
  // reason (EWriteError, EFCreateError); the file then holds its old content and the changes stay pending.
  void UpdateFile();

private:
  // Offsets are into the file's bytes; views point into them or into FOwned.
  struct TKey {
    std::string_view Name;
    std::string_view Value;
    size_t ValueStart = 0;  // where the value stands in the file, blanks around it excluded
    size_t ValueEnd = 0;
    bool Changed = false;
  };
  // A section's key lines, indexed when the section is first looked at.
  struct TSectionKeys {
    std::vector<TKey> List;
    size_t InsertAt = 0;  // after the last line that is not blank, or after the header line
    size_t FirstNew = 0;  // List from here on holds added keys
  };
  static constexpr size_t Unset = ~size_t(0);
  // Kept small and plain: a large file has one of these per section, and most are never looked at.
  struct TSection {
    std::string_view Name;
    size_t BodyStart = 0;        // after the header line
    size_t BodyEnd = Unset;      // at the next header line or the end, once that is found
    size_t Keys = Unset;         // into FKeyTables, once its key lines are indexed
    bool IsNew = false;
  };

  void Load();
  // The work of UpdateFile.
  void Rewrite();
  bool IndexNextHeader();
  TSectionKeys& ParseKeys(TSection& Section);
  TSection* FindSection(std::string_view Name);
  TKey* FindKey(std::string_view Section, std::string_view Ident);
  std::string_view Keep(std::string_view Text);
  std::string_view LineBreak();
  void Validate(std::string_view Section, std::string_view Ident, std::string_view Value) const;

  std::string FFileName;
  bool FLoaded = false;
  TFileContent FContent;
  // Headers are indexed from the start as far as a lookup needs; FScanPos is where that stopped.
  std::vector<TSection> FSections;
  size_t FScanPos = 0;
  std::deque<TSectionKeys> FKeyTables;
  std::deque<std::string> FOwned;
  std::string_view FLineBreak;
  size_t FLastFound = 0;  // the section found last, tried first: callers ask one section for key after key
  bool FModified = false;
};
