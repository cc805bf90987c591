// The host's table of the six warnings: every name, key and number in catalogue order, and the
// lookups that read files and compiler output through it.
#include "host/WarningTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/SysUtils.h"

namespace {

TEST(WarningTable, EveryColumnInCatalogueOrder) {
  const struct {
    const char* Directive;
    const char* Caption;
    const char* Key;
    std::vector<int> Numbers;
  } Expected[] = {
      {"SYMBOL_DEPRECATED", "Deprecated symbol", "SymbolDeprecated", {5043, 5066}},
      {"SYMBOL_LIBRARY", "Library symbol", "SymbolLibrary", {5065}},
      {"SYMBOL_PLATFORM", "Platform symbol", "SymbolPlatform", {5044}},
      {"UNIT_LIBRARY", "Library unit", "UnitLibrary", {5077}},
      {"UNIT_PLATFORM", "Platform unit", "UnitPlatform", {5076}},
      {"UNIT_DEPRECATED", "Deprecated unit", "UnitDeprecated", {5074, 5075}},
  };
  static_assert(std::size(Expected) == CompilerWarningCount);
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(WarningDirectiveName(I), Expected[I].Directive);
    EXPECT_EQ(WarningCaption(I), Expected[I].Caption);
    EXPECT_EQ(WarningOptionKey(I), Expected[I].Key);
    const std::span<const int> Numbers = WarningMessageNumbers(I);
    EXPECT_EQ(std::vector<int>(Numbers.begin(), Numbers.end()), Expected[I].Numbers);
    EXPECT_EQ(FindWarningDirective(Expected[I].Directive), I);
    for (const int N : Expected[I].Numbers) EXPECT_EQ(WarningOfMessage(N), static_cast<int>(I)) << N;
  }
}

TEST(WarningTable, DirectiveLookupIgnoresCaseAndRejectsNearMisses) {
  EXPECT_EQ(FindWarningDirective("unit_deprecated"), 5u);
  EXPECT_EQ(FindWarningDirective("Symbol_Platform"), 2u);
  for (const char* Name : {"", "SYMBOL", "SYMBOL_DEPRECATED ", " UNIT_LIBRARY", "UNIT-LIBRARY", "UNIT_DEPRECATEDX"})
    EXPECT_FALSE(FindWarningDirective(Name).has_value()) << '"' << Name << '"';
}

// The second number of a deprecated warning and the unused slots of the others (0) are not
// mistaken for a warning; nor are the numbers either side of one.
TEST(WarningTable, OtherMessageNumbersAreNoWarning) {
  for (const int N : {0, -1, 1021, 5042, 5045, 5064, 5067, 5073, 5078}) EXPECT_EQ(WarningOfMessage(N), -1) << N;
}

TEST(WarningTable, IndexOutOfRangeIsAnError) {
  EXPECT_THROW(WarningDirectiveName(6), EArgumentError);
  EXPECT_THROW(WarningCaption(6), EArgumentError);
  EXPECT_THROW(WarningOptionKey(6), EArgumentError);
  EXPECT_THROW(WarningMessageNumbers(100), EArgumentError);
}

}  // namespace
