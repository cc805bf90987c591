// A reference model of the INI files' documented behaviour, written for plainness rather than
// speed: the file as a list of lines, each looked at afresh on every question. The fuzz targets
// hold the real reader and editor against it byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniModel {
public:
  explicit TIniModel(std::string_view Bytes);

  // The value as every reader answers it, or nothing when missing: without the blanks around
  // it and without one outer pair of identical quotes.
  std::optional<std::string> Read(std::string_view Section, std::string_view Ident) const;
  // ReadInteger and ReadBool: the value read as an integer (TryStrToInt), else Default.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default) const;
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default) const;
  bool SectionExists(std::string_view Section) const;
  // Each name once, as first spelled, in file order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view Section) const;

  // Whether TIniFile refuses the write.
  static bool Refuses(std::string_view Section, std::string_view Ident, std::string_view Value);
  // The write as TIniFile does it: a changed value in place, a new key after its section's last
  // line that is not blank (or under its header), a new section at the end.
  void Write(std::string_view Section, std::string_view Ident, std::string_view Value);

  // The whole file as UpdateFile leaves it.
  std::string Bytes() const;

private:
  enum TKind { lkOther, lkHeader, lkKey };
  struct TLine {
    std::string Text;
    std::string End;  // "\r\n", "\n", "\r", or "" for a last line without one
    TKind Kind = lkOther;
    std::string Name;
    size_t ValueStart = 0, ValueEnd = 0;  // within Text
  };
  static TLine Classify(std::string Text, std::string End);
  // Lines [first, last) of the first section of that name, after its header; npos when none.
  std::pair<size_t, size_t> Body(std::string_view Section) const;
  std::string LineBreak() const;

  std::vector<TLine> FLines;
  std::string FBreak;
  std::string FMark;  // a byte-order mark before the first line, kept as it is
};
