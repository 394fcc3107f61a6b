// TNodTCPIP: the station's own IPv4 stack, one node "TCPIP" below the
// hardware node, for links the host's network does not see (PPP over serial
// lines and modems, a test link).
//
// The link layer's side is two calls, on the station's thread:
//   ReceiveDatagram(bytes, interface)  one whole IP datagram that came in;
//   TakeFragment(interface, out)       the next fragment to send, if any.
// A link calls TakeFragment on its ticks until it answers 0; a network
// registers as an interface (TNodNetIP does it itself), sets its address
// (TNodNetIP::SetInterfaceAddress) and tells LinkUp / LinkDown.
//
// The node keeps the interface table, the sockets, the datagrams under
// reassembly and those waiting to be sent, the settings, the counters, the
// port-forwarding tables and the name cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/link_params.h"
#include "links/core/net_ip.h"
#include "links/tcpip/name_cache.h"
#include "links/tcpip/nat_table.h"
#include "links/tcpip/stack_items.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

class TIPDatagramRx;
class TIPDatagramTx;
class TNodConnexion;
class TNetSocket;
struct TSocketEventRecord;

// Property numbers of the stack node.
enum : int32_t {
  kTcpipPropDNSDelay = 1,
  kTcpipPropDNSDelayError = 2,
  kTcpipPropDNS1 = 3,
  kTcpipPropDNS2 = 4,
  kTcpipPropISPPhone = 5,
  kTcpipPropISPLogon = 6,
  kTcpipPropISPPsw = 7,
  kTcpipPropNAT = 8,
  kTcpipPropNATEnabled = 9,
  kTcpipPropTCPRxBuffer = 10,
  kTcpipPropTCPTxBuffer = 11,
  kTcpipPropIPTrameSize = 12,
};

// Events told to the event hook.
enum : int {
  kIpEventRejected = 1,
  kIpEventUnknownProtocol = 2,
  kIpEventTimedOut = 3,
  kIpEventFragmentLost = 4,
};

inline constexpr uint8_t kMaxInterfaces = 32;
inline constexpr uint8_t kAllInterfaces = 33;
inline constexpr uint16_t kFirstEphemeralPort = 10000;
// Ports from here on are the translations of port forwarding.
inline constexpr uint16_t kNatFirstPort = 65435;
// Reassemblies held at once: more fragments of new datagrams are dropped.
inline constexpr size_t kMaxReassemblies = 16;
inline constexpr size_t kMaxSockets = 200;
inline constexpr uint32_t kCounterCap = 4000000000u;

class TNodTCPIP : public TNodFolder, public TIPInterfaceTable {
  BRIXY_NOD_CLASS(TNodTCPIP)

 public:
  ~TNodTCPIP() override;
  // Class id 101, icon 1034, label "TCP/IP Mixte".
  static void Describe(TNodDescriptor& d);
  // The one stack node; nil while none exists.
  static TNodTCPIP* Instance();

  void Action(int action) override;
  std::string GetCaption() const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // Interfaces.
  uint8_t AddInterface(TNodNetIP* net) override;
  void RemoveInterface(TNodNetIP* net) override;
  void RequestFlush(uint8_t number, bool with_sockets) override;
  TNodNetIP* Interface(uint8_t number) const;
  uint32_t InterfaceAddress(uint8_t number) const;
  bool InterfaceUp(uint8_t number) const;
  uint8_t Route(uint32_t address) const;
  void Flush(uint8_t number, bool with_sockets);

  // The link side.
  uint32_t ReceiveDatagram(std::span<const uint8_t> bytes, uint8_t iface);
  size_t TakeFragment(uint8_t iface, std::span<uint8_t> out);

  // Sockets.
  TComResult OpenSocket(uint8_t iface, TIPEndpointPair addresses, TTCPIPSocket*& socket,
                        TSocketOwner* owner, bool passive, uint8_t kind);
  TTCPIPSocket* FindSocket(uint8_t iface, const TIPEndpointPair& addresses, uint8_t kind,
                           bool wildcard) const;
  void SetLocalAddress(uint32_t address, uint8_t iface);
  uint16_t AllocPort(uint32_t local_address, uint8_t kind);
  size_t SocketCount() const { return sockets_.size(); }
  uint16_t NextIdent();
  void Notify(const TIPHeader* header, int event);
  std::string StatisticsText() const;

  // Datagrams.
  TIPDatagramTx* QueueDatagram(uint8_t iface, std::vector<uint8_t> data, uint8_t kind,
                               uint8_t precedence, TTCPIPSocket* socket, uint32_t dest,
                               uint32_t source);
  bool SocketTxIdle(const TTCPIPSocket* socket) const;
  void DetachDatagrams(const TTCPIPSocket* socket);
  size_t ReassemblyCount() const;
  size_t TransmitCount() const;
  // An active datagram of the interface waits for its link.
  bool TransmitWaiting(uint8_t iface) const;

  // Settings.
  uint32_t Mtu() const { return uint32_t(mtu_); }
  uint8_t Lifetime() const { return lifetime_; }
  uint32_t RxBufferSize() const { return uint32_t(rx_size_); }
  uint32_t TxBufferSize() const { return uint32_t(tx_size_); }
  bool NatEnabled() const { return nat_enabled_; }
  void SetNatEnabled(bool on) { nat_enabled_ = on; }
  TNatTable& Nat() { return nat_; }
  TNameCache& Names() { return names_; }
  uint32_t DnsServer(int which) const;
  void SetDnsServer(int which, uint32_t address);
  uint32_t WanDnsServer() const { return wan_dns_; }
  // The dial-up settings (ISPPhone, ISPLOGON, ISPPSW) for links that dial
  // a provider; the password is never read back through the property.
  const std::string& IspPhone() const { return isp_phone_; }
  const std::string& IspLogon() const { return isp_logon_; }
  const std::string& IspPassword() const { return isp_password_; }
  void SetWanDnsServer(uint32_t address) { wan_dns_ = address; }
  void LoadHostDns();
  // Abandons a pending lookup of the name and releases the name server
  // connection.
  void AbortResolve(std::string_view name);
  // The DNS connection node bound for the current lookup (nil: none).
  TNodConnexion* DnsConnexion() const { return dns_cnx_; }
  // Port forwarding of a datagram (NatTranslate): true when forwarding took
  // it; forward tells whether it goes on, with the record rewritten.
  bool NatTranslate(TNatRecord& record, bool& forward, uint8_t protocol);

  uint32_t LastSource() const { return last_source_; }
  uint32_t DatagramsReceived() const { return datagrams_rx_; }
  uint32_t DatagramsSent() const { return datagrams_tx_; }
  uint32_t BytesReceived() const { return bytes_rx_; }
  uint32_t BytesSent() const { return bytes_tx_; }
  void CountBytes(uint32_t received, uint32_t sent);
  // An optional listener of dropped datagrams (tests, traces).
  using TEventHook = void (*)(void* data, const TIPHeader* header, int event);
  void SetEventHook(TEventHook hook, void* data) {
    hook_ = hook;
    hook_data_ = data;
  }
  // One sweep of the three lists (the cyclic action's last step).
  void Sweep();

 protected:
  TNodTCPIP() = default;

 private:
  static const TPropTable<TNodTCPIP>& Props();
  void DeliverWhole(const TIPHeader& header, std::span<const uint8_t> data);
  // The name cache's lookups (name_lookup.cpp): one entry at a time through
  // one DNS connection node (protocol 12) below a network of the stack's
  // parent, the primary, secondary and WAN name servers in turn.
  void LookupStep();
  void DnsStep(size_t entry);
  bool TryDnsConnection(TNod* net, uint32_t server);
  void ReleaseDns();
  void DnsConnectionEvent(TNod* node, int notice);
  static void DnsResult(void* data, TNodConnexion* connection, TNetSocket* session,
                        TSocketEventRecord& record, int kind);
  void Reassemble(const TIPHeader& header, std::span<const uint8_t> data);

  std::array<TNodNetIP*, kMaxInterfaces> interfaces_{};
  bool flush_requested_ = false;
  uint8_t flush_interface_ = 0;
  bool flush_with_sockets_ = false;
  bool flushing_ = false;
  int32_t dns_delay_ = 3600;
  int32_t dns_delay_error_ = 60;
  std::string isp_logon_;
  std::string isp_password_;
  std::string isp_phone_;
  std::string dns1_;
  std::string dns2_;
  uint32_t wan_dns_ = 0;
  int32_t mtu_ = 1500;
  uint8_t lifetime_ = 60;
  bool nat_enabled_ = false;
  int32_t rx_size_ = 8192;
  int32_t tx_size_ = 8192;
  std::vector<std::unique_ptr<TTCPIPSocket>> sockets_;
  std::vector<std::unique_ptr<TIPDatagramRx>> received_;
  std::vector<std::unique_ptr<TIPDatagramTx>> transmit_;
  uint16_t ident_ = 0;
  TEventHook hook_ = nullptr;
  void* hook_data_ = nullptr;
  uint32_t last_source_ = 0;
  uint16_t next_port_ = kFirstEphemeralPort;
  uint32_t datagrams_rx_ = 0;
  uint32_t datagrams_tx_ = 0;
  uint32_t bytes_rx_ = 0;
  uint32_t bytes_tx_ = 0;
  TNatTable nat_;
  TNameCache names_;
  TNodConnexion* dns_cnx_ = nullptr;
  bool dns_done_ = false;
  size_t lookup_cursor_ = 0;
};
