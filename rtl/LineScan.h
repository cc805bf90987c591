// Finding the line starts of a text that may matter, without looking at each line in turn.
#pragma once

#include <cstddef>
#include <string_view>

// Which line starts a search reports. A line starts after LF, and after a CR that no LF follows.
class TLineFilter {
public:
  // Every line start.
  static TLineFilter AnyLine() { return TLineFilter(true, {}); }
  // Lines that may be section headers: those starting with a blank, and those starting with "["
  // followed by a blank or by a byte of After (up to four; none: any byte).
  static TLineFilter Headers(std::string_view After = {}) { return TLineFilter(false, After); }

  bool Passes(char Prev, char Cur, char Next) const noexcept {
    const bool Start = Prev == '\n' || (Prev == '\r' && Cur != '\n');
    return Start && (FAny || Cur == ' ' || Cur == '\t' || (Cur == '[' && NextPasses(Next)));
  }

private:
  friend size_t FindLineStart(const char*, size_t, char, const TLineFilter&) noexcept;
  TLineFilter(bool Any, std::string_view After) noexcept;
  bool NextPasses(char Next) const noexcept;

  bool FAny;
  char FAfter[6] = {};  // the blanks and the bytes asked for; unused places repeat a blank
  bool FAfterAny;
};

// The first position I in [0, Size) of Data that passes Filter, Data[I - 1] being Prev for I = 0,
// or Size when none does. Data[Size] must be readable: it is the byte after the last position.
size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter) noexcept;
