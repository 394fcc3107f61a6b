/*
 * Splits a module reply into status, overrun counter and a view of its data.
 */
#include "meters/teleinfo/meter_reading_frames.h"

#include <algorithm>

bool MeterReadingReadReply(std::string_view sub, TMeterReadingReply& out) {
  out = TMeterReadingReply{};
  if (sub.size() < kMeterReadingReplyHeader) return false;
  out.Status = uint8_t(sub[3]);
  out.Overrun = uint8_t(sub[4]);
  // The lower bound keeps the subtraction below from wrapping: a length byte of 3 gives end 5 and
  // empty data. A length of 9 in a 7-byte reply gives 2 data bytes.
  const size_t end = std::max(kMeterReadingReplyHeader, std::min<size_t>(uint8_t(sub[0]), sub.size()));
  out.Data = sub.substr(kMeterReadingReplyHeader, end - kMeterReadingReplyHeader);
  return true;
}
