// The meter-reading module's reply sub-frame, read apart from the module
// node: [length][flags][type code][status][overrun counter][data...].
// Status bit 0: tele-information bytes (bit 7: the module dropped what it
// had, the assembly starts over); clear: an Euridis answer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kMeterReadingReplyHeader = 5;
inline constexpr uint8_t kMeterReadingStatusTic = 0x01;
inline constexpr uint8_t kMeterReadingStatusRestart = 0x80;

struct TMeterReadingReply {
  uint8_t Status = 0;
  uint8_t Overrun = 0;
  std::string_view Data;  // within the sub-frame and its length byte
  bool Tic() const { return (Status & kMeterReadingStatusTic) != 0; }
};

// False for a reply shorter than its header; the data end at the length
// byte's count or at the end of the sub-frame, whichever comes first.
bool MeterReadingReadReply(std::string_view sub, TMeterReadingReply& out);

// What the overrun count grows by when the module's counter goes from last
// to now: the difference when it rose, nothing when it wrapped or stayed.
inline int32_t MeterReadingOverrunAdded(uint8_t last, uint8_t now) { return now > last ? now - last : 0; }
