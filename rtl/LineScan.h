// Finding the line starts of a text that may matter, without looking at each line in turn.
#pragma once

#include <cstddef>
#include <string_view>

// Which line starts a search reports. A line starts after LF, and after a CR that no LF follows.
class TLineFilter {
public:
  // Every line start.
  static TLineFilter AnyLine() { return TLineFilter(true, '[', '['); }
  // Lines that may be section headers: those starting with "[" or a blank.
  static TLineFilter Headers() { return TLineFilter(false, '[', '['); }
  // Lines that may hold a key whose first byte is First (ASCII case ignored), and those that may
  // end a section: those starting with First, "[" or a blank.
  static TLineFilter KeyLines(char First) {
    const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    const auto Upper = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; };
    return TLineFilter(false, Lower(First), Upper(First));
  }

  bool Passes(char Prev, char Cur) const noexcept {
    const bool Start = Prev == '\n' || (Prev == '\r' && Cur != '\n');
    return Start && (FAny || Cur == ' ' || Cur == '\t' || Cur == '[' || Cur == FLower || Cur == FUpper);
  }
  bool Any() const noexcept { return FAny; }
  char Lower() const noexcept { return FLower; }
  char Upper() const noexcept { return FUpper; }

private:
  TLineFilter(bool Any, char Lower, char Upper) noexcept : FAny(Any), FLower(Lower), FUpper(Upper) {}
  bool FAny;
  char FLower, FUpper;
};

// How a search runs: 32 bytes a step where the processor has the wide registers, 16 where it has
// the narrow ones, a byte a step otherwise. All find the same; tests hold them against each other.
enum class TScanWidth { Plain, Narrow, Wide };
// The widest this processor runs.
TScanWidth WidestScan() noexcept;

// The first position I in [0, Size) of Data that passes Filter, Data[I - 1] being Prev for I = 0,
// or Size when none does.
size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter,
                     TScanWidth Width = WidestScan()) noexcept;

// The first position I in [0, Size) of Data holding "[" followed by a blank or by a byte that reads
// as one of Next (up to three) when both have 0x20 or'ed in: ASCII letters in either case, and a few
// other bytes that a closer look rejects. Size when there is none. Data[Size] must be readable. A
// header of a given name has such a place, so only those places need a closer look; they are rare
// in most files.
size_t FindBracketBefore(const char* Data, size_t Size, std::string_view Next,
                         TScanWidth Width = WidestScan()) noexcept;
