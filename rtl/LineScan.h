// Finding the line starts of a text that may matter, without looking at each line in turn.
#pragma once

#include <cstddef>
#include <string_view>

// Which line starts a search reports. A line starts after LF, and after a CR that no LF follows.
// A filter passes the lines whose first byte is in a set; the searches look the set up sixteen or
// thirty-two bytes at a time, by the low and the high four bits of each byte.
class TLineFilter {
public:
  // Every line start.
  static TLineFilter AnyLine() noexcept;
  // Lines that may be section headers: those starting with "[" or a blank.
  static TLineFilter Headers() noexcept;
  // Lines that may hold a key whose first byte is one of Firsts (ASCII case ignored), and those
  // that may end a section: those starting with one of Firsts, "[" or a blank.
  static TLineFilter KeyLines(std::string_view Firsts) noexcept;

  bool Passes(char Prev, char Cur) const noexcept {
    const bool Start = Prev == '\n' || (Prev == '\r' && Cur != '\n');
    return Start && (FAny || Starts(Cur));
  }
  // Whether a line starting with C passes.
  bool Starts(char C) const noexcept {
    const auto B = static_cast<unsigned char>(C);
    return (FByLow[B >> 7][B & 15] & (1u << ((B >> 4) & 7))) != 0;
  }
  bool Any() const noexcept { return FAny; }
  // For byte B, bit (B >> 4) & 7 of Table(B >> 7)[B & 15] says whether it passes.
  const unsigned char* Table(unsigned High) const noexcept { return FByLow[High]; }

private:
  explicit TLineFilter(bool Any) noexcept;
  void Add(char C) noexcept;
  bool FAny;
  alignas(16) unsigned char FByLow[2][16];
};

// How a search runs: 64 bytes a step where the processor has the full 512-bit registers and their
// byte permutes, 32 where it has the wide ones, 16 where it has the narrow ones, a byte a step
// otherwise. All find the same; tests hold them against each other. A width the processor lacks
// runs as the widest below it that it has.
enum class TScanWidth { Plain, Narrow, Wide, Full };
// The widest this processor runs.
TScanWidth WidestScan() noexcept;

// The first position I in [0, Size) of Data that passes Filter, Data[I - 1] being Prev for I = 0,
// or Size when none does.
size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter,
                     TScanWidth Width = WidestScan()) noexcept;

// The first position I in [0, Size) of Data holding "[" followed by a byte that reads as a blank or
// as one of Next (up to three) when both have 0x20 or'ed in: ASCII letters in either case, and a few
// other bytes that a closer look rejects (NUL and ")" read as the blanks do). Size when there is none. Data[Size] must
// be readable. A header of a given name has such a place, so only those places need a closer look; they are rare in
// most files.
size_t FindBracketBefore(const char* Data, size_t Size, std::string_view Next,
                         TScanWidth Width = WidestScan()) noexcept;
