// The session scripts' line parser on any line: a command word without blanks and the rest
// trimmed, with the comment gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/tavrin/script/ScriptRunner.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Line(reinterpret_cast<const char*>(Data), Size);
  std::string Command, Rest;
  SplitScriptLine(Line, Command, Rest);
  for (char C : Command) FUZZ_CHECK(static_cast<unsigned char>(C) > ' ', "a command holding a blank");
  FUZZ_CHECK(!Command.empty() || Rest.empty(), "arguments without a command");
  FUZZ_CHECK(Command.empty() || Command.front() != '#', "a comment read as a command");
  FUZZ_CHECK(Line.find(Command) != std::string::npos && Line.find(Rest) != std::string::npos,
             "a command or arguments that are not in the line");
  // Parsing what it found again finds the same.
  std::string Command2, Rest2;
  SplitScriptLine(Command + (Rest.empty() ? "" : " " + Rest), Command2, Rest2);
  FUZZ_CHECK(Command2 == Command && Rest2 == Rest, "parsing the parsed line again gives another result");
  return 0;
}
