// One VEP exchange on the server side: reads a request body, finds or makes
// the caller's session, hands every record to the caller's unit and writes
// the reply body (the VID reply first, then one reply per record).
//
// No reply at all (the connection is closed) when the body is too large,
// when the first record is not a VID with a known session key or valid
// birth parameters, or when the unit's identification fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/vep/vdc_sessions.h"

// The server's side of an exchange: the units behind the sessions.
class TVepUnitDirectory {
 public:
  virtual ~TVepUnitDirectory() = default;
  // Identifies the unit of the session (finding or making it): 1, 10 and 16
  // go on with the request; 3 (the unit is switched off) stops reading but
  // keeps the session; anything else drops the session.
  virtual uint8_t Identify(const TVACSession& session, const VepRecord& request) = 0;
  // One record for the identified unit; the reply's ST holds the handler's
  // own part, the status is returned.
  virtual uint8_t HandleRecord(const TVACSession& session, const VepRecord& request,
                               VepRecord& reply) = 0;
  // Fills the ARG and data of the final VID reply; returns its status.
  virtual uint8_t EndExchange(const TVACSession& session, VepRecord& reply) = 0;
};

// The largest request body read: a PF chunk of 102400 bytes in Base64 with
// room for the records around it.
inline constexpr size_t kVepMaxBody = 262144;

// The exchange for body at uptime second uptime and kernel time now; true
// with the reply body in reply, false when nothing is to be answered.
bool VepServeExchange(std::string_view body, TVACSessionTable& sessions,
                      TVepUnitDirectory& units, uint32_t uptime, int32_t now, TBuffer& reply);
