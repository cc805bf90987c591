#include "rtl/LineScan.h"

#include "rtl/LineScanFull.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define TAVRIN_VECTORS 1
#endif

TLineFilter::TLineFilter(bool Any) noexcept : FAny(Any), FByLow{} {
  Add(' ');
  Add('\t');
  Add('[');
}

void TLineFilter::Add(char C) noexcept {
  const auto B = static_cast<unsigned char>(C);
  FByLow[B >> 7][B & 15] |= static_cast<unsigned char>(1u << ((B >> 4) & 7));
}

TLineFilter TLineFilter::AnyLine() noexcept { return TLineFilter(true); }

TLineFilter TLineFilter::Headers() noexcept { return TLineFilter(false); }

TLineFilter TLineFilter::KeyLines(std::string_view Firsts) noexcept {
  TLineFilter Filter(false);
  for (const char C : Firsts) {
    Filter.Add(C);
    if (C >= 'a' && C <= 'z') Filter.Add(static_cast<char>(C - 'a' + 'A'));
    if (C >= 'A' && C <= 'Z') Filter.Add(static_cast<char>(C - 'A' + 'a'));
  }
  return Filter;
}

namespace {

// The bytes after "[" that FindBracketBefore looks for, all compared with 0x20 or'ed in: the blanks
// (" " and TAB read as 0x20 and ")"; NUL and ")" come along, which a caller then rejects), and up to
// three bytes of Next (ASCII letters in either case, and a few more a caller rejects).
struct TBracketSet {
  static constexpr char BlankSpace = 0x20, BlankTab = '\t' | 0x20;
  char Folded[3];
  explicit TBracketSet(std::string_view Next) noexcept : Folded{' ', ' ', ' '} {
    for (size_t K = 0; K < Next.size() && K < 3; ++K) Folded[K] = static_cast<char>(Next[K] | 0x20);
    for (size_t K = Next.size(); K > 0 && K < 3; ++K) Folded[K] = Folded[0];
  }
  bool Several() const noexcept { return Folded[1] != Folded[0] || Folded[2] != Folded[0]; }
  bool Has(char C) const noexcept {
    const char F = static_cast<char>(C | 0x20);
    return F == BlankSpace || F == BlankTab || F == Folded[0] || F == Folded[1] || F == Folded[2];
  }
};

size_t LineStartFrom(const char* Data, size_t I, size_t Size, const TLineFilter& Filter) noexcept {
  for (; I < Size; ++I)
    if (Filter.Passes(Data[I - 1], Data[I])) return I;
  return Size;
}

size_t BracketFrom(const char* Data, size_t I, size_t Size, const TBracketSet& Set) noexcept {
  for (; I < Size; ++I)
    if (Data[I] == '[' && Set.Has(Data[I + 1])) return I;
  return Size;
}

#if defined(TAVRIN_VECTORS)

// Thirty-two positions at a time where the processor has the wide registers, sixteen otherwise.
// Whether a byte is in the set is looked up without a branch, sixty-four bytes a step; only a step
// holding one of its bytes looks for line starts. High: whether the set has bytes from 0x80 up.
template <bool High>
__attribute__((target("avx2"))) size_t LineStartWideFor(const char* Data, size_t Size,
                                                        const TLineFilter& Filter) noexcept {
  const __m256i LF = _mm256_set1_epi8('\n'), CR = _mm256_set1_epi8('\r'), Nibble = _mm256_set1_epi8(0x0F);
  const __m256i Flip = _mm256_set1_epi8(static_cast<char>(0x80));
  // The set looked up by the low four bits (one table for the bytes below 0x80, one for those
  // above), each entry a bit per value of the next three. A shuffle gives 0 for an index from 0x80
  // up, so each table sees only its own half: the upper one through the byte with its top bit flipped.
  const __m256i Below = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(Filter.Table(0))));
  const __m256i Above = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(Filter.Table(1))));
  const __m256i Bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                                        64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  // Non-zero bytes where a byte of the 32 from At is in the set.
  auto Members = [&](size_t At) __attribute__((target("avx2"))) {
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At));
    __m256i Row = _mm256_shuffle_epi8(Below, C);
    if constexpr (High) Row = _mm256_or_si256(Row, _mm256_shuffle_epi8(Above, _mm256_xor_si256(C, Flip)));
    return _mm256_and_si256(Row, _mm256_shuffle_epi8(Bits, _mm256_and_si256(_mm256_srli_epi16(C, 4), Nibble)));
  };
  // The line starts of the 32 from At among Wanted (a bit each).
  auto Starts = [&](size_t At, uint32_t Wanted) __attribute__((target("avx2"))) {
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At));
    const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At - 1));
    const __m256i PrevLF = _mm256_cmpeq_epi8(P, LF), PrevCR = _mm256_cmpeq_epi8(P, CR);
    const __m256i Start = _mm256_or_si256(PrevLF, _mm256_andnot_si256(_mm256_cmpeq_epi8(C, LF), PrevCR));
    return Wanted & static_cast<uint32_t>(_mm256_movemask_epi8(Start));
  };
  const __m256i Zero = _mm256_setzero_si256();
  auto Mask = [&](__m256i M) __attribute__((target("avx2"))) {
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(M, Zero)));
  };
  const bool Any = Filter.Any();
  size_t I = 1;
  for (; I + 64 <= Size; I += 64) {
    uint32_t W0 = ~0u, W1 = ~0u;
    if (!Any) {
      const __m256i M0 = Members(I), M1 = Members(I + 32);
      const __m256i Either = _mm256_or_si256(M0, M1);
      if (_mm256_testz_si256(Either, Either)) continue;
      W0 = Mask(M0);
      W1 = Mask(M1);
    }
    if (const uint32_t S0 = Starts(I, W0)) return I + static_cast<size_t>(std::countr_zero(S0));
    if (const uint32_t S1 = Starts(I + 32, W1)) return I + 32 + static_cast<size_t>(std::countr_zero(S1));
  }
  return LineStartFrom(Data, I, Size, Filter);
}

size_t LineStartWide(const char* Data, size_t Size, const TLineFilter& Filter) noexcept {
  const unsigned char* Above = Filter.Table(1);
  const bool High = std::any_of(Above, Above + 16, [](unsigned char B) { return B != 0; });
  return High ? LineStartWideFor<true>(Data, Size, Filter) : LineStartWideFor<false>(Data, Size, Filter);
}

size_t LineStartNarrow(const char* Data, size_t Size, const TLineFilter& Filter) noexcept {
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  size_t I = 1;
  for (; I + 16 <= Size; I += 16) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I - 1));
    const __m128i PrevLF = _mm_cmpeq_epi8(P, LF), PrevCR = _mm_cmpeq_epi8(P, CR);
    if (_mm_movemask_epi8(_mm_or_si128(PrevLF, PrevCR)) == 0) continue;
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I));
    const __m128i Hit = _mm_or_si128(PrevLF, _mm_andnot_si128(_mm_cmpeq_epi8(C, LF), PrevCR));
    // The few line starts of a block are looked up one by one.
    for (auto Mask = static_cast<unsigned>(_mm_movemask_epi8(Hit)); Mask != 0; Mask &= Mask - 1) {
      const size_t At = I + static_cast<size_t>(std::countr_zero(Mask));
      if (Filter.Any() || Filter.Starts(Data[At])) return At;
    }
  }
  return LineStartFrom(Data, I, Size, Filter);
}

// One byte of Next: the three bytes a "[" may be followed by, looked up by their low four bits in
// one step (a shuffle), when their low four bits differ and the byte is below 0x80; null otherwise.
struct TBracketTable {
  alignas(16) char Expected[16] = {};  // 0 where no folded byte can match: each has 0x20 set
  bool Usable = false;
  explicit TBracketTable(const TBracketSet& Set) noexcept {
    const char F = Set.Folded[0];
    if (Set.Several() || static_cast<unsigned char>(F) >= 0x80) return;
    const int L = F & 15;
    if (L == (TBracketSet::BlankSpace & 15) || L == (TBracketSet::BlankTab & 15)) return;
    Expected[TBracketSet::BlankSpace & 15] = TBracketSet::BlankSpace;
    Expected[TBracketSet::BlankTab & 15] = TBracketSet::BlankTab;
    Expected[L] = F;
    Usable = true;
  }
};

// Sixty-four bytes a step, with no branch on what they hold but one: section-dense files put a "["
// into nearly every block, so a first look for "[" alone saved nothing there.
__attribute__((target("avx2"))) size_t BracketWideTable(const char* Data, size_t Size, const TBracketTable& Table,
                                                        const TBracketSet& Set) noexcept {
  const __m256i Open = _mm256_set1_epi8('['), Fold = _mm256_set1_epi8(0x20);
  const __m256i Expected =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(Table.Expected)));
  // Bit set where "[" stands and the next byte, folded, is the one its low four bits expect (a byte
  // from 0x80 up looks up 0, which no folded byte is).
  auto Hits = [&](size_t At) __attribute__((target("avx2"))) {
    const __m256i C = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At));
    const __m256i F = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At + 1)), Fold);
    const __m256i Named = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(Expected, F), F);
    return _mm256_and_si256(_mm256_cmpeq_epi8(C, Open), Named);
  };
  size_t I = 0;
  for (; I + 64 <= Size; I += 64) {
    const __m256i H0 = Hits(I), H1 = Hits(I + 32);
    const __m256i Any = _mm256_or_si256(H0, H1);
    if (_mm256_testz_si256(Any, Any)) continue;
    if (const auto M0 = static_cast<uint32_t>(_mm256_movemask_epi8(H0)))
      return I + static_cast<size_t>(std::countr_zero(M0));
    return I + 32 + static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(_mm256_movemask_epi8(H1))));
  }
  return BracketFrom(Data, I, Size, Set);
}

// Several: whether Next holds more than one byte to look for (a header named empty: "]", CR, LF).
template <bool Several>
__attribute__((target("avx2"))) size_t BracketWideFor(const char* Data, size_t Size, const TBracketSet& Set) noexcept {
  const __m256i Open = _mm256_set1_epi8('['), Space = _mm256_set1_epi8(TBracketSet::BlankSpace);
  const __m256i Tab = _mm256_set1_epi8(TBracketSet::BlankTab);
  const __m256i Fold = _mm256_set1_epi8(0x20), F0 = _mm256_set1_epi8(Set.Folded[0]);
  const __m256i F1 = _mm256_set1_epi8(Set.Folded[1]), F2 = _mm256_set1_epi8(Set.Folded[2]);
  // The brackets of 32 bytes from At (Brackets, a bit each) that a blank or a byte of Next follows.
  auto Hits = [&](size_t At, uint32_t Brackets) __attribute__((target("avx2"))) {
    const __m256i N = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + At + 1));
    const __m256i F = _mm256_or_si256(N, Fold);
    const __m256i Blank = _mm256_or_si256(_mm256_cmpeq_epi8(F, Space), _mm256_cmpeq_epi8(F, Tab));
    __m256i Named = _mm256_cmpeq_epi8(F, F0);
    if constexpr (Several)
      Named = _mm256_or_si256(Named, _mm256_or_si256(_mm256_cmpeq_epi8(F, F1), _mm256_cmpeq_epi8(F, F2)));
    return Brackets & static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(Blank, Named)));
  };
  size_t I = 0;
  // Sixty-four bytes at a time; only a half holding "[" is looked at more closely.
  for (; I + 64 <= Size; I += 64) {
    const __m256i C0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + I));
    const __m256i C1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + I + 32));
    const __m256i O0 = _mm256_cmpeq_epi8(C0, Open), O1 = _mm256_cmpeq_epi8(C1, Open);
    if (_mm256_testz_si256(_mm256_or_si256(O0, O1), _mm256_or_si256(O0, O1))) continue;
    if (const auto B0 = static_cast<uint32_t>(_mm256_movemask_epi8(O0)))
      if (const uint32_t Mask = Hits(I, B0)) return I + static_cast<size_t>(std::countr_zero(Mask));
    if (const auto B1 = static_cast<uint32_t>(_mm256_movemask_epi8(O1)))
      if (const uint32_t Mask = Hits(I + 32, B1)) return I + 32 + static_cast<size_t>(std::countr_zero(Mask));
  }
  return BracketFrom(Data, I, Size, Set);
}

size_t BracketWide(const char* Data, size_t Size, const TBracketSet& Set) noexcept {
  if (const TBracketTable Table(Set); Table.Usable) return BracketWideTable(Data, Size, Table, Set);
  return Set.Several() ? BracketWideFor<true>(Data, Size, Set) : BracketWideFor<false>(Data, Size, Set);
}

size_t BracketNarrow(const char* Data, size_t Size, const TBracketSet& Set) noexcept {
  const __m128i Open = _mm_set1_epi8('['), Space = _mm_set1_epi8(TBracketSet::BlankSpace);
  const __m128i Tab = _mm_set1_epi8(TBracketSet::BlankTab);
  const __m128i Fold = _mm_set1_epi8(0x20), F0 = _mm_set1_epi8(Set.Folded[0]);
  const __m128i F1 = _mm_set1_epi8(Set.Folded[1]), F2 = _mm_set1_epi8(Set.Folded[2]);
  size_t I = 0;
  for (; I + 16 <= Size; I += 16) {
    const __m128i O = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I)), Open);
    if (_mm_movemask_epi8(O) == 0) continue;
    const __m128i N = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + I + 1));
    const __m128i F = _mm_or_si128(N, Fold);
    const __m128i Blank = _mm_or_si128(_mm_cmpeq_epi8(F, Space), _mm_cmpeq_epi8(F, Tab));
    const __m128i Named =
        _mm_or_si128(_mm_cmpeq_epi8(F, F0), _mm_or_si128(_mm_cmpeq_epi8(F, F1), _mm_cmpeq_epi8(F, F2)));
    if (const int Mask = _mm_movemask_epi8(_mm_and_si128(O, _mm_or_si128(Blank, Named))))
      return I + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(Mask)));
  }
  return BracketFrom(Data, I, Size, Set);
}

const bool GWide = [] {
  __builtin_cpu_init();  // static initialisation may come before the compiler's own
  return __builtin_cpu_supports("avx2") != 0;
}();

#endif

}  // namespace

TScanWidth WidestScan() noexcept {
#if defined(TAVRIN_VECTORS)
  if (!GWide) return TScanWidth::Narrow;
  return HasFullScan() ? TScanWidth::Full : TScanWidth::Wide;
#else
  return TScanWidth::Plain;
#endif
}

size_t FindLineStart(const char* Data, size_t Size, char Prev, const TLineFilter& Filter, TScanWidth Width) noexcept {
  if (Size == 0) return 0;
  if (Filter.Passes(Prev, Data[0])) return 0;
#if defined(TAVRIN_VECTORS)
  if (Width == TScanWidth::Full && HasFullScan()) return LineStartFull(Data, Size, Filter);
  if (Width >= TScanWidth::Wide && GWide) return LineStartWide(Data, Size, Filter);
  if (Width != TScanWidth::Plain) return LineStartNarrow(Data, Size, Filter);
#endif
  return LineStartFrom(Data, 1, Size, Filter);
}

size_t FindBracketBefore(const char* Data, size_t Size, std::string_view Next, TScanWidth Width) noexcept {
  const TBracketSet Set(Next);
#if defined(TAVRIN_VECTORS)
  if (Width == TScanWidth::Full && HasFullScan()) {
    const char Wanted[] = {TBracketSet::BlankSpace, TBracketSet::BlankTab, Set.Folded[0], Set.Folded[1], Set.Folded[2]};
    return BracketFull(Data, Size, std::string_view(Wanted, sizeof Wanted));
  }
  if (Width >= TScanWidth::Wide && GWide) return BracketWide(Data, Size, Set);
  if (Width != TScanWidth::Plain) return BracketNarrow(Data, Size, Set);
#endif
  return BracketFrom(Data, 0, Size, Set);
}
