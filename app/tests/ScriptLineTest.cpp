// A script line read as its command and arguments: the quoting rule for paths with blanks, "#"
// or a line break, and a line too long to be one.
#include <gtest/gtest.h>

#include <sstream>

#include "app/tavrin/script/ScriptRunner.h"
#include "rtl/SysUtils.h"

namespace {

TEST(ScriptLine, QuotedArgumentsAreReadAsWritten) {
  const struct {
    const char* Line;
    const char* Command;
    const char* Rest;
  } Cases[] = {
      {"open /tmp/a b/hello.tpr", "open", "/tmp/a b/hello.tpr"},
      {"open /tmp/a#b/hello.tpr  # a comment", "open", "/tmp/a#b/hello.tpr"},
      // Unquoted, "#" after a blank begins a comment; quoted, it is the path's.
      {"open /tmp/my #1/hello.tpr", "open", "/tmp/my"},
      {"open \"/tmp/my #1/hello.tpr\"", "open", "/tmp/my #1/hello.tpr"},
      {"open \"/tmp/my #1/hello.tpr\"   # a comment", "open", "/tmp/my #1/hello.tpr"},
      {"new \"/tmp/two\\nlines.tpr\"", "new", "/tmp/two\nlines.tpr"},
      {"say \"  blanks kept  \"", "say", "  blanks kept  "},
      {"say \"a \\\"quote\\\", a \\\\ and a\\ttab\"", "say", "a \"quote\", a \\ and a\ttab"},
      {"say \"\"", "say", ""},
      {"open \"C:\\\\x.tpr\"\r", "open", "C:\\x.tpr"},  // a script with CRLF line ends
      // Quotes inside an argument are its own.
      {"say a \"b\" c", "say", "a \"b\" c"},
      {"  # only a comment", "", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    std::string Command, Rest;
    SplitScriptLine(C.Line, Command, Rest);
    EXPECT_EQ(Command, C.Command);
    EXPECT_EQ(Rest, C.Rest);
    if (Command.empty()) continue;
    std::string Command2, Rest2;
    SplitScriptLine(Command + " " + QuoteScriptArgument(Rest), Command2, Rest2);
    EXPECT_EQ(Rest2, Rest) << QuoteScriptArgument(Rest);
  }
}

TEST(ScriptLine, AQuoteThatCannotBeReadSaysWhy) {
  const struct {
    const char* Line;
    const char* Says;
  } Cases[] = {
      {"open \"/tmp/never closed", "The quoted argument has no closing quote"},
      {"open \"/tmp/ends in a backslash\\", "The quoted argument has no closing quote"},
      {"open \"a\" b", "Text after the closing quote, column 10: a quoted argument is the whole of it"},
      {"say \"\\q\"", "Unknown escape \"\\q\" in a quoted argument, column 6"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    std::string Command, Rest;
    try {
      SplitScriptLine(C.Line, Command, Rest);
      ADD_FAILURE() << "read as \"" << Command << "\" \"" << Rest << "\"";
    } catch (const EArgumentError& E) {
      EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
    }
  }
}

// A line past the limit is an error of its own, and the lines after it are read as they are.
TEST(ScriptLine, ALineTooLongIsAnErrorAndTheNextIsRead) {
  std::istringstream In("say " + std::string(MaxScriptLine, 'x') + "\nwarnings\nlast");
  std::string Line;
  try {
    ReadScriptLine(In, Line);
    ADD_FAILURE() << "read " << Line.size() << " bytes";
  } catch (const EArgumentError& E) {
    EXPECT_EQ(E.Message(), "The line is longer than 1048576 bytes, more than any script line needs");
  }
  EXPECT_LE(Line.size(), MaxScriptLine);
  ASSERT_TRUE(ReadScriptLine(In, Line));
  EXPECT_EQ(Line, "warnings");
  ASSERT_TRUE(ReadScriptLine(In, Line));
  EXPECT_EQ(Line, "last");
  EXPECT_FALSE(ReadScriptLine(In, Line));
  // A line of exactly the limit is one.
  std::istringstream Exact(std::string(MaxScriptLine, 'y'));
  ASSERT_TRUE(ReadScriptLine(Exact, Line));
  EXPECT_EQ(Line.size(), MaxScriptLine);
}

}  // namespace
