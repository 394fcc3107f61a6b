// What a peer station posts to the share service, what it answers, and the
// station lists it sends: read within their bytes, whatever they hold. A
// call that a domain accepts is handled to its end: sections go to the
// key folder's queue, never past the reader's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/share/share_domain.h"
#include "services/share/share_exchange.h"
#include "services/share/share_peers.h"
#include "services/share/share_test_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      TBSCall call;
      if (!BSReadCall(text, call)) break;
      if (call.Sections.size() > 256) std::abort();
      share_test::TFakeHost host;
      TBShareDomain domain(host);
      domain.Settings.Domain = call.Domain.empty() ? std::string("D") : call.Domain;
      domain.Settings.Account = int32_t(call.Account == 0 ? 1 : call.Account);
      domain.SetPeerAddress(1, "127.0.0.2:80");
      if (domain.Accepts(call, 0x7F000002)) domain.HandleCall(call, 0x7F000002, 900000000);
      break;
    }
    case 1: {
      const TBSAnswer answer = BSReadAnswer(text);
      if (answer.Status > 16 || answer.Keys.size() > kBSMaxSection) std::abort();
      break;
    }
    default: {
      TBSPeerArray peers;
      const int n = BSReadStationList(text, {}, peers);
      if (n < 0 || n > kBSPeerCount) std::abort();
      for (const TBSPeer& p : peers) {
        if (p.Name.size() > kBSNameMax || p.Software.size() > kBSNameMax) std::abort();
      }
      break;
    }
  }
  return 0;
}
