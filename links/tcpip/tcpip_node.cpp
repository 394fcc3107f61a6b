/*
 * Keeps the station's IP stack in one tree node: the interface table, the sockets, the datagrams
 * under reassembly and those waiting to go out. Bytes from a network enter at ReceiveDatagram, are
 * put together if fragmented, and go to UDP, TCP or ICMP by protocol. Outgoing datagrams are
 * queued by QueueDatagram and fetched in pieces through TakeFragment. Every cycle advances the
 * name lookup, does a requested flush and, while the node runs, sweeps sockets and datagrams.
 * Interface numbers start at 1, and 0 means no interface or no route.
 */
#include "links/tcpip/tcpip_node.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/host/host_net_params.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/udp_socket.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodTCPIP, TNodFolder)

namespace {

constexpr uint32_t kIconTcpip = 1034;
constexpr uint8_t kFlagsSetting = kPropFlagsStored;
constexpr uint8_t kFlagsText = 191;
constexpr uint8_t kMemoryLowPercent = 20;

// The registered stack, not owned here. It is set and cleared together with SetIPInterfaceTable,
// so both always name the same node.
TNodTCPIP* g_stack = nullptr;

// The width is a minimum: 7 at width 3 gives "007", while 1234 at width 3 stays "1234".
std::string Padded(uint32_t v, size_t width) {
  std::string d = std::to_string(v);
  return d.size() < width ? std::string(width - d.size(), '0') + d : d;
}

std::string ListCount(size_t n) { return n == 0 ? "---" : Padded(uint32_t(n), 3); }

}  // namespace

// Only the registered node clears the registration, so deleting another instance leaves the
// current stack in place.
TNodTCPIP::~TNodTCPIP() {
  if (g_stack == this) {
    g_stack = nullptr;
    SetIPInterfaceTable(nullptr);
  }
}

void TNodTCPIP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 101, kIconTcpip, kTextTcpipMixte);
}

TNodTCPIP* TNodTCPIP::Instance() { return g_stack; }

std::string TNodTCPIP::GetCaption() const {
  std::string caption(GetLangText(LabelID()));
  if (caption.size() > 63) caption.resize(63);
  return caption;
}

// One static table serves GetProperty, SetProperty and the declaration at create, so a new row
// takes effect in all three. The two DNS rows differ: their values live in child property nodes,
// which DnsServer and SetDnsServer look up.
const TPropTable<TNodTCPIP>& TNodTCPIP::Props() {
  using P = TProps<TNodTCPIP>;
  using T = TNodTCPIP;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kTcpipPropDNSDelay, kVLong, kFlagsSetting, kTextTcpipPropDNSDelay}, &T::dns_delay_,
              60, 1893455999),
      P::Long({kTcpipPropDNSDelayError, kVLong, kFlagsSetting, kTextTcpipPropDNSDelayError},
              &T::dns_delay_error_, 10, 1893455999),
      P::Declared({kTcpipPropDNS1, &TNodPropAddIP::StaticClass, kFlagsSetting, kTextTcpipPropDNS1}),
      P::Declared({kTcpipPropDNS2, &TNodPropAddIP::StaticClass, kFlagsSetting, kTextTcpipPropDNS2}),
      P::Text({kTcpipPropISPPhone, kVString, kFlagsText, kTextTcpipPropISPPhone}, &T::isp_phone_,
              47),
      P::Text({kTcpipPropISPLogon, kVString, kFlagsText, kTextTcpipPropISPLogon}, &T::isp_logon_,
              63),
      // The ISP password is write-only: it is never read back out of the
      // node (pages, exports); PPP reads the member itself.
      P::Computed({kTcpipPropISPPsw, kVString, kFlagsText, kTextTcpipPropISPPsw},
                  [](T&, TVODRecord& rec) {
                    MakeValueString(rec, "");
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    std::string text = ValueAsText(rec);
                    // A longer password is stored cut to its first 15 bytes, and the write still
                    // reports success.
                    if (text.size() > 15) text.resize(15);
                    n.isp_password_ = text;
                    return true;
                  }),
      P::Computed({kTcpipPropNAT, kVBLOB, kFlagsText, kTextTcpipPropNAT},
                  [](T& n, TVODRecord& rec) {
                    // The rules text is built in the shared scratch buffer, which must be emptied
                    // first. If that fails, the read reports failure.
                    if (!ResetScratchBuffer()) return false;
                    ScratchBuffer()->AppendStr(n.nat_.RulesText());
                    MakeValueBLOB(rec, ScratchBuffer());
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    std::string text;
                    // A value that holds no BLOB is read as an empty rules text.
                    if (TBuffer* b = ValueAsBLOB(rec)) text = std::string(b->View());
                    n.nat_.ReadRulesText(text);
                    return true;
                  }),
      P::Bool({kTcpipPropNATEnabled, kVBool, kFlagsSetting, kTextTcpipPropNATEnabled},
              &T::nat_enabled_),
      P::Long({kTcpipPropTCPRxBuffer, kVLong, kFlagsSetting, kTextTcpipPropTCPRxBuffer},
              &T::rx_size_, 512, 16384),
      P::Long({kTcpipPropTCPTxBuffer, kVLong, kFlagsSetting, kTextTcpipPropTCPTxBuffer},
              &T::tx_size_, 512, 32768),
      P::Long({kTcpipPropIPTrameSize, kVLong, kFlagsSetting, kTextTcpipPropIPTrameSize}, &T::mtu_,
              100, 1500),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodTCPIP::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index, and the base class is asked. A result of
  // false was given by the table and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFolder::GetProperty(index, rec);
}

bool TNodTCPIP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFolder::SetProperty(index, rec);
}

void TNodTCPIP::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      g_stack = this;
      SetIPInterfaceTable(this);
      // The properties must be declared before LoadHostDns, because SetDnsServer returns without
      // storing anything when the property node isn't there.
      Props().Declare(*this);
      LoadHostDns();
      return;
    case kActStart:
      // Stop clears the registration, so a node started again has to register anew. If another
      // stack is registered by then, it stays.
      if (g_stack == nullptr) {
        g_stack = this;
        SetIPInterfaceTable(this);
      }
      SetScheduled(true);
      return;
    case kActCycle:
      // Lookups and requested flushes are handled in every cycle, whatever the node's state; only
      // the sweep needs it running. The flush comes first, so sockets it drops are not ticked
      // again.
      LookupStep();
      if (flush_requested_) {
        Flush(flush_interface_, flush_with_sockets_);
        flush_requested_ = false;
      }
      if (State() == kNodRunning) Sweep();
      return;
    case kActStop:
      // Stopping can't wait for the next cycle, so everything is flushed here. The registration
      // goes last: owners told of their sockets' end during the flush still find the stack through
      // Instance.
      if (TNodConnexion* cnx = dns_cnx_) {
        cnx->SetStatus(0);
        ReleaseDns();
      }
      Flush(kAllInterfaces, true);
      flush_requested_ = false;
      if (g_stack == this) {
        g_stack = nullptr;
        SetIPInterfaceTable(nullptr);
      }
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Interfaces

uint8_t TNodTCPIP::AddInterface(TNodNetIP* net) {
  if (net == nullptr) return 0;
  for (uint8_t i = 0; i < kMaxInterfaces; ++i) {
    if (interfaces_[i] == net) return uint8_t(i + 1);
  }
  for (uint8_t i = 0; i < kMaxInterfaces; ++i) {
    if (interfaces_[i] == nullptr) {
      interfaces_[i] = net;
      return uint8_t(i + 1);
    }
  }
  return 0;
}

void TNodTCPIP::RemoveInterface(TNodNetIP* net) {
  for (uint8_t i = 0; i < kMaxInterfaces; ++i) {
    if (interfaces_[i] != net) continue;
    // The network is going: what belongs to its number goes now, not at a
    // later pass when another network may have taken the number.
    Flush(uint8_t(i + 1), true);
    // The slot is cleared only after the flush, which still needs the entry to call LinkDown on
    // the network.
    interfaces_[i] = nullptr;
  }
}

// Only notes the request; the next cycle carries it out. Requests for different interfaces merge
// into one for all: interface 1 followed by interface 2 becomes kAllInterfaces. Requests made
// while a flush is running are ignored.
void TNodTCPIP::RequestFlush(uint8_t number, bool with_sockets) {
  if (flushing_) return;
  if (flush_requested_ && flush_interface_ != number) number = kAllInterfaces;
  flush_requested_ = true;
  flush_interface_ = number;
  flush_with_sockets_ = flush_with_sockets_ || with_sockets;
}

TNodNetIP* TNodTCPIP::Interface(uint8_t number) const {
  if (number < 1 || number > kMaxInterfaces) return nullptr;
  return interfaces_[number - 1];
}

uint32_t TNodTCPIP::InterfaceAddress(uint8_t number) const {
  const TNodNetIP* net = Interface(number);
  return net != nullptr ? net->Address() : 0;
}

bool TNodTCPIP::InterfaceUp(uint8_t number) const {
  const TNodNetIP* net = Interface(number);
  return net != nullptr && net->InterfaceUp();
}

// The lowest-numbered interface whose net contains the address wins. Interfaces without an address
// are skipped, and a mask of 0 is replaced by the class mask. There is no default route: an
// address on none of the nets gives 0.
uint8_t TNodTCPIP::Route(uint32_t address) const {
  for (uint8_t i = 0; i < kMaxInterfaces; ++i) {
    const TNodNetIP* net = interfaces_[i];
    if (net == nullptr || net->Address() == 0) continue;
    const uint32_t mask = net->Mask() != 0 ? net->Mask() : DefaultNetMask(net->Address());
    if (IPSameNet(net->Address(), address, mask)) return uint8_t(i + 1);
  }
  return 0;
}

void TNodTCPIP::Flush(uint8_t number, bool with_sockets) {
  // Owners' events and LinkDown run inside the flush, and a call to Flush coming back from them
  // must not start a second one over the same lists.
  if (flushing_) return;
  flushing_ = true;
  // A number above kMaxInterfaces selects everything.
  const bool all = number > kMaxInterfaces;
  auto mine = [&](const TTCPIPItem& item) { return all || item.Interface == number; };
  if (with_sockets) {
    // Sockets go through their owners' events (5 then 6): owners drop them.
    std::vector<std::unique_ptr<TTCPIPSocket>> gone;
    // The sockets are moved out of the table before their owners hear of it, since an owner may
    // open or look up sockets in its event and so change or walk the table.
    for (auto& s : sockets_) {
      if (s && mine(*s)) gone.push_back(std::move(s));
    }
    // The emptied places must go before Finish runs, because FindSocket and AllocPort use every
    // entry without testing it for null.
    std::erase(sockets_, nullptr);
    for (auto& s : gone) s->Finish();
    gone.clear();
    // The counters cover the whole stack, so they restart even when only one interface is flushed.
    datagrams_rx_ = datagrams_tx_ = bytes_rx_ = bytes_tx_ = 0;
  }
  // Datagrams are dropped after the sockets, so anything queued on this interface while the owners
  // were being told goes as well.
  std::erase_if(received_, [&](const auto& d) { return mine(*d); });
  std::erase_if(transmit_, [&](const auto& d) { return mine(*d); });
  for (uint8_t i = 1; i <= kMaxInterfaces; ++i) {
    if (!all && i != number) continue;
    if (TNodNetIP* net = interfaces_[i - 1]) net->LinkDown();
  }
  flushing_ = false;
}

// ---------------------------------------------------------------------------
// Datagrams in and out

uint32_t TNodTCPIP::ReceiveDatagram(std::span<const uint8_t> bytes, uint8_t iface) {
  TIPHeader header;
  if (Interface(iface) == nullptr) {
    last_source_ = 0;
    Notify(nullptr, kIpEventRejected);
    return 0;
  }
  if (!ParseIpHeader(bytes, header)) {
    last_source_ = 0;
    Notify(nullptr, kIpEventRejected);
    return 0;
  }
  header.Interface = iface;
  // Without NAT only the interface's own address and the broadcast address are accepted. With NAT
  // on, any destination passes this test.
  if (!nat_enabled_ && header.Dest != InterfaceAddress(iface) && header.Dest != kIpBroadcast) {
    Notify(&header, kIpEventRejected);
    return 0;
  }
  if (datagrams_rx_ < 0xFFFFFFFFu) ++datagrams_rx_;
  const std::span<const uint8_t> data = bytes.subspan(header.HeaderLength, header.DataLength);
  if (header.MF || header.Offset != 0) {
    // Step 5: a fragment of a datagram already under reassembly.
    for (auto& rx : received_) {
      // Fragments belong together when interface, Ident, protocol, source and destination all
      // agree. Finished reassemblies are skipped, so a reused Ident starts afresh.
      if (!rx->Active || rx->Interface != iface || rx->Header.Ident != header.Ident ||
          rx->Header.Kind != header.Kind || rx->Header.Source != header.Source ||
          rx->Header.Dest != header.Dest) {
        continue;
      }
      bool failed = false;
      if (rx->AddFragment(header, data, failed)) {
        // The entry is marked inactive but not erased, because DeliverWhole still reads its header
        // and bytes. Sweep removes it later.
        rx->Active = false;
        DeliverWhole(rx->Header, rx->Fragments.Bytes());
      } else if (failed) {
        rx->Active = false;
        Notify(&rx->Header, kIpEventFragmentLost);
      }
      return header.Source;
    }
  }
  last_source_ = header.Source;
  if (header.Kind == kIpKindOther) {
    Notify(&header, kIpEventUnknownProtocol);
    return header.Source;
  }
  // A datagram with MF clear and offset 0 is complete by itself. Anything else that gets here is
  // the first piece seen of a new datagram.
  if (!header.MF && header.Offset == 0) {
    DeliverWhole(header, data);
    return header.Source;
  }
  Reassemble(header, data);
  return header.Source;
}

void TNodTCPIP::Reassemble(const TIPHeader& header, std::span<const uint8_t> data) {
  // A bound on the datagrams put together at once: fragments that never
  // complete must not hold memory without end.
  if (ReassemblyCount() >= kMaxReassemblies) {
    Notify(&header, kIpEventFragmentLost);
    return;
  }
  // The first piece to arrive opens the reassembly, whatever its offset; the one at offset 0 may
  // come last.
  auto rx = std::make_unique<TIPDatagramRx>(header);
  bool failed = false;
  const bool whole = rx->AddFragment(header, data, failed);
  if (failed) {
    Notify(&header, kIpEventFragmentLost);
    return;
  }
  if (whole) {
    DeliverWhole(rx->Header, rx->Fragments.Bytes());
    return;
  }
  received_.push_back(std::move(rx));
}

void TNodTCPIP::DeliverWhole(const TIPHeader& header, std::span<const uint8_t> data) {
  switch (header.Kind) {
    case kIpKindUdp: DeliverUdp(*this, header, data); return;
    case kIpKindTcp: DeliverTcp(*this, header, data); return;
    case kIpKindIcmp: DeliverIcmp(*this, header, data); return;
    default: return;
  }
}

bool TNodTCPIP::TransmitWaiting(uint8_t iface) const {
  return std::any_of(transmit_.begin(), transmit_.end(),
                     [&](const auto& d) { return d->Active && d->Interface == iface; });
}

// Datagrams are tried in the order they were queued. One that has nothing to give now returns 0
// and is passed over, so it doesn't hold up those behind it. A result of 0 means nothing is ready
// for this interface.
size_t TNodTCPIP::TakeFragment(uint8_t iface, std::span<uint8_t> out) {
  for (auto& tx : transmit_) {
    if (!tx->Active || tx->Interface != iface) continue;
    const size_t n = tx->NextFragment(out, Mtu());
    if (n != 0) return n;
  }
  return 0;
}

TIPDatagramTx* TNodTCPIP::QueueDatagram(uint8_t iface, std::vector<uint8_t> data, uint8_t kind,
                                        uint8_t precedence, TTCPIPSocket* socket, uint32_t dest,
                                        uint32_t source) {
  // No route: nothing would ever take it.
  if (Interface(iface) == nullptr) return nullptr;
  // The queue owns the datagram, and the returned pointer is only borrowed: it holds until Sweep
  // or Flush removes the entry. Further entries don't move the object, since the list stores
  // pointers.
  transmit_.push_back(std::make_unique<TIPDatagramTx>(iface, std::move(data), kind, precedence,
                                                      socket, dest, source));
  return transmit_.back().get();
}

bool TNodTCPIP::SocketTxIdle(const TTCPIPSocket* socket) const {
  return std::none_of(transmit_.begin(), transmit_.end(),
                      [&](const auto& d) { return d->Active && d->Socket == socket; });
}

// Queued datagrams point to their socket without owning it, so this has to run before a socket
// goes away. What is still unsent is given up, and the entries wait for Sweep.
void TNodTCPIP::DetachDatagrams(const TTCPIPSocket* socket) {
  for (auto& d : transmit_) {
    if (d->Socket == socket) {
      d->Active = false;
      d->Socket = nullptr;
    }
  }
}

// Only active entries count, so a finished reassembly that Sweep hasn't removed yet takes no room
// under the limit.
size_t TNodTCPIP::ReassemblyCount() const {
  return size_t(std::count_if(received_.begin(), received_.end(),
                              [](const auto& d) { return d->Active; }));
}

size_t TNodTCPIP::TransmitCount() const { return transmit_.size(); }

// Each call also counts one datagram as sent, so it belongs once to each datagram, not to each
// fragment. The Ident wraps from 65535 to 0, while the counter stops at its maximum.
uint16_t TNodTCPIP::NextIdent() {
  const uint16_t id = ident_++;
  if (datagrams_tx_ < 0xFFFFFFFFu) ++datagrams_tx_;
  return id;
}

// The header is null for bytes rejected before they could be read as IP, so a hook must test it.
void TNodTCPIP::Notify(const TIPHeader* header, int event) {
  if (hook_ != nullptr) hook_(hook_data_, header, event);
}

void TNodTCPIP::CountBytes(uint32_t received, uint32_t sent) {
  SaturatingAdd(bytes_rx_, received);
  SaturatingAdd(bytes_tx_, sent);
}

// ---------------------------------------------------------------------------
// Sockets

TTCPIPSocket* TNodTCPIP::FindSocket(uint8_t iface, const TIPEndpointPair& a, uint8_t kind,
                                    bool wildcard) const {
  const uint32_t remote = wildcard ? 0 : a.Remote.Address;
  const uint16_t remote_port = wildcard ? 0 : a.Remote.Port;
  for (const auto& s : sockets_) {
    if (!s->Active || s->Kind != kind || s->Interface != iface) continue;
    if (s->Addresses.Local.Port != a.Local.Port) continue;
    // A datagram sent to the broadcast address matches on the port alone, whatever the socket's
    // local address.
    if (s->Addresses.Local.Address != a.Local.Address && a.Local.Address != kIpBroadcast) continue;
    if (s->Addresses.Remote.Port != remote_port || s->Addresses.Remote.Address != remote) continue;
    return s.get();
  }
  return nullptr;
}

// Searches upward from the last port given out, then once more from the start of the range; ports
// from kNatFirstPort on are left out. Returns 0 when none is free. The port isn't reserved: it
// counts as used only once a socket has it.
uint16_t TNodTCPIP::AllocPort(uint32_t local_address, uint8_t kind) {
  auto used = [&](uint16_t port) {
    // Inactive sockets count too, so a port isn't given out again until Sweep has removed its old
    // socket.
    return std::any_of(sockets_.begin(), sockets_.end(), [&](const auto& s) {
      return s->Kind == kind && s->Addresses.Local.Address == local_address &&
             s->Addresses.Local.Port == port;
    });
  };
  for (int round = 0; round < 2; ++round) {
    const uint16_t start = next_port_;
    for (uint32_t port = start; port < kNatFirstPort; ++port) {
      if (used(uint16_t(port))) continue;
      next_port_ = uint16_t(port + 1 >= kNatFirstPort ? kFirstEphemeralPort : port + 1);
      return uint16_t(port);
    }
    // A round that began at the first port has already tried the whole range.
    if (start <= kFirstEphemeralPort) return 0;
    next_port_ = kFirstEphemeralPort;
  }
  return 0;
}

TComResult TNodTCPIP::OpenSocket(uint8_t iface, TIPEndpointPair a, TTCPIPSocket*& socket,
                                 TSocketOwner* owner, bool passive, uint8_t kind) {
  socket = nullptr;
  // An open without a full remote endpoint can't connect, so it becomes a listener whatever the
  // caller asked for. The remote side is then cleared completely, as the wildcard search matches
  // only 0:0.
  if (a.Remote.Port == 0 || a.Remote.Address == 0) passive = true;
  if (passive) {
    a.Remote = {};
  } else if (a.Local.Port == 0) {
    a.Local.Port = AllocPort(a.Local.Address, kind);
  }
  // Reached by a listener that names no port and by an active open for which AllocPort found none.
  if (a.Local.Port == 0) return kComErrorParam;
  // Only active opens are checked for duplicates; several listeners may share a port.
  if (!passive && FindSocket(iface, a, kind, false) != nullptr) return kComBusy;
  // The socket limit is a soft one: beyond kMaxSockets a socket is still made while more than 20
  // percent of memory is free. If the memory can't be read, it is refused.
  if (sockets_.size() >= kMaxSockets && (Hard() == nullptr || Hard()->MemFreePercent() <= kMemoryLowPercent)) {
    return kComErrorMemory;
  }
  std::unique_ptr<TTCPIPSocket> made;
  if (kind == kIpKindUdp) {
    made = std::make_unique<TUDPSocket>(iface, a, !passive, owner);
  } else if (kind == kIpKindTcp) {
    made = std::make_unique<TTCPSocket>(iface, a, !passive, owner);
  } else {
    return kComErrorParam;
  }
  socket = made.get();
  sockets_.push_back(std::move(made));
  // Init runs last, when the socket is already in the table and in the caller's variable, so
  // whatever it sets off can find the socket. The stack keeps ownership.
  socket->Init();
  return kComOk;
}

// FindSocket compares local addresses, so open sockets must follow when their interface gets a new
// one; otherwise arriving datagrams would no longer find them.
void TNodTCPIP::SetLocalAddress(uint32_t address, uint8_t iface) {
  for (auto& s : sockets_) {
    if (s->Interface == iface) s->Addresses.Local.Address = address;
  }
}

void TNodTCPIP::Sweep() {
  const int32_t now = UptimeSecs();
  // By index: a tick may open sockets (a listener replaced) or queue
  // datagrams, which are appended behind.
  for (size_t i = 0; i < sockets_.size(); ++i) {
    if (sockets_[i]->Active) sockets_[i]->Tick();
  }
  // A finished socket stays in the table until its deadline, whereas finished datagrams go in the
  // same sweep. Erasing waits until the loop is over, so the indexes stay valid during the ticks.
  std::erase_if(sockets_, [&](const auto& s) { return !s->Active && now >= s->Deadline; });
  for (size_t i = 0; i < received_.size(); ++i) {
    if (received_[i]->Active) received_[i]->Tick();
  }
  std::erase_if(received_, [](const auto& d) { return !d->Active; });
  for (size_t i = 0; i < transmit_.size(); ++i) {
    if (transmit_[i]->Active) transmit_[i]->Tick();
  }
  std::erase_if(transmit_, [](const auto& d) { return !d->Active; });
}

std::string TNodTCPIP::StatisticsText() const {
  std::string t(GetLangText(kTextTcpipMixte));
  t += "\tIPLifeTime=" + std::to_string(lifetime_);
  t += "\tMaxTrame=" + std::to_string(mtu_);
  t += "\tNbByte.Rx/Tx=" + Padded(bytes_rx_, 9) + " / " + Padded(bytes_tx_, 9);
  t += "\tNbTrame.Rx/Tx=" + Padded(datagrams_rx_, 9) + " / " + Padded(datagrams_tx_, 9);
  t += "\tIPList.Rx/Tx=" + ListCount(received_.size()) + " / " + ListCount(transmit_.size());
  t += "\tNbSocket=" + ListCount(sockets_.size());
  if (t.size() > 255) t.resize(255);
  return t;
}

// ---------------------------------------------------------------------------
// Name servers and port forwarding

uint32_t TNodTCPIP::DnsServer(int which) const {
  // Any number other than 1 selects the second server. The result is 0 when the property node
  // doesn't exist.
  auto* prop = static_cast<TNodPropAddIP*>(
      PropertyNodeOfClass(which == 1 ? kTcpipPropDNS1 : kTcpipPropDNS2,
                          TNodPropAddIP::StaticClass()));
  uint32_t address = 0;
  if (prop != nullptr) prop->GetAddress(address);
  return address;
}

void TNodTCPIP::SetDnsServer(int which, uint32_t address) {
  TNod* prop = PropertyNodeOfClass(which == 1 ? kTcpipPropDNS1 : kTcpipPropDNS2,
                                   TNodPropAddIP::StaticClass());
  if (prop == nullptr) return;
  TVODRecord rec;
  MakeValueString(rec, address != 0 ? IPToText(address) : std::string("0.0.0.0"));
  prop->SetValue(rec);
}

void TNodTCPIP::LoadHostDns() {
  THostNetParams params;
  uint32_t first = 0;
  uint32_t second = 0;
  if (HostNetworkParams(params)) {
    if (params.DnsServers.size() > 0) first = TextToIP(params.DnsServers[0]);
    if (params.DnsServers.size() > 1) second = TextToIP(params.DnsServers[1]);
  }
  // Both servers are written in every case, so a host that lists only one sets the second to 0,
  // and a failed query sets both to 0.
  SetDnsServer(1, first);
  SetDnsServer(2, second);
}

bool TNodTCPIP::NatTranslate(TNatRecord& record, bool& forward, uint8_t protocol) {
  // The caller's flag is cleared first, so it reads false when NAT is off and nothing is
  // translated.
  forward = false;
  if (!nat_enabled_) return false;
  return nat_.Translate(record, forward, protocol, UptimeSecs());
}
