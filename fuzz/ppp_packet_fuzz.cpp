// PPP's handlers of received packets on arbitrary frames: LCP, PAP, CHAP,
// IPCP and IP in every phase of the link. The first byte chooses the
// phase and whether the call is incoming; the rest is cut into frames at
// each 0x7E, each dispatched as received. Whatever the frames hold, the
// handlers stay inside them and what the station writes stays framed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "links/core/links_registry.h"
#include "links/serial/hayes.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/serial/ppp_wire.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

struct TPppAccess {
  static void SetPhase(TNodProtocolPPP& p, uint8_t phase) { p.phase_ = phase; }
};

namespace {

struct TTree {
  TTree() {
    RegisterUserClasses();
    RegisterLinksCoreClasses();
    RegisterLinksTcpipClasses();
    RegisterLinksSerialClasses();
    root = TNodRoot::CreateRoot();
    root->ApplyAction(kActStart);
    root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true);
    if (TNodFolderUser::Instance() == nullptr) {
      root->AddChild(TNodFolderUser::StaticClass(), "User", false);
    }
    net = static_cast<TNodNetU*>(root->AddChild(TNodNetU::StaticClass(), "Modem", true));
    net->Hayes()->SetBoolean(false);
    ppp = dynamic_cast<TNodProtocolPPP*>(net->PPP());
  }
  TNodRootPtr root;
  TNodNetU* net = nullptr;
  TNodProtocolPPP* ppp = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  if (size == 0 || tree.ppp == nullptr) return 0;
  size_t written = 0;
  tree.net->SetCallIncoming((data[0] & 0x80) != 0);
  tree.ppp->Start(
      false, [] { return uint32_t(60000); },
      [&](std::string_view bytes) {
        if (bytes.size() < 2 || uint8_t(bytes.front()) != kPppFlag ||
            uint8_t(bytes.back()) != kPppFlag) {
          __builtin_trap();
        }
        written += bytes.size();
      });
  TPppAccess::SetPhase(*tree.ppp, uint8_t(2 + data[0] % 4));
  size_t start = 1;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == kPppFlag) {
      tree.ppp->Dispatch({data + start, i - start});
      start = i + 1;
    }
  }
  tree.ppp->Tick();
  tree.ppp->Stop();
  (void)written;
  return 0;
}
