// Protocol 12, DNS: one session resolves one host name into an IPv4
// address by one query (type A, class IN, recursion desired) sent over its
// connection's datagram link. The requester writes the name into the
// session's event record when the session is attached (connection event 1);
// the session closes with its result code, the address in the record:
//   0 resolved, 1 the name does not exist, 7 another server error,
//   8 no name given, 9 no usable answer, 13 no answer in time.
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
};
// Reads one answer datagram (never past its end, compression pointers
// followed a bounded number of times).
TDnsAnswer ParseDnsAnswer(std::span<const uint8_t> bytes);

class TSocketDNS : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketDNS)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TSocketDNS() = default;

 private:
  int32_t deadline_ = 0;  // uptime seconds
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
