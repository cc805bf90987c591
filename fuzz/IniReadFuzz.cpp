// The INI reader on any file: every section and key it reports, and every value, as the model
// reads them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // All the keys of a section at once, in a fresh object, read as the model reads them one by one.
  TIniFile Together(File);
  for (const std::string& S : Sections) {
    Together.ReadSection(S, Keys);
    Keys.emplace_back("\x01missing");
    const std::vector<std::string_view> Names(Keys.begin(), Keys.end());
    std::vector<std::optional<std::string>> Values;
    Together.ReadValues(S, Names, Values);
    std::vector<bool> Bools;
    Together.ReadBools(S, Names, true, Bools);
    for (std::size_t I = 0; I < Names.size(); ++I) {
      FUZZ_CHECK(Values[I] == Model.Read(S, Keys[I]), "ReadValues");
      FUZZ_CHECK(Bools[I] == Model.ReadBool(S, Keys[I], true), "ReadBools");
    }
  }
  return 0;
}
