/*
 * Declares the stack as a subsystem that needs links_core. Its registration makes the node and
 * protocol classes known and installs two callbacks through which the links look up and abandon
 * host names in the stack's name cache.
 */
#include "links/tcpip/links_tcpip_subsystem.h"

#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "links/tcpip/dns_client.h"
#include "links/tcpip/tcpip_node.h"
#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core"};

void Register() {
  RegisterLinksTcpipClasses();
  // Host names of TCP connections are resolved by the stack's name cache.
  SetLinkNameResolver([](std::string_view name, uint32_t& address, bool start) {
    // Fetched on each call, since there may be no stack; the name then stays unresolved with
    // address 0.
    TNodTCPIP* stack = TNodTCPIP::Instance();
    address = 0;
    if (stack == nullptr) return false;
    if (start) return stack->Names().Resolve(name, address, UptimeSecs());
    // PeekResolve answers true with address 0 for a name it does not hold, hence the second test.
    return stack->Names().PeekResolve(name, address) && address != 0;
  });
  SetLinkNameLookupAbort([](std::string_view name) {
    if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->AbortResolve(name);
  });
}

}  // namespace

void RegisterLinksTcpipClasses() {
  RegisterNodClass(TNodTCPIP::StaticClass());
  RegisterNodClass(TNodNetIPVumo::StaticClass());
  RegisterProtocolClass(TMessagerieDNS::StaticClass());
}

constinit const TSubsystem kLinksTcpipSubsystem{"links_tcpip", kNeeds, &Register};
