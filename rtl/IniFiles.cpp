#include "rtl/IniFiles.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "rtl/AtomicFile.h"
#include "rtl/FileContext.h"

namespace {

bool IsBlank(char C) noexcept { return C == ' ' || C == '\t'; }
bool IsBreak(char C) noexcept { return C == '\r' || C == '\n'; }

std::string_view TrimBlanks(std::string_view S) noexcept {
  size_t B = 0, E = S.size();
  while (B < E && IsBlank(S[B])) ++B;
  while (E > B && IsBlank(S[E - 1])) --E;
  return S.substr(B, E - B);
}

// Finds line ends in [0, Size) for positions that only grow. Each of CR and LF is searched for once
// per occurrence, so a file with only one kind of line end, or none, costs one pass, not one per line.
class TLineEnds {
public:
  TLineEnds(const char* Data, size_t Size) : FData(Data), FSize(Size) {}

  // The first CR or LF at or after From, or the end.
  size_t Find(size_t From) {
    if (!FStarted || FNextCR < From) FNextCR = Next('\r', From);
    if (!FStarted || FNextLF < From) FNextLF = Next('\n', From);
    FStarted = true;
    return std::min(FNextCR, FNextLF);
  }
  // Where the line after the line end at At begins.
  size_t After(size_t At) const noexcept {
    if (At >= FSize) return FSize;
    return FData[At] == '\r' && At + 1 < FSize && FData[At + 1] == '\n' ? At + 2 : At + 1;
  }

private:
  size_t Next(char C, size_t From) const noexcept {
    const void* P = From < FSize ? std::memchr(FData + From, C, FSize - From) : nullptr;
    return P ? static_cast<size_t>(static_cast<const char*>(P) - FData) : FSize;
  }

  const char* FData;
  size_t FSize;
  size_t FNextCR = 0;
  size_t FNextLF = 0;
  bool FStarted = false;
};

// Names and values as a message shows them: line breaks and NUL bytes made visible.
std::string Shown(std::string_view S) {
  std::string R;
  for (char C : S) {
    if (C == '\r') R += "\\r";
    else if (C == '\n') R += "\\n";
    else if (C == '\0') R += "\\0";
    else R += C;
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

}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

TIniFile::~TIniFile() = default;

void TIniFile::Load() {
  if (FLoaded) return;
  FContent = ReadFileContent(FFileName);
  FLoaded = true;
}

bool TIniFile::IndexNextHeader() {
  const char* D = FContent.Data.get();
  const size_t N = FContent.Size;
  // A header is a "[" with only blanks before it on its line; looking for "[" alone skips the rest.
  while (FScanPos < N) {
    const void* Found = std::memchr(D + FScanPos, '[', N - FScanPos);
    if (!Found) break;
    const size_t At = static_cast<size_t>(static_cast<const char*>(Found) - D);
    size_t LineStart = At;
    while (LineStart > 0 && IsBlank(D[LineStart - 1])) --LineStart;
    if (LineStart > 0 && !IsBreak(D[LineStart - 1])) {
      FScanPos = At + 1;
      continue;
    }
    // Header lines are short; one pass finds both the closing bracket and the line end.
    size_t LineEnd = At + 1, NameEnd = N;
    for (; LineEnd < N && !IsBreak(D[LineEnd]); ++LineEnd)
      if (D[LineEnd] == ']' && NameEnd == N) NameEnd = LineEnd;
    if (NameEnd == N) NameEnd = LineEnd;
    if (!FSections.empty()) FSections.back().BodyEnd = LineStart;
    TSection& S = FSections.emplace_back();
    S.Name = TrimBlanks(std::string_view(D + At + 1, NameEnd - At - 1));
    S.BodyStart = TLineEnds(D, N).After(LineEnd);
    FScanPos = S.BodyStart;
    return true;
  }
  FScanPos = N;
  if (!FSections.empty() && FSections.back().BodyEnd == Unset) FSections.back().BodyEnd = N;
  return false;
}

TIniFile::TSectionKeys& TIniFile::ParseKeys(TSection& S) {
  if (S.Keys != Unset) return FKeyTables[S.Keys];
  S.Keys = FKeyTables.size();
  TSectionKeys& Keys = FKeyTables.emplace_back();
  const char* D = FContent.Data.get();
  TLineEnds Ends(D, S.BodyEnd);
  Keys.InsertAt = S.BodyStart;
  for (size_t P = S.BodyStart; P < S.BodyEnd;) {
    const size_t E = Ends.Find(P);
    const size_t Next = Ends.After(E);
    size_t Q = P;
    while (Q < E && IsBlank(D[Q])) ++Q;
    // A new key goes after the last line that is not blank, a comment included.
    if (Q < E) Keys.InsertAt = Next;
    const void* Eq = Q < E && D[Q] != ';' ? std::memchr(D + Q, '=', E - Q) : nullptr;
    if (Eq) {
      const size_t EqAt = static_cast<size_t>(static_cast<const char*>(Eq) - D);
      size_t VS = EqAt + 1, VE = E;
      while (VS < VE && IsBlank(D[VS])) ++VS;
      while (VE > VS && IsBlank(D[VE - 1])) --VE;
      TKey& K = Keys.List.emplace_back();
      K.Name = TrimBlanks(std::string_view(D + Q, EqAt - Q));
      K.Value = std::string_view(D + VS, VE - VS);
      K.ValueStart = VS;
      K.ValueEnd = VE;
    }
    P = Next;
  }
  Keys.FirstNew = Keys.List.size();
  return Keys;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view Name) {
  Load();
  Name = TrimBlanks(Name);
  auto Found = [&](size_t I) {
    FLastFound = I;
    // Its body ends where the next header begins.
    if (FSections[I].BodyEnd == Unset) IndexNextHeader();
    return &FSections[I];
  };
  if (FLastFound < FSections.size() && SameText(FSections[FLastFound].Name, Name)) return Found(FLastFound);
  for (size_t I = 0; I < FSections.size(); ++I)
    if (SameText(FSections[I].Name, Name)) return Found(I);
  while (IndexNextHeader())
    if (SameText(FSections.back().Name, Name)) return Found(FSections.size() - 1);
  return nullptr;
}

TIniFile::TKey* TIniFile::FindKey(std::string_view Section, std::string_view Ident) {
  TSection* S = FindSection(Section);
  if (!S) return nullptr;
  Ident = TrimBlanks(Ident);
  for (TKey& K : ParseKeys(*S).List)
    if (SameText(K.Name, Ident)) return &K;
  return nullptr;
}

std::string_view TIniFile::Keep(std::string_view Text) { return FOwned.emplace_back(Text); }

std::string_view TIniFile::LineBreak() {
  if (FLineBreak.empty()) {
    TLineEnds Ends(FContent.Data.get(), FContent.Size);
    const size_t At = Ends.Find(0);
    if (At == FContent.Size) FLineBreak = "\r\n";
    else if (FContent.Data[At] == '\n') FLineBreak = "\n";
    else FLineBreak = Ends.After(At) == At + 2 ? "\r\n" : "\r";
  }
  return FLineBreak;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) {
  const TKey* K = FindKey(Section, Ident);
  return std::string(K ? ValueAsRead(K->Value) : Default);
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) {
  const TKey* K = FindKey(Section, Ident);
  int Value = 0;
  return K && TryStrToInt(ValueAsRead(K->Value), Value) ? Value : Default;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) {
  const TKey* K = FindKey(Section, Ident);
  int Value = 0;
  return K && TryStrToInt(ValueAsRead(K->Value), Value) ? Value != 0 : Default;
}

void TIniFile::Validate(std::string_view Section, std::string_view Ident, std::string_view Value) const {
  const std::string_view Sec = TrimBlanks(Section), Key = TrimBlanks(Ident);
  const char* Reason = nullptr;
  if (Sec.empty()) Reason = "The section name is empty";
  else if (HasBreakOrNul(Section)) Reason = "The section name holds a line break or a NUL byte";
  else if (Sec.find(']') != std::string_view::npos) Reason = "The section name holds \"]\"";
  else if (Key.empty()) Reason = "The key is empty";
  else if (HasBreakOrNul(Ident)) Reason = "The key holds a line break or a NUL byte";
  else if (Key.find('=') != std::string_view::npos) Reason = "The key holds \"=\"";
  else if (Key.front() == ';' || Key.front() == '[') Reason = "The key starts with \";\" or \"[\"";
  else if (HasBreakOrNul(Value)) Reason = "The value holds a line break or a NUL byte";
  if (Reason)
    throw EIniFileException(Format("Cannot write key \"%s\" of section \"%s\" to file \"%s\". %s",
                                   {Shown(Ident), Shown(Section), FFileName, Reason}));
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  Validate(Section, Ident, Value);
  if (TKey* K = FindKey(Section, Ident)) {
    if (K->Value == Value) return;
    K->Value = Keep(Value);
    K->Changed = true;
    FModified = true;
    return;
  }
  TSection* S = FindSection(Section);
  if (!S) {
    S = &FSections.emplace_back();
    S->Name = Keep(TrimBlanks(Section));
    S->IsNew = true;
    S->Keys = FKeyTables.size();
    FKeyTables.emplace_back();
  }
  TKey& K = FKeyTables[S->Keys].List.emplace_back();
  K.Name = Keep(TrimBlanks(Ident));
  K.Value = Keep(Value);
  FModified = true;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view Section) { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) {
  return FindKey(Section, Ident) != nullptr;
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

void TIniFile::ReadSection(std::string_view Section, std::vector<std::string>& Idents) {
  TNameList List(Idents);
  TSection* S = FindSection(Section);
  if (!S) return;
  for (const TKey& K : ParseKeys(*S).List) List.Add(K.Name);
}

void TIniFile::ReadSections(std::vector<std::string>& Sections) {
  TNameList List(Sections);
  Load();
  while (IndexNextHeader()) {
  }
  for (const TSection& S : FSections) List.Add(S.Name);
}

void TIniFile::UpdateFile() {
  if (!FModified) return;
  WithFileNamed(FFileName, faWrite, [this] { Rewrite(); });
}

void TIniFile::Rewrite() {
  const char* D = FContent.Data.get();
  const std::string_view Break = LineBreak();
  TAtomicFile Out(FFileName);
  size_t Cursor = 0;
  bool AtLineStart = true;  // nothing written yet, or the last byte ended a line
  auto Put = [&](std::string_view Bytes) {
    if (Bytes.empty()) return;
    Out.Write(Bytes);
    AtLineStart = IsBreak(Bytes.back());
  };
  auto CopyTo = [&](size_t To) {
    Put(std::string_view(D + Cursor, To - Cursor));
    Cursor = To;
  };
  auto PutKeys = [&](const TSectionKeys& Keys) {
    // New lines are whole lines, also after a last line that had no line break.
    if (!AtLineStart) Put(Break);
    for (size_t I = Keys.FirstNew; I < Keys.List.size(); ++I) {
      Put(Keys.List[I].Name);
      Put("=");
      Put(Keys.List[I].Value);
      Put(Break);
    }
  };

  for (const TSection& S : FSections) {
    if (S.IsNew || S.Keys == Unset) continue;
    const TSectionKeys& Keys = FKeyTables[S.Keys];
    for (size_t I = 0; I < Keys.FirstNew; ++I) {
      const TKey& K = Keys.List[I];
      if (!K.Changed) continue;
      CopyTo(K.ValueStart);
      Put(K.Value);
      Cursor = K.ValueEnd;
    }
    if (Keys.FirstNew < Keys.List.size()) {
      CopyTo(Keys.InsertAt);
      PutKeys(Keys);
    }
  }
  CopyTo(FContent.Size);
  for (const TSection& S : FSections) {
    if (!S.IsNew) continue;
    if (!AtLineStart) Put(Break);
    Put("[");
    Put(S.Name);
    Put("]");
    Put(Break);
    PutKeys(FKeyTables[S.Keys]);
  }
  Out.Commit();
  FModified = false;
}
