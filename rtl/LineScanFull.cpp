#include "rtl/LineScanFull.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>
#include <cstdint>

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

// The bytes wanted after "[" as a table of 128 looked up by a byte's low seven bits in one permute.
// Exact, when all wanted bytes are below 0x80: a byte is wanted exactly when it equals its entry,
// which holds its index where the index with 0x20 or'ed in is wanted, and another value elsewhere;
// no fold is needed. Otherwise the folded byte (0x20 set) is looked up, each wanted byte at its low
// seven bits and 0 elsewhere (BracketsApart).
struct TFullBrackets {
  __m512i Table0, Table1;
  bool Exact;
};

TAVRIN_FULL TFullBrackets FullBrackets(std::string_view Wanted) noexcept {
  alignas(64) static const unsigned char Index[128] = {
      0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
      22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,
      44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,
      66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,
      88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
      110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};
  const __m512i Index0 = _mm512_load_si512(Index), Index1 = _mm512_load_si512(Index + 64);
  TFullBrackets Set{_mm512_setzero_si512(), _mm512_setzero_si512(), true};
  for (const char W : Wanted) Set.Exact = Set.Exact && (W & 0x80) == 0;
  if (Set.Exact) {
    // An index differing in the lowest bit is never the byte looked up, nor that byte with 0x80 set.
    const __m512i One = _mm512_set1_epi8(1);
    Set.Table0 = _mm512_xor_si512(Index0, One);
    Set.Table1 = _mm512_xor_si512(Index1, One);
    for (const char W : Wanted) {
      const __m512i Folded = _mm512_set1_epi8(W), Unfolded = _mm512_set1_epi8(static_cast<char>(W & ~0x20));
      const auto Where = [&](__m512i I) TAVRIN_FULL {
        return _mm512_cmpeq_epi8_mask(I, Folded) | _mm512_cmpeq_epi8_mask(I, Unfolded);
      };
      Set.Table0 = _mm512_mask_mov_epi8(Set.Table0, Where(Index0), Index0);
      Set.Table1 = _mm512_mask_mov_epi8(Set.Table1, Where(Index1), Index1);
    }
    return Set;
  }
  for (const char W : Wanted) {
    const __m512i Value = _mm512_set1_epi8(W), At = _mm512_set1_epi8(static_cast<char>(W & 0x7F));
    Set.Table0 = _mm512_mask_mov_epi8(Set.Table0, _mm512_cmpeq_epi8_mask(Index0, At), Value);
    Set.Table1 = _mm512_mask_mov_epi8(Set.Table1, _mm512_cmpeq_epi8_mask(Index1, At), Value);
  }
  return Set;
}

// Zero where "[" stands among the 64 bytes C and the byte after it, N, is wanted; other bytes elsewhere.
// The processor makes about one mask from a compare a cycle but more of the other operations: so
// no compare but one for 128 bytes, on the smaller of two such results.
template <bool Exact>
TAVRIN_FULL inline __m512i BracketMisses(__m512i C, __m512i N, const TFullBrackets& Set) noexcept {
  __m512i Look = N;
  if constexpr (!Exact) Look = _mm512_or_si512(N, _mm512_set1_epi8(0x20));
  // Held in a register: the permute overwrites its index, and the compiler would rather read N
  // again, a second load across two cache lines.
  asm("" : "+v"(Look));
  const __m512i Named = _mm512_xor_si512(Look, _mm512_permutex2var_epi8(Set.Table0, Look, Set.Table1));
  // The three operands of a ternary-logic operation as bit patterns: (C ^ "[") | Named.
  constexpr int First = 0xF0, Second = 0xCC, Third = 0xAA;
  return _mm512_ternarylogic_epi32(C, _mm512_set1_epi8('['), Named, (First ^ Second) | Third);
}

TAVRIN_FULL inline __mmask64 Zeros(__m512i M) noexcept { return _mm512_testn_epi8_mask(M, M); }

}  // namespace

bool HasFullScan() noexcept { return GFull; }

TAVRIN_FULL size_t LineStartFull(const char* Data, size_t Size, const TLineFilter& Filter) noexcept {
  const TFullSet Set = FullSet(Filter);
  if (Filter.Any()) return LineStartFor<true, false>(Data, Size, Set);
  return Set.High ? LineStartFor<false, true>(Data, Size, Set) : LineStartFor<false, false>(Data, Size, Set);
}

bool BracketsApart(std::string_view Wanted) noexcept {
  for (size_t A = 0; A < Wanted.size(); ++A)
    for (size_t B = A + 1; B < Wanted.size(); ++B)
      if ((Wanted[A] ^ Wanted[B]) == static_cast<char>(0x80)) return false;
  return true;
}

// A hundred and twenty-eight bytes a step, with no branch on what they hold but one: section-dense
// files put a "[" into nearly every block, so a first look for "[" alone would save nothing there.
template <bool Exact>
TAVRIN_FULL size_t BracketFor(const char* Data, size_t Size, const TFullBrackets& Set) noexcept {
  size_t I = 0;
  for (; I + 128 <= Size; I += 128) {
    const __m512i M0 = BracketMisses<Exact>(_mm512_loadu_si512(Data + I), _mm512_loadu_si512(Data + I + 1), Set);
    const __m512i M1 = BracketMisses<Exact>(_mm512_loadu_si512(Data + I + 64), _mm512_loadu_si512(Data + I + 65), Set);
    if (Zeros(_mm512_min_epu8(M0, M1)) == 0) continue;
    if (const __mmask64 H0 = Zeros(M0)) return I + static_cast<size_t>(std::countr_zero(H0));
    return I + 64 + static_cast<size_t>(std::countr_zero(Zeros(M1)));
  }
  // The last bytes through masked loads; the one after them is readable. A byte not read is 0,
  // which is no "[".
  for (; I < Size; I += 64) {
    const __mmask64 K = Below(I, Size);
    const __mmask64 H = K & Zeros(BracketMisses<Exact>(_mm512_maskz_loadu_epi8(K, Data + I),
                                                       _mm512_maskz_loadu_epi8(K, Data + I + 1), Set));
    if (H != 0) return I + static_cast<size_t>(std::countr_zero(H));
  }
  return Size;
}

TAVRIN_FULL size_t BracketFull(const char* Data, size_t Size, std::string_view Wanted) noexcept {
  const TFullBrackets Set = FullBrackets(Wanted);
  return Set.Exact ? BracketFor<true>(Data, Size, Set) : BracketFor<false>(Data, Size, Set);
}

#else

bool HasFullScan() noexcept { return false; }

#endif
