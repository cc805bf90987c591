#include "rtl/PrintableText.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, WhatATerminalWouldActOnIsWrittenOut) {
  const struct {
    std::string In;
    std::string Out;
  } Cases[] = {
      {"hello.cfg", "hello.cfg"},
      {"", ""},
      // Escape sequences: colours, a title, clearing the screen.
      {"-O1\x1B[31mred", "-O1\\x1B[31mred"},
      {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"a\rb\nc\bd\x7F", "a\\x0Db\\x0Ac\\x08d\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tkept", "tab\tkept"},
      // C1 controls as UTF-8: CSI is ESC [ to some terminals.
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},
      {"\xC2\x85", "\\xC2\\x85"},
      // Valid UTF-8 names stay readable.
      {"Übersetzung_ñ_日本_😀.tpr", "Übersetzung_ñ_日本_😀.tpr"},
      {"\xC2\xA0", "\xC2\xA0"},  // no-break space, the first character past C1
      // Invalid UTF-8: stray continuation, overlong, surrogate, past U+10FFFF, cut short, Latin-1.
      {"\x80", "\\x80"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"ab\xE6\x97", "ab\\xE6\\x97"},
      {"caf\xE9.tpr", "caf\\xE9.tpr"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Out);
    EXPECT_EQ(PrintableText(C.In), C.Out);
    EXPECT_EQ(PrintableText(C.Out), C.Out) << "printed again";
  }
}

TEST(PrintableText, AMessageKeepsItsLineBreaks) {
  EXPECT_EQ(PrintableLines("first \x1B[2J\nsecond\r\n"), "first \\x1B[2J\nsecond\\x0D\n");
  EXPECT_EQ(PrintableLines(""), "");
}

}  // namespace
