// The INI reader on any file: every section and key it reports, and every value, as the model
// reads them.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "fuzz/IniModel.h"
#include "rtl/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string File = FuzzFile("read.ini");
  PutFile(File, Bytes);
  const TIniModel Model(Bytes);
  TIniFile Ini(File);
  std::vector<std::string> Sections, Keys;
  Ini.ReadSections(Sections);
  FUZZ_CHECK(Sections == Model.Sections(), "ReadSections");
  for (const std::string& S : Sections) {
    FUZZ_CHECK(Ini.SectionExists(S), "SectionExists");
    Ini.ReadSection(S, Keys);
    FUZZ_CHECK(Keys == Model.Keys(S), "ReadSection");
    for (const std::string& K : Keys) {
      FUZZ_CHECK(Ini.ReadString(S, K, "") == Model.Read(S, K).value(), "ReadString");
      FUZZ_CHECK(Ini.ReadInteger(S, K, -7) == Model.ReadInteger(S, K, -7), "ReadInteger");
      FUZZ_CHECK(Ini.ReadBool(S, K, true) == Model.ReadBool(S, K, true), "ReadBool");
      FUZZ_CHECK(Ini.ReadBool(S, K, false) == Model.ReadBool(S, K, false), "ReadBool");
    }
  }
  return 0;
}
