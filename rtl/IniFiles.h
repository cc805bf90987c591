// INI files that keep every byte they do not change.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rtl/AtomicFile.h"
#include "rtl/FileContext.h"
#include "rtl/FileWindow.h"
#include "rtl/LineScan.h"
#include "rtl/SysUtils.h"

// A name or value that would put lines into the file nobody asked for.
class EIniFileException : public Exception {
  using Exception::Exception;
};

// An INI file: "[Section]" lines, "Key=Value" lines, ";" comments. Section and key names match
// ignoring ASCII case, and blanks (spaces, tabs) around names and values are not part of them; where
// a section or a key stands twice, the first one counts. CR LF, LF and a lone CR each end a line.
// A UTF-8 byte-order mark at the start belongs to no line and no section; a write keeps it.
//
// The file is read when first needed: constructing neither opens nor creates it, and a missing file
// reads as empty. A file that exists but cannot be read raises the error (EFOpenError, EReadError)
// from every call that needs it, so that defaults are never saved over a file that was not read.
//
// Writes are kept until UpdateFile, which replaces the file atomically (TAtomicFile) and leaves every
// byte it did not change as it was: other sections, comments, blank lines, spacing, line endings,
// bytes above 127. A changed value keeps its line and the key's spelling. A new key goes after the
// last line of its section that is not blank (a comment counts), or under its header; a new section
// goes at the end of the file as "[Name]"; both use the file's first line ending (CR LF for a file
// without one). The destructor writes nothing.
//
// The file stays open from the first call on and is looked at only where a call needs it, never
// held whole in memory (TFileWindow); the new file is written from unchanged ranges of the old one
// and the changed lines. A file that changes while the object has it open is an error (EReadError)
// from the next call that reads it and from UpdateFile, which then writes nothing. Running out of
// memory (a value of gigabytes asked for) is an error naming the file too.
class TIniFile {
public:
  explicit TIniFile(std::string FileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const noexcept { return FFile.FileName(); }

  // The value, or Default when the section or the key is missing. A value reads the same from the
  // file and while still pending: without blanks around it, and without one outer pair of identical
  // quotes ("0" and '0' read as 0).
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default);
  // The value as an integer (TryStrToInt), or Default when it is missing or no integer.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
  // False for the integer 0, true for any other integer, Default when missing or no integer.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
  // Several keys of one section, found in one pass over it rather than one pass per first letter:
  // Values[I] is what ReadString reads for Idents[I], or nullopt when it is missing.
  void ReadValues(std::string_view Section, std::span<const std::string_view> Idents,
                  std::vector<std::optional<std::string>>& Values);
  // As ReadBool for each of Idents, in one pass as ReadValues.
  void ReadBools(std::string_view Section, std::span<const std::string_view> Idents, bool Default,
                 std::vector<bool>& Values);

  // Sets a value, adding the key or the section when missing; where the key stands in the file is
  // looked up at the update, for all the keys written to a section in one pass. Refused with
  // EIniFileException: an empty section or key, a line break (CR, LF) or NUL byte in any of the
  // three, "]" in a section name, "=" in a key, a key starting with ";" or "[". A value is written
  // as given.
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
  // The pending changes written to a replacement that is ready but not yet in the file's place, for
  // a caller that replaces several files together: committing it writes them, dropping it leaves the
  // file as it was. Null with nothing pending. Raises as UpdateFile.
  std::unique_ptr<TAtomicFile> PrepareUpdate();

private:
  static constexpr uint64_t Unset = ~uint64_t(0);
  // A key written: a value changed in place, or a key to add; which of the two is looked up in the
  // file at the update (Placed), for all the keys of a section at once.
  struct TChange {
    std::string Name;
    std::string Value;
    uint64_t ValueStart = Unset;  // where the old value stands in the file; Unset for a new key
    uint64_t ValueEnd = Unset;
    bool Placed = false;
  };
  // Where the search for a single key in a section may start, so that asking for key after key
  // passes the section's lines about once for each first byte of the keys asked for, with no record
  // per line.
  // Lines before the frontier of B that start with B (ASCII case ignored), or with a blank, have been
  // looked at; the first of them with a given key is in First, by a hash of the key (the earliest
  // line of any that share the slot). A small file gets a small table.
  struct TKeyStarts {
    std::vector<uint64_t> First;
    std::vector<std::pair<char, uint64_t>> Frontiers;  // by the first byte, folded; few in use
    uint64_t& FrontierOf(char Byte, uint64_t Start) {
      for (auto& [B, At] : Frontiers)
        if (B == Byte) return At;
      return Frontiers.emplace_back(Byte, Start).second;
    }
  };
  // A section looked up: found in the file, found missing, or added by a write.
  struct TSection {
    std::string Name;
    bool InFile = false;
    uint64_t BodyStart = 0;    // after the header line
    uint64_t BodyEnd = Unset;  // at the next header line or the end, once that is known
    size_t NewOrder = 0;       // for a section to add: the how-manieth; 0 for none
    std::vector<TChange> Changes;
    std::unique_ptr<TKeyStarts> Starts;
  };
  // The sections looked up, in the order first asked for, each where it stays while the object
  // lives: the first in the object itself, since most objects ask for one section and a list node
  // cost a twentieth of a small open; the others a node each (an empty deque allocates twice).
  class TSectionList {
  public:
    template <typename TSec, typename TRest>
    struct TIterator {
      TSec* First;  // the first section, until the iterator moves past it
      TRest Rest;
      TSec& operator*() const { return First ? *First : *Rest; }
      TIterator& operator++() {
        if (First)
          First = nullptr;
        else
          ++Rest;
        return *this;
      }
      bool operator==(const TIterator&) const = default;
    };
    TSection& emplace_back();
    auto begin() { return TIterator<TSection, std::list<TSection>::iterator>{First(), FRest.begin()}; }
    auto end() { return TIterator<TSection, std::list<TSection>::iterator>{nullptr, FRest.end()}; }
    auto begin() const {
      return TIterator<const TSection, std::list<TSection>::const_iterator>{First(), FRest.begin()};
    }
    auto end() const { return TIterator<const TSection, std::list<TSection>::const_iterator>{nullptr, FRest.end()}; }

  private:
    TSection* First() { return FHasFirst ? &FFirst : nullptr; }
    const TSection* First() const { return FHasFirst ? &FFirst : nullptr; }
    TSection FFirst;  // made with the object: an empty section allocates nothing
    bool FHasFirst = false;
    std::list<TSection> FRest;
  };
  // A key line found in the file, or not (Unset).
  struct TKeyLine {
    uint64_t ValueStart = Unset, ValueEnd = Unset;  // blanks around the value excluded
    bool Found() const noexcept { return ValueStart != Unset; }
  };

  // Runs a call; out of memory, or any failure not the runtime's own, is an error naming the file.
  template <typename TCall>
  auto Guarded(bool Writing, TCall Call) {
    // What a call read through the window comes from one content of the file, or the call fails.
    return WithFileNamed(FFile.FileName(), Writing ? faWrite : faRead, [&] {
      const uint64_t Refills = FFile.Refills();
      if constexpr (std::is_void_v<std::invoke_result_t<TCall&>>) {
        Call();
        if (FFile.Refills() != Refills) FFile.CheckUnchanged();
      } else {
        auto Result = Call();
        if (FFile.Refills() != Refills) FFile.CheckUnchanged();
        return Result;
      }
    });
  }
  void AddChange(std::string_view Section, std::string_view Ident, std::string_view Value);
  void ListKeys(std::string_view Section, std::vector<std::string>& Idents);
  void ListSections(std::vector<std::string>& Sections);
  std::unique_ptr<TAtomicFile> WriteFile();

  bool Load();
  TSection& FindSection(std::string_view Name);
  uint64_t FindHeader(std::string_view Name, uint64_t& BodyStart);
  uint64_t BodyEnd(TSection& S);
  void FindKeyLines(TSection& S, std::span<const std::string_view> Idents, std::span<TKeyLine> Keys);
  // Up to sixty-four keys, those in Skip (a bit each) not looked for.
  void FindSomeKeyLines(TSection& S, std::span<const std::string_view> Idents, std::span<TKeyLine> Keys, uint64_t Skip);
  // The file's text as the key search reads it: through the window, or a small file where it lies.
  struct TWindowText;
  struct TWholeText;
  struct TKeySearch;
  // The key search's pass over the lines from Search's start; the line before which every line has
  // been looked at.
  template <typename TText>
  uint64_t ScanKeyLines(TText& Text, TSection& S, TKeySearch& Search);
  // Found(Index, the value as stored) for each of Idents that has one, pending or in the file.
  template <typename TFound>
  void EachValue(std::string_view Section, std::span<const std::string_view> Idents, TFound Found);
  template <size_t Batch, typename TFound>
  void EachValueIn(TSection& S, std::span<const std::string_view> Idents, TFound& Found);
  void PlaceChanges();
  const TChange* FindChange(const TSection& S, std::string_view Ident) const;
  bool FindValue(std::string_view Section, std::string_view Ident, std::string& Value);
  uint64_t NextLine(uint64_t From, const TLineFilter& Filter);
  uint64_t LineEnd(uint64_t From);
  uint64_t After(uint64_t LineEnd);
  uint64_t SkipBlanks(uint64_t From);
  bool MatchesAt(uint64_t& Pos, std::string_view Name);
  uint64_t InsertionPoint(TSection& S);
  std::vector<const TSection*> NewSections() const;
  std::string_view LineBreak();
  void Validate(std::string_view Section, std::string_view Ident, std::string_view Value) const;

  TFileWindow FFile;  // holds the file's name too
  bool FLoaded = false;
  bool FExists = false;
  uint64_t FTextStart = 0;  // past a byte-order mark
  TSectionList FSections;
  size_t FNewSections = 0;
  std::string_view FLineBreak;  // one of the literals "\r\n", "\n", "\r"
  bool FModified = false;       // a placed change is not yet in the file
  bool FUnplaced = false;       // a change is not yet placed
};
