// The reply to the customer's request comes from the data centre. The
// customer reads it within its bytes, hands a record only to a channel of
// the request it answers, and takes the session key and the asked call as
// bounded texts, whatever the reply holds. The record tables to drop
// leave the list only when named, and the list read back from its stored
// text holds no code twice and never the all-tables code.
#include <cstddef>
#include <cstdint>
#include <algorithm>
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
  customer.AddCancel(5);
  customer.AddCancel(6);
  customer.RequestMode(kVepModeOptimised);
  customer.Step(1000, 100);
  if (!customer.TakeConnectRequest()) std::abort();
  customer.ConnectionOpened(100);
  customer.BuildBody(1000, 100);
  const std::string reply(reinterpret_cast<const char*>(data), size);
  customer.ReplyReceived(reply, 1000, 101);
  if (customer.SessionKey().size() > 31) std::abort();
  if (customer.CancelList().size() > 2) std::abort();

  TVepCustomer reloaded;
  reloaded.SetCancelListText(reply);
  std::vector<int32_t> list = reloaded.CancelList();
  if (std::find(list.begin(), list.end(), 0) != list.end() ||
      std::find(list.begin(), list.end(), -1) != list.end()) {
    std::abort();
  }
  std::sort(list.begin(), list.end());
  if (std::adjacent_find(list.begin(), list.end()) != list.end()) std::abort();
  return 0;
}
