// The compact store of a compile's lines: every line reads back as it came, whatever its length
// and wherever the blocks end, and what the log holds stays within its bound of the output's bytes.
#include "host/MessageStore.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/CompilerMessages.h"

namespace {

constexpr std::array<bool, 6> LibraryOff{true, false, true, true, true, true};

std::string Warning(std::size_t I) {
  return "many.tpr(" + std::to_string(I + 12) + ",3) Warning: (5066) Symbol \"Old\" is deprecated";
}

TEST(MessageStore, EveryLineReadsBackAsItCameWhereverTheBlocksEnd) {
  // Short lines fill the small first blocks and then the full-size ones; the long ones get
  // blocks of their own, one of them longer than a slot, one longer than a line is kept.
  const std::vector<std::string> Long = {std::string(40 << 10, 'a'), std::string(300 << 10, 'b'), std::string(),
                                         std::string(TMessageStore::MaxLineBytes + 5, 'c')};
  std::vector<std::string> Lines;
  for (std::size_t I = 0; I < 30000; ++I) {
    Lines.push_back(Warning(I));
    if (I % 7000 == 3) Lines.push_back(Long[(I / 7000) % Long.size()]);
  }
  TCompilerMessageLog Log;
  Log.Start(LibraryOff);
  for (const std::string& L : Lines) Log.Add(L);
  ASSERT_EQ(Log.Messages().size(), Lines.size());
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    const std::string_view Want = std::string_view(Lines[I]).substr(0, TMessageStore::MaxLineBytes);
    ASSERT_EQ(Log.Messages()[I].Text, Want) << "line " << I;
  }
  EXPECT_THROW(Log.Messages().at(Lines.size()), EListError);
}

TEST(MessageStore, ReadsTheKindAndNumberOnce) {
  struct TCase {
    const char* Line;
    TLineKind Kind;
    int Number;
  };
  const TCase Cases[] = {
      {"hello.tpr(8,3) Warning: (5075) Unit \"Salute\" is deprecated", lkWarning, 5075},
      {"hello.tpr(3,1) Hint: (5023) Unit \"SysUtils\" not used in hello", lkHint, 5023},
      {"hello.tpr(3,1) Note: (5025) Local variable \"X\" not used", lkNote, 5025},
      {"hello.tpr(9,1) Error: (5000) Identifier not found \"Y\"", lkError, 5000},
      {"hello.tpr(9,1) Fatal: (10026) There were 1 errors compiling module", lkFatal, 10026},
      {"a(b) (1,1) Warning: (5044) Symbol \"Q\" is not portable", lkWarning, 5044},  // brackets in the file
      {"(3104) Compiling hello.tpr", lkPlain, 3104},
      {"Warning: no number here", lkPlain, 0},
      {"", lkPlain, 0},
  };
  TCompilerMessageLog Log;
  Log.Start(LibraryOff);
  for (const TCase& C : Cases) Log.Add(C.Line);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const TMessageView M = Log.Messages()[I];
    EXPECT_EQ(M.Text, Cases[I].Line);
    EXPECT_EQ(M.Kind, Cases[I].Kind) << Cases[I].Line;
    EXPECT_EQ(M.Number, Cases[I].Number) << Cases[I].Line;
    const TCompilerMessage Copy = M.Copy();
    EXPECT_EQ(Copy.Text, Cases[I].Line);
    EXPECT_EQ(Copy.Number, Cases[I].Number);
  }
}

// What the log holds for N lines, all counted: blocks of text, records, the shown index and
// their tables. Beyond the bytes of the lines it may hold 16 bytes a line (a record and a place
// in the shown index) and one part-filled block of each kind.
TEST(MessageStore, HoldsTheOutputsBytesAndLittleMore) {
  struct TCase {
    const char* Name;
    std::size_t Lines;
    std::function<std::string(std::size_t)> Line;
    double Bound;  // of what it holds against the output's bytes; 0: only the bound a line
  };
  const TCase Cases[] = {
      {"warnings as the compiler prints them", 200000, Warning, 1.5},
      {"hidden library warnings", 200000,
       [](std::size_t I) {
         return "many.tpr(" + std::to_string(I + 12) + ",3) Warning: (5065) Symbol \"Lib\" is belongs to a library";
       },
       1.5},
      {"short lines", 200000, [](std::size_t I) { return "(3104) Compiling u" + std::to_string(I) + ".pas"; }, 0},
      {"empty lines", 100000, [](std::size_t) { return std::string(); }, 0},
      {"long lines, each a block of its own", 200, [](std::size_t I) { return std::string(50000 + I, 'x'); }, 1.5},
  };
  constexpr std::size_t PerLine = 16;
  constexpr std::size_t Fixed = (256 << 10) + 12 * 1024 + 4 * 1024 + 4096;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCompilerMessageLog Log;
    Log.Start(LibraryOff);
    std::size_t Bytes = 0;
    for (std::size_t I = 0; I < C.Lines; ++I) {
      const std::string L = C.Line(I);
      Bytes += L.size();
      Log.Add(L);
    }
    Log.Finish();
    ASSERT_EQ(Log.Messages().TextBytes(), Bytes);
    // The tables of blocks grow as vectors do: a pointer or two a block.
    const std::size_t Tables = 2 * sizeof(void*) * (Bytes / (4 << 10) + C.Lines / 1024 + 8);
    EXPECT_LE(Log.Bytes(), Bytes + PerLine * C.Lines + Fixed + Tables);
    if (C.Bound > 0) {
      EXPECT_LE(static_cast<double>(Log.Bytes()), C.Bound * static_cast<double>(Bytes));
    }
    // A new compile lets go of it all.
    Log.Start(LibraryOff);
    EXPECT_LE(Log.Bytes(), sizeof(TMessageStore) + 64);
  }
}

}  // namespace
