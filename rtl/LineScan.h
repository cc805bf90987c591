// Finding the line starts of a text that may matter, without looking at each line in turn.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

// Which line starts a search reports. A line starts after LF, and after a CR that no LF follows.
class TLineFilter {
public:
  // Every line start.
  static TLineFilter AnyLine() { return TLineFilter(true); }
  // Lines that may be section headers: those starting with "[" or a blank.
  static TLineFilter Headers() { return TLineFilter(false); }

  bool Passes(char Prev, char Cur) const noexcept {
    const bool Start = Prev == '\n' || (Prev == '\r' && Cur != '\n');
    return Start && (FAny || Cur == ' ' || Cur == '\t' || Cur == '[');
  }
  bool Any() const noexcept { return FAny; }

private:
  explicit TLineFilter(bool Any) noexcept : FAny(Any) {}
  bool FAny;
};

// The first position I in [0, Size) of Data that passes Filter, Data[I - 1] being Prev for I = 0,
// or Size when none does.
size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter) noexcept;

// The first position I in [0, Size) of Data holding "[" followed by a blank or by a byte of Next (up
// to four), or Size when there is none. Data[Size] must be readable. A header of a given name has
// such a place, so only those places need a closer look; they are rare in most files.
size_t FindBracketBefore(const char* Data, size_t Size, std::string_view Next) noexcept;

// The line starts in (0, Size) of Data in order, line ends looked for sixteen bytes at a time.
class TLineStarts {
public:
  TLineStarts(const char* Data, size_t Size) noexcept : FData(Data), FSize(Size) {}
  // The next line start, or Size when there is none.
  size_t Next() noexcept {
    while (FMask == 0) {
      if (FBlock >= FSize) return FSize;
      Load();
    }
    const size_t At = FBase + static_cast<size_t>(std::countr_zero(FMask));
    FMask &= FMask - 1;
    return At;
  }

private:
  void Load() noexcept;

  const char* FData;
  size_t FSize;
  size_t FBlock = 1;  // where the next block of positions begins
  size_t FBase = 0;   // where the block in FMask began
  unsigned FMask = 0;
};
