// Protocol 12, DNS: one session resolves one host name into an IPv4
// address by one query (type A, class IN, recursion desired) sent over its
// connection's datagram link. The requester writes the name into the
// session's event record when the session is attached (connection event 1);
// the session closes with its result code, the address in the record:
//   0 resolved, 1 the name does not exist (or has no address), 7 another
//   server error, 8 no name given, 9 no usable answer, 13 no answer in time.
// A datagram that does not answer the query (another id, another sender
// than the server asked) is dropped and the session waits on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kernel/host/result_codes.h"
#include "links/core/link_objects.h"

// The query message; labels beyond the 100th are left out.
std::vector<uint8_t> BuildDnsQuery(uint16_t id, std::string_view name);

// What an answer says.
struct TDnsAnswer {
  TComResult Result = kComNoConnexion;
  uint32_t Address = 0;
  uint16_t Id = 0;  // the answer's id (0 when shorter than its header)
};
// Reads one answer datagram (never past its end, compression pointers
// followed a bounded number of times). A whole answer without an A record
// says the name has no address: result 1, as for a name that does not
// exist; an answer cut short (or marked truncated) without one is not
// usable: 9.
TDnsAnswer ParseDnsAnswer(std::span<const uint8_t> bytes);

class TSocketDNS : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketDNS)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TSocketDNS() = default;

 private:
  // Whether the datagram comes from the server the query went to.
  bool FromServer() const;

  int32_t deadline_ = 0;  // uptime seconds
  // The result so far, kept here: the record's code is the link's own until
  // the close (a link that comes up clears it).
  TComResult result_ = kComNoConnexion;
  uint32_t server_ = 0;   // the address and port the query went to
  uint16_t server_port_ = 0;
  uint16_t query_id_ = 0;
  bool send_pending_ = false;
  bool done_ = false;
};

class TMessagerieDNS : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieDNS)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() {
    return kCnxKindsNoAutoStart | kCnxKindsFixCustomer | kCnxKindsHideDestIP | kCnxKindsDatagram;
  }

 protected:
  TMessagerieDNS() = default;
};
