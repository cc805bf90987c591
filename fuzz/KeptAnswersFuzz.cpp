// The reader of the kept compiler answers on any text: nothing, or answers that come back the
// same once written out and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "host/KeptAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::optional<TKeptAnswers> Read =
      ParseKeptAnswers(std::string_view(reinterpret_cast<const char*>(Data), Size));
  if (!Read) return 0;
  const std::string Written = FormatKeptAnswers(*Read);
  const std::optional<TKeptAnswers> Again = ParseKeptAnswers(Written);
  FUZZ_CHECK(Again.has_value(), "what was read, written out, cannot be read again");
  FUZZ_CHECK(*Read == *Again, "what was read, written out and read again, differs");
  FUZZ_CHECK(FormatKeptAnswers(*Again) == Written, "writing out is not the same twice");
  return 0;
}
