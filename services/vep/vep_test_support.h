// Request bodies for the tests of the exchange: birth texts of a given unit
// and records written the way a unit writes them; a session of the
// station's own customer carried to the server's front end in one process.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/birth_record.h"
#include "kernel/lib/clock.h"
#include "services/vep/vep_customer.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"

namespace vep_test {

// The unit of the tests, and the flag of a commandable point in a PTPAR kind.
inline constexpr uint32_t kVid = 0x00A1B2C3;
inline constexpr uint32_t kCommandable = 1u << 24;
// A field without value.
inline constexpr char kCan = '\x18';

// The ARG of a VID for unit vid with account vac (and flag word flags).
inline std::string BirthArg(uint32_t vid, uint32_t vac = 7, uint32_t flags = 0) {
  std::array<uint8_t, kBirthHeaderSize> header{};
  for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<uint8_t>(vid >> (8 * i));
  TBirthRecord record{};
  BirthFill(header, 1000, 1, vac, flags, record);
  return VepBirthArg(record);
}

// One record as text, data coded in Base64.
inline std::string Record(std::string_view id, std::string_view cmd, std::string_view st = {},
                          std::string_view arg = {}, std::string_view data = {}) {
  TBuffer bytes, out;
  bytes.AppendStr(data);
  VepRecord r;
  r.ID = std::string(id);
  r.Cmd = VepCmdFromName(cmd);
  r.St = std::string(st);
  r.Arg = std::string(arg);
  r.Coding = kVepCodingBase64;
  r.Data = &bytes;
  out.AppendVepTag(r);
  return std::string(out.View());
}

// One session of the customer (optimised mode) through the server's front
// end: each request it posts is served at once and its reply handed back;
// a request the server does not answer closes the connection. The requests
// posted, at most max_posts.
inline int CustomerSession(TVepCustomer& customer, TVACSessionTable& sessions,
                           TVepUnitDirectory& units, int max_posts = 20) {
  customer.RequestMode(kVepModeOptimised);
  customer.Step(UTCNow(), UptimeSecs());
  int posts = 0;
  while (customer.TakeConnectRequest() && posts < max_posts) {
    customer.ConnectionOpened(UptimeSecs());
    const std::string request = customer.BuildBody(UTCNow(), UptimeSecs());
    TBuffer reply;
    ++posts;
    if (!VepServeExchange(request, sessions, units, uint32_t(UptimeSecs()), UTCNow(), reply)) {
      customer.ConnectionClosed(UptimeSecs());
      customer.Step(UTCNow(), UptimeSecs());
      continue;
    }
    customer.ReplyReceived(reply.View(), UTCNow(), UptimeSecs());
  }
  return posts;
}

}  // namespace vep_test
