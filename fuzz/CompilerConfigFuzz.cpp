// tavrin-cc's .cfg reader on any text: a switch list or an error naming the file and line, and
// every switch it passes on is one trimmed line starting with "-".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/tavrin-cc/ConfigFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  try {
    const TCompilerConfig Config = ParseCompilerConfig(Text, "fuzz.cfg", [](const std::string& Message) {
      FUZZ_CHECK(Message.find("fuzz.cfg") != std::string::npos, "a warning that does not name the file");
    });
    for (const std::string& S : Config.Switches) {
      FUZZ_CHECK(!S.empty() && S.front() == '-', "a switch that does not start with -");
      FUZZ_CHECK(S.find_first_of("\r\n") == std::string::npos, "a switch holding a line break");
      FUZZ_CHECK(S.back() != ' ' && S.back() != '\t', "a switch not trimmed");
      FUZZ_CHECK(S.rfind("-w-", 0) != 0, "a -w- line passed on to the compiler");
    }
  } catch (const EConfigError& E) {
    FUZZ_CHECK(E.Message().find("fuzz.cfg") != std::string::npos, "an error that does not name the file");
  }
  return 0;
}
