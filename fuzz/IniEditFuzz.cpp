// The INI editor: any file, then writes, reads and saves in any order. After each save the file
// must be what the model makes of it: the changed values in place, new keys and sections where
// they belong, and every other byte as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "fuzz/IniModel.h"
#include "rtl/IniFiles.h"

namespace {

const char* const Missing = "\x01missing";

// A name the file has (in another case, or with blanks around it), or any text.
std::string PickName(FuzzedDataProvider& In, const std::vector<std::string>& Known) {
  if (Known.empty() || In.ConsumeBool()) return In.ConsumeRandomLengthString(8);
  std::string Name = Known[In.ConsumeIntegralInRange<size_t>(0, Known.size() - 1)];
  if (In.ConsumeBool())
    for (char& C : Name) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (In.ConsumeBool()) Name = " " + Name + "\t";
  return Name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  FuzzedDataProvider In(Data, Size);
  const std::string Original = In.ConsumeRandomLengthString(4096);
  const std::string File = FuzzFile("edit.ini");
  PutFile(File, Original);
  auto Model = std::make_unique<TIniModel>(Original);
  auto Ini = std::make_unique<TIniFile>(File);

  auto Save = [&] {
    Ini->UpdateFile();
    const std::string Now = GetFile(File);
    FUZZ_CHECK(Now == Model->Bytes(), "the saved file differs from the model's");
    // A new reader of the saved file and a new model of it.
    Model = std::make_unique<TIniModel>(Now);
    Ini = std::make_unique<TIniFile>(File);
  };

  while (In.remaining_bytes() > 0) {
    switch (In.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
      case 1:
      case 2: {
        const std::string S = PickName(In, Model->Sections());
        const std::string K = PickName(In, Model->Keys(S));
        const std::string V = In.ConsumeRandomLengthString(12);
        bool Refused = false;
        try {
          Ini->WriteString(S, K, V);
        } catch (const EIniFileException&) {
          Refused = true;
        }
        FUZZ_CHECK(Refused == TIniModel::Refuses(S, K, V), "WriteString refused what the model takes, or the reverse");
        if (!Refused) Model->Write(S, K, V);
        break;
      }
      case 3: {
        const std::string S = PickName(In, Model->Sections());
        const std::string K = PickName(In, Model->Keys(S));
        FUZZ_CHECK(Ini->ReadString(S, K, Missing) == Model->Read(S, K).value_or(Missing), "ReadString");
        FUZZ_CHECK(Ini->ValueExists(S, K) == Model->Read(S, K).has_value(), "ValueExists");
        FUZZ_CHECK(Ini->ReadInteger(S, K, -7) == Model->ReadInteger(S, K, -7), "ReadInteger");
        FUZZ_CHECK(Ini->ReadBool(S, K, false) == Model->ReadBool(S, K, false), "ReadBool");
        break;
      }
      case 4: {
        std::vector<std::string> Names;
        Ini->ReadSections(Names);
        FUZZ_CHECK(Names == Model->Sections(), "ReadSections");
        break;
      }
      case 5: {
        const std::string S = PickName(In, Model->Sections());
        std::vector<std::string> Names;
        Ini->ReadSection(S, Names);
        FUZZ_CHECK(Names == Model->Keys(S), "ReadSection");
        FUZZ_CHECK(Ini->SectionExists(S) == Model->SectionExists(S), "SectionExists");
        break;
      }
      case 6:
        Save();
        break;
    }
  }
  Save();
  return 0;
}
