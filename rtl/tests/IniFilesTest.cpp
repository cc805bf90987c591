#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/FileFault.h"
#include "rtl/FileWindow.h"
#include "rtl/IniFiles.h"
#include "rtl/tests/FileTestSupport.h"

using namespace std::string_literals;

namespace {

using filetest::TTempFolder;

const char* const WarningKeys[] = {"SymbolDeprecated", "SymbolLibrary", "SymbolPlatform",
                                   "UnitLibrary",      "UnitPlatform",  "UnitDeprecated"};

void WriteSixWarnings(TIniFile& Ini, const bool (&Values)[6]) {
  for (int K = 0; K < 6; ++K) Ini.WriteBool("Warnings", WarningKeys[K], Values[K]);
}

struct TEditCase {
  const char* Name;
  std::optional<std::string> Before;  // no value: the file does not exist
  std::function<void(TIniFile&)> Edit;
  std::string After;
};

// Each case: the file's bytes before, what is written, the file's bytes after UpdateFile.
const std::vector<TEditCase>& EditCases() {
  static const std::vector<TEditCase> Cases = {
      {"MissingFileGetsTheSectionWithCrLf", std::nullopt,
       [](TIniFile& I) {
         WriteSixWarnings(I, {true, false, true, true, false, true});
       },
       "[Warnings]\r\nSymbolDeprecated=1\r\nSymbolLibrary=0\r\nSymbolPlatform=1\r\n"
       "UnitLibrary=1\r\nUnitPlatform=0\r\nUnitDeprecated=1\r\n"},
      {"EmptyFileGetsNoLeadingBreak", ""s, [](TIniFile& I) { I.WriteBool("Warnings", "UnitLibrary", false); },
       "[Warnings]\r\nUnitLibrary=0\r\n"},
      {"FileWithoutLineEndUsesCrLf", "; just a comment"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "; just a comment\r\n[W]\r\nA=1\r\n"},
      {"NewSectionAfterLfFile", "[Main]\nA=1\n"s, [](TIniFile& I) { I.WriteBool("Warnings", "UnitPlatform", true); },
       "[Main]\nA=1\n[Warnings]\nUnitPlatform=1\n"},
      {"NewSectionAfterCrFile", "[Main]\rA=1\r"s, [](TIniFile& I) { I.WriteBool("Warnings", "UnitPlatform", true); },
       "[Main]\rA=1\r[Warnings]\rUnitPlatform=1\r"},
      {"NewSectionAfterLastLineWithoutBreak", "[Main]\nA=1"s, [](TIniFile& I) { I.WriteBool("W", "X", false); },
       "[Main]\nA=1\n[W]\nX=0\n"},
      {"NewSectionAfterBlankLinesStaysAfterThem", "[Main]\r\nA=1\r\n\r\n"s,
       [](TIniFile& I) { I.WriteBool("W", "X", false); }, "[Main]\r\nA=1\r\n\r\n[W]\r\nX=0\r\n"},
      {"NewKeyAfterLastLineWithoutBreak", "[W]\r\nA=1"s, [](TIniFile& I) { I.WriteBool("W", "B", true); },
       "[W]\r\nA=1\r\nB=1\r\n"},
      {"NewKeyUnderHeaderWithoutBreak", "[W]"s, [](TIniFile& I) { I.WriteBool("W", "K", true); }, "[W]\r\nK=1\r\n"},
      {"ChangedLastValueWithoutBreakStaysWithoutBreak", "[W]\nA=0"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W]\nA=1"},
      {"ChangedValueAndNewKeyOnLastLineWithoutBreak", "[W]\nA=0"s,
       [](TIniFile& I) {
         I.WriteBool("W", "A", true);
         I.WriteBool("W", "B", true);
       },
       "[W]\nA=1\nB=1\n"},
      {"MixedEndingsKeptNewLinesUseTheFirst", "[W]\rA=0\r\nB=0\n[X]\r\n"s,
       [](TIniFile& I) {
         I.WriteBool("W", "A", true);
         I.WriteBool("W", "B", true);
         I.WriteBool("W", "C", true);
         I.WriteBool("Y", "D", false);
       },
       "[W]\rA=1\r\nB=1\nC=1\r[X]\r\n[Y]\rD=0\r"},
      {"SpacingAroundNamesAndValuesKept", "  [ Warnings ]  \r\n  SymbolLibrary \t=  0  \r\n"s,
       [](TIniFile& I) { I.WriteBool("Warnings", "SymbolLibrary", true); },
       "  [ Warnings ]  \r\n  SymbolLibrary \t=  1  \r\n"},
      {"CaseOfSectionAndKeyIgnoredAndKept", "[warnings]\r\nSYMBOLLIBRARY=0\r\n"s,
       [](TIniFile& I) { I.WriteBool("Warnings", "SymbolLibrary", true); }, "[warnings]\r\nSYMBOLLIBRARY=1\r\n"},
      {"FirstOfDuplicateSectionsCounts", "[W]\nA=0\n[X]\n[w]\nA=0\nB=0\n"s,
       [](TIniFile& I) {
         I.WriteBool("W", "A", true);
         I.WriteBool("W", "B", true);
       },
       "[W]\nA=1\nB=1\n[X]\n[w]\nA=0\nB=0\n"},
      {"FirstOfDuplicateKeysCounts", "[W]\nA=0\na=0\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W]\nA=1\na=0\n"},
      {"NewKeyAfterTrailingCommentBeforeBlank", "[W]\r\nA=1\r\n\r\n; about X\r\n\r\n[X]\r\nB=2\r\n"s,
       [](TIniFile& I) { I.WriteBool("W", "B", false); }, "[W]\r\nA=1\r\n\r\n; about X\r\nB=0\r\n\r\n[X]\r\nB=2\r\n"},
      {"NewKeyAfterCommentOfKeylessSection", "[W]\n; note\n\n[X]\n"s, [](TIniFile& I) { I.WriteBool("W", "K", true); },
       "[W]\n; note\nK=1\n\n[X]\n"},
      {"NewKeyUnderHeaderOfSectionOfBlankLines", "[W]\n\n \t\n[X]\n"s, [](TIniFile& I) { I.WriteBool("W", "K", true); },
       "[W]\nK=1\n\n \t\n[X]\n"},
      {"NewKeysInOrderOfWriting", "[W]\nA=1\n"s,
       [](TIniFile& I) {
         I.WriteString("W", "C", "3");
         I.WriteString("W", "B", "2");
       },
       "[W]\nA=1\nC=3\nB=2\n"},
      {"CommentThatLooksLikeTheKeyIsNoKey", "[W]\n;A=0\n  ; A=0\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W]\n;A=0\n  ; A=0\nA=1\n"},
      {"QuotedValueReplacedWithItsQuotes", "[W]\nA=\"0\"\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W]\nA=1\n"},
      {"LineWithoutEqualsIsNoKey", "[W]\nA\nB=0\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W]\nA\nB=0\nA=1\n"},
      {"KeyBeforeAnySectionBelongsToNone", "A=0\n[W]\nB=0\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "A=0\n[W]\nB=0\nA=1\n"},
      {"BracketInsideAValueIsNoHeader", "[W]\nA=x [y]\nB=0\n"s, [](TIniFile& I) { I.WriteBool("W", "B", true); },
       "[W]\nA=x [y]\nB=1\n"},
      {"ValueWithEqualsReplacedWhole", "[W]\nA=x=y\n"s, [](TIniFile& I) { I.WriteString("W", "A", "p=q"); },
       "[W]\nA=p=q\n"},
      {"EmptyValueFilled", "[W]\nA =\nB=\n"s,
       [](TIniFile& I) {
         I.WriteBool("W", "A", true);
         I.WriteBool("W", "B", false);
       },
       "[W]\nA =1\nB=0\n"},
      {"BytesAbove127AndNulKept",
       "[Gr\xC3\xB6\xC3\x9F"
       "e]\n\xE9t\xE9=\xFF\x00\x01\n[W]\nA=0\n"s,
       [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[Gr\xC3\xB6\xC3\x9F"
       "e]\n\xE9t\xE9=\xFF\x00\x01\n[W]\nA=1\n"s},
      {"UnknownKeysAndOtherSectionsKept", "[Host]\nPath=/p\n[Warnings]\nOwn=7\nSymbolLibrary=1\n[Tail]\nZ=1\n"s,
       [](TIniFile& I) {
         WriteSixWarnings(I, {true, false, true, true, true, true});
       },
       "[Host]\nPath=/p\n[Warnings]\nOwn=7\nSymbolLibrary=0\nSymbolDeprecated=1\nSymbolPlatform=1\n"
       "UnitLibrary=1\nUnitPlatform=1\nUnitDeprecated=1\n[Tail]\nZ=1\n"},
      {"EditsInSeveralSectionsAtOnce", "[A]\nx=0\n\n[B]\ny=0\n[C]\nz=0"s,
       [](TIniFile& I) {
         I.WriteString("C", "z", "3");
         I.WriteString("A", "new", "1");
         I.WriteString("D", "d", "4");
         I.WriteString("B", "y", "2");
         I.WriteString("A", "x", "1");
         I.WriteString("C", "w", "5");
       },
       "[A]\nx=1\nnew=1\n\n[B]\ny=2\n[C]\nz=3\nw=5\n[D]\nd=4\n"},
      {"NewKeyWrittenTwiceIsOneLine", ""s,
       [](TIniFile& I) {
         I.WriteBool("W", "A", true);
         I.WriteBool("W", "a", false);
         I.WriteInteger("W", "N", -12);
       },
       "[W]\r\nA=0\r\nN=-12\r\n"},
      {"BlanksAroundGivenNamesAreNoPartOfThem", "[W]\nA=0\n"s,
       [](TIniFile& I) {
         I.WriteBool(" W\t", " A ", true);
         I.WriteBool(" X ", " B ", true);
       },
       "[W]\nA=1\n[X]\nB=1\n"},
      {"HeaderWithTextAfterTheBracket", "[W] ; the warnings\nA=0\n"s, [](TIniFile& I) { I.WriteBool("W", "A", true); },
       "[W] ; the warnings\nA=1\n"},
  };
  return Cases;
}

class IniEdit : public testing::TestWithParam<TEditCase> {};

TEST_P(IniEdit, WritesOnlyWhatChanged) {
  const TEditCase& C = GetParam();
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  if (C.Before) WriteFile(File, *C.Before);
  TIniFile Ini(File);
  C.Edit(Ini);
  Ini.UpdateFile();
  EXPECT_EQ(ReadFile(File), C.After);
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"p.tof"});
  // What was written reads back through a fresh object, as the next open of the project does.
  TIniFile Again(File);
  EXPECT_EQ(Again.ReadBool("W", "A", false), Ini.ReadBool("W", "A", false));
  EXPECT_EQ(Again.ReadString("Warnings", "SymbolLibrary", "-"), Ini.ReadString("Warnings", "SymbolLibrary", "-"));
}

INSTANTIATE_TEST_SUITE_P(Cases, IniEdit, testing::ValuesIn(EditCases()),
                         [](const testing::TestParamInfo<TEditCase>& I) { return std::string(I.param.Name); });

// What a file reads as: every section, its keys and their values, in file order.
std::string Reading(TIniFile& Ini) {
  std::string R;
  std::vector<std::string> Sections, Keys;
  Ini.ReadSections(Sections);
  for (const std::string& S : Sections) {
    R += "[" + S + "]";
    Ini.ReadSection(S, Keys);
    for (const std::string& K : Keys) R += K + "=" + Ini.ReadString(S, K, "?") + ";";
  }
  return R + "|" + Ini.ReadString("W", "A", "-") + Ini.ReadString("Warnings", "SymbolLibrary", "-") +
         Ini.ReadString("Missing", "A", "-");
}

// A large file is read a piece at a time: each edit case comes after a long comment, the pieces'
// edge falling at every byte of the case in turn, and must read and save as the small file does.
TEST(IniFile, LargeFileReadsAndSavesAsTheSmallOne) {
  TTempFolder Temp;
  const std::string Small = Temp / "small.tof", Large = Temp / "large.tof";
  constexpr size_t Piece = 64 * 1024;  // the first piece of a file of about this size
  for (const TEditCase& C : EditCases()) {
    if (!C.Before || C.Before->find_first_of("\r\n") == std::string::npos) continue;
    SCOPED_TRACE(C.Name);
    const std::string& Before = *C.Before;
    const size_t Eol = Before.find_first_of("\r\n");
    const std::string Break = Before.compare(Eol, 2, "\r\n") == 0 ? "\r\n" : Before.substr(Eol, 1);
    WriteFile(Small, Before);
    TIniFile SmallIni(Small);
    const std::string Expected = Reading(SmallIni);
    for (size_t Edge = 0; Edge <= Before.size() + 1; ++Edge) {
      const std::string Pad = ";" + std::string(Piece + 1 - Edge - 1 - Break.size(), 'p') + Break;
      WriteFile(Large, Pad + Before);
      TIniFile Ini(Large);
      ASSERT_EQ(Reading(Ini), Expected) << "edge at byte " << Edge;
      // Saves cost a flush each: a few edges are enough for them.
      if (Edge % 5 != 0) continue;
      TIniFile Editor(Large);
      C.Edit(Editor);
      Editor.UpdateFile();
      EXPECT_EQ(ReadFile(Large), Pad + C.After) << "edge at byte " << Edge;
    }
  }
}

// A key line's name runs up to its first "=", blanks before it not counted; a name asked for that
// holds "=", a line break, or starts as a comment or a header does matches no line. Each case reads
// the same from a file kept in the object, one on the heap, and one read piece by piece, with the
// section's keys both near its header and past a long run of other lines (the search then skips
// lines instead of walking them).
TEST(IniFile, KeyLinesMatchByTheNameUpToTheEqualsSign) {
  struct TCase {
    const char* Name;
    std::string Lines;  // the lines of [S], LF ends
    std::vector<std::string_view> Idents;
    std::vector<std::optional<std::string>> Values;
  };
  const std::vector<TCase> Cases = {
      {"BlanksBeforeTheEqualsSign", "A \t=1\nBb\t = 2\n", {"A", "Bb"}, {"1"s, "2"s}},
      {"BlankInsideTheName", "Sym Lib=1\nSym=2\n", {"Sym Lib", "Sym", "Sym  Lib"}, {"1"s, "2"s, std::nullopt}},
      {"NameHoldingAnEqualsSign", "A=B=1\n", {"A=B", "A"}, {std::nullopt, "B=1"s}},
      {"NameHoldingALineBreak", "A\nB=1\n", {"A\nB", "B"}, {std::nullopt, "1"s}},
      {"NameOfACommentOrAHeader", ";A=1\n[B=2\n", {";A", "[B"}, {std::nullopt, std::nullopt}},
      {"LongerAndShorterNames", "SymbolX=1\nSymbo=2\nSymbol=3\n", {"Symbol"}, {"3"s}},
      {"CaseIgnoredFirstCounts", "unitlibrary=1\nUNITLIBRARY=2\n", {"UnitLibrary", "unitLibrary"}, {"1"s, "1"s}},
      {"EmptyName", "x=0\n =5\n", {""}, {"5"s}},
      {"NoEqualsSign", "Symbol\nSymbol 1\n", {"Symbol"}, {std::nullopt}},
      {"LastLineWithoutBreak", "A=1\nZ = 9 ", {"Z"}, {"9"s}},
      // Names compared eight bytes at a time: the same first byte and last eight bytes, and the
      // bytes between another.
      {"SameEndOtherStart",
       "AbcdefghSymbolXY=1\nzzzzzzzzSymbolXY=2\n",
       {"ZzzzzzzzSymbolXY", "abcdefghsymbolxy", "AbcdefgXSymbolXY", "AbcdefgSymbolXY"},
       {"2"s, "1"s, std::nullopt, std::nullopt}},
  };
  TTempFolder Temp;
  const std::string File = Temp / "keys.tof";
  const std::string Other = std::string(40, 'q') + "=1\n";  // lines starting as no key asked for does
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const size_t Padding : {size_t{0}, size_t{4}}) {  // lines before the case's, in its section
      std::string Section;
      for (size_t K = 0; K < Padding; ++K) Section += Other;
      Section += C.Lines;
      // The whole section after [S], then [T] behind it; a long comment before makes the file
      // about 1 KB, 8 KB (past what the object holds) or 128 KB (read piece by piece).
      for (const size_t Size : {size_t{1024}, size_t{8 * 1024}, size_t{128 * 1024}}) {
        const std::string Tail = "[S]\n" + Section + (Section.back() == '\n' ? "" : "\n") + "[T]\nA=t\n";
        const std::string Lead = ";" + std::string(Size > Tail.size() + 2 ? Size - Tail.size() - 2 : 0, 'c') + "\n";
        // The case without a last line break keeps it last in the file.
        WriteFile(File, C.Lines.back() == '\n' ? Lead + Tail : Lead + "[T]\nA=t\n[S]\n" + Section);
        SCOPED_TRACE("padding " + std::to_string(Padding) + ", size " + std::to_string(Size));
        TIniFile Ini(File);
        std::vector<std::optional<std::string>> Values;
        Ini.ReadValues("S", C.Idents, Values);
        EXPECT_EQ(Values, C.Values);
        // Key by key, as ReadString asks them, in a new object and in the same one again.
        TIniFile Single(File);
        for (size_t I = 0; I < C.Idents.size(); ++I)
          EXPECT_EQ(Single.ReadString("S", C.Idents[I], "?"), C.Values[I].value_or("?")) << "key " << I;
        EXPECT_EQ(Single.ReadString("T", "A", "?"), "t");
      }
    }
  }
}

// A UTF-8 byte-order mark, as editors on other systems write it, stands before the first line: the
// first section is found behind it, and a write keeps it where it is and adds no second section.
TEST(IniFile, AByteOrderMarkBelongsToNoSection) {
  const std::string Mark = "\xEF\xBB\xBF";
  const std::string Large(TFileWindow::MapAbove + 1024, 'p');  // mapped, not read whole
  const struct {
    const char* Name;
    std::string Before;
    std::string Reads;  // Reading() of the file
    std::function<void(TIniFile&)> Edit;
    std::string After;
  } Cases[] = {
      {"the first section behind the mark", Mark + "[W]\r\nA=0\r\n", "[W]A=0;|0--",
       [](TIniFile& I) { I.WriteBool("W", "A", true); }, Mark + "[W]\r\nA=1\r\n"},
      {"a key added to the first section", Mark + "[Compiler]\nOptimization=3\n[W]\nA=1\n",
       "[Compiler]Optimization=3;[W]A=1;|1--", [](TIniFile& I) { I.WriteBool("Compiler", "RangeChecks", true); },
       Mark + "[Compiler]\nOptimization=3\nRangeChecks=1\n[W]\nA=1\n"},
      {"blanks between the mark and the header", Mark + "  [W]\nA=0\n", "[W]A=0;|0--",
       [](TIniFile& I) { I.WriteBool("W", "B", true); }, Mark + "  [W]\nA=0\nB=1\n"},
      {"only the mark", Mark, "|---", [](TIniFile& I) { I.WriteBool("W", "A", false); }, Mark + "[W]\r\nA=0\r\n"},
      {"a large file", Mark + "[W]\nA=0\n;" + Large + "\n", "[W]A=0;|0--",
       [](TIniFile& I) { I.WriteBool("W", "A", true); }, Mark + "[W]\nA=1\n;" + Large + "\n"},
      {"a mark further on is a byte of its line", "[X]\n" + Mark + "[W]\nA=0\n", "[X]A=0;|---",
       [](TIniFile& I) { I.WriteBool("W", "A", true); }, "[X]\n" + Mark + "[W]\nA=0\n[W]\nA=1\n"},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(File, C.Before);
    TIniFile Reader(File);
    EXPECT_EQ(Reading(Reader), C.Reads);
    TIniFile Editor(File);
    C.Edit(Editor);
    Editor.UpdateFile();
    EXPECT_EQ(ReadFile(File), C.After);
  }
  EXPECT_EQ(ByteOrderMarkSize(Mark + "x"), 3u);
  EXPECT_EQ(ByteOrderMarkSize("\xEF\xBB"), 0u);
  EXPECT_EQ(WithoutByteOrderMark(Mark + Mark + "x"), Mark + "x");  // one mark, the next is text
}

// The file is read where a call needs it, so a change by someone else while the object has it open
// would mix two contents: it is an error instead, and the save writes nothing.
TEST(IniFile, FileChangedWhileOpenIsAnError) {
  struct {
    const char* Name;
    std::function<void(const std::string&)> Change;
  } Changes[] = {
      {"Shrunk", [](const std::string& F) { ASSERT_EQ(truncate(F.c_str(), 100), 0); }},
      {"Grown", [](const std::string& F) { WriteFile(F, ReadFile(F) + "[More]\r\nK=1\r\n"); }},
      {"RewrittenInPlace",
       [](const std::string& F) {
         std::string Bytes = ReadFile(F);
         Bytes.replace(Bytes.find("A=0"), 3, "A=7");
         WriteFile(F, Bytes);
         // Same size; the time of the write tells, whatever the clock's grain.
         const struct timespec Times[2] = {{1, 0}, {1, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
       }},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  // Read whole, read through the buffer, mapped.
  for (const size_t Pad : {size_t(100), size_t(300000), size_t(TFileWindow::MapAbove + 100000)}) {
    const bool Large = Pad > 1000;
    const std::string Before = "[W]\r\nA=0\r\n; " + std::string(Pad, 'x') + "\r\n[Last]\r\nB=1\r\n";
    for (const auto& C : Changes) {
      SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Pad) + " bytes of comment");
      WriteFile(File, Before);
      TIniFile Ini(File);
      EXPECT_EQ(Ini.ReadString("W", "A", ""), "0");
      C.Change(File);
      const std::string Changed = ReadFile(File);
      auto ExpectChangedError = [&](const std::function<void()>& Call) {
        try {
          Call();
          ADD_FAILURE() << "the change went unseen";
        } catch (const EReadError& E) {
          EXPECT_EQ(E.Message(), "Cannot read file \"" + File + "\". It changed while it was open");
        }
      };
      // A small file was read whole at the first call: its reads stay as they were.
      if (Large) ExpectChangedError([&] { Ini.ReadString("Last", "B", ""); });
      Ini.WriteString("W", "A", "1");
      ExpectChangedError([&] { Ini.UpdateFile(); });
      EXPECT_EQ(ReadFile(File), Changed);
      EXPECT_EQ(Temp.Names(), std::vector<std::string>{"p.tof"});
    }
  }
}

// The unchanged bytes of a large file are copied into the replacement after the checks before it:
// a change or a failing read during the copy itself is an error too, and the file is left as the
// change made it, without a temporary beside it.
TEST(IniFile, FileChangedOrUnreadableWhileASaveCopiesIsAnError) {
  struct {
    const char* Name;
    std::function<int(const std::string&)> During;  // an error for the read, or 0
    std::string Message;
  } Cases[] = {
      {"Shrunk", [](const std::string& F) { return truncate(F.c_str(), 100) == 0 ? 0 : EPERM; },
       "It changed while it was open"},
      {"RewrittenInPlace",
       [](const std::string& F) {
         const int Handle = open(F.c_str(), O_WRONLY | O_CLOEXEC);
         const bool Written = Handle >= 0 && pwrite(Handle, "y", 1, 200000) == 1;
         if (Handle >= 0) close(Handle);
         const struct timespec Times[2] = {{1, 0}, {1, 0}};
         return Written && utimensat(AT_FDCWD, F.c_str(), Times, 0) == 0 ? 0 : EPERM;
       },
       "It changed while it was open"},
      {"ReadFails", [](const std::string&) { return EIO; }, SysErrorMessage(EIO)},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  // Through the buffer, mapped.
  for (const size_t Pad : {size_t(300000), size_t(TFileWindow::MapAbove + 100000)}) {
    const std::string Before = "[W]\nA=0\n; " + std::string(Pad, 'x') + "\n[Last]\nB=1\n";
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Pad) + " bytes of comment");
      WriteFile(File, Before);
      TIniFile Ini(File);
      Ini.WriteString("W", "A", "1");
      bool Replacing = false, Done = false;
      TFileFaultScope Scope([&](TFileStep Step, const std::string&, int64_t&) {
        Replacing = Replacing || Step == fsCreateTemp;
        if (Step != fsRead || !Replacing || Done) return 0;
        Done = true;
        return C.During(File);
      });
      try {
        Ini.UpdateFile();
        ADD_FAILURE() << "the save went on";
      } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Cannot read file \"" + File + "\". " + C.Message);
      }
      EXPECT_TRUE(Done) << "the copy read nothing";
      EXPECT_NE(ReadFile(File).substr(0, 8), "[W]\nA=1\n");
      EXPECT_EQ(Temp.Names(), std::vector<std::string>{"p.tof"});
    }
  }
}

// A large file is searched where it lies in memory. Someone cutting it short right under a search
// (here: as the search starts, after the file was last checked) makes the search an error like any
// other change, never the end of the program; the save then writes nothing.
TEST(IniFile, FileCutShortUnderASearchIsAnError) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  const std::string Before = "[W]\nA=0\n;" + std::string(TFileWindow::MapAbove + (4 << 20), 'x') + "\n[Last]\nB=1\n";
  for (const char* Call : {"ReadString", "SectionExists", "UpdateFile"}) {
    SCOPED_TRACE(Call);
    WriteFile(File, Before);
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadString("W", "A", ""), "0");
    bool Cut = false;
    TFileFaultScope Scope([&](TFileStep Step, const std::string&, int64_t& Count) {
      if (Step == fsRead && Count > (1 << 20) && !Cut) Cut = truncate(File.c_str(), 4096) == 0;
      return 0;
    });
    try {
      if (Call == "ReadString"s)
        Ini.ReadString("Last", "B", "");
      else if (Call == "SectionExists"s)
        Ini.SectionExists("Missing");
      else {
        Ini.WriteString("Missing", "K", "1");
        Ini.UpdateFile();
      }
      ADD_FAILURE() << "the file cut short went unseen";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), "Cannot read file \"" + File + "\". It changed while it was open");
    }
    EXPECT_TRUE(Cut);
    EXPECT_EQ(ReadFile(File), Before.substr(0, 4096));
    EXPECT_EQ(Temp.Names(), std::vector<std::string>{"p.tof"});
  }
}

// A file read through the buffer in several pieces by one call, rewritten in place between two of
// its reads (same size, another time of the last write): the call is an error, never an answer
// taken from two contents.
TEST(IniFile, FileRewrittenBetweenTheReadsOfOneCallIsAnError) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  const std::string Before = "[W]\nA=0\n;" + std::string(300000, 'x') + "\n[Last]\nB=1\n";
  std::string After = Before;
  After.replace(After.rfind("B=1"), 3, "B=2");
  const struct {
    const char* Name;
    std::function<void(TIniFile&)> Call;
  } Calls[] = {
      {"ReadString", [](TIniFile& Ini) { Ini.ReadString("Last", "B", ""); }},
      {"ReadValues",
       [](TIniFile& Ini) {
         std::vector<std::optional<std::string>> Values;
         const std::string_view Keys[] = {"A", "B"};
         Ini.ReadValues("Last", Keys, Values);
       }},
      {"ReadSection",
       [](TIniFile& Ini) {
         std::vector<std::string> Keys;
         Ini.ReadSection("Last", Keys);
       }},
  };
  for (const auto& C : Calls) {
    SCOPED_TRACE(C.Name);
    WriteFile(File, Before);
    TIniFile Ini(File);
    int Reads = 0;
    TFileFaultScope Scope([&](TFileStep Step, const std::string&, int64_t&) {
      if (Step == fsRead && ++Reads == 2) {
        WriteFile(File, After);
        const struct timespec Times[2] = {{1, 0}, {1, 0}};
        utimensat(AT_FDCWD, File.c_str(), Times, 0);
      }
      return 0;
    });
    try {
      C.Call(Ini);
      ADD_FAILURE() << "the change went unseen";
    } catch (const EReadError& E) {
      EXPECT_EQ(E.Message(), "Cannot read file \"" + File + "\". It changed while it was open");
    }
    EXPECT_GE(Reads, 2);
  }
}

// A value larger than the memory left: the error names the file, in a child with little address space.
TEST(IniFile, OutOfMemoryIsAnErrorNamingTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the program instead of failing the allocation";
#else
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[S]\nBig=" + std::string(48 << 20, 'x') + "\n[W]\nA=0\n");
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    size_t Used = 0;
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
      if (Line.rfind("VmSize:", 0) == 0) Used = std::stoull(Line.substr(7)) * 1024;
    const struct rlimit Limit = {Used + (16 << 20), Used + (16 << 20)};
    if (Used == 0 || setrlimit(RLIMIT_AS, &Limit) != 0) _exit(2);
    TIniFile Ini(File);
    try {
      if (Ini.ReadString("W", "A", "") != "0") _exit(3);  // the file itself is read in little memory
      Ini.ReadString("S", "Big", "");
    } catch (const EReadError& E) {
      _exit(E.Message() == "Cannot read file \"" + File + "\". " + SysErrorMessage(ENOMEM) ? 0 : 4);
    } catch (...) {
      _exit(5);
    }
    _exit(6);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
#endif
}

TEST(IniFile, ReadBoolTakesIntegersAndOtherwiseTheDefault) {
  struct {
    const char* Stored;         // the line under [Warnings]; null for none
    std::optional<bool> Value;  // no value: not an integer, the default counts
  } Cases[] = {
      {"UnitLibrary=0", false},
      {"UnitLibrary=1", true},
      {"UnitLibrary=2", true},
      {"UnitLibrary=-1", true},
      {"UnitLibrary= 0 ", false},
      {"unitlibrary=0", false},
      {"UnitLibrary=$0", false},
      {"UnitLibrary=0x10", true},
      {"UnitLibrary=-0", false},
      {"UnitLibrary=", std::nullopt},
      {"UnitLibrary=yes", std::nullopt},
      {"UnitLibrary=false", std::nullopt},
      {"UnitLibrary=true", std::nullopt},
      {"UnitLibrary=1 2", std::nullopt},
      {"UnitLibrary=0;off", std::nullopt},
      {"UnitLibrary=99999999999", std::nullopt},
      {"UnitLibrary", std::nullopt},
      {";UnitLibrary=0", std::nullopt},
      {"UnitLibrary=\"0\"", false},
      {"UnitLibrary='0'", false},
      {"UnitLibrary= \"1\" ", true},
      {"UnitLibrary=\"0'", std::nullopt},
      {"UnitLibrary=\"\"0\"\"", std::nullopt},
      {"UnitLibrary=\"", std::nullopt},
      {"UnitLibrary=\"0", std::nullopt},
      {"UnitPlatform=0", std::nullopt},
      {nullptr, std::nullopt},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  for (const auto& C : Cases) {
    WriteFile(File, C.Stored ? "[Other]\r\nUnitLibrary=0\r\n[Warnings]\r\n"s + C.Stored + "\r\n" : "[Other]\r\n"s);
    for (bool Default : {false, true}) {
      TIniFile Ini(File);
      EXPECT_EQ(Ini.ReadBool("Warnings", "UnitLibrary", Default), C.Value.value_or(Default))
          << (C.Stored ? C.Stored : "(no section)") << ", default " << Default;
    }
  }
}

// A value written reads back the same before and after it reaches the file.
TEST(IniFile, ValueReadsTheSameFromTheObjectAndFromTheFile) {
  struct {
    const char* Written;
    const char* Read;
  } Cases[] = {
      {"  v  ", "v"},   {"\tv w\t", "v w"}, {"\"v\"", "v"}, {"'v'", "v"},           {" \" v \" ", " v "},
      {"\"v'", "\"v'"}, {"\"", "\""},       {"''", ""},     {"\"\"v\"\"", "\"v\""}, {"x\"v\"", "x\"v\""},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Written);
    WriteFile(File, "[S]\nK=old\n");
    TIniFile Ini(File);
    Ini.WriteString("S", "K", C.Written);
    Ini.WriteString("S", "New", C.Written);
    EXPECT_EQ(Ini.ReadString("S", "K", "-"), C.Read);
    EXPECT_EQ(Ini.ReadString("S", "New", "-"), C.Read);
    Ini.UpdateFile();
    EXPECT_EQ(ReadFile(File), "[S]\nK="s + C.Written + "\nNew=" + C.Written + "\n");
    TIniFile Again(File);
    EXPECT_EQ(Again.ReadString("S", "K", "-"), C.Read);
    EXPECT_EQ(Again.ReadString("S", "New", "-"), C.Read);
  }
}

TEST(IniFile, MissingFileReadsAsEmptyAndIsNotCreated) {
  TTempFolder Temp;
  const std::string File = Temp / "none.tof";
  {
    TIniFile Ini(File);
    EXPECT_EQ(Ini.FileName(), File);
    for (const char* Key : WarningKeys) EXPECT_TRUE(Ini.ReadBool("Warnings", Key, true));
    EXPECT_FALSE(Ini.ReadBool("Warnings", "UnitLibrary", false));
    EXPECT_EQ(Ini.ReadString("Warnings", "UnitLibrary", "dflt"), "dflt");
    EXPECT_EQ(Ini.ReadInteger("Warnings", "UnitLibrary", 42), 42);
    EXPECT_FALSE(Ini.SectionExists("Warnings"));
    Ini.UpdateFile();
  }
  EXPECT_TRUE(Temp.Names().empty());
}

TEST(IniFile, ReadsValuesTrimmedAndFirstOccurrenceOnly) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File,
            "top=1\n[ Host ]\n Path = /a b/c \nN=$1F\nEmpty=\nN=5\n[W]\nA=0\n[host]\nExtra=1\nPath=/x\n"
            "[Gr\xC3\xB6\xC3\x9F"
            "e]\nK=v\n");
  TIniFile Ini(File);
  EXPECT_EQ(Ini.ReadString("Host", "Path", ""), "/a b/c");
  EXPECT_EQ(Ini.ReadInteger("HOST", "n", 0), 31);
  EXPECT_EQ(Ini.ReadInteger("Host", "Path", -7), -7);
  EXPECT_EQ(Ini.ReadString("Host", "Empty", "dflt"), "");
  EXPECT_TRUE(Ini.ValueExists("Host", "Empty"));
  EXPECT_FALSE(Ini.ValueExists("Host", "Extra"));  // only in the second [host]
  EXPECT_FALSE(Ini.ValueExists("", "top"));
  EXPECT_TRUE(Ini.SectionExists("w"));
  EXPECT_FALSE(Ini.SectionExists("X"));
  // Case is ASCII only: other bytes must match exactly.
  EXPECT_TRUE(
      Ini.SectionExists("gR\xC3\xB6\xC3\x9F"
                        "E"));
  EXPECT_FALSE(
      Ini.SectionExists("GR\xC3\x96\xC3\x9F"
                        "E"));

  std::vector<std::string> Names{"stale"};
  Ini.ReadSection("host", Names);
  EXPECT_EQ(Names, (std::vector<std::string>{"Path", "N", "Empty"}));
  Ini.ReadSection("missing", Names);
  EXPECT_TRUE(Names.empty());
  Ini.ReadSections(Names);
  EXPECT_EQ(Names, (std::vector<std::string>{"Host", "W",
                                             "Gr\xC3\xB6\xC3\x9F"
                                             "e"}));

  // Pending writes read back before UpdateFile, new sections included.
  Ini.WriteString("W", "A", "9");
  Ini.WriteString("New", "K", "v");
  EXPECT_EQ(Ini.ReadInteger("W", "A", 0), 9);
  EXPECT_EQ(Ini.ReadString("new", "k", ""), "v");
  Ini.ReadSections(Names);
  EXPECT_EQ(Names.back(), "New");
}

// Headers are indexed only as far as a lookup needs; any order of lookups must see the same file.
TEST(IniFile, SectionsLookedUpInAnyOrder) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[A]\nx=1\n[B]\ny=2\n; B ends here\n[C]\nz=3\n[b]\ny=9");
  struct TLookup {
    std::string Section, Key, Value;  // an empty Value: the section is missing
  };
  std::vector<TLookup> Order = {{"A", "x", "1"}, {"b", "y", "2"}, {"C", "z", "3"}, {"Missing", "k", ""}};
  auto Before = [](const TLookup& L, const TLookup& R) { return L.Section < R.Section; };
  std::sort(Order.begin(), Order.end(), Before);
  do {
    TIniFile Ini(File);
    for (const TLookup& L : Order) {
      EXPECT_EQ(Ini.ReadString(L.Section, L.Key, ""), L.Value) << L.Section;
      EXPECT_EQ(Ini.SectionExists(L.Section), !L.Value.empty()) << L.Section;
      Ini.WriteString(L.Section, "n", UpperCase(L.Section));
    }
    Ini.UpdateFile();
    EXPECT_EQ(ReadFile(File),
              "[A]\nx=1\nn=A\n[B]\ny=2\n; B ends here\nn=B\n[C]\nz=3\nn=C\n[b]\ny=9\n[Missing]\nn=MISSING\n");
    WriteFile(File, "[A]\nx=1\n[B]\ny=2\n; B ends here\n[C]\nz=3\n[b]\ny=9");
  } while (std::next_permutation(Order.begin(), Order.end(), Before));
}

TEST(IniFile, UpdateWithoutChangeTouchesNothing) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[Warnings]\r\nSymbolLibrary = 1 \r\nUnitLibrary=0\r\n");
  struct stat Before {};
  ASSERT_EQ(stat(File.c_str(), &Before), 0);
  int Steps = 0;
  TFileFaultScope Count([&](TFileStep S) {
    if (S != fsOpen && S != fsRead) ++Steps;
    return 0;
  });
  TIniFile Ini(File);
  Ini.UpdateFile();
  Ini.WriteBool("Warnings", "SymbolLibrary", true);  // the value it has
  Ini.WriteBool("warnings", "unitlibrary", false);
  Ini.UpdateFile();
  EXPECT_EQ(Steps, 0);
  struct stat After {};
  ASSERT_EQ(stat(File.c_str(), &After), 0);
  EXPECT_EQ(Before.st_ino, After.st_ino);

  // After one real update, a second one with nothing new writes nothing again.
  Ini.WriteBool("Warnings", "UnitLibrary", true);
  Ini.UpdateFile();
  EXPECT_GT(Steps, 0);
  const int AfterFirst = Steps;
  Ini.UpdateFile();
  EXPECT_EQ(Steps, AfterFirst);
  EXPECT_EQ(ReadFile(File), "[Warnings]\r\nSymbolLibrary = 1 \r\nUnitLibrary=1\r\n");
}

TEST(IniFile, SecondUpdateWritesTheWholeStateAgain) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[W]\nA=0\n[X]\nB=0");
  TIniFile Ini(File);
  Ini.WriteBool("W", "A", true);
  Ini.WriteBool("N", "C", true);
  Ini.UpdateFile();
  EXPECT_EQ(ReadFile(File), "[W]\nA=1\n[X]\nB=0\n[N]\nC=1\n");
  Ini.WriteBool("X", "B", true);
  Ini.WriteBool("W", "D", false);
  Ini.UpdateFile();
  EXPECT_EQ(ReadFile(File), "[W]\nA=1\nD=0\n[X]\nB=1\n[N]\nC=1\n");
}

TEST(IniFile, DestructorWritesNothing) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[W]\nA=0\n");
  {
    TIniFile Ini(File);
    Ini.WriteBool("W", "A", true);
    Ini.WriteBool("New", "B", true);
  }
  EXPECT_EQ(ReadFile(File), "[W]\nA=0\n");
  {
    TIniFile Ini(Temp / "never.tof");
    Ini.WriteBool("W", "A", true);
  }
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"p.tof"});
}

TEST(IniFile, NamesAndValuesThatWouldAddLinesAreRefused) {
  struct {
    std::string Section, Key, Value;
    const char* Reason;
  } Cases[] = {
      {"", "A", "1", "section name is empty"},
      {" \t", "A", "1", "section name is empty"},
      {"W\n[Evil]", "A", "1", "line break"},
      {"W\r", "A", "1", "line break"},
      {"W\0X"s, "A", "1", "NUL"},
      {"W]x", "A", "1", "\"]\""},
      {"W", "", "1", "key is empty"},
      {"W", "  ", "1", "key is empty"},
      {"W", "A\nB", "1", "line break"},
      {"W", "A\0"s, "1", "NUL"},
      {"W", "A=B", "1", "\"=\""},
      {"W", ";A", "1", "starts with"},
      {"W", " [A", "1", "starts with"},
      {"W", "A", "1\r\n[Evil]\r\nK=1", "value holds a line break"},
      {"W", "A", "1\r", "value holds a line break"},
      {"W", "A", "1\0"s, "value holds a line break or a NUL"},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  const std::string Before = "[W]\nA=0\n";
  WriteFile(File, Before);
  for (const auto& C : Cases) {
    TIniFile Ini(File);
    try {
      Ini.WriteString(C.Section, C.Key, C.Value);
      ADD_FAILURE() << "accepted key \"" << C.Key << "\" of section \"" << C.Section << "\"";
    } catch (const EIniFileException& E) {
      EXPECT_NE(E.Message().find(C.Reason), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(File), std::string::npos) << E.Message();
      EXPECT_EQ(E.Message().find('\n'), std::string::npos) << "line break shown raw: " << E.Message();
    }
    Ini.UpdateFile();
    EXPECT_EQ(ReadFile(File), Before);
  }
  // Values may hold what names may not.
  TIniFile Ini(File);
  Ini.WriteString("W", "A", "x=y;z[w]");
  Ini.UpdateFile();
  EXPECT_EQ(ReadFile(File), "[W]\nA=x=y;z[w]\n");
}

// A file that is there but cannot be read must not pass for an empty one: saving defaults over it
// would lose the user's settings.
TEST(IniFile, UnreadableFileIsAnErrorNotAnEmptyFile) {
  struct {
    const char* Name;
    TFileStep Step;
    int Error;
    const char* Type;
  } Cases[] = {
      {"NoPermission", fsOpen, EACCES, "EFOpenError"},
      {"IoErrorOnRead", fsRead, EIO, "EReadError"},
  };
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  const std::string Before = "[Warnings]\r\nUnitLibrary=0\r\n";
  WriteFile(File, Before);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIniFile Ini(File);
    {
      TFileFaultScope Fault([&](TFileStep S) { return S == C.Step ? C.Error : 0; });
      try {
        Ini.ReadBool("Warnings", "UnitLibrary", true);
        ADD_FAILURE() << "read succeeded";
      } catch (const EOSError& E) {
        EXPECT_EQ(E.ClassName(), C.Type);
        EXPECT_EQ(E.ErrorCode(), C.Error);
        EXPECT_NE(E.Message().find("\"" + File + "\". " + SysErrorMessage(C.Error)), std::string::npos) << E.Message();
      }
      EXPECT_THROW(Ini.WriteBool("Warnings", "UnitLibrary", true), EOSError);
      Ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(File), Before);
    // Once the file can be read, the same object reads it.
    EXPECT_FALSE(Ini.ReadBool("Warnings", "UnitLibrary", true));
  }
}

TEST(IniFile, FolderInPlaceOfTheFileIsAnError) {
  TTempFolder Temp;
  const std::string Folder = Temp / "p.tof";
  ASSERT_EQ(mkdir(Folder.c_str(), 0700), 0);
  TIniFile Ini(Folder);
  try {
    Ini.ReadBool("Warnings", "UnitLibrary", true);
    ADD_FAILURE() << "a folder read as a file";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + Folder + "\". " + SysErrorMessage(EISDIR));
  }
}

TEST(IniFile, UnreadableByPermission) {
  if (filetest::RunningAsRoot()) GTEST_SKIP() << "root reads files without read permission";
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[Warnings]\nUnitLibrary=0\n");
  ASSERT_EQ(chmod(File.c_str(), 0200), 0);
  TIniFile Ini(File);
  EXPECT_THROW(Ini.ReadBool("Warnings", "UnitLibrary", true), EFOpenError);
}

// A file of megabytes in one line, and one of many small sections: the edit must come out right and
// the work stay in proportion to the size.
TEST(IniFile, HugeLineAndManySections) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  const std::string Long(8 << 20, 'x');
  std::string Before = "[Host]\r\nBlob=" + Long + "\r\n";
  for (int I = 0; I < 50000; ++I) Before += "[S" + std::to_string(I) + "]\r\nK=" + std::to_string(I) + "\r\n";
  Before += "[Warnings]\r\nUnitLibrary=0";  // the last line, without a break
  WriteFile(File, Before);
  {
    TIniFile Ini(File);
    EXPECT_EQ(Ini.ReadString("Host", "Blob", "").size(), Long.size());
    EXPECT_EQ(Ini.ReadInteger("S49999", "K", -1), 49999);
    EXPECT_FALSE(Ini.ReadBool("Warnings", "UnitLibrary", true));
    Ini.WriteBool("Warnings", "UnitLibrary", true);
    Ini.WriteBool("Warnings", "UnitPlatform", false);
    Ini.WriteString("S7", "K", "seven");
    Ini.UpdateFile();
  }
  std::string Expected = Before;
  Expected.replace(Expected.find("[S7]\r\nK=7\r\n"), 11, "[S7]\r\nK=seven\r\n");
  Expected.back() = '1';
  Expected += "\r\nUnitPlatform=0\r\n";
  EXPECT_EQ(ReadFile(File), Expected);

  // A long line that is all line ends of the rarer kind: lone CRs among LFs.
  std::string Lines = "[W]\n";
  for (int I = 0; I < 200000; ++I) Lines += "\r";
  Lines += "A=0\n";
  WriteFile(File, Lines);
  TIniFile Ini(File);
  Ini.WriteBool("W", "A", true);
  Ini.UpdateFile();
  Lines[Lines.size() - 2] = '1';
  EXPECT_EQ(ReadFile(File), Lines);
}

}  // namespace

// Several keys read in one call find what one call per key finds: on every kind of line a key may
// stand on or hide behind, on a file read whole, through the buffer and mapped, in a fresh object
// and in one that has already looked some keys up (and so starts from what it recorded).
TEST(IniFile, KeysReadTogetherReadAsOneAtATime) {
  const std::string Sections[] = {
      "[W]\nSymbolA=1\n b = 2 \n;SymbolB=9\nSymbolB=3\nsymbola=7\nUnitA='4'\n\n[X]\nUnitB=5\n[w]\nUnitC=6\n",
      "[W]\r\nAB=1\r\nA=2\r\nA B=3\r\n=e\r\n\tUnitA = \"5\"\r\n[ W ]\r\nA=9\r\n",
      "[W]\rSymbolA=1\rUnitA\rUnitA=x\r\xc3\xa9t\xc3\xa9=summer\r[V]\rSymbolB=1",
      "[V]\nSymbolA=0\n[W]\nKey1=1\nKey2=2\nsymbolb=8\n",
  };
  const std::vector<std::string_view> Keys = {"SymbolA", "symbolB", "A",     "AB", "b",   "UnitA", "UnitB",
                                              "",        " A ",     "UnitA", "C",  "a=b", ";A",    "\xc3\xa9t\xc3\xa9",
                                              "Missing"};
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  // Read whole, read through the buffer, mapped: many lines of keys before the section's own, and
  // for the mapped file a long comment before them.
  for (const size_t Pad : {size_t(0), size_t(300000), size_t(TFileWindow::MapAbove + 100000)}) {
    std::string Filler = Pad > TFileWindow::MapAbove ? ";" + std::string(Pad, 'c') + "\n" : "";
    for (size_t N = 0; Pad > 0 && N < 20000; ++N) Filler += "Key" + std::to_string(N) + "=1\n";
    for (const std::string& Text : Sections) {
      SCOPED_TRACE(Text.substr(0, 20) + ", " + std::to_string(Pad) + " bytes before");
      WriteFile(File, Text.substr(0, 4) + Filler + Text.substr(4));
      std::vector<std::string> Expected;
      {
        TIniFile One(File);
        for (std::string_view K : Keys) Expected.push_back(One.ReadString("W", K, "<missing>"));
      }
      // Fresh; after single reads of the first letters; after single reads of other letters.
      for (const std::vector<std::string_view>& Before :
           std::vector<std::vector<std::string_view>>{{}, {"SymbolB", "UnitC"}, {"Zed", "AB"}}) {
        TIniFile Ini(File);
        for (std::string_view K : Before) Ini.ReadString("W", K, "");
        std::vector<std::optional<std::string>> Values;
        Ini.ReadValues("W", Keys, Values);
        ASSERT_EQ(Values.size(), Keys.size());
        for (size_t I = 0; I < Keys.size(); ++I)
          EXPECT_EQ(Values[I].value_or("<missing>"), Expected[I]) << "key \"" << Keys[I] << "\"";
        // And once more from what the object recorded.
        for (size_t I = 0; I < Keys.size(); ++I) EXPECT_EQ(Ini.ReadString("W", Keys[I], "<missing>"), Expected[I]);
      }
      // A few keys a call, as the package asks them, in a fresh object.
      TIniFile Few(File);
      for (size_t At = 0; At < Keys.size(); At += 6) {
        const std::span<const std::string_view> Some(Keys.data() + At, std::min<size_t>(6, Keys.size() - At));
        std::vector<std::optional<std::string>> Values;
        Few.ReadValues("W", Some, Values);
        for (size_t I = 0; I < Some.size(); ++I)
          EXPECT_EQ(Values[I].value_or("<missing>"), Expected[At + I]) << "key \"" << Some[I] << "\"";
      }
    }
  }
}

// Pending values read back through the batch too, and booleans read as ReadBool reads them.
TEST(IniFile, KeysReadTogetherSeePendingValuesAndBooleans) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  WriteFile(File, "[W]\nA=1\nB=0\nC=x\nD= '0' \nE=-3\n");
  TIniFile Ini(File);
  Ini.WriteString("W", "B", " \"7\" ");
  Ini.WriteString("W", "New", "0");
  const std::vector<std::string_view> Keys = {"A", "B", "C", "D", "E", "New", "None"};
  std::vector<std::optional<std::string>> Values;
  Ini.ReadValues("W", Keys, Values);
  const std::vector<std::optional<std::string>> Expected = {"1", "7", "x", "0", "-3", "0", std::nullopt};
  EXPECT_EQ(Values, Expected);
  std::vector<bool> Bools;
  Ini.ReadBools("W", Keys, true, Bools);
  EXPECT_EQ(Bools, (std::vector<bool>{true, true, true, false, true, false, true}));
  Ini.ReadBools("Missing", Keys, false, Bools);
  EXPECT_EQ(Bools, std::vector<bool>(Keys.size(), false));
}

// The bytes read, counted where the system is asked for them; and how many of them came before a
// save started its replacement file, that is, were read to find what to change.
struct TReadCount {
  uint64_t Bytes = 0;
  uint64_t BeforeReplacing = 0;
  bool Replacing = false;
  TFileFaultScope Scope{[this](TFileStep Step, const std::string&, int64_t& Count) {
    if (Step == fsRead) Bytes += static_cast<uint64_t>(Count);
    if (Step == fsRead && !Replacing) BeforeReplacing += static_cast<uint64_t>(Count);
    Replacing = Replacing || Step == fsCreateTemp;
    return 0;
  }};
};

// The six keys at the end of a section of many other keys that start with other letters: reading
// them, and looking them up for a save, passes the section once, not once per first letter; the
// writes themselves look nothing up, the update does it for all six.
TEST(IniFile, SixKeysCostOnePassOverTheirSection) {
  TTempFolder Temp;
  const std::string File = Temp / "p.tof";
  std::string Text = "[Warnings]\n";
  for (int N = 0; Text.size() < 2000000; ++N) Text += "Key" + std::to_string(N) + "=1\n";
  for (const char* K : WarningKeys) Text += std::string(K) + "=1\n";
  ASSERT_LE(Text.size(), TFileWindow::MapAbove) << "counted through the buffer";
  WriteFile(File, Text);
  const std::vector<std::string_view> Keys(std::begin(WarningKeys), std::end(WarningKeys));
  {
    TIniFile Ini(File);
    TReadCount Reads;
    std::vector<bool> Values;
    Ini.ReadBools("Warnings", Keys, false, Values);
    EXPECT_EQ(Values, std::vector<bool>(6, true));
    EXPECT_LE(Reads.Bytes, Text.size() + Text.size() / 4);
  }
  {
    TIniFile Ini(File);
    TReadCount Reads;
    WriteSixWarnings(Ini, {true, false, true, false, true, false});
    EXPECT_LE(Reads.Bytes, Text.size() / 4) << "the writes read the section";
    std::unique_ptr<TAtomicFile> Update = Ini.PrepareUpdate();
    ASSERT_TRUE(Update);
    EXPECT_TRUE(Reads.Replacing);
    EXPECT_LE(Reads.BeforeReplacing, Text.size() + Text.size() / 4);
  }
}
