// The IP layer of the link model, common to the host's sockets (net_lan.h)
// and the station's own TCP/IP stack:
// - TNodNetIP: the IP network (media kind "LAN"); its connection class is
//   TNodConnexionTCP;
// - TCvIP: one TCP connection, listening TCP port or UDP endpoint, with an
//   output buffer that what protocol instances send waits in until the
//   endpoint takes it (at most 64 KB before Send answers "Wait");
// - TMessagerieTCPServeur: the protocol instance of a listening channel: the
//   sessions that bind the port to its connection nodes; clients run on the
//   accepted channels ("agents");
// - TNodConnexionTCP: a connection with its ports, remote address and UDP
//   choice;
// - TNodPropAddIP, TNodPropAddIPDNS: properties holding an IPv4 address, the
//   second also a host name resolved through the name resolver.
//
// The output buffer holds exactly the bytes not yet taken by the endpoint:
// an endpoint that takes part of it deletes that part, so a later send
// appends behind what is still unsent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/link_params.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/net_node.h"

class TBuffer;

// What TCvIP::Send holds before it answers "Wait".
inline constexpr uint32_t kCvIPOutputLimit = 65536;

// Property numbers of a TCP connection.
enum : int32_t {
  kCnxPropHotePort = 21,
  kCnxPropDestPort = 22,
  kCnxPropDestIP = 23,
  kCnxPropUDP = 24,
};

// ---------------------------------------------------------------------------
// Name resolution

// Answers the address of a host name: true with the address when it is
// known; with start set, a lookup is started when the name is not known yet
// or stale. The station's own stack installs its name cache here; without a
// resolver host names stay unresolved.
using TNameResolver = std::function<bool(std::string_view name, uint32_t& address, bool start)>;
void SetLinkNameResolver(TNameResolver resolver);
// Abandons a pending lookup of a host name (the name cache's abort).
using TNameLookupAbort = std::function<void(std::string_view name)>;
void SetLinkNameLookupAbort(TNameLookupAbort abort);

// ---------------------------------------------------------------------------
// The station's own TCP/IP stack as the IP networks see it (links/tcpip):
// each IP network is one of its interfaces, numbered 1..32. Without a stack
// networks stay unnumbered.

class TNodNetIP;

class TIPInterfaceTable {
 public:
  virtual ~TIPInterfaceTable() = default;
  // The network's interface number; 0 when no place is free.
  virtual uint8_t AddInterface(TNodNetIP* net) = 0;
  virtual void RemoveInterface(TNodNetIP* net) = 0;
  // Datagrams (and with with_sockets the sockets) of the interface go at
  // the stack's next pass.
  virtual void RequestFlush(uint8_t number, bool with_sockets) = 0;
};
void SetIPInterfaceTable(TIPInterfaceTable* table);
TIPInterfaceTable* IPInterfaceTable();

// ---------------------------------------------------------------------------
// TNodNetIP

class TNodNetIP : public TNodNet {
  BRIXY_NOD_CLASS(TNodNetIP)

 public:
  void Action(int action) override;
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  // A TCP connection whose remote name is not resolved yet waits (2, with
  // its connect-pending flag set); one with a port outside 0..65535 is
  // refused (8).
  TComResult Connect(TNod* connection, const TCnxRequest& record) override;
  uint8_t MediaKind() const override { return kMediaLan; }

  virtual void LinkUp() { interface_up_ = true; }
  // The interface goes down: the stack drops its datagrams and sockets.
  virtual void LinkDown();

  // The interface's address, mask and gateway as its link settled them
  // (PPP's address negotiation, a test link).
  void SetInterfaceAddress(uint32_t address, uint32_t mask, uint32_t gateway) {
    address_ = address;
    mask_ = mask;
    gateway_ = gateway;
  }

  uint32_t Address() const { return address_; }
  uint32_t Mask() const { return mask_; }
  uint32_t Gateway() const { return gateway_; }
  bool InterfaceUp() const { return interface_up_; }
  uint8_t InterfaceNumber() const { return interface_number_; }

 protected:
  TNodNetIP() = default;

  uint32_t address_ = 0;
  uint32_t mask_ = 0;
  uint32_t gateway_ = 0;
  bool interface_up_ = false;
  uint8_t interface_number_ = 0;
};

// The address of the nearest TNodNetIP above the node; 0 when none.
uint32_t IPNetAddressOf(const TNod* node);

// ---------------------------------------------------------------------------
// TCvIP

class TCvIP : public TCv {
 public:
  TCvIP() = default;
  std::string_view ClassName() const override { return "TCvIP"; }

  void Event(TTeleEvent kind) override;
  // The base match, not a client without fixed local port, and the same
  // local port, remote port and remote address.
  bool Match(const TCnxRequest& record) const override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  // 2 ("Wait") while 64 KB or more wait; else the content is moved to the
  // end of the output buffer.
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override;

  // Opens the endpoint; the base stores the UDP flag and answers 7.
  virtual TComResult OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp,
                                   uint16_t local_port, uint16_t remote_port);
  // The endpoint failed or closed: addresses cleared, state 0, every
  // protocol instance closed with the reason.
  virtual void Abort(TComResult reason);
  virtual void SendProgress() {}
  virtual void GetAddresses(TIPEndpointPair& pair) const;

  void RecordAddresses();
  void ClearAddresses();
  const TIPEndpointPair& Addresses() const { return addresses_; }
  bool Udp() const { return udp_; }
  TBuffer* Output() const { return output_.get(); }
  // No output buffer, or nothing of it waits.
  bool OutputDrained() const;
  void ClearOutput();

  // The constructor part of an accepted channel: a copy of the listening
  // channel's record on its network, Kind 4, its addresses and UDP flag, in
  // its agents list.
  void InitAgent(const TCnxRequest& record, TCvIP* parent);
  // TCv::OpenSocket of accepted channels.
  TComResult OpenAgentSocket(TNod* connection);

 protected:
  std::unique_ptr<TBuffer> output_;
  TIPEndpointPair addresses_;
  bool udp_ = false;
};

// ---------------------------------------------------------------------------
// TMessagerieTCPServeur

class TMessagerieTCPServeur : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieTCPServeur)

 public:
  // A plain session for the connection: 2 when the instance then holds a
  // session, else 1.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;

 protected:
  TMessagerieTCPServeur() = default;
};

// ---------------------------------------------------------------------------
// TNodConnexionTCP

class TNodConnexionTCP : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TNodConnexionTCP)

 public:
  // Class id 107, icon 2275514, label "Connect to a Network".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void FillRecord(TCnxRequest& record) override;
  const TNodClass& NetClass() const override;
  // A new HotePort while the server is on: it listens on it (RequestRelisten).
  void Changed(TNod* node) override;

  // The address of property 23 (0 when it has none or a name is not
  // resolved).
  uint32_t DestAddress() const;
  // True while DestIP holds a host name whose address is not known.
  bool DestUnresolved() const;
  // HotePort and DestPort lie in 0..65535.
  bool PortsValid() const;
  int32_t HotePort() const;
  int32_t DestPort() const;
  void SetHotePort(int32_t port);
  void SetDestPort(int32_t port);
  void SetDestIPText(std::string_view text);

 protected:
  TNodConnexionTCP() = default;
};

// ---------------------------------------------------------------------------
// Address properties

class TNodPropAddIP : public TNodProperty {
  BRIXY_NOD_CLASS(TNodPropAddIP)

 public:
  // Class id 27, value type text.
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  virtual bool GetAddress(uint32_t& address) const;
  bool IsUnresolved() const {
    uint32_t a = 0;
    return !GetAddress(a);
  }

 protected:
  TNodPropAddIP() = default;
  uint32_t address_ = 0;
};

class TNodPropAddIPDNS : public TNodPropAddIP {
  BRIXY_NOD_CLASS(TNodPropAddIPDNS)

 public:
  // Class id 15, value type text.
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  // Trimmed; a text with a letter is a host name (address 0), else the
  // address in its dotted form; stored and announced when it differs
  // ignoring case.
  bool SetValue(const TVODRecord& rec) override;
  // The stored address, or the resolver's answer for a host name (which
  // starts a lookup when needed).
  bool GetAddress(uint32_t& address) const override;
  // The resolver's answer without starting a lookup.
  bool PeekAddress(uint32_t& address) const;
  // Abandons a pending lookup of the host name; nothing for an address.
  void AbortLookup() const;
  const std::string& Text() const { return text_; }

 protected:
  TNodPropAddIPDNS() = default;

 private:
  std::string text_;
};
