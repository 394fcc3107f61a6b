// TNodConnexionTCPNetU: a connection reached through a modem network.
#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/tcpip/tcpip_node.h"

namespace {
constexpr int32_t kResolveSecs = 60;
constexpr uint8_t kProtocolDns = 12;
}  // namespace

void TNodConnexionTCPNetU::FillRecord(TCnxRequest& record) {
  TNodConnexionTCP::FillRecord(record);
  auto* net = NodCast<TNodNetU>(Parent());
  if (net != nullptr && net->CnxAT() == this) {
    record.CallMedium = Record().CallMedium;
    // An IP call placed for a requester (StartWithRecord: the tele-backup's
    // call) goes where the requester said, not to the address and port of
    // the network's own connection, which are empty there: the link would
    // wait for ever for a destination.
    if (Record().CallMedium == kCallMediumIP && Record().DestAddress != 0) {
      record.DestAddress = Record().DestAddress;
      record.DestPort = Record().DestPort;
    }
  }
  if (record.ProtocolNumber == kProtocolDns) {
    if (TNodTCPIP* stack = TNodTCPIP::Instance()) record.DestAddress = stack->WanDnsServer();
  }
}

TNodNetU* TNodConnexionTCPNetU::FindNet() const {
  if (TNodNet* target = NetAliasTarget()) return NodCast<TNodNetU>(target);
  for (TNod* n = Parent(); n != nullptr; n = n->Parent()) {
    if (auto* net = NodCast<TNodNetU>(n)) return net;
  }
  return nullptr;
}

TComResult TNodConnexionTCPNetU::OpenLink() {
  TNodNetU* net = FindNet();
  if (net == nullptr) return kComErrorParam;
  TCnxRequest record;
  FillRecord(record);
  return net->Connect(this, record);
}

bool TNodConnexionTCPNetU::SetValue(const TVODRecord& rec) {
  const bool before = Value();
  TNodConnexionTCP::SetValue(rec);
  // Switched off or on (a requester's call starts so): the next link opens
  // from the start, never in the phase a failed call left.
  if (Value() != before) {
    active_ = false;
    phase_ = 0;
  }
  return true;
}

TComResult TNodConnexionTCPNetU::OpenedLink(TComResult result) {
  if (result == kComOk || result == kComWait || result == kComNo) {
    // An IP link waits for PPP; a data call of the network's own connection
    // is followed by its session.
    auto* net = NodCast<TNodNetU>(Parent());
    const bool data_call = net != nullptr && net->CnxAT() == this &&
                           Record().CallMedium != kCallMediumIP;
    phase_ = data_call ? 0 : 2;
  } else {
    // The network refused the link (no protocol for it, a wrong parameter):
    // a final error, not a wait that only a restart of the modem ends.
    refused_ = true;
  }
  return result;
}

void TNodConnexionTCPNetU::Connect() {
  if (guard_) return;
  guard_ = true;
  refused_ = false;
  auto* dest = NodCast<TNodPropAddIPDNS>(PropertyNode(kCnxPropDestIP));
  TComResult result = kComWait;
  if (Session() != nullptr) {
    if (Status() == kNetRun) {
      active_ = false;
      phase_ = 0;
    }
    guard_ = false;
    return;
  }
  if (!Value()) {
    result = kComDisabled;
  } else {
    if (!active_) {
      active_ = true;
      phase_ = 0;
    }
    result = kComErrorParam;
    switch (phase_) {
      case 0:
        result = kComWait;
        if (dest == nullptr || !dest->IsUnresolved()) {
          result = OpenedLink(OpenLink());
        } else {
          timer_ = UptimeSecs() + kResolveSecs;
          phase_ = 1;
        }
        break;
      case 1: {
        result = kComWait;
        uint32_t address = 0;
        if (dest == nullptr || dest->PeekAddress(address)) {
          result = address != 0 || dest == nullptr ? OpenedLink(OpenLink()) : kComNoConnexion;
        } else if (UptimeSecs() >= timer_) {
          result = kComNoConnexion;
        }
        break;
      }
      case 2: {
        result = kComWait;
        TNodNetU* net = FindNet();
        auto* ppp = net != nullptr ? dynamic_cast<TNodProtocolPPP*>(net->PPP()) : nullptr;
        const TComResult state = ppp != nullptr ? ppp->Result() : kComNoConnexion;
        if (ppp == nullptr || (state != kComOk && state != kComWait && state != kComEnd)) {
          result = kComNoConnexion;
        } else if (ppp->IpOpen()) {
          result = OpenLink();
        }
        break;
      }
      default:
        active_ = false;
        phase_ = 0;
        break;
    }
  }
  // The error first: stopping closes the link with it.
  uint8_t status = kNetStart;
  switch (result) {
    case kComOk:
      active_ = false;
      phase_ = 0;
      status = kNetRun;
      break;
    case kComNo:
      phase_ = 0;
      result = kComWait;
      break;
    case kComWait: break;
    case kComErrorParam:
      if (!refused_) {
        result = kComWait;
        break;
      }
      [[fallthrough]];
    default:
      active_ = false;
      phase_ = 0;
      status = kNetStop;
      if (dest != nullptr) dest->AbortLookup();
      break;
  }
  SetError(result);
  if (status == kNetRun) SetStatus(kNetStart);
  SetStatus(status);
  if (active_) {
    SetConnectPending();
    SetScheduled(true);
  }
  guard_ = false;
}
