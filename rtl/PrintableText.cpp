#include "rtl/PrintableText.h"

#include <cstddef>
#include <cstdint>

namespace {

void Escape(std::string& Out, unsigned char Byte) {
  static const char Hex[] = "0123456789ABCDEF";
  Out += "\\x";
  Out += Hex[Byte >> 4];
  Out += Hex[Byte & 15];
}

// The length of the valid UTF-8 sequence at Text[At], or 0 when none starts there (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut short).
std::size_t SequenceAt(std::string_view Text, std::size_t At) {
  const auto B = [&](std::size_t I) { return static_cast<unsigned char>(Text[At + I]); };
  const unsigned char Lead = B(0);
  std::size_t Length;
  unsigned char Low = 0x80, High = 0xBF;  // the allowed range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (At + Length > Text.size()) return 0;
  if (B(1) < Low || B(1) > High) return 0;
  for (std::size_t I = 2; I < Length; ++I)
    if (B(I) < 0x80 || B(I) > 0xBF) return 0;
  return Length;
}

}  // namespace

std::string PrintableText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t At = 0; At < Text.size();) {
    const auto Byte = static_cast<unsigned char>(Text[At]);
    if (Byte < 0x80) {
      if ((Byte < 0x20 && Byte != '\t') || Byte == 0x7F)
        Escape(Out, Byte);
      else
        Out += static_cast<char>(Byte);
      ++At;
      continue;
    }
    const std::size_t Length = SequenceAt(Text, At);
    // C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F") act as ESC sequences on some terminals.
    const bool Control = Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Text[At + 1]) <= 0x9F;
    if (Length == 0 || Control) {
      for (std::size_t I = 0; I < (Control ? 2 : 1); ++I) Escape(Out, static_cast<unsigned char>(Text[At + I]));
      At += Control ? 2 : 1;
      continue;
    }
    Out.append(Text.substr(At, Length));
    At += Length;
  }
  return Out;
}

std::string PrintableLines(std::string_view Text) {
  std::string Out;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Text.find('\n', Start);
    Out += PrintableText(Text.substr(Start, End == std::string_view::npos ? End : End - Start));
    if (End == std::string_view::npos) return Out;
    Out += '\n';
    Start = End + 1;
  }
}
