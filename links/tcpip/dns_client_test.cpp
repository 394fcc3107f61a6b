// The DNS query and answer readers (the session itself is tested against
// dnsmasq over the own stack, tests/system/tcpip).
#include "links/tcpip/dns_client.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Header(uint16_t flags, uint16_t questions, uint16_t answers) {
  return {0, 1, uint8_t(flags >> 8), uint8_t(flags), 0, uint8_t(questions), 0, uint8_t(answers),
          0, 0, 0, 0};
}

void Append(std::vector<uint8_t>& b, std::initializer_list<uint8_t> bytes) {
  b.insert(b.end(), bytes);
}

TEST(DnsClient, QueryCarriesTheLabels) {
  const std::vector<uint8_t> q = BuildDnsQuery(7, "www.example.org");
  const std::vector<uint8_t> want = {0, 7, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 'w', 'w', 'w', 7,
                                     'e', 'x', 'a', 'm', 'p', 'l', 'e', 3, 'o', 'r', 'g', 0, 0,
                                     1, 0, 1};
  EXPECT_EQ(q, want);
}

TEST(DnsClient, AnswersAreReadAsTheServerMeantThem) {
  // The question "a.b", then a CNAME to "c.b" (a pointer into the
  // question) and the A record of that name.
  std::vector<uint8_t> ok = Header(0x8180, 1, 2);
  Append(ok, {1, 'a', 1, 'b', 0, 0, 1, 0, 1});
  Append(ok, {0xC0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 4, 1, 'c', 0xC0, 14});
  Append(ok, {1, 'c', 0xC0, 14, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 1, 2, 3});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TComResult result;
    uint32_t address;
  };
  std::vector<uint8_t> loop = Header(0x8180, 1, 0);
  Append(loop, {0xC0, 12});
  std::vector<uint8_t> cut = ok;
  cut.resize(cut.size() - 2);
  // A whole answer that names only an alias: the name has no address.
  std::vector<uint8_t> alias_only = Header(0x8180, 1, 1);
  Append(alias_only, {1, 'a', 1, 'b', 0, 0, 1, 0, 1});
  Append(alias_only, {0xC0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 4, 1, 'c', 0xC0, 14});
  std::vector<uint8_t> truncated = alias_only;
  truncated[2] |= 0x02;  // TC
  // Two pointers that lead to each other.
  std::vector<uint8_t> ring = Header(0x8180, 1, 0);
  Append(ring, {0xC0, 14, 0xC0, 12, 0, 1, 0, 1});
  // A record whose data length runs past the datagram.
  std::vector<uint8_t> long_data = Header(0x8180, 0, 1);
  Append(long_data, {0, 0, 1, 0, 1, 0, 0, 0, 60, 0xFF, 0xFF, 1, 2, 3, 4});
  const Case cases[] = {
      {"CNAME then A", ok, kComOk, 0x0A010203},
      {"no such name", Header(0x8183, 0, 0), kComNo, 0},
      {"server failure", Header(0x8182, 0, 0), kComErrorUnknown, 0},
      {"not a response", Header(0x0100, 0, 0), kComNoConnexion, 0},
      {"shorter than a header", {0, 1, 0x81, 0x80}, kComNoConnexion, 0},
      {"a name pointing at itself", loop, kComNoConnexion, 0},
      {"an answer cut short", cut, kComNoConnexion, 0},
      {"no A record: no address", alias_only, kComNo, 0},
      {"truncated without an A record", truncated, kComNoConnexion, 0},
      {"no answer at all", Header(0x8180, 0, 0), kComNo, 0},
      {"two pointers in a ring", ring, kComNoConnexion, 0},
      {"data length past the end", long_data, kComNoConnexion, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDnsAnswer a = ParseDnsAnswer(c.bytes);
    EXPECT_EQ(a.Result, c.result);
    EXPECT_EQ(a.Address, c.address);
    if (c.bytes.size() >= 2) EXPECT_EQ(a.Id, 1);
  }
}

}  // namespace
