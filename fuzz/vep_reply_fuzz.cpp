// The reply to the customer's request comes from the data centre. The
// customer reads it within its bytes, hands a record only to a channel of
// the request it answers, and takes the session key and the asked call as
// bounded texts, whatever the reply holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/lib/vep_record.h"
#include "services/vep/vep_customer.h"

namespace {

class Channel final : public TVepChannel {
 public:
  bool HandleVepEvent(VepClientEvent& event) override {
    event.ClientClass = kVepClassPoint;
    if (event.Kind == kVepEvBuild) {
      event.Record->Cmd = 7;
      event.Record->Arg = "A|";
      return true;
    }
    if (event.Kind == kVepEvResponse && event.Record->St.size() > kVepStMax) std::abort();
    return event.Kind == kVepEvOptimised;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVepCustomer customer;
  customer.HardwareHeader.assign(52, 1);
  std::vector<Channel> channels(3);
  for (Channel& c : channels) customer.RegisterChannel(true, c);
  customer.RequestMode(kVepModeOptimised);
  customer.Step(1000, 100);
  if (!customer.TakeConnectRequest()) std::abort();
  customer.ConnectionOpened(100);
  customer.BuildBody(1000, 100);
  const std::string reply(reinterpret_cast<const char*>(data), size);
  customer.ReplyReceived(reply, 1000, 101);
  if (customer.SessionKey().size() > 31) std::abort();
  return 0;
}
