/*
 * Packs the compiler's lines into blocks of bytes and small records. Add cuts the line, has Put
 * copy it and stores the resulting place; operator[] turns that place back into a view. A place is
 * a slot's index shifted left by 18 bits plus the offset within it. The blocks stay where they are
 * as the store grows, but Clear frees them and Forget lets their bytes be overwritten, so views
 * must not be used after either.
 */
#include "host/MessageStore.h"

#include <algorithm>
#include <cstring>

#include "rtl/SysUtils.h"

// NumberPos has to lie directly after the space that follows the word, and case counts; anything
// else before it gives lkPlain.
TLineKind LineKindBefore(std::string_view Line, std::size_t NumberPos) {
  if (NumberPos == std::string_view::npos || NumberPos > Line.size()) return lkPlain;
  const std::string_view Before = Line.substr(0, NumberPos);
  if (Before.ends_with("Warning: ")) return lkWarning;
  if (Before.ends_with("Hint: ")) return lkHint;
  if (Before.ends_with("Note: ")) return lkNote;
  if (Before.ends_with("Error: ")) return lkError;
  if (Before.ends_with("Fatal: ")) return lkFatal;
  return lkPlain;
}

TCompilerMessage TMessageView::Copy() const {
  TCompilerMessage M;
  M.Text = std::string(Text);
  M.Number = Number;
  M.Warning = Warning;
  M.Hidden = Hidden;
  M.Accepted = Accepted;
  return M;
}

void TMessageStore::NewBlock(std::size_t Bytes, std::size_t Slots) {
  // 40 bits of place: a terabyte of output.
  if ((FSlots.size() + Slots) << SlotShift >= std::uint64_t{1} << 40)
    throw EListError("The compiler's output is too large to keep: more than a terabyte");
  FBlocks.push_back(std::make_unique_for_overwrite<char[]>(Bytes));
  FBlockBytes += Bytes;
  // A block of several slots is one stretch of memory entered at steps of SlotBytes, so the text
  // of a long line runs on across its slots.
  for (std::size_t I = 0; I < Slots; ++I) FSlots.push_back(FBlocks.back().get() + I * SlotBytes);
}

std::uint64_t TMessageStore::Put(std::string_view Text) {
  // Place 0 is also a real place, but operator[] does not look at the place of a line of length 0.
  if (Text.empty()) return 0;
  FTextBytes += Text.size();
  if (Text.size() > OwnBlockBytes) {
    const std::size_t First = FSlots.size();
    // Rounds up to whole slots: 300000 bytes take 2 slots of 262144. The block being filled stays
    // current, so shorter lines go on filling it afterwards.
    NewBlock(Text.size(), (Text.size() + SlotBytes - 1) / SlotBytes);
    std::memcpy(FSlots[First], Text.data(), Text.size());
    return std::uint64_t{First} << SlotShift;
  }
  if (FRoom - FUsed < Text.size()) {
    // Each block twice the last, up to a slot: a small compile holds little.
    const std::size_t Room = FRoom == 0 ? FirstBlockBytes : std::min(SlotBytes, FRoom * 2);
    FSlot = FSlots.size();
    NewBlock(Room, 1);
    FRoom = Room;
    FUsed = 0;
  }
  std::memcpy(FSlots[FSlot] + FUsed, Text.data(), Text.size());
  const std::uint64_t Place = (std::uint64_t{FSlot} << SlotShift) + FUsed;
  FUsed += Text.size();
  return Place;
}

void TMessageStore::Add(std::string_view Line, int Number, int Warning, TLineKind Kind) {
  if (FRecords.Size() >= UINT32_MAX) throw EListError("The compiler printed too many lines to keep");
  // The cut keeps the length within the record's 24 bits.
  Line = Line.substr(0, std::min(Line.size(), MaxLineBytes));
  const std::uint64_t Place = Put(Line);
  // Zeroing the record is what makes a new line not hidden and not accepted.
  TRecord R{};
  R.OffsetLow = static_cast<std::uint32_t>(Place);
  R.OffsetHigh = static_cast<std::uint32_t>(Place >> 32);
  R.Length = static_cast<std::uint32_t>(Line.size());
  // Held to the field's 20 bits: a negative number becomes 0, meaning none, and a larger one stops
  // at 1048575 instead of wrapping into another number.
  R.Number = static_cast<std::uint32_t>(std::clamp(Number, 0, (1 << 20) - 1));
  R.Kind = Kind;
  // Three bits hold the indexes 0 to 6, with 7 kept for none; a value outside that range is stored
  // as none.
  R.Warning = Warning < 0 || Warning >= static_cast<int>(NoWarning) ? NoWarning : static_cast<std::uint32_t>(Warning);
  FRecords.PushBack(R);
}

// Index is not checked here, so the caller must pass one below size().
void TMessageStore::SetVerdict(std::size_t Index, bool Hidden, bool Accepted) noexcept {
  TRecord& R = FRecords[Index];
  R.Hidden = Hidden;
  R.Accepted = Accepted;
}

void TMessageStore::Clear() noexcept {
  FRecords.Clear();
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FSlots.clear();
  FSlots.shrink_to_fit();
  // FRoom back at 0 makes the next Put start again with a block of FirstBlockBytes.
  FSlot = FUsed = FRoom = FTextBytes = FBlockBytes = 0;
}

void TMessageStore::Forget() noexcept {
  // A long line's block of its own, or a second block, is not kept for the next.
  if (FBlocks.size() != 1 || FSlots.size() != 1) {
    Clear();
    return;
  }
  FRecords.Empty();
  // FSlot and FRoom stay, so the next line is written over the start of the same block.
  FUsed = FTextBytes = 0;
}

TMessageView TMessageStore::operator[](std::size_t Index) const noexcept {
  const TRecord& R = FRecords[Index];
  TMessageView V;
  if (R.Length > 0) {
    const std::uint64_t Place = (std::uint64_t{R.OffsetHigh} << 32) | R.OffsetLow;
    // Place 786532 is slot 3, offset 100: shifting right by 18 gives 3, and the mask keeps the
    // remaining 100.
    V.Text = std::string_view(FSlots[Place >> SlotShift] + (Place & (SlotBytes - 1)), R.Length);
  }
  V.Number = static_cast<int>(R.Number);
  V.Warning = R.Warning == NoWarning ? -1 : static_cast<int>(R.Warning);
  V.Kind = static_cast<TLineKind>(R.Kind);
  V.Hidden = R.Hidden;
  V.Accepted = R.Accepted;
  return V;
}

TMessageView TMessageStore::at(std::size_t Index) const {
  if (Index >= size())
    throw EListError(Format("Message %d of the compiler's output is out of range (%d kept)",
                            {static_cast<int>(Index), static_cast<int>(size())}));
  return (*this)[Index];
}

// Counts the tables by capacity and the blocks by full size, so room reserved but not yet used is
// included.
std::size_t TMessageStore::Bytes() const noexcept {
  return sizeof(*this) + FRecords.Bytes() + FBlockBytes + FBlocks.capacity() * sizeof(FBlocks[0]) +
         FSlots.capacity() * sizeof(FSlots[0]);
}
