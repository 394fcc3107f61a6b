// The name cache's lookups, part of the stack's cyclic action: the entry at
// the cursor is given to a DNS connection node (protocol 12) that the stack
// binds for the time of one query, through its socket-event hook.
#include "kernel/host/result_codes.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/link_params.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "links/tcpip/tcpip_node.h"

namespace {

bool IsModem(const TNod* net) {
  auto* vumo = dynamic_cast<const TNodNetIPVumo*>(net);
  return vumo != nullptr && vumo->IsModemNetwork();
}

bool Usable(TNod* node) {
  auto* net = NodCast<TNodNet>(node);
  if (net == nullptr || !net->Value()) return false;
  auto* vumo = dynamic_cast<TNodNetIPVumo*>(net);
  return vumo == nullptr || !vumo->IsModemNetwork() || vumo->DialEnabled();
}

// The first IP network below the node that is (or is not) a modem network.
TNod* FirstNetwork(TNod* parent, bool modem) {
  if (parent == nullptr) return nullptr;
  for (TNod* c = parent->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (NodCast<TNodNetIP>(c) != nullptr && IsModem(c) == modem) return c;
  }
  return nullptr;
}

}  // namespace

void TNodTCPIP::LookupStep() {
  if (dns_cnx_ != nullptr && (dns_done_ || dns_cnx_->Status() == 0)) ReleaseDns();
  if (dns_cnx_ != nullptr) return;
  DnsStep(lookup_cursor_);
  if (dns_cnx_ == nullptr) lookup_cursor_ = (lookup_cursor_ + 1) % TNameCache::kEntries;
}

void TNodTCPIP::DnsStep(size_t entry) {
  TNameEntry& e = names_.Entries[entry];
  if (!e.Pending()) return;
  uint32_t server = 0;
  TNod* first = nullptr;
  for (;;) {
    if (e.Step == 1 || e.Step == 2) {
      server = DnsServer(e.Step);
      first = FirstNetwork(Parent(), false);
    } else if (e.Step == 3) {
      server = wan_dns_;
      first = FirstNetwork(Parent(), true);
    } else {
      server = 0;
    }
    if (server != 0 || e.Step >= 3) break;
    ++e.Step;
  }
  if (server != 0) {
    for (TNod* n = first; n != nullptr && dns_cnx_ == nullptr; n = n->NextSibling()) {
      if (NodCast<TNodNetIP>(n) != nullptr && Usable(n)) TryDnsConnection(n, server);
    }
  }
  if (dns_cnx_ != nullptr) return;
  if (e.Step <= 3) ++e.Step;
  if (e.Step > 3) names_.LookupFailed(entry, UptimeSecs(), dns_delay_error_);
}

bool TNodTCPIP::TryDnsConnection(TNod* net, uint32_t server) {
  for (TNod* n = net->NextInTreeOfClass(net, TNodConnexionTCP::StaticClass());
       n != nullptr && dns_cnx_ == nullptr;
       n = n->NextInTreeOfClass(net, TNodConnexionTCP::StaticClass())) {
    auto* cnx = static_cast<TNodConnexionTCP*>(n);
    if (cnx->Record().ProtocolNumber != kProtocolDNS || !cnx->Value()) continue;
    if (!cnx->Handler().IsNil()) continue;
    if (!cnx->Subscribe(NodNoticeMethod<&TNodTCPIP::DnsConnectionEvent>(this))) continue;
    if (dns_cnx_ != cnx) continue;
    cnx->SetDestIPText(IPToText(server));
    cnx->SetStatus(1);
  }
  return dns_cnx_ != nullptr;
}

void TNodTCPIP::ReleaseDns() {
  TNodConnexion* cnx = dns_cnx_;
  dns_done_ = false;
  if (cnx == nullptr) return;
  cnx->Unsubscribe(NodNoticeMethod<&TNodTCPIP::DnsConnectionEvent>(this));
  // Unsubscribing tells DnsConnectionEvent, which forgets the binding; a
  // connection that no longer knew the stack is forgotten all the same.
  cnx->ReleaseHandler({&TNodTCPIP::DnsResult, this});
  dns_cnx_ = nullptr;
}

void TNodTCPIP::DnsConnectionEvent(TNod* node, int notice) {
  auto* cnx = NodCast<TNodConnexion>(node);
  if (cnx == nullptr) return;
  if (notice == 0) {
    dns_cnx_ = cnx;
    dns_done_ = false;
    cnx->SetHandler({&TNodTCPIP::DnsResult, this});
  } else if (notice == 1 && cnx == dns_cnx_) {
    cnx->ReleaseHandler({&TNodTCPIP::DnsResult, this});
    dns_cnx_ = nullptr;
  }
}

void TNodTCPIP::DnsResult(void* data, TNodConnexion* connection, TNetSocket* session,
                          TSocketEventRecord& record, int kind) {
  (void)session;
  auto* stack = static_cast<TNodTCPIP*>(data);
  if (stack == nullptr || connection != stack->dns_cnx_) return;
  const size_t entry = stack->lookup_cursor_;
  if (kind == kCnxEventAttached) {
    record.Text = stack->names_.Entries[entry].Name;
    record.Address = 0;
  } else if (kind == kCnxEventClosed) {
    if (stack->names_.Entries[entry].Pending()) {
      stack->names_.LookupDone(entry, ComCode(record.ResultCode), record.Address, UptimeSecs(),
                               stack->dns_delay_);
    }
    record.Text.clear();
    record.Address = 0;
    // Released by the next cyclic action, outside the connection's own call.
    stack->dns_done_ = true;
  }
}

void TNodTCPIP::AbortResolve(std::string_view name) {
  if (names_.AbortResolve(name)) ReleaseDns();
}
