// A package whose message commands fail: one as the IDE asks whether to offer it (out of memory,
// as a careless allocation would), one when it runs. It takes both back at its unload.
#include <new>

#include "host/host.h"

PACKAGE_EXPORT void IDERegister();

namespace {

class TFailing : public TObject {
public:
  void OfferFails(const TCompilerMessage&, bool&) { throw std::bad_alloc(); }
  void Offer(const TCompilerMessage&, bool& Offered) { Offered = true; }
  void Nothing(const TCompilerMessage&) {}
  void RunFails(const TCompilerMessage&) { throw EArgumentError("the message has no column"); }
};

TFailing Failing;

struct TTeardown {
  ~TTeardown() {
    MessageCommands.Remove(Bind(&Failing, &TFailing::Nothing));
    MessageCommands.Remove(Bind(&Failing, &TFailing::RunFails));
  }
} Teardown;

}  // namespace

void IDERegister() {
  MessageCommands.Add(
      {"Fails when asked", {5044}, Bind(&Failing, &TFailing::OfferFails), Bind(&Failing, &TFailing::Nothing)});
  MessageCommands.Add(
      {"Fails when run", {5044}, Bind(&Failing, &TFailing::Offer), Bind(&Failing, &TFailing::RunFails)});
}
