/*
 * Checks the text helpers: formatting, hexadecimal output, file name parts, integer parsing and
 * comparison. Most tests run a table of inputs and expected results, and add the input to the
 * failure output so that the failing row can be found. Format reports bad input by throwing
 * EConvertError, TryStrToInt by returning false.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "rtl/SysUtils.h"

namespace {

TEST(Format, DirectivesTheProjectUses) {
  EXPECT_EQ(Format("-w-%s\r\n", {"UNIT_PLATFORM"}), "-w-UNIT_PLATFORM\r\n");
  // %x writes upper case without padding, so 255 becomes "FF", and %% uses up no argument.
  EXPECT_EQ(Format("%d of %d, %x, 100%%", {3, -6, 255}), "3 of -6, FF, 100%");
  EXPECT_EQ(Format("no directives", {}), "no directives");
}

TEST(IntToHex, PadsToTheDigitsAskedForAndNeverCuts) {
  // Digits is a minimum width: 10 in 2 digits is padded to "0A", while 0x1234 in 2 keeps all four.
  // Zero still gives one digit when none are asked for.
  const struct {
    std::uint64_t Value;
    int Digits;
    const char* Text;
  } Cases[] = {
      {0, 1, "0"},
      {0, 0, "0"},
      {255, 1, "FF"},
      {10, 2, "0A"},
      {0x80000005, 8, "80000005"},
      {0x1234, 2, "1234"},
      {~0ULL, 1, "FFFFFFFFFFFFFFFF"},
  };
  for (const auto& C : Cases) EXPECT_EQ(IntToHex(C.Value, C.Digits), C.Text) << C.Value << " in " << C.Digits;
}

TEST(Format, MismatchIsAnErrorNeverUndefined) {
  // In order: a missing argument, a number directive given text, an unknown directive, a lone
  // percent sign at the end, and a second argument missing. Surplus arguments are an error as
  // well.
  const char* Bad[] = {"%s", "%d", "%q", "%", "%s %s"};
  EXPECT_THROW(Format(Bad[0], {}), EConvertError);
  EXPECT_THROW(Format(Bad[1], {"text"}), EConvertError);
  EXPECT_THROW(Format(Bad[2], {1}), EConvertError);
  EXPECT_THROW(Format(Bad[3], {}), EConvertError);
  EXPECT_THROW(Format(Bad[4], {"one"}), EConvertError);
  EXPECT_THROW(Format("%s", {"a", "b"}), EConvertError);
  EXPECT_THROW(Format("%x", {"a"}), EConvertError);
  try {
    Format("%d", {"x"});
  } catch (const EConvertError& E) {
    EXPECT_NE(E.Message().find("'%d'"), std::string::npos);
  }
}

TEST(ChangeFileExt, ExtensionIsAfterTheLastDelimiter) {
  // The extension starts at the last dot after the last "/". In "/home/a.b/hello" the dot belongs
  // to a folder, so the new extension is appended; ".hidden" is all extension and gets replaced
  // entirely.
  struct {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"/p/hello.tpr", "/p/hello.tof"},
      {"/home/a.b/hello", "/home/a.b/hello.tof"},
      {"hello", "hello.tof"},
      {"hello.", "hello.tof"},
      {"a.b.c", "a.b.tof"},
      // ":" and "\\" are characters of a name on Linux, not folder separators.
      {"C:\\dir.x\\hello", "C:\\dir.tof"},
      {"C:name", "C:name.tof"},
      {"dir.x:name", "dir.tof"},
      {"a:b.tpr", "a:b.tof"},
      {".hidden", ".tof"},
      {"", ".tof"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ChangeFileExt(C.In, ".tof"), C.Out) << C.In;
  EXPECT_EQ(ChangeFileExt(ChangeFileExt("/p/hello.tpr", ".tof"), ".cfg"), "/p/hello.cfg");
  EXPECT_EQ(ExtractFileName("/p/q/hello.tpr"), "hello.tpr");
  EXPECT_EQ(ExtractFilePath("/p/q/hello.tpr"), "/p/q/");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileName("/p/a:b\\c.tpr"), "a:b\\c.tpr");
  EXPECT_EQ(ExtractFilePath("/p/a:b\\c.tpr"), "/p/");
  // Without a "/" there is no folder part, and the colon does not make one.
  EXPECT_EQ(ExtractFilePath("a:b.tpr"), "");
}

TEST(TryStrToInt, IntegersAsTheIniReaderTakesThem) {
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF is read as -1, while decimal must fit the
  // signed range and 2147483648 fails. Leading spaces are accepted, trailing ones are not.
  struct {
    const char* In;
    bool Ok;
    int Value;
  } Cases[] = {
      {"0", true, 0},
      {"1", true, 1},
      {"2", true, 2},
      {"-1", true, -1},
      {"+7", true, 7},
      {" 12", true, 12},
      {"$1F", true, 31},
      {"0x10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"yes", false, 0},
      {"false", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& C : Cases) {
    // No row expects 12345, so a success that forgot to store its result would show. After a
    // failure V is not checked, and callers should not count on its value.
    int V = 12345;
    EXPECT_EQ(TryStrToInt(C.In, V), C.Ok) << C.In;
    if (C.Ok) {
      EXPECT_EQ(V, C.Value) << C.In;
    }
  }
}

TEST(SysUtils, TextHelpers) {
  EXPECT_TRUE(SameText("Warnings", "wARNINGS"));
  // Case is ignored but length is not: a prefix is no match.
  EXPECT_FALSE(SameText("Warning", "Warnings"));
  EXPECT_EQ(Trim(" \tkey \r"), "key");
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(HexDisplayPrefix, "$");
  EXPECT_EQ(EFOpenError("x", 2).ClassName(), "EFOpenError");
}

}  // namespace
