// The reader of the kept compiler answers on any text: nothing, or answers that come back the
// same once written out and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "host/KeptAnswers.h"

namespace {

bool Same(const TKeptAnswers& A, const TKeptAnswers& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    const auto& [DigestA, AnswerA] = A[I];
    const auto& [DigestB, AnswerB] = B[I];
    if (DigestA != DigestB || AnswerA.Lines != AnswerB.Lines || AnswerA.Files.size() != AnswerB.Files.size())
      return false;
    for (std::size_t F = 0; F < AnswerA.Files.size(); ++F)
      if (AnswerA.Files[F].first != AnswerB.Files[F].first || !(AnswerA.Files[F].second == AnswerB.Files[F].second))
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::optional<TKeptAnswers> Read =
      ParseKeptAnswers(std::string_view(reinterpret_cast<const char*>(Data), Size));
  if (!Read) return 0;
  const std::string Written = FormatKeptAnswers(*Read);
  const std::optional<TKeptAnswers> Again = ParseKeptAnswers(Written);
  FUZZ_CHECK(Again.has_value(), "what was read, written out, cannot be read again");
  FUZZ_CHECK(Same(*Read, *Again), "what was read, written out and read again, differs");
  FUZZ_CHECK(FormatKeptAnswers(*Again) == Written, "writing out is not the same twice");
  return 0;
}
