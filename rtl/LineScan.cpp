#include "rtl/LineScan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter) noexcept {
  if (Size == 0) return 0;
  if (Filter.Passes(Prev, Data[0])) return 0;
  size_t I = 1;
#if defined(__SSE2__)
  // Sixteen positions at a time: the byte before each and the byte itself.
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  const __m128i Space = _mm_set1_epi8(' '), Tab = _mm_set1_epi8('\t'), Open = _mm_set1_epi8('[');
  for (; I + 16 <= Size; I += 16) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I - 1));
    const __m128i PrevLF = _mm_cmpeq_epi8(P, LF), PrevCR = _mm_cmpeq_epi8(P, CR);
    // Most blocks of a long line hold no line end at all.
    if (_mm_movemask_epi8(_mm_or_si128(PrevLF, PrevCR)) == 0) continue;
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I));
    __m128i Hit = _mm_or_si128(PrevLF, _mm_andnot_si128(_mm_cmpeq_epi8(C, LF), PrevCR));
    if (!Filter.Any())
      Hit = _mm_and_si128(
          Hit, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(C, Space), _mm_cmpeq_epi8(C, Tab)), _mm_cmpeq_epi8(C, Open)));
    if (const int Mask = _mm_movemask_epi8(Hit))
      return I + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(Mask)));
  }
#endif
  for (; I < Size; ++I)
    if (Filter.Passes(Data[I - 1], Data[I])) return I;
  return Size;
}

void TLineStarts::Load() noexcept {
  FBase = FBlock;
  unsigned Mask = 0;
#if defined(__SSE2__)
  if (FBlock + 16 <= FSize) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + FBlock - 1));
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + FBlock));
    const __m128i LF = _mm_set1_epi8('\n');
    const __m128i Start = _mm_or_si128(_mm_cmpeq_epi8(P, LF),
                                       _mm_andnot_si128(_mm_cmpeq_epi8(C, LF), _mm_cmpeq_epi8(P, _mm_set1_epi8('\r'))));
    FMask = static_cast<unsigned>(_mm_movemask_epi8(Start));
    FBlock += 16;
    return;
  }
#endif
  const size_t End = std::min(FBlock + 16, FSize);
  for (size_t I = FBlock; I < End; ++I) {
    const char Prev = FData[I - 1];
    if (Prev == '\n' || (Prev == '\r' && FData[I] != '\n')) Mask |= 1u << (I - FBlock);
  }
  FMask = Mask;
  FBlock = End;
}

size_t FindBracketBefore(const char* Data, size_t Size, std::string_view Next) noexcept {
  char Set[6] = {' ', '\t', ' ', ' ', ' ', ' '};
  for (size_t K = 0; K < Next.size() && K < 4; ++K) Set[2 + K] = Next[K];
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i Open = _mm_set1_epi8('[');
  __m128i After[6];
  for (int K = 0; K < 6; ++K) After[K] = _mm_set1_epi8(Set[K]);
  auto Hits = [&](size_t At) {
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At));
    const __m128i N = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + At + 1));
    __m128i Match = _mm_cmpeq_epi8(N, After[0]);
    for (int K = 1; K < 6; ++K) Match = _mm_or_si128(Match, _mm_cmpeq_epi8(N, After[K]));
    return _mm_and_si128(_mm_cmpeq_epi8(C, Open), Match);
  };
  // Sixty-four bytes at a time while there is nothing to look at, which is nearly always.
  for (; I + 64 <= Size; I += 64) {
    const __m128i H0 = Hits(I), H1 = Hits(I + 16), H2 = Hits(I + 32), H3 = Hits(I + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(H0, H1), _mm_or_si128(H2, H3))) == 0) continue;
    const unsigned M0 = static_cast<unsigned>(_mm_movemask_epi8(H0)), M1 = static_cast<unsigned>(_mm_movemask_epi8(H1));
    const unsigned M2 = static_cast<unsigned>(_mm_movemask_epi8(H2)), M3 = static_cast<unsigned>(_mm_movemask_epi8(H3));
    const uint64_t Mask = M0 | (uint64_t{M1} << 16) | (uint64_t{M2} << 32) | (uint64_t{M3} << 48);
    return I + static_cast<size_t>(std::countr_zero(Mask));
  }
  for (; I + 16 <= Size; I += 16)
    if (const int Mask = _mm_movemask_epi8(Hits(I)))
      return I + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(Mask)));
#endif
  for (; I < Size; ++I)
    if (Data[I] == '[' && std::find(std::begin(Set), std::end(Set), Data[I + 1]) != std::end(Set)) return I;
  return Size;
}
