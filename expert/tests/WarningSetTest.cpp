/*
 * Pins the texts and order of the warning catalogue and the byte layout of TWarningSet. The
 * catalogue is compared with literal lists and with the host's own name functions, so a change on
 * one side alone fails. The set tests build values through include and exclude and then compare
 * raw bytes. They show that changing elements 0 to 5 leaves the host's other elements alone.
 */
#include <gtest/gtest.h>

#include "expert/WarningCatalogue.h"
#include "host/WarningTable.h"

namespace {

// Include returns the changed set instead of altering its argument, so each result is assigned
// back.
TWarningSet With(std::initializer_list<int> Elements) {
  TWarningSet S;
  for (int E : Elements) S = WarningSetInclude(S, E);
  return S;
}

TEST(WarningCatalogue, OrderCaptionsKeysAndDirectives) {
  const char* Captions[] = {"Deprecated symbol", "Library symbol", "Platform symbol",
                            "Library unit",      "Platform unit",  "Depecated unit"};
  const char* Keys[] = {"SymbolDeprecated", "SymbolLibrary", "SymbolPlatform",
                        "UnitLibrary",      "UnitPlatform",  "UnitDeprecated"};
  const char* Directives[] = {"SYMBOL_DEPRECATED", "SYMBOL_LIBRARY", "SYMBOL_PLATFORM",
                              "UNIT_LIBRARY",      "UNIT_PLATFORM",  "UNIT_DEPRECATED"};
  for (int K = 0; K < WarningKindCount; ++K) {
    // Kind must equal the row number, since callers use one index both for catalogue rows and for
    // set elements.
    EXPECT_EQ(WarningCatalogue[K].Kind, K);
    EXPECT_EQ(WarningCatalogue[K].Caption, Captions[K]);
    EXPECT_EQ(WarningCatalogue[K].OptionKey, Keys[K]);
    EXPECT_EQ(WarningCatalogue[K].Directive, Directives[K]);
  }
  EXPECT_EQ(wkUnitDeprecated, 5);
}

// The IDE and tavrin-cc compare a .cfg with a .tof by the host's copy of the names.
TEST(WarningCatalogue, TheHostComparesFilesByTheSameKeysAndDirectives) {
  for (int K = 0; K < WarningKindCount; ++K) {
    EXPECT_EQ(WarningOptionKey(K), WarningCatalogue[K].OptionKey);
    EXPECT_EQ(WarningDirectiveName(K), WarningCatalogue[K].Directive);
  }
}

TEST(WarningSet, ElementKIsBitKModEightOfByteKDivEight) {
  EXPECT_EQ(With({0}).Bytes[0], 0x01);
  EXPECT_EQ(With({5}).Bytes[0], 0x20);
  // 64 is 8 * 8 + 0, giving byte 8 and bit 0 (0x01); 103 is 12 * 8 + 7, giving byte 12 and bit 7
  // (0x80).
  const TWarningSet High = With({6, 64, 103});
  EXPECT_EQ(High.Bytes[0], 0x40);
  EXPECT_EQ(High.Bytes[8], 0x01);
  EXPECT_EQ(High.Bytes[12], 0x80);
  for (int I : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(High.Bytes[static_cast<size_t>(I)], 0) << I;
  EXPECT_EQ(With({0}), With({0, 0}));
}

TEST(WarningSet, OutOfRangeIsNeverAMemberAndChangesNothing) {
  TWarningSet Full;
  // With every bit set, a false answer below can come only from the range check, not from a clear
  // bit.
  Full.Bytes.fill(0xFF);
  for (int K : {104, 200, 255, -1}) {
    EXPECT_FALSE(InWarningSet(Full, K)) << K;
    EXPECT_EQ(WarningSetExclude(Full, K), Full) << K;
    EXPECT_EQ(WarningSetInclude(TWarningSet(), K), TWarningSet()) << K;
  }
  EXPECT_TRUE(InWarningSet(Full, 103));
}

TEST(WarningSet, HostElementsSurviveEveryChangeOfTheSix) {
  const TWarningSet Host = With({6, 64, 103});
  TWarningSet S = Host;
  for (int K = 0; K < 6; ++K) S = WarningSetInclude(S, K);
  // The six kinds give 0x3F and host element 6 adds 0x40, together 0x7F.
  EXPECT_EQ(S.Bytes[0], 0x7F);
  for (int K = 0; K < 6; ++K) S = WarningSetExclude(S, K);
  EXPECT_EQ(S, Host);
  // Including a present element or excluding an absent one changes no byte.
  EXPECT_EQ(WarningSetInclude(Host, 6), Host);
  EXPECT_EQ(WarningSetExclude(Host, 3), Host);
}

}  // namespace
