/*
 * Answers lookups on one constant table of the project warnings, in both directions. Going from an
 * index to a name, key or number list passes through one bounds check that raises; going from a
 * message number or directive name to an index is a linear search that reports a miss in its
 * result. A row's position is the warning's index, so the order of the rows must not change.
 */
#include "host/WarningTable.h"

#include <array>

#include "rtl/SysUtils.h"

namespace {

struct TWarningEntry {
  std::string_view DirectiveName;
  std::string_view Caption;
  std::string_view OptionKey;
  std::array<int, 2> Numbers;
  // Keeps the 0 that fills an unused second number out of every search, so message number 0 gives
  // -1 and not a warning.
  std::size_t NumberCount;
};

// The deprecated ones have a second number for the form with a reason.
constexpr std::array<TWarningEntry, CompilerWarningCount> WarningTable{{
    {"SYMBOL_DEPRECATED", "Deprecated symbol", "SymbolDeprecated", {5043, 5066}, 2},
    {"SYMBOL_LIBRARY", "Library symbol", "SymbolLibrary", {5065, 0}, 1},
    {"SYMBOL_PLATFORM", "Platform symbol", "SymbolPlatform", {5044, 0}, 1},
    {"UNIT_LIBRARY", "Library unit", "UnitLibrary", {5077, 0}, 1},
    {"UNIT_PLATFORM", "Platform unit", "UnitPlatform", {5076, 0}, 1},
    {"UNIT_DEPRECATED", "Deprecated unit", "UnitDeprecated", {5074, 5075}, 2},
}};

const TWarningEntry& WarningEntry(std::size_t Index) {
  if (Index >= WarningTable.size()) throw EArgumentError(Format("Warning index %d is out of range 0 to 5.", {Index}));
  return WarningTable[Index];
}

}  // namespace

std::string_view WarningDirectiveName(std::size_t Index) { return WarningEntry(Index).DirectiveName; }

std::string_view WarningCaption(std::size_t Index) { return WarningEntry(Index).Caption; }

std::string_view WarningOptionKey(std::size_t Index) { return WarningEntry(Index).OptionKey; }

std::span<const int> WarningMessageNumbers(std::size_t Index) {
  const TWarningEntry& Entry = WarningEntry(Index);
  // The span points into the constant table, not a copy, so it stays valid after the return.
  return std::span<const int>(Entry.Numbers.data(), Entry.NumberCount);
}

int WarningOfMessage(int Number) noexcept {
  for (std::size_t I = 0; I < WarningTable.size(); ++I)
    for (std::size_t N = 0; N < WarningTable[I].NumberCount; ++N)
      if (WarningTable[I].Numbers[N] == Number) return static_cast<int>(I);
  return -1;
}

std::optional<std::size_t> FindWarningDirective(std::string_view Name) {
  for (std::size_t I = 0; I < WarningTable.size(); ++I)
    if (SameText(WarningTable[I].DirectiveName, Name)) return I;
  return std::nullopt;
}
