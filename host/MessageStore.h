// A compile's output as the IDE keeps it: the bytes of its lines once, in blocks that never move,
// and for each line a record of 12 bytes (where its text lies, its message number, its kind, and
// how the project's settings take it). A line is read as a view into the blocks, so that keeping
// 5,000,000 lines costs little more than their bytes and showing one copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "host/BlockList.h"
#include "host/host.h"

// What the compiler says a numbered line is, by the word before its number ("Warning: (5044)").
enum TLineKind : std::uint8_t { lkPlain, lkWarning, lkHint, lkNote, lkError, lkFatal };

// The kind of Line, whose number starts at NumberPos (npos: it has none).
TLineKind LineKindBefore(std::string_view Line, std::size_t NumberPos);

// One kept line. Text points into the store: it lasts until the store is cleared.
struct TMessageView {
  std::string_view Text;
  int Number = 0;    // the compiler's message number; 0 for a line without one
  int Warning = -1;  // the project warning it is (an index into the switches), -1 for none
  TLineKind Kind = lkPlain;
  bool Hidden = false;    // hidden by the project's settings
  bool Accepted = false;  // accounted for by the project's baseline
  // A message of its own, for the packages' commands.
  TCompilerMessage Copy() const;
};

class TMessageStore {
public:
  // The longest line kept whole; the compiler's lines are cut well before (TLineSplitter).
  static constexpr std::size_t MaxLineBytes = (std::size_t{1} << 24) - 1;

  // Keeps Line (cut to MaxLineBytes) as not hidden and not accepted.
  void Add(std::string_view Line, int Number, int Warning, TLineKind Kind);
  void SetVerdict(std::size_t Index, bool Hidden, bool Accepted) noexcept;
  // Forgets every line and frees what held them.
  void Clear() noexcept;
  // Forgets every line but keeps the first blocks for the next, for a store that holds one line
  // at a time: no allocation a line.
  void Forget() noexcept;

  // As a container of views, for reading: for (const TMessageView M : Log.Messages()).
  std::size_t size() const noexcept { return FRecords.Size(); }
  bool empty() const noexcept { return size() == 0; }
  TMessageView operator[](std::size_t Index) const noexcept;
  // Raises EListError past the end.
  TMessageView at(std::size_t Index) const;
  TMessageView back() const noexcept { return (*this)[size() - 1]; }

  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TMessageView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TMessageView;
    const_iterator() = default;
    const_iterator(const TMessageStore* Store, std::size_t At) noexcept : FStore(Store), FAt(At) {}
    TMessageView operator*() const noexcept { return (*FStore)[FAt]; }
    const_iterator& operator++() noexcept {
      ++FAt;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator Was = *this;
      ++FAt;
      return Was;
    }
    const_iterator& operator+=(difference_type N) noexcept {
      FAt = static_cast<std::size_t>(static_cast<difference_type>(FAt) + N);
      return *this;
    }
    const_iterator operator+(difference_type N) const noexcept { return const_iterator(*this) += N; }
    difference_type operator-(const const_iterator& Other) const noexcept {
      return static_cast<difference_type>(FAt) - static_cast<difference_type>(Other.FAt);
    }
    bool operator==(const const_iterator& Other) const noexcept { return FAt == Other.FAt; }

  private:
    const TMessageStore* FStore = nullptr;
    std::size_t FAt = 0;
  };
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, size()}; }

  // What the store holds in all (its blocks of text, its records and their tables), and the
  // bytes of the lines kept.
  std::size_t Bytes() const noexcept;
  std::size_t TextBytes() const noexcept { return FTextBytes; }

private:
  // Where a line's text lies: a place in the blocks' joined address space (40 bits), its length
  // (24 bits); then what was read from it and the verdict.
  struct TRecord {
    std::uint32_t OffsetLow;
    std::uint32_t OffsetHigh : 8;
    std::uint32_t Length : 24;
    std::uint32_t Number : 20;
    std::uint32_t Kind : 3;
    std::uint32_t Warning : 3;  // NoWarning for none
    std::uint32_t Hidden : 1;
    std::uint32_t Accepted : 1;
  };
  static constexpr std::uint32_t NoWarning = 7;
  // The address space is cut in slots of SlotBytes; a block of text fills one slot, or several
  // for a long line of its own, so that a place finds its block in one step.
  static constexpr std::size_t SlotShift = 18;
  static constexpr std::size_t SlotBytes = std::size_t{1} << SlotShift;
  // A longer line gets a block of its own, so that a block's unused end stays small.
  static constexpr std::size_t OwnBlockBytes = SlotBytes / 8;
  static constexpr std::size_t FirstBlockBytes = 4096;

  // Copies Text into the blocks; returns its place.
  std::uint64_t Put(std::string_view Text);
  void NewBlock(std::size_t Bytes, std::size_t Slots);

  TBlockList<TRecord, 1024> FRecords;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::vector<char*> FSlots;  // the first byte of each slot
  std::size_t FSlot = 0;      // the slot of the block being filled
  std::size_t FUsed = 0;      // its bytes used
  std::size_t FRoom = 0;      // and its size; 0 before the first
  std::size_t FTextBytes = 0;
  std::size_t FBlockBytes = 0;  // the blocks' sizes, together
};
