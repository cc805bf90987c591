// A list that grows in blocks of BlockSize that never move: adding copies nothing already kept
// and leaves at most one block part empty, so that what it holds stays close to what it keeps
// (a vector's doubling may hold twice that, and copies it all at each step).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T, std::size_t BlockSize>
class TBlockList {
public:
  void PushBack(const T& Value) {
    if (FSize == FBlocks.size() * BlockSize) FBlocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize));
    FBlocks[FSize / BlockSize][FSize % BlockSize] = Value;
    ++FSize;
  }
  T& operator[](std::size_t I) noexcept { return FBlocks[I / BlockSize][I % BlockSize]; }
  const T& operator[](std::size_t I) const noexcept { return FBlocks[I / BlockSize][I % BlockSize]; }
  std::size_t Size() const noexcept { return FSize; }
  // Frees every block.
  void Clear() noexcept {
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FSize = 0;
  }
  // Forgets every value but keeps the first block, for a list that holds a few at a time.
  void Empty() noexcept {
    if (FBlocks.size() > 1) FBlocks.resize(1);
    FSize = 0;
  }
  // The first place whose value is not below Value, in a list kept sorted.
  std::size_t LowerBound(const T& Value) const noexcept {
    std::size_t From = 0;
    std::size_t To = FSize;
    while (From < To) {
      const std::size_t Mid = From + (To - From) / 2;
      if ((*this)[Mid] < Value)
        From = Mid + 1;
      else
        To = Mid;
    }
    return From;
  }
  // What the list holds: its blocks and their table.
  std::size_t Bytes() const noexcept {
    return FBlocks.size() * BlockSize * sizeof(T) + FBlocks.capacity() * sizeof(FBlocks[0]);
  }

private:
  std::vector<std::unique_ptr<T[]>> FBlocks;
  std::size_t FSize = 0;
};
