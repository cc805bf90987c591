#include "rtl/LineScanFull.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

// The processor features these functions use; chosen at run time, so the rest of the library
// runs on processors without them.
#define TAVRIN_FULL __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2")))

namespace {

const bool GFull = [] {
  __builtin_cpu_init();  // static initialisation may come before the compiler's own
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
}();

// The bits of the first 64 positions that stand for [From, Size), From < Size.
TAVRIN_FULL inline __mmask64 Below(size_t From, size_t Size) noexcept {
  return Size - From >= 64 ? ~__mmask64{0} : _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(Size - From));
}

// A filter's set as two tables of 128 bytes, one for the bytes below 0x80 and one for those above,
// each looked up by a byte's low seven bits in one permute: 0x80 where the byte is in the set, 0
// where not. The top bit of the byte then picks the table, with no compare (the processor makes
// about one mask from a compare a cycle, but more of the other operations).
struct TFullSet {
  __m512i Low0, Low1, High0, High1;
  bool High;
};

// The entries for the bytes from 64 * Quarter up, from the filter's table by low four bits.
TAVRIN_FULL inline __mmask64 InSet(const unsigned char* ByLow, int Quarter) noexcept {
  // The masked broadcast: GCC 12 warns of the unmasked one's undefined source.
  const __m512i Row = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(ByLow)));
  // Byte K of the 64 asks for bit ((64 * Quarter + K) >> 4) & 7 of its row entry.
  const unsigned Shift = (Quarter & 1) * 4;
  const auto Lane = [Shift](unsigned Bit) { return static_cast<int>((0x01010101u * Bit) << Shift); };
  const __m512i Bits = _mm512_set_epi32(Lane(8), Lane(8), Lane(8), Lane(8), Lane(4), Lane(4), Lane(4), Lane(4), Lane(2),
                                        Lane(2), Lane(2), Lane(2), Lane(1), Lane(1), Lane(1), Lane(1));
  return _mm512_test_epi8_mask(Row, Bits);
}

TAVRIN_FULL TFullSet FullSet(const TLineFilter& Filter) noexcept {
  const __m512i In = _mm512_set1_epi8(static_cast<char>(0x80));
  TFullSet Set{};
  Set.Low0 = _mm512_maskz_mov_epi8(InSet(Filter.Table(0), 0), In);
  Set.Low1 = _mm512_maskz_mov_epi8(InSet(Filter.Table(0), 1), In);
  const __mmask64 Upper0 = InSet(Filter.Table(1), 2), Upper1 = InSet(Filter.Table(1), 3);
  Set.High0 = _mm512_maskz_mov_epi8(Upper0, In);
  Set.High1 = _mm512_maskz_mov_epi8(Upper1, In);
  Set.High = (Upper0 | Upper1) != 0;
  return Set;
}

// The top bit set where a byte of C is in the set, the other bits clear.
template <bool High>
TAVRIN_FULL inline __m512i Members(__m512i C, const TFullSet& Set) noexcept {
  const __m512i Low = _mm512_permutex2var_epi8(Set.Low0, C, Set.Low1);
  // The vector operators: GCC 12 warns of the undefined source of its and-not intrinsic.
  if constexpr (!High) return Low & ~C;
  // The three operands of a ternary-logic operation as bit patterns: C's top bit picks the table.
  constexpr int First = 0xF0, Second = 0xCC, Third = 0xAA;
  const __m512i Upper = _mm512_permutex2var_epi8(Set.High0, C, Set.High1);
  return _mm512_and_si512(_mm512_ternarylogic_epi32(C, Upper, Low, (First & Second) | (~First & Third)),
                          _mm512_set1_epi8(static_cast<char>(0x80)));
}

// Where a line starts among the 64 bytes C, P being the 64 before each.
TAVRIN_FULL inline __mmask64 Starts(__m512i C, __m512i P) noexcept {
  const __m512i LF = _mm512_set1_epi8('\n'), CR = _mm512_set1_epi8('\r');
  return _mm512_cmpeq_epi8_mask(P, LF) | _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(P, CR), C, LF);
}

// A hundred and twenty-eight bytes a step, with no branch on what they hold but one; only a step
// holding a byte of the set looks for line starts. Any: every line start passes.
template <bool Any, bool High>
TAVRIN_FULL size_t LineStartFor(const char* Data, size_t Size, const TFullSet& Set) noexcept {
  size_t I = 1;
  for (; I + 128 <= Size; I += 128) {
    const __m512i C0 = _mm512_loadu_si512(Data + I), C1 = _mm512_loadu_si512(Data + I + 64);
    __mmask64 W0 = ~__mmask64{0}, W1 = ~__mmask64{0};
    if constexpr (!Any) {
      const __m512i M0 = Members<High>(C0, Set), M1 = Members<High>(C1, Set);
      if (_mm512_movepi8_mask(_mm512_or_si512(M0, M1)) == 0) continue;
      W0 = _mm512_movepi8_mask(M0);
      W1 = _mm512_movepi8_mask(M1);
    }
    if (const __mmask64 S = W0 & Starts(C0, _mm512_loadu_si512(Data + I - 1)))
      return I + static_cast<size_t>(std::countr_zero(S));
    if (const __mmask64 S = W1 & Starts(C1, _mm512_loadu_si512(Data + I + 63)))
      return I + 64 + static_cast<size_t>(std::countr_zero(S));
  }
  // The last bytes through masked loads, which read nothing past the end.
  for (; I < Size; I += 64) {
    const __mmask64 K = Below(I, Size);
    const __m512i C = _mm512_maskz_loadu_epi8(K, Data + I);
    __mmask64 W = K;
    if constexpr (!Any) W &= _mm512_movepi8_mask(Members<High>(C, Set));
    if (W == 0) continue;
    if (const __mmask64 S = W & Starts(C, _mm512_maskz_loadu_epi8(K, Data + I - 1)))
      return I + static_cast<size_t>(std::countr_zero(S));
  }
  return Size;
}

// The bytes wanted after "[" as a table of 128 looked up by a byte's low seven bits in one permute:
// "[" at the entries of the wanted bytes in either case, 0xFF (which no UTF-8 text holds) at the
// others. One compare of the bytes with the entries of the bytes after them then gives every place
// where "[" stands before a wanted byte, and a few more: a byte above 0x7F shares its entry with the
// one 128 below it, and 0xFF stands before the others. Each such place is looked at again.
struct TFullBrackets {
  __m512i Table0, Table1;
  // A bit for each wanted byte, for the second look: no call, which would cost the loop its registers.
  uint64_t Wanted[4];
};

TAVRIN_FULL TFullBrackets FullBrackets(std::string_view Wanted) noexcept {
  alignas(64) unsigned char Table[128];
  std::memset(Table, 0xFF, sizeof Table);
  TFullBrackets Set{};
  for (const char W : Wanted) {
    Table[W & 0x7F] = '[';
    Table[W & 0x5F] = '[';  // the byte that is W once 0x20 is or'ed in
    const auto B = static_cast<unsigned char>(W);
    Set.Wanted[B >> 6] |= uint64_t{1} << (B & 63);
  }
  Set.Table0 = _mm512_load_si512(Table);
  Set.Table1 = _mm512_load_si512(Table + 64);
  return Set;
}

// Where "[" may stand before a wanted byte among the 64 bytes C, N being the byte after each.
TAVRIN_FULL inline __mmask64 BracketPlaces(__m512i C, __m512i N, const TFullBrackets& Set) noexcept {
  return _mm512_cmpeq_epi8_mask(C, _mm512_permutex2var_epi8(Set.Table0, N, Set.Table1));
}

// The first of Places (bits for Data[0..63]) that is "[" before a wanted byte; 64 when none is. The
// byte after is all there is to look at: a place whose byte after is wanted has "[" as its entry.
inline size_t FirstBracket(const char* Data, uint64_t Places, const TFullBrackets& Set) noexcept {
  for (; Places != 0; Places &= Places - 1) {
    const auto K = static_cast<size_t>(std::countr_zero(Places));
    const auto B = static_cast<unsigned char>(Data[K + 1] | 0x20);
    if ((Set.Wanted[B >> 6] >> (B & 63) & 1) != 0) return K;
  }
  return 64;
}

}  // namespace

bool HasFullScan() noexcept { return GFull; }

TAVRIN_FULL size_t LineStartFull(const char* Data, size_t Size, const TLineFilter& Filter) noexcept {
  const TFullSet Set = FullSet(Filter);
  if (Filter.Any()) return LineStartFor<true, false>(Data, Size, Set);
  return Set.High ? LineStartFor<false, true>(Data, Size, Set) : LineStartFor<false, false>(Data, Size, Set);
}

// A hundred and twenty-eight bytes a step, with no branch on what they hold but one: section-dense
// files put a "[" into nearly every block, so a first look for "[" alone would save nothing there.
TAVRIN_FULL size_t BracketFull(const char* Data, size_t Size, std::string_view Wanted) noexcept {
  const TFullBrackets Set = FullBrackets(Wanted);
  size_t I = 0;
  for (; I + 128 <= Size; I += 128) {
    const __mmask64 P0 = BracketPlaces(_mm512_loadu_si512(Data + I), _mm512_loadu_si512(Data + I + 1), Set);
    const __mmask64 P1 = BracketPlaces(_mm512_loadu_si512(Data + I + 64), _mm512_loadu_si512(Data + I + 65), Set);
    if ((P0 | P1) == 0) continue;
    if (const size_t K = FirstBracket(Data + I, P0, Set); K < 64) return I + K;
    if (const size_t K = FirstBracket(Data + I + 64, P1, Set); K < 64) return I + 64 + K;
  }
  // The last bytes through masked loads; the one after them is readable. A byte not read is 0,
  // which no entry holds.
  for (; I < Size; I += 64) {
    const __mmask64 K = Below(I, Size);
    const __mmask64 P =
        K & BracketPlaces(_mm512_maskz_loadu_epi8(K, Data + I), _mm512_maskz_loadu_epi8(K, Data + I + 1), Set);
    if (const size_t At = FirstBracket(Data + I, P, Set); At < 64) return I + At;
  }
  return Size;
}

#else

bool HasFullScan() noexcept { return false; }

#endif
