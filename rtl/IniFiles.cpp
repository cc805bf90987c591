#include "rtl/IniFiles.h"

#include <emmintrin.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_set>

#include "rtl/AtomicFile.h"

namespace {

bool IsBlank(char C) noexcept { return C == ' ' || C == '\t'; }
bool IsBreak(char C) noexcept { return C == '\r' || C == '\n'; }

std::string_view TrimBlanks(std::string_view S) noexcept {
  // Most names and values have no blanks around them.
  if (S.empty() || (!IsBlank(S.front()) && !IsBlank(S.back()))) return S;
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  return S.substr(B, E - B);
}

// Names and values as a message shows them: line breaks and NUL bytes made visible.
std::string Shown(std::string_view S) {
  std::string R;
  for (char C : S) {
    if (C == '\r')
      R += "\\r";
    else if (C == '\n')
      R += "\\n";
    else if (C == '\0')
      R += "\\0";
    else
      R += C;
  }
  return R;
}

// A value as every reader sees it, from the file or still pending: without the blanks around it and
// without one outer pair of identical quotes, as the platform's profile files read it.
std::string_view ValueAsRead(std::string_view Stored) noexcept {
  std::string_view V = TrimBlanks(Stored);
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front()) V = V.substr(1, V.size() - 2);
  return V;
}

bool HasBreakOrNul(std::string_view S) noexcept {
  for (char C : S)
    if (IsBreak(C) || C == '\0') return true;
  return false;
}

char Folded(char C) noexcept { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C; }

// Eight bytes at a time: the lowest bit set of the result marks the first byte of W that is Byte
// (bits above it may be set by the borrow without such a byte).
constexpr uint64_t EachByte = 0x0101010101010101u;
uint64_t BytesOf(uint64_t W, char Byte) noexcept {
  const uint64_t V = W ^ (EachByte * static_cast<unsigned char>(Byte));
  return (V - EachByte) & ~V & (EachByte << 7);
}
uint64_t Word(const char* Bytes) noexcept {
  uint64_t W;
  std::memcpy(&W, Bytes, sizeof W);
  return W;
}

// Where the first of A, B and C is in the Size bytes at Bytes, or Size. Not find_first_of, which
// calls memchr once for each byte looked for: that cost more than the rest of a small file's search.
template <char A, char B, char C>
size_t FirstOf(const char* Bytes, size_t Size) noexcept {
  size_t K = 0;
  // Sixteen bytes a step while they lie within Size, eight, then one.
  const __m128i VA = _mm_set1_epi8(A), VB = _mm_set1_epi8(B), VC = _mm_set1_epi8(C);
  for (; K + 16 <= Size; K += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + K));
    const __m128i Hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(V, VA), _mm_cmpeq_epi8(V, VB)), _mm_cmpeq_epi8(V, VC));
    if (const auto Mask = static_cast<unsigned>(_mm_movemask_epi8(Hit)))
      return K + static_cast<size_t>(std::countr_zero(Mask));
  }
  for (; K + 8 <= Size; K += 8) {
    const uint64_t W = Word(Bytes + K);
    if (const uint64_t Hit = BytesOf(W, A) | BytesOf(W, B) | BytesOf(W, C))
      return K + static_cast<size_t>(std::countr_zero(Hit)) / 8;
  }
  for (; K < Size; ++K)
    if (Bytes[K] == A || Bytes[K] == B || Bytes[K] == C) return K;
  return Size;
}

// Names that no line can carry are not looked for: the search compares in place and would read them
// across the end of a name or a line.
bool CanBeSectionName(std::string_view Name) noexcept {
  return FirstOf<']', '\r', '\n'>(Name.data(), Name.size()) == Name.size();
}

// Where a key falls in TKeyStarts (of Slots, a power of two): a hash of its name (ASCII case ignored) up to "=", the
// line's end or sixty-four bytes, blanks before "=" not counted, so that a line and the name asked for agree.
template <typename TByteAt>
size_t KeySlot(TByteAt ByteAt, size_t Slots) {
  size_t Hash = 0, Named = 0;
  for (size_t K = 0; K < 64; ++K) {
    const char C = ByteAt(K);
    if (IsBreak(C) || C == '=') break;
    Hash = Hash * 131 + static_cast<unsigned char>(Folded(C)) + 1;
    if (!IsBlank(C)) Named = Hash;
  }
  // Slots is a power of two: the product's high bits, which every byte of the name moves, pick one.
  return static_cast<size_t>((uint64_t{Named} * 0x9E3779B97F4A7C15u) >> 40) & (Slots - 1);
}

// Where the first CR or LF of Window's Avail bytes is, or Avail.
size_t BreakIn(const char* Window, size_t Avail) noexcept {
  // Most lines looked at are short: their end is found without a call.
  const size_t Near = std::min<size_t>(Avail, 64);
  if (const size_t K = FirstOf<'\n', '\r', '\r'>(Window, Near); K < Near || Near == Avail) return K;
  // The CR is looked for only before the LF, so that a file of one kind of line end costs one pass.
  const void* LF = std::memchr(Window, '\n', Avail);
  const size_t Before = LF ? static_cast<size_t>(static_cast<const char*>(LF) - Window) : Avail;
  if (const void* CR = std::memchr(Window, '\r', Before))
    return static_cast<size_t>(static_cast<const char*>(CR) - Window);
  return Before;
}

// The first position from From on where Find (a search of the bytes at hand, as BreakIn) stops in
// File, the window filled again as need be; its size when there is none.
template <size_t (*Find)(const char*, size_t) noexcept>
uint64_t FirstInFile(TFileWindow& File, uint64_t From) {
  const uint64_t Size = File.Size();
  while (From < Size) {
    size_t Avail = 0;
    const char* Window = File.Map(From, Avail);
    if (const size_t At = Find(Window, Avail); At < Avail) return From + At;
    From += Avail;
  }
  return Size;
}

// Whether Name.size() bytes at Bytes spell Name, ASCII case ignored: compared as asked first, folded only then.
bool SameName(const char* Bytes, std::string_view Name) noexcept {
  // Eight bytes a step while they are spelled alike; the rest compared folded. Not memcmp, whose
  // call cost more than a short name's bytes.
  size_t K = 0;
  while (K + 8 <= Name.size() && Word(Bytes + K) == Word(Name.data() + K)) K += 8;
  // The last eight bytes, overlapping the words compared: most names found are spelled as asked.
  if (K < Name.size() && K + 8 > Name.size() && Name.size() >= 8 &&
      Word(Bytes + Name.size() - 8) == Word(Name.data() + Name.size() - 8))
    return true;
  for (; K < Name.size(); ++K)
    if (Bytes[K] != Name[K] && Folded(Bytes[K]) != Folded(Name[K])) return false;
  return true;
}

// Every line start, for a short walk that looks at each line.
const TLineFilter AnyLine = TLineFilter::AnyLine();

// A small file's search looks at this many lines in turn before the search that skips the lines
// no key can stand on, whose set-up costs more than a few short lines: the next key line mostly
// follows the last one.
constexpr int ShortWalk = 2;

// The searches through the file, as TFileWindow::Find runs them.
size_t ScanLineStarts(const char* Data, size_t Size, const void* Filter) noexcept {
  return FindLineStart(Data, Size, Data[-1], *static_cast<const TLineFilter*>(Filter));
}
size_t ScanBrackets(const char* Data, size_t Size, const void* Next) noexcept {
  return FindBracketBefore(Data, Size, *static_cast<const std::string_view*>(Next));
}

// The slots of the table of where a section's keys begin: many for a large file, few for a small one.
constexpr uint64_t LargeFile = 64 * 1024;
constexpr size_t LargeTable = 1024, SmallTable = 64;

// Unchanged bytes of a mapped file up to this many between two edits are written from the bytes at
// hand: a copy from the file costs a read and a write, which for the few bytes between the values
// of a section cost more than them.
constexpr uint64_t SmallCopy = 4096;

}  // namespace

TIniFile::TSection& TIniFile::TSectionList::emplace_back() {
  if (FHasFirst) return FRest.emplace_back();
  FHasFirst = true;
  return FFirst;
}

TIniFile::TIniFile(std::string FileName) : FFile(std::move(FileName)) {}

TIniFile::~TIniFile() = default;

bool TIniFile::Load() {
  if (!FLoaded) {
    FExists = FFile.Open();
    FLoaded = true;
    // A byte-order mark belongs to no line: the first line starts after it, and a write keeps it.
    if (FExists && FFile.Size() >= 3) {
      char Start[3];
      for (uint64_t I = 0; I < 3; ++I) Start[I] = FFile.At(I);
      FTextStart = ByteOrderMarkSize(std::string_view(Start, 3));
    }
    // The first line's end while it is at hand, when it is near: a save asks for it after the
    // reads may have moved far into the file. A small file is at hand all the time, and a save
    // finds it then (LineBreak).
    if (FExists && FFile.Size() > 0 && !FFile.Whole()) {
      size_t Avail = 0;
      const char* Bytes = FFile.Map(0, Avail);
      const size_t Near = std::min<size_t>(Avail, 4096);
      if (const size_t K = BreakIn(Bytes, Near); K < Near) {
        if (Bytes[K] == '\n')
          FLineBreak = "\n";
        else if (K + 1 < Avail)
          FLineBreak = Bytes[K + 1] == '\n' ? "\r\n" : "\r";
      }
    }
  }
  return FExists;
}

uint64_t TIniFile::NextLine(uint64_t From, const TLineFilter& Filter) {
  return FFile.Find(From, ScanLineStarts, &Filter);
}

uint64_t TIniFile::LineEnd(uint64_t From) { return FirstInFile<BreakIn>(FFile, From); }

uint64_t TIniFile::After(uint64_t End) {
  const uint64_t Size = FFile.Size();
  if (End >= Size) return Size;
  return FFile.At(End) == '\r' && End + 1 < Size && FFile.At(End + 1) == '\n' ? End + 2 : End + 1;
}

uint64_t TIniFile::SkipBlanks(uint64_t From) {
  while (From < FFile.Size() && IsBlank(FFile.At(From))) ++From;
  return From;
}

bool TIniFile::MatchesAt(uint64_t& Pos, std::string_view Name) {
  if (Pos >= FFile.Size() || FFile.Size() - Pos < Name.size()) return Name.empty() && Pos <= FFile.Size();
  // The bytes at hand are compared where they lie, spelled as asked first, folded only then.
  const char* Bytes = FFile.Peek(Pos, Name.size());
  if (!Bytes) {
    size_t Avail = 0;
    Bytes = FFile.Map(Pos, Avail);
    if (Avail < Name.size()) Bytes = nullptr;
  }
  if (Bytes) {
    if (!SameName(Bytes, Name)) return false;
  } else {
    for (size_t K = 0; K < Name.size(); ++K)
      if (Folded(FFile.At(Pos + K)) != Folded(Name[K])) return false;
  }
  Pos += Name.size();
  return true;
}

uint64_t TIniFile::FindHeader(std::string_view Name, uint64_t& BodyStart) {
  // Only the places where "[" comes before the name's first byte (or a blank) are looked at.
  const char First[] = {Name.empty() ? ']' : Name[0], '\r', '\n'};
  const std::string_view Next(First, Name.empty() ? 3 : 1);
  const uint64_t Size = FFile.Size();
  // A small file is searched where it lies, without the window's calls.
  const char* Whole = Size > 0 ? FFile.Whole() : nullptr;
  for (uint64_t From = FTextStart; From < Size;) {
    const uint64_t Open = Whole ? From + FindBracketBefore(Whole + From, static_cast<size_t>(Size - From), Next)
                                : FFile.Find(From, ScanBrackets, &Next);
    if (Open >= Size) break;
    From = Open + 1;
    // A header's "[" has only blanks before it on its line.
    uint64_t Line = Open;
    while (Line > FTextStart && IsBlank(FFile.At(Line - 1))) --Line;
    if (Line > FTextStart && !IsBreak(FFile.At(Line - 1))) continue;
    uint64_t Pos = SkipBlanks(Open + 1);
    if (!MatchesAt(Pos, Name)) continue;
    Pos = SkipBlanks(Pos);
    const char C = FFile.At(Pos);  // LF past the end
    if (C != ']' && !IsBreak(C)) continue;
    BodyStart = After(LineEnd(Pos));
    return Line;
  }
  return Unset;
}

TIniFile::TSection& TIniFile::FindSection(std::string_view Name) {
  Load();
  Name = TrimBlanks(Name);
  for (TSection& S : FSections)
    if (SameText(S.Name, Name)) return S;
  // Looked up once, found or not: callers ask one section for key after key.
  uint64_t BodyStart = 0;
  const bool InFile = FExists && CanBeSectionName(Name) && FindHeader(Name, BodyStart) != Unset;
  TSection& S = FSections.emplace_back();
  S.Name = Name;
  S.InFile = InFile;
  S.BodyStart = BodyStart;
  return S;
}

uint64_t TIniFile::BodyEnd(TSection& S) {
  if (S.BodyEnd != Unset) return S.BodyEnd;
  const TLineFilter Filter = TLineFilter::Headers();
  const uint64_t Size = FFile.Size();
  uint64_t Line = NextLine(S.BodyStart, Filter);
  for (; Line < Size; Line = NextLine(Line + 1, Filter))
    if (FFile.At(SkipBlanks(Line)) == '[') break;
  S.BodyEnd = std::min(Line, Size);
  return S.BodyEnd;
}

void TIniFile::FindKeyLines(TSection& S, std::span<const std::string_view> Idents, std::span<TKeyLine> Keys) {
  // Sixty-four keys a pass: one bit each for the keys still looked for.
  for (size_t At = 0; At < Idents.size(); At += 64) {
    const size_t Count = std::min<size_t>(64, Idents.size() - At);
    FindSomeKeyLines(S, Idents.subspan(At, Count), Keys.subspan(At, Count), 0);
  }
}

// A search for up to sixty-four keys of a section.
struct TIniFile::TKeySearch {
  std::span<const std::string_view> Idents;
  std::span<TKeyLine> Keys;
  uint64_t Open = 0;       // a bit each for the keys still looked for
  char Firsts[64];         // the keys' first bytes, folded ("=" for an empty key), Distinct of them
  uint64_t WithFirst[64];  // for each of those, a bit each for the keys that start with it
  size_t Distinct = 0;
  uint64_t From = 0, End = 0, Size = 0;
  TKeyStarts* Starts = nullptr;  // for a single key: where lines were recorded, from Recorded on
  uint64_t Recorded = Unset;
  size_t Slots = 0;
  std::optional<TLineFilter> Filter;
  // The lines that start as a key looked for does, or with a blank, or with "[" (the section's end);
  // made only when a search needs it, since a small section is walked line by line without it.
  const TLineFilter& LineFilter() {
    if (!Filter) Filter = TLineFilter::KeyLines(std::string_view(Firsts, Distinct));
    return *Filter;
  }
};

// Any file, through the window.
struct TIniFile::TWindowText {
  TIniFile& Ini;
  char At(uint64_t Pos) { return Ini.FFile.At(Pos); }
  uint64_t SkipBlanks(uint64_t Pos) { return Ini.SkipBlanks(Pos); }
  bool MatchesAt(uint64_t& Pos, std::string_view Name) { return Ini.MatchesAt(Pos, Name); }
  uint64_t LineEnd(uint64_t From) { return Ini.LineEnd(From); }
  uint64_t NameEnd(uint64_t From) { return FirstInFile<FirstOf<'=', '\r', '\n'>>(Ini.FFile, From); }
  uint64_t NextLine(uint64_t From, TKeySearch& Search) { return Ini.NextLine(From, Search.LineFilter()); }
  size_t Slot(uint64_t Name, size_t Slots) {
    // The name's bytes where they lie when the window holds all it may hash.
    size_t Avail = 0;
    const char* Bytes = Ini.FFile.Map(Name, Avail);
    return Avail > 64 ? KeySlot([&](size_t K) { return Bytes[K]; }, Slots)
                      : KeySlot([&](size_t K) { return Ini.FFile.At(Name + K); }, Slots);
  }
};

// A small file in the window's buffer, read where it lies: Data[-1] and Data[Size] are LF.
struct TIniFile::TWholeText {
  const char* Data;
  uint64_t Size;
  char At(uint64_t Pos) const { return Pos < Size ? Data[Pos] : '\n'; }
  uint64_t SkipBlanks(uint64_t Pos) const {
    while (Pos < Size && IsBlank(Data[Pos])) ++Pos;
    return Pos;
  }
  bool MatchesAt(uint64_t& Pos, std::string_view Name) const {
    if (Pos >= Size || Size - Pos < Name.size()) return Name.empty() && Pos <= Size;
    if (!SameName(Data + Pos, Name)) return false;
    Pos += Name.size();
    return true;
  }
  uint64_t LineEnd(uint64_t From) const { return From >= Size ? Size : From + BreakIn(Data + From, Size - From); }
  uint64_t NameEnd(uint64_t From) const {
    return From >= Size ? Size : From + FirstOf<'=', '\r', '\n'>(Data + From, static_cast<size_t>(Size - From));
  }
  uint64_t NextLine(uint64_t From, TKeySearch& Search) {
    const TLineFilter& Filter = Search.LineFilter();
    // A line starts only after a CR or LF: the walk goes from one to the next (a CR LF takes two
    // steps), passing the lines the filter does not.
    uint64_t Pos = From;
    for (int Lines = 0; Pos < Size;
         Pos += 1 + (IsBreak(Data[Pos]) ? 0 : BreakIn(Data + Pos, static_cast<size_t>(Size - Pos)))) {
      if (!AnyLine.Passes(Data[Pos - 1], Data[Pos])) continue;
      if (Filter.Starts(Data[Pos])) return Pos;
      if (++Lines == ShortWalk) break;
    }
    if (Pos >= Size) return Size;
    return Pos + FindLineStart(Data + Pos, static_cast<size_t>(Size - Pos), Data[Pos - 1], Filter);
  }
  // The hash stops at the line's end, at Size at the latest.
  size_t Slot(uint64_t Name, size_t Slots) const {
    return KeySlot([&](size_t K) { return Data[Name + K]; }, Slots);
  }
};

void TIniFile::FindSomeKeyLines(TSection& S, std::span<const std::string_view> Idents, std::span<TKeyLine> Keys,
                                uint64_t Skip) {
  for (TKeyLine& K : Keys) K = TKeyLine{};
  if (!S.InFile) return;
  TKeySearch Search;
  Search.Idents = Idents;
  Search.Keys = Keys;
  Search.Size = FFile.Size();
  for (size_t I = 0; I < Idents.size(); ++I) {
    if ((Skip >> I & 1) != 0) continue;
    Search.Open |= uint64_t{1} << I;
    const char First = Idents[I].empty() ? '=' : Folded(Idents[I][0]);
    size_t D = 0;
    while (D < Search.Distinct && Search.Firsts[D] != First) ++D;
    if (D == Search.Distinct) {
      Search.Firsts[Search.Distinct++] = First;
      Search.WithFirst[D] = 0;
    }
    Search.WithFirst[D] |= uint64_t{1} << I;
  }
  if (Search.Open == 0) return;
  // A single key starts where it may first stand by what earlier searches recorded, and records
  // the lines it passes, for callers that ask key after key. Several keys at once pass the section
  // from its start and record nothing: hashing every line cost more than the rest of a small open.
  Search.From = S.BodyStart;
  if ((Search.Open & (Search.Open - 1)) == 0) {  // not std::has_single_bit: a call without POPCNT
    if (!S.Starts) {
      S.Starts = std::make_unique<TKeyStarts>();
      S.Starts->First.assign(Search.Size > LargeFile ? LargeTable : SmallTable, Unset);
    }
    Search.Starts = S.Starts.get();
    Search.Slots = Search.Starts->First.size();
    const std::string_view Ident = Idents[static_cast<size_t>(std::countr_zero(Search.Open))];
    const uint64_t Seen =
        Search.Starts->First[KeySlot([&](size_t K) { return K < Ident.size() ? Ident[K] : '='; }, Search.Slots)];
    // Lines before the frontier are in the table already.
    Search.Recorded = Search.Starts->FrontierOf(Search.Firsts[0], S.BodyStart);
    Search.From = std::min(Seen, Search.Recorded);
  }
  Search.End = S.BodyEnd != Unset ? S.BodyEnd : Search.Size;
  uint64_t Stop = 0;
  if (const char* Whole = Search.Size > 0 ? FFile.Whole() : nullptr) {
    TWholeText Text{Whole, Search.Size};
    Stop = ScanKeyLines(Text, S, Search);
  } else {
    TWindowText Text{*this};
    Stop = ScanKeyLines(Text, S, Search);
  }
  if (Stop == Search.End && S.BodyEnd == Unset && Search.End == Search.Size) S.BodyEnd = Search.Size;
  if (Search.Starts) {
    uint64_t& Frontier = Search.Starts->FrontierOf(Search.Firsts[0], S.BodyStart);
    Frontier = std::max(Frontier, Stop);
  }
}

template <typename TText>
uint64_t TIniFile::ScanKeyLines(TText& Text, TSection& S, TKeySearch& Search) {
  // Lines that no key looked for starts as may come up too (a short walk passes every line); they
  // are told apart here, and a single key's table records them as well, which only lets a later
  // search start earlier than it must.
  const uint64_t End = Search.End;
  uint64_t Next = 0;  // where the next line starts at the earliest: after the line's end, when known
  for (uint64_t Line = Text.NextLine(Search.From, Search); Line < End; Line = Text.NextLine(Next, Search)) {
    Next = Line + 1;
    const uint64_t Name = Text.SkipBlanks(Line);
    const char C = Text.At(Name);
    if (C == '[') {
      S.BodyEnd = Line;
      return Line;
    }
    if (Search.Starts && Line >= Search.Recorded) {
      uint64_t& Slot = Search.Starts->First[Text.Slot(Name, Search.Slots)];
      Slot = std::min(Slot, Line);
    }
    if (C == ';') continue;
    const char F = Folded(C);
    uint64_t Candidates = 0;
    for (size_t D = 0; D < Search.Distinct; ++D)
      if (Search.Firsts[D] == F) {
        Candidates = Search.WithFirst[D] & Search.Open;
        break;
      }
    if (Candidates == 0) continue;
    // The line's key runs up to its first "=", blanks before it not counted; a name asked for is
    // compared only when it is as long. A name holding "=" or a line break can then match no line,
    // nor can one starting with ";" or "[" (those lines are comments and headers).
    const uint64_t Eq = Text.NameEnd(Name);
    if (Text.At(Eq) != '=') {
      Next = std::max(Next, Eq + 1);
      continue;
    }
    uint64_t Named = Eq;
    while (Named > Name && IsBlank(Text.At(Named - 1))) --Named;
    for (uint64_t Left = Candidates; Left != 0; Left &= Left - 1) {
      const auto I = static_cast<size_t>(std::countr_zero(Left));
      const std::string_view Ident = Search.Idents[I];
      if (Ident.size() != Named - Name) continue;
      uint64_t Pos = Name;
      if (!Text.MatchesAt(Pos, Ident)) continue;
      TKeyLine& Key = Search.Keys[I];
      Key.ValueStart = Text.SkipBlanks(Eq + 1);
      Key.ValueEnd = Text.LineEnd(Key.ValueStart);
      Next = Key.ValueEnd + 1;
      while (Key.ValueEnd > Key.ValueStart && IsBlank(Text.At(Key.ValueEnd - 1))) --Key.ValueEnd;
      Search.Open &= ~(uint64_t{1} << I);
    }
    if (Search.Open == 0) return Line + 1;
  }
  return End;
}

const TIniFile::TChange* TIniFile::FindChange(const TSection& S, std::string_view Ident) const {
  for (const TChange& C : S.Changes)
    if (SameText(C.Name, Ident)) return &C;
  return nullptr;
}

bool TIniFile::FindValue(std::string_view Section, std::string_view Ident, std::string& Value) {
  TSection& S = FindSection(Section);
  Ident = TrimBlanks(Ident);
  if (const TChange* C = FindChange(S, Ident)) {
    Value = C->Value;
    return true;
  }
  TKeyLine Key;
  FindKeyLines(S, std::span(&Ident, 1), std::span(&Key, 1));
  if (!Key.Found()) return false;
  Value = FFile.Bytes(Key.ValueStart, Key.ValueEnd - Key.ValueStart);
  return true;
}

std::string_view TIniFile::LineBreak() {
  if (FLineBreak.empty()) {
    const uint64_t At = LineEnd(0);
    if (At == FFile.Size())
      FLineBreak = "\r\n";
    else if (FFile.At(At) == '\n')
      FLineBreak = "\n";
    else
      FLineBreak = After(At) == At + 2 ? "\r\n" : "\r";
  }
  return FLineBreak;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) {
  return Guarded(false, [&] {
    std::string Value;
    if (!FindValue(Section, Ident, Value)) return std::string(Default);
    return std::string(ValueAsRead(Value));
  });
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) {
  return Guarded(false, [&] {
    std::string Stored;
    int Value = 0;
    return FindValue(Section, Ident, Stored) && TryStrToInt(ValueAsRead(Stored), Value) ? Value : Default;
  });
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) {
  return Guarded(false, [&] {
    std::string Stored;
    int Value = 0;
    return FindValue(Section, Ident, Stored) && TryStrToInt(ValueAsRead(Stored), Value) ? Value != 0 : Default;
  });
}

template <typename TFound>
void TIniFile::EachValue(std::string_view Section, std::span<const std::string_view> Idents, TFound Found) {
  TSection& S = FindSection(Section);
  // Sixty-four keys a pass, on the stack: the keys with a pending value are not looked for. A few
  // keys get arrays of their size: setting up sixty-four entries cost a tenth of a small open.
  if (Idents.size() <= 8)
    EachValueIn<8>(S, Idents, Found);
  else
    EachValueIn<64>(S, Idents, Found);
}

template <size_t Batch, typename TFound>
void TIniFile::EachValueIn(TSection& S, std::span<const std::string_view> Idents, TFound& Found) {
  std::array<std::string_view, Batch> Names;
  std::array<TKeyLine, Batch> Keys;
  for (size_t At = 0; At < Idents.size(); At += Batch) {
    const size_t Count = std::min(Batch, Idents.size() - At);
    uint64_t Skip = 0;
    for (size_t I = 0; I < Count; ++I) {
      Names[I] = TrimBlanks(Idents[At + I]);
      if (const TChange* C = FindChange(S, Names[I])) {
        Found(At + I, std::string_view(C->Value));
        Skip |= uint64_t{1} << I;
      }
    }
    FindSomeKeyLines(S, std::span(Names.data(), Count), std::span(Keys.data(), Count), Skip);
    for (size_t I = 0; I < Count; ++I)
      if (Keys[I].Found()) {
        // A value at hand is read where it lies, without a copy.
        const size_t Length = static_cast<size_t>(Keys[I].ValueEnd - Keys[I].ValueStart);
        if (const char* Bytes = FFile.Peek(Keys[I].ValueStart, Length)) {
          Found(At + I, std::string_view(Bytes, Length));
        } else {
          const std::string Stored = FFile.Bytes(Keys[I].ValueStart, Length);
          Found(At + I, std::string_view(Stored));
        }
      }
  }
}

void TIniFile::ReadValues(std::string_view Section, std::span<const std::string_view> Idents,
                          std::vector<std::optional<std::string>>& Values) {
  Guarded(false, [&] {
    Values.assign(Idents.size(), std::nullopt);
    EachValue(Section, Idents,
              [&](size_t I, std::string_view Stored) { Values[I] = std::string(ValueAsRead(Stored)); });
  });
}

void TIniFile::ReadBools(std::string_view Section, std::span<const std::string_view> Idents, bool Default,
                         std::vector<bool>& Values) {
  Guarded(false, [&] {
    // An empty vector made at its size: assign grows it through the general insert, which cost a
    // twentieth of a small open.
    if (Values.capacity() < Idents.size())
      Values = std::vector<bool>(Idents.size(), Default);
    else
      Values.assign(Idents.size(), Default);
    EachValue(Section, Idents, [&](size_t I, std::string_view Stored) {
      int Value = 0;
      if (TryStrToInt(ValueAsRead(Stored), Value)) Values[I] = Value != 0;
    });
  });
}

void TIniFile::Validate(std::string_view Section, std::string_view Ident, std::string_view Value) const {
  const std::string_view Sec = TrimBlanks(Section), Key = TrimBlanks(Ident);
  const char* Reason = nullptr;
  if (Sec.empty())
    Reason = "The section name is empty";
  else if (HasBreakOrNul(Section))
    Reason = "The section name holds a line break or a NUL byte";
  else if (Sec.find(']') != std::string_view::npos)
    Reason = "The section name holds \"]\"";
  else if (Key.empty())
    Reason = "The key is empty";
  else if (HasBreakOrNul(Ident))
    Reason = "The key holds a line break or a NUL byte";
  else if (Key.find('=') != std::string_view::npos)
    Reason = "The key holds \"=\"";
  else if (Key.front() == ';' || Key.front() == '[')
    Reason = "The key starts with \";\" or \"[\"";
  else if (HasBreakOrNul(Value))
    Reason = "The value holds a line break or a NUL byte";
  if (Reason)
    throw EIniFileException(Format("Cannot write key \"%s\" of section \"%s\" to file \"%s\". %s",
                                   {Shown(Ident), Shown(Section), FFile.FileName(), Reason}));
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  Validate(Section, Ident, Value);
  Guarded(true, [&] { AddChange(Section, Ident, Value); });
}

void TIniFile::AddChange(std::string_view Section, std::string_view Ident, std::string_view Value) {
  TSection& S = FindSection(Section);
  Ident = TrimBlanks(Ident);
  for (TChange& C : S.Changes)
    if (SameText(C.Name, Ident)) {
      if (C.Value == Value) return;
      C.Value = Value;
      if (C.Placed) FModified = true;
      return;
    }
  TChange C;
  C.Name = Ident;
  C.Value = Value;
  if (S.InFile) {
    // Looked up at the update, with the section's other keys written by then.
    FUnplaced = true;
  } else {
    C.Placed = true;
    FModified = true;
    if (S.NewOrder == 0) {
      S.NewOrder = ++FNewSections;
      S.Name = TrimBlanks(Section);  // spelled as written
    }
  }
  S.Changes.push_back(std::move(C));
}

void TIniFile::PlaceChanges() {
  if (!FUnplaced) return;
  for (TSection& S : FSections) {
    std::vector<std::string_view> Names;
    for (const TChange& C : S.Changes)
      if (!C.Placed) Names.push_back(C.Name);
    if (Names.empty()) continue;
    std::vector<TKeyLine> Keys(Names.size());
    FindKeyLines(S, Names, Keys);
    // A value written as the file has it is no change. Looked at before anything moves, since a
    // read may fail.
    std::vector<bool> Same(Keys.size());
    for (size_t K = 0, I = 0; I < S.Changes.size(); ++I) {
      const TChange& C = S.Changes[I];
      if (C.Placed) continue;
      const TKeyLine& Key = Keys[K];
      Same[K++] = Key.Found() && Key.ValueEnd - Key.ValueStart == C.Value.size() &&
                  FFile.Bytes(Key.ValueStart, C.Value.size()) == C.Value;
    }
    std::vector<TChange> Kept;
    Kept.reserve(S.Changes.size());
    for (size_t K = 0, I = 0; I < S.Changes.size(); ++I) {
      TChange& C = S.Changes[I];
      if (!C.Placed) {
        const size_t At = K++;
        if (Same[At]) continue;
        C.Placed = true;
        C.ValueStart = Keys[At].ValueStart;
        C.ValueEnd = Keys[At].ValueEnd;
        FModified = true;
      }
      Kept.push_back(std::move(C));
    }
    S.Changes = std::move(Kept);
  }
  FUnplaced = false;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view Section) {
  return Guarded(false, [&] {
    const TSection& S = FindSection(Section);
    return S.InFile || S.NewOrder != 0;
  });
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) {
  return Guarded(false, [&] {
    std::string Value;
    return FindValue(Section, Ident, Value);
  });
}

namespace {

// Collects names in order, each once regardless of ASCII case.
class TNameList {
public:
  explicit TNameList(std::vector<std::string>& Names) : FNames(Names) { FNames.clear(); }
  void Add(std::string_view Name) {
    if (FSeen.insert(LowerCase(Name)).second) FNames.emplace_back(Name);
  }

private:
  std::vector<std::string>& FNames;
  std::unordered_set<std::string> FSeen;
};

}  // namespace

std::vector<const TIniFile::TSection*> TIniFile::NewSections() const {
  std::vector<const TSection*> New;
  for (const TSection& S : FSections)
    if (S.NewOrder != 0) New.push_back(&S);
  std::sort(New.begin(), New.end(), [](const TSection* L, const TSection* R) { return L->NewOrder < R->NewOrder; });
  return New;
}

void TIniFile::ReadSection(std::string_view Section, std::vector<std::string>& Idents) {
  Guarded(false, [&] { ListKeys(Section, Idents); });
}

void TIniFile::ListKeys(std::string_view Section, std::vector<std::string>& Idents) {
  TNameList List(Idents);
  TSection& S = FindSection(Section);
  if (S.InFile) {
    const uint64_t End = BodyEnd(S);
    const TLineFilter Lines = TLineFilter::AnyLine();
    for (uint64_t Line = NextLine(S.BodyStart, Lines); Line < End; Line = NextLine(Line + 1, Lines)) {
      const uint64_t Name = SkipBlanks(Line);
      const uint64_t LineStop = LineEnd(Name);
      if (Name == LineStop || FFile.At(Name) == ';') continue;
      uint64_t Eq = Name;
      while (Eq < LineStop && FFile.At(Eq) != '=') ++Eq;
      if (Eq < LineStop) List.Add(TrimBlanks(FFile.Bytes(Name, Eq - Name)));
    }
  }
  for (const TChange& C : S.Changes)
    if (C.ValueStart == Unset) List.Add(C.Name);
}

void TIniFile::ReadSections(std::vector<std::string>& Sections) {
  Guarded(false, [&] { ListSections(Sections); });
}

void TIniFile::ListSections(std::vector<std::string>& Sections) {
  TNameList List(Sections);
  if (Load()) {
    const TLineFilter Filter = TLineFilter::Headers();
    const uint64_t Size = FFile.Size();
    // The first line is looked at whether or not the filter passes it: it may start after a mark.
    for (uint64_t Line = FTextStart; Line < Size; Line = NextLine(Line + 1, Filter)) {
      const uint64_t Open = SkipBlanks(Line);
      if (FFile.At(Open) != '[') continue;
      const uint64_t LineStop = LineEnd(Open);
      uint64_t Close = Open + 1;
      while (Close < LineStop && FFile.At(Close) != ']') ++Close;
      List.Add(TrimBlanks(FFile.Bytes(Open + 1, Close - Open - 1)));
    }
  }
  for (const TSection* S : NewSections()) List.Add(S->Name);
}

uint64_t TIniFile::InsertionPoint(TSection& S) {
  // After the last line that is not blank: back over blanks and line ends from the section's end.
  uint64_t Pos = BodyEnd(S);
  while (Pos > S.BodyStart) {
    const char C = FFile.At(Pos - 1);
    if (!IsBlank(C) && !IsBreak(C)) break;
    --Pos;
  }
  return Pos == S.BodyStart ? Pos : After(LineEnd(Pos));
}

void TIniFile::UpdateFile() {
  if (!FModified && !FUnplaced) return;
  Guarded(true, [&] {
    PlaceChanges();
    if (FModified) WriteFile()->Commit();
  });
  FModified = false;
}

std::unique_ptr<TAtomicFile> TIniFile::PrepareUpdate() {
  if (!FModified && !FUnplaced) return nullptr;
  return Guarded(true, [&]() -> std::unique_ptr<TAtomicFile> {
    PlaceChanges();
    return FModified ? WriteFile() : nullptr;
  });
}

std::unique_ptr<TAtomicFile> TIniFile::WriteFile() {
  Load();
  // The edits in file order: values replaced in place, and new keys after their section's last line.
  struct TEdit {
    uint64_t Pos, End;
    const TSection* Section;
    const TChange* Change;  // null: the section's new keys
  };
  std::vector<TEdit> Edits;
  for (TSection& S : FSections) {
    if (!S.InFile) continue;
    bool HasNew = false;
    for (const TChange& C : S.Changes) {
      if (C.ValueStart == Unset)
        HasNew = true;
      else
        Edits.push_back({C.ValueStart, C.ValueEnd, &S, &C});
    }
    if (HasNew) {
      const uint64_t At = InsertionPoint(S);
      Edits.push_back({At, At, &S, nullptr});
    }
  }
  std::sort(Edits.begin(), Edits.end(), [](const TEdit& L, const TEdit& R) {
    return L.Pos != R.Pos ? L.Pos < R.Pos : L.Change != nullptr && R.Change == nullptr;
  });
  const std::string Break(LineBreak());
  if (FExists) FFile.CheckUnchanged();

  auto Replacement = std::make_unique<TAtomicFile>(FFile.FileName());
  TAtomicFile& Out = *Replacement;
  uint64_t Cursor = 0;
  // Whether the output is at a line start: nothing written yet, or the last byte put ended a line;
  // after a copy, the file's byte before the copy's end tells, looked at only when a new line needs
  // it, since it may lie far from the bytes at hand.
  bool LineStart = true;
  uint64_t CopiedTo = Unset;  // the last bytes written were the file's up to here
  auto AtLineStart = [&] {
    return CopiedTo == Unset ? LineStart : CopiedTo <= FTextStart || IsBreak(FFile.At(CopiedTo - 1));
  };
  auto Put = [&](std::string_view Bytes) {
    if (Bytes.empty()) return;
    Out.Write(Bytes);
    LineStart = IsBreak(Bytes.back());
    CopiedTo = Unset;
  };
  // The unchanged bytes up to To from the bytes at hand, the buffer filled again as need be (a
  // buffer of the replacement's own beside it held over half a 1 MB file); a long stretch of a
  // mapped file, whose buffer is small, copied from the file through the replacement's buffer.
  auto CopyTo = [&](uint64_t To) {
    if (To <= Cursor) return;
    if (FFile.Mapped() && To - Cursor > SmallCopy) {
      Out.CopyFrom(FFile.Handle(), FFile.FileName(), Cursor, To - Cursor);
    } else {
      for (uint64_t At = Cursor; At < To;) {
        size_t Avail = 0;
        const char* Bytes = FFile.Map(At, Avail);
        const size_t Count = static_cast<size_t>(std::min<uint64_t>(Avail, To - At));
        Out.Write(Bytes, Count);
        At += Count;
      }
    }
    CopiedTo = Cursor = To;
  };
  auto PutNewKeys = [&](const TSection& S) {
    // New lines are whole lines, also after a last line that had no line break.
    if (!AtLineStart()) Put(Break);
    for (const TChange& C : S.Changes) {
      if (C.ValueStart != Unset) continue;
      Put(C.Name);
      Put("=");
      Put(C.Value);
      Put(Break);
    }
  };
  for (const TEdit& E : Edits) {
    CopyTo(E.Pos);
    if (E.Change) {
      Put(E.Change->Value);
      Cursor = E.End;
    } else {
      PutNewKeys(*E.Section);
    }
  }
  CopyTo(FFile.Size());
  for (const TSection* S : NewSections()) {
    if (!AtLineStart()) Put(Break);
    Put("[");
    Put(S->Name);
    Put("]");
    Put(Break);
    PutNewKeys(*S);
  }
  // The old file must still be the one the unchanged ranges came from.
  if (FExists) FFile.CheckUnchanged();
  Out.Prepare();
  return Replacement;
}
