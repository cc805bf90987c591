// The stored-layout reader on any text: it builds the components or refuses the layout with
// an error naming it, and never leaves a component behind or crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "rtl/Forms.h"
#include "rtl/Layout.h"

namespace {

// A root that takes every field and method a layout names, so the reader goes as deep as the
// text lets it.
class TFuzzForm : public TForm {
public:
  using TForm::TForm;
  void Handler(TObject*) {}
  bool BindField(const std::string&, TComponent*) override { return true; }
  TNotifyEvent FindMethod(const std::string&) override { return Bind(this, &TFuzzForm::Handler); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  TComponent Owner(nullptr);
  auto* Form = new TFuzzForm(&Owner);  // owned: freed with Owner whatever the reader did
  try {
    ReadLayout(Form, "fuzz.layout", Text);
  } catch (const ELayoutError& E) {
    FUZZ_CHECK(E.Message().rfind("fuzz.layout", 0) == 0, "a layout error that does not name the layout");
  }
  return 0;
}
