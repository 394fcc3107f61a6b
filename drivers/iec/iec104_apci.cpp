/*
 * Cuts IEC 60870-5-104 frames out of received bytes, reads their fields and builds frames for
 * sending. Incoming bytes pass through Iec104SplitFrame, then Iec104ReadApdu, Iec104ReadAsdu and
 * Iec104ReadIoa, each taking the view the step before it delimited. Outgoing data is laid out by
 * Iec104Asdu and wrapped by Iec104IFrame. No state is kept between calls, and the views handed
 * back last only as long as the caller's bytes. Sequence numbers stay in wire form, so consecutive
 * frames differ by 2.
 */
#include "drivers/iec/iec104_apci.h"

#include "kernel/lib/clock.h"

namespace {

// The caller must have checked that at + 1 lies inside b. The casts to uint8_t keep a byte such as
// 0x90 from being sign-extended where char is signed.
uint16_t Le16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint16_t(uint8_t(b[at + 1])) << 8));
}

bool KnownUFunction(uint8_t f) {
  switch (f) {
    case kIec104StartDtAct:
    case kIec104StartDtCon:
    case kIec104StopDtAct:
    case kIec104StopDtCon:
    case kIec104TestFrAct:
    case kIec104TestFrCon:
      return true;
    default:
      return false;
  }
}

}  // namespace

TIec104Split Iec104SplitFrame(std::string_view bytes) {
  TIec104Split split;
  if (bytes.empty()) return split;
  if (uint8_t(bytes[0]) != kIec104Start) {
    split.Scan = TIec104Scan::kInvalid;
    split.Reason = "#Invalid start byte#";
    return split;
  }
  if (bytes.size() < 2) return split;
  const uint8_t length = uint8_t(bytes[1]);
  if (length < kIec104LengthMin || length > kIec104LengthMax) {
    split.Scan = TIec104Scan::kInvalid;
    split.Reason = "#Invalid APDU length#";
    return split;
  }
  // Bit 0 of the first control byte clear: an I-frame, which carries an
  // ASDU of at least type, VSQ and one cause byte; S and U have none.
  if (bytes.size() >= 3) {
    const uint8_t control = uint8_t(bytes[2]);
    const bool i_frame = (control & 0x01) == 0;
    // Tested as soon as the third byte is there, so a frame with an impossible length is refused
    // without waiting for its end. 68 05 00 fails because an I-frame needs L of at least 7.
    if ((i_frame && length < kIec104LengthMin + 3) || (!i_frame && length != kIec104LengthMin)) {
      split.Scan = TIec104Scan::kInvalid;
      split.Reason = "#Invalid APDU length#";
      return split;
    }
  }
  if (bytes.size() < size_t(length) + 2) return split;
  split.Scan = TIec104Scan::kFrame;
  split.Length = size_t(length) + 2;
  return split;
}

bool Iec104ReadApdu(std::string_view frame, TIec104Apdu& out) {
  if (frame.size() < 6 || uint8_t(frame[0]) != kIec104Start) return false;
  // The view must hold exactly one frame: L = 14 needs 16 bytes. Trailing bytes of a following
  // frame make the read fail, so split first.
  if (size_t(uint8_t(frame[1])) + 2 != frame.size()) return false;
  const uint8_t c1 = uint8_t(frame[2]);
  out = TIec104Apdu{};
  if ((c1 & 0x01) == 0) {
    out.Format = TIec104Format::kI;
    // The lowest bit belongs to the format, not the number, and is masked off; frame number 1
    // reads as 2.
    out.SendSeq = uint16_t(Le16(frame, 2) & 0xFFFE);
    out.ReceiveSeq = uint16_t(Le16(frame, 4) & 0xFFFE);
    out.Asdu = frame.substr(6);
    return true;
  }
  if ((c1 & 0x03) == 0x01) {
    out.Format = TIec104Format::kS;
    out.ReceiveSeq = uint16_t(Le16(frame, 4) & 0xFFFE);
    return frame.size() == 6;
  }
  out.Format = TIec104Format::kU;
  out.Function = c1;
  return frame.size() == 6 && KnownUFunction(c1);
}

bool Iec104ReadAsdu(std::string_view asdu, const TIec104Sizes& sizes, TIec104Asdu& out) {
  // With the default sizes the header is 2 + 2 + 2 = 6 bytes, with one-byte fields 4. This one
  // check covers the header reads below.
  const size_t header = 2 + size_t(sizes.Cause) + size_t(sizes.CommonAddress);
  if (asdu.size() < header) return false;
  out = TIec104Asdu{};
  out.Type = uint8_t(asdu[0]);
  out.Vsq = uint8_t(asdu[1]);
  out.Cause = uint8_t(asdu[2]);
  size_t at = 3;
  if (sizes.Cause >= 2) out.Originator = uint8_t(asdu[at++]);
  out.CommonAddress = uint8_t(asdu[at++]);
  if (sizes.CommonAddress >= 2) out.CommonAddress |= uint16_t(uint8_t(asdu[at++])) << 8;
  out.Objects = asdu.substr(at);
  return true;
}

bool Iec104ReadIoa(std::string_view objects, const TIec104Sizes& sizes, uint32_t& ioa) {
  // On failure ioa keeps the caller's value.
  if (objects.size() < sizes.Ioa) return false;
  ioa = 0;
  for (uint8_t i = 0; i < sizes.Ioa; ++i) ioa |= uint32_t(uint8_t(objects[i])) << (8 * i);
  return true;
}

// Bytes of value above the requested count are dropped. The count must not exceed 4, since
// shifting a 32-bit value by 32 or more is undefined.
void Iec104AppendLe(std::string& out, uint32_t value, uint8_t bytes) {
  for (uint8_t i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::string Iec104UFrame(uint8_t function) {
  return std::string{char(kIec104Start), 4, char(function), 0, 0, 0};
}

std::string Iec104SFrame(uint16_t receive_seq) {
  std::string out{char(kIec104Start), 4, 1, 0};
  Iec104AppendLe(out, receive_seq & 0xFFFE, 2);
  return out;
}

std::string Iec104IFrame(uint16_t send_seq, uint16_t receive_seq, std::string_view asdu) {
  // L is a single byte, so the caller must keep the ASDU within kIec104AsduMax: 249 + 4 = 253.
  std::string out{char(kIec104Start), char(uint8_t(4 + asdu.size()))};
  Iec104AppendLe(out, send_seq & 0xFFFE, 2);
  Iec104AppendLe(out, receive_seq & 0xFFFE, 2);
  out.append(asdu);
  return out;
}

std::string Iec104Asdu(const TIec104Sizes& sizes, uint8_t type, uint8_t vsq, uint8_t cause,
                       uint8_t originator, uint16_t common_address, std::string_view payload) {
  std::string out{char(type), char(vsq), char(cause)};
  if (sizes.Cause >= 2) out.push_back(char(originator));
  Iec104AppendLe(out, common_address, sizes.CommonAddress >= 2 ? 2 : 1);
  out.append(payload);
  return out;
}

std::string Iec104Cp56(int32_t secs, bool summer) {
  const TDateRec d = SecsToDateRec(secs);
  std::string out;
  // At most 59 * 1000 = 59000, which fits the two bytes.
  Iec104AppendLe(out, uint32_t(d.second) * 1000u, 2);
  out.push_back(char(d.minute & 0x3F));
  out.push_back(char((d.hour & 0x1F) | (summer ? 0x80 : 0)));
  out.push_back(char((d.day & 0x1F) | ((DayOfWeek(secs) & 0x07) << 5)));
  out.push_back(char(d.month & 0x0F));
  out.push_back(char(d.year & 0x7F));
  return out;
}

bool Iec104ReadCp56(std::string_view b, int32_t& secs, uint16_t& ms) {
  if (b.size() < 7) return false;
  const uint16_t millis = Le16(b, 0);
  const int minute = uint8_t(b[2]) & 0x3F;
  const int hour = uint8_t(b[3]) & 0x1F;
  const int day = uint8_t(b[4]) & 0x1F;
  const int month = uint8_t(b[5]) & 0x0F;
  const int year = uint8_t(b[6]) & 0x7F;
  // The month is checked before DaysInMonth is asked about it. secs and ms are written only once
  // the whole tag has passed.
  if (millis > 59999 || minute > 59 || hour > 23 || day < 1 || month < 1 || month > 12 ||
      !IsCalendarYear(year) || day > DaysInMonth(year, month)) {
    return false;
  }
  secs = EncodeSecs(year, month, day, hour, minute, millis / 1000);
  ms = uint16_t(millis % 1000);
  return true;
}

std::string Iec104Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[(uint8_t(c) >> 4) & 0x0F]);
    out.push_back(kDigits[uint8_t(c) & 0x0F]);
  }
  return out;
}
