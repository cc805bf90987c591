// The terminal's key translator on any code, alone or after Esc: a key event typing at most one
// byte, and Esc then a key is that key with Alt.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "drivers/terminal/TerminalDriver.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  FuzzedDataProvider In(Data, Size);
  const int Code = In.ConsumeIntegral<int>();
  const int After = In.ConsumeBool() ? -1 : In.ConsumeIntegral<int>();
  const TTerminalEvent E = TranslateTerminalKey(Code, After);
  FUZZ_CHECK(E.Kind == teKey, "a key code read as something else than a key");
  FUZZ_CHECK(E.Char.size() <= 1, "a key typing more than one byte");
  if (Code == 27 && After >= 0 && After != 27) {
    const TTerminalEvent Plain = TranslateTerminalKey(After);
    FUZZ_CHECK(E.Key == Plain.Key && E.Shift == (Plain.Shift | scAlt) && E.Char.empty(),
               "Esc then a key is not Alt+key");
  }
  return 0;
}
