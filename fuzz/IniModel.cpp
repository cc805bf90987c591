/*
 * Splits the bytes into lines that keep their own line endings, so joining them gives back the
 * input exactly. The constructor sets a byte-order mark aside and has Classify mark each line as
 * header, key or other; reads and writes then find a section through Body and scan its lines.
 * Names match without the blanks around them and without ASCII case, and the first match wins.
 * Write changes the same list that Bytes joins, so a line's value offsets must stay in step with
 * its text.
 */
#include "fuzz/IniModel.h"

#include <set>

#include "rtl/SysUtils.h"

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view StripBlanks(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Blanks go only from outside the quotes: a quoted " a " keeps its inner blanks. The size test
// leaves a lone quote as it is.
std::string_view Unquoted(std::string_view S) {
  S = StripBlanks(S);
  if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front()) S = S.substr(1, S.size() - 2);
  return S;
}

bool IsBlankLine(std::string_view S) { return StripBlanks(S).empty(); }

// Only A to Z change, so other bytes must match exactly, whatever the locale.
char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool Same(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (Lower(A[I]) != Lower(B[I])) return false;
  return true;
}

std::string Lowered(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = Lower(C);
  return R;
}

}  // namespace

TIniModel::TIniModel(std::string_view Bytes) : FMark(Bytes.substr(0, ByteOrderMarkSize(Bytes))) {
  size_t P = FMark.size();
  while (P < Bytes.size()) {
    size_t E = P;
    while (E < Bytes.size() && Bytes[E] != '\r' && Bytes[E] != '\n') ++E;
    // Stays empty only for a last line without a break. "\r\n" is one ending of two bytes, so
    // "a\r\n\nb" gives the lines "a", "" and "b".
    std::string End;
    if (E < Bytes.size())
      End = Bytes.substr(E, Bytes[E] == '\r' && E + 1 < Bytes.size() && Bytes[E + 1] == '\n' ? 2 : 1);
    FLines.push_back(Classify(std::string(Bytes.substr(P, E - P)), End));
    P = E + End.size();
  }
  // Lines added later end as the first line does, or with "\r\n" when there is no break to copy.
  FBreak = FLines.empty() || FLines.front().End.empty() ? "\r\n" : FLines.front().End;
}

TIniModel::TLine TIniModel::Classify(std::string Text, std::string End) {
  TLine L;
  L.Text = std::move(Text);
  L.End = std::move(End);
  // Views L.Text, because the parameter Text has been moved from.
  const std::string_view T = L.Text;
  size_t Q = 0;
  while (Q < T.size() && IsBlank(T[Q])) ++Q;
  if (Q < T.size() && T[Q] == '[') {
    L.Kind = lkHeader;
    // Without a "]" the name runs to the end of the line. Text after the first "]" is no part of
    // the name but stays in Text.
    const size_t Close = T.find(']', Q + 1);
    L.Name = std::string(
        StripBlanks(T.substr(Q + 1, Close == std::string_view::npos ? std::string_view::npos : Close - Q - 1)));
  } else if (Q < T.size() && T[Q] != ';' && T.find('=', Q) != std::string_view::npos) {
    L.Kind = lkKey;
    // The first "=" divides: "a = b=c" is key "a" with value "b=c".
    const size_t Eq = T.find('=', Q);
    L.Name = std::string(StripBlanks(T.substr(Q, Eq - Q)));
    size_t VS = Eq + 1, VE = T.size();
    while (VS < VE && IsBlank(T[VS])) ++VS;
    while (VE > VS && IsBlank(T[VE - 1])) --VE;
    // The range leaves out outer blanks but includes quotes. For "a = 1 " it is 4 to 5; for a
    // blank value both ends are equal.
    L.ValueStart = VS;
    L.ValueEnd = VE;
  }
  return L;
}

// A header with nothing under it gives an empty range, not npos. Later sections of the same name
// are not reached, and keys before the first header belong to none.
std::pair<size_t, size_t> TIniModel::Body(std::string_view Section) const {
  Section = StripBlanks(Section);
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (FLines[I].Kind != lkHeader || !Same(FLines[I].Name, Section)) continue;
    size_t J = I + 1;
    while (J < FLines.size() && FLines[J].Kind != lkHeader) ++J;
    return {I + 1, J};
  }
  return {std::string::npos, std::string::npos};
}

std::optional<std::string> TIniModel::Read(std::string_view Section, std::string_view Ident) const {
  const auto [First, Last] = Body(Section);
  if (First == std::string::npos) return std::nullopt;
  Ident = StripBlanks(Ident);
  for (size_t I = First; I < Last; ++I) {
    const TLine& L = FLines[I];
    if (L.Kind != lkKey || !Same(L.Name, Ident)) continue;
    return std::string(Unquoted(std::string_view(L.Text).substr(L.ValueStart, L.ValueEnd - L.ValueStart)));
  }
  return std::nullopt;
}

int TIniModel::ReadInteger(std::string_view Section, std::string_view Ident, int Default) const {
  const std::optional<std::string> V = Read(Section, Ident);
  int N = 0;
  return V && TryStrToInt(*V, N) ? N : Default;
}

bool TIniModel::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
  const std::optional<std::string> V = Read(Section, Ident);
  int N = 0;
  return V && TryStrToInt(*V, N) ? N != 0 : Default;
}

bool TIniModel::SectionExists(std::string_view Section) const { return Body(Section).first != std::string::npos; }

std::vector<std::string> TIniModel::Sections() const {
  std::vector<std::string> Names;
  std::set<std::string> Seen;
  for (const TLine& L : FLines)
    if (L.Kind == lkHeader && Seen.insert(Lowered(L.Name)).second) Names.push_back(L.Name);
  return Names;
}

std::vector<std::string> TIniModel::Keys(std::string_view Section) const {
  std::vector<std::string> Names;
  std::set<std::string> Seen;
  const auto [First, Last] = Body(Section);
  for (size_t I = First; First != std::string::npos && I < Last; ++I)
    if (FLines[I].Kind == lkKey && Seen.insert(Lowered(FLines[I].Name)).second) Names.push_back(FLines[I].Name);
  return Names;
}

bool TIniModel::Refuses(std::string_view Section, std::string_view Ident, std::string_view Value) {
  // The length 3 is given because the view would otherwise end at the NUL.
  auto BreakOrNul = [](std::string_view S) {
    return S.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  const std::string_view S = StripBlanks(Section), K = StripBlanks(Ident);
  return S.empty() || BreakOrNul(Section) || S.find(']') != std::string_view::npos || K.empty() || BreakOrNul(Ident) ||
         K.find('=') != std::string_view::npos || K.front() == ';' || K.front() == '[' || BreakOrNul(Value);
}

// The names must have passed Refuses first; the insertion of a new section relies on it.
void TIniModel::Write(std::string_view Section, std::string_view Ident, std::string_view Value) {
  auto [First, Last] = Body(Section);
  const std::string_view Key = StripBlanks(Ident);
  if (First != std::string::npos) {
    // Comments count as lines that are not blank. With the header at 0, "a=1" at 1 and a blank
    // line at 2, a new key goes in at 2, above the blank line.
    size_t InsertAt = First;
    for (size_t I = First; I < Last; ++I) {
      TLine& L = FLines[I];
      if (!IsBlankLine(L.Text)) InsertAt = I + 1;
      if (L.Kind == lkKey && Same(L.Name, Key)) {
        // Only the value range is replaced, old quotes included. Writing "22" to "a = 1 " gives "a
        // = 22 ", and ValueEnd moves from 5 to 6.
        L.Text = L.Text.substr(0, L.ValueStart) + std::string(Value) + L.Text.substr(L.ValueEnd);
        L.ValueEnd = L.ValueStart + Value.size();
        return;
      }
    }
    // Classified before the value is added, then given its offsets by hand, so that blanks around
    // Value stay inside the range. Key "ab" with value "xy" has the range 3 to 5.
    TLine New = Classify(std::string(Key) + "=", FBreak);
    New.Text += Value;
    New.ValueStart = New.ValueEnd = Key.size() + 1;
    New.ValueEnd += Value.size();
    // A new line is a whole line, also after a last line that had no line break.
    if (InsertAt > 0 && FLines[InsertAt - 1].End.empty()) FLines[InsertAt - 1].End = FBreak;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(InsertAt), New);
    return;
  }
  // Without a break here the new header would run on from the last line's text.
  if (!FLines.empty() && FLines.back().End.empty()) FLines.back().End = FBreak;
  FLines.push_back(Classify("[" + std::string(StripBlanks(Section)) + "]", FBreak));
  // Body now finds the header just added, so this goes one call deep. A "]" in the name would cut
  // it short in Classify, and Body would not find it.
  Write(Section, Ident, Value);
}

std::string TIniModel::Bytes() const {
  std::string Out = FMark;
  for (const TLine& L : FLines) Out += L.Text + L.End;
  return Out;
}
