// The session scripts' line parser on any line: a command word without blanks and the rest
// trimmed, with the comment gone, or a quoted argument read back as it was written; a line it
// cannot read is an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/tavrin/script/ScriptRunner.h"
#include "fuzz/FuzzSupport.h"
#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Line(reinterpret_cast<const char*>(Data), Size);
  std::string Command, Rest;
  try {
    SplitScriptLine(Line, Command, Rest);
  } catch (const EArgumentError&) {
    FUZZ_CHECK(Line.find('"') != std::string::npos, "an error on a line without a quote");
    return 0;
  }
  for (char C : Command) FUZZ_CHECK(static_cast<unsigned char>(C) > ' ', "a command holding a blank");
  FUZZ_CHECK(!Command.empty() || Rest.empty(), "arguments without a command");
  FUZZ_CHECK(Command.empty() || Command.front() != '#', "a comment read as a command");
  FUZZ_CHECK(Line.find(Command) != std::string::npos, "a command that is not in the line");
  if (Line.find('"') == std::string::npos)
    FUZZ_CHECK(Line.find(Rest) != std::string::npos, "arguments that are not in a line without quotes");
  if (Command.empty()) return 0;
  // The arguments quoted, with a comment after them, read back as they are.
  std::string Command2, Rest2;
  SplitScriptLine(Command + " " + QuoteScriptArgument(Rest) + " # again", Command2, Rest2);
  FUZZ_CHECK(Command2 == Command && Rest2 == Rest, "quoted arguments that read back as something else");
  return 0;
}
