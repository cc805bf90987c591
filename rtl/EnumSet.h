// A small set over an enumeration whose members are 0 to 31: font styles, border icons, cell styles.
#pragma once

#include <cstdint>
#include <initializer_list>

template <class E>
class TEnumSet {
public:
  constexpr TEnumSet() noexcept = default;
  // A member listed twice sets the same bit again, so duplicates and order make no difference.
  constexpr TEnumSet(std::initializer_list<E> Members) noexcept {
    for (E M : Members) Include(M);
  }
  constexpr bool Contains(E M) const noexcept { return (FBits & Bit(M)) != 0; }
  constexpr void Include(E M) noexcept { FBits |= Bit(M); }
  constexpr void Exclude(E M) noexcept { FBits &= ~Bit(M); }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr std::uint32_t Bits() const noexcept { return FBits; }
  friend constexpr bool operator==(TEnumSet L, TEnumSet R) noexcept { return L.FBits == R.FBits; }

private:
  // Member n owns bit n: value 3 gives the mask 8. A value of 32 or more would shift past the
  // word, which is undefined, hence the limit of 31.
  static constexpr std::uint32_t Bit(E M) noexcept { return std::uint32_t{1} << static_cast<unsigned>(M); }
  std::uint32_t FBits = 0;
};
