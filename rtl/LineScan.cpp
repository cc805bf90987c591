#include "rtl/LineScan.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TLineFilter::TLineFilter(bool Any, std::string_view After) noexcept
    : FAny(Any), FAfterAny(After.empty()) {
  std::fill(std::begin(FAfter), std::end(FAfter), ' ');
  FAfter[1] = '\t';
  for (size_t I = 0; I < After.size() && I < 4; ++I) FAfter[2 + I] = After[I];
}

bool TLineFilter::NextPasses(char Next) const noexcept {
  return FAfterAny || std::find(std::begin(FAfter), std::end(FAfter), Next) != std::end(FAfter);
}

size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter) noexcept {
  if (Size == 0) return 0;
  if (Filter.Passes(Prev, Data[0], Data[1])) return 0;
  size_t I = 1;
#if defined(__SSE2__)
  // Sixteen positions at a time: the byte before each, the byte itself and the byte after it.
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  const __m128i Space = _mm_set1_epi8(' '), Tab = _mm_set1_epi8('\t'), Open = _mm_set1_epi8('[');
  __m128i After[6];
  for (int K = 0; K < 6; ++K) After[K] = _mm_set1_epi8(Filter.FAfter[K]);
  for (; I + 16 <= Size; I += 16) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I - 1));
    const __m128i PrevLF = _mm_cmpeq_epi8(P, LF), PrevCR = _mm_cmpeq_epi8(P, CR);
    // Most blocks hold no line end at all.
    if (_mm_movemask_epi8(_mm_or_si128(PrevLF, PrevCR)) == 0) continue;
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I));
    __m128i Hit = _mm_or_si128(PrevLF, _mm_andnot_si128(_mm_cmpeq_epi8(C, LF), PrevCR));
    if (!Filter.FAny) {
      __m128i Pass = _mm_or_si128(_mm_cmpeq_epi8(C, Space), _mm_cmpeq_epi8(C, Tab));
      __m128i Bracket = _mm_cmpeq_epi8(C, Open);
      if (!Filter.FAfterAny) {
        const __m128i N = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I + 1));
        __m128i Next = _mm_cmpeq_epi8(N, After[0]);
        for (int K = 1; K < 6; ++K) Next = _mm_or_si128(Next, _mm_cmpeq_epi8(N, After[K]));
        Bracket = _mm_and_si128(Bracket, Next);
      }
      Hit = _mm_and_si128(Hit, _mm_or_si128(Pass, Bracket));
    }
    if (const int Mask = _mm_movemask_epi8(Hit)) return I + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(Mask)));
  }
#endif
  for (; I < Size; ++I)
    if (Filter.Passes(Data[I - 1], Data[I], Data[I + 1])) return I;
  return Size;
}
