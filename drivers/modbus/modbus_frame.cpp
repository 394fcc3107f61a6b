/*
 * Converts between exchange records and the bytes on the wire for the TCP, RTU and ASCII framings.
 * Outgoing, BuildModbusFrame lays out unit, function and data, then adds the framing's length or
 * checksum. Incoming, FindModbusFrame cuts one frame out of the receive buffer and strips header
 * and checksum, so that ParseModbusReply (master) or ParseModbusRequest (slave) reads the same
 * layout whatever the framing. Nothing is remembered here between calls: incomplete bytes stay in
 * the caller's buffer, and the caller passes in the function and quantity it is waiting for.
 */
#include "drivers/modbus/modbus_frame.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/number_text.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Longest run of received bytes that may still become one frame; beyond it
// the bytes are dropped (a peer sending endless garbage).
constexpr uint32_t kTcpPendingMax = 6 + kModbusTcpLengthMax;
constexpr uint32_t kRtuPendingMax = 256;
// The colon, two digits for each of 256 bytes, then CR LF: 515 characters.
constexpr uint32_t kAsciiPendingMax = 1 + 2 * 256 + 2;

// High byte first: 0x1234 goes out as 12 34.
void AppendWord(TBuffer& out, uint16_t w) {
  out.AppendByte(uint8_t(w >> 8));
  out.AppendByte(uint8_t(w));
}

// Reads b[i] and b[i + 1] unchecked, so callers test the size first.
uint16_t WordAt(std::span<const uint8_t> b, size_t i) { return uint16_t(b[i] << 8 | b[i + 1]); }

// The count byte is taken after the cut to kModbusDataMax, so it agrees with the bytes that follow
// it.
void AppendData(TBuffer& out, const std::vector<uint8_t>& data, bool counted) {
  const size_t n = std::min(data.size(), kModbusDataMax);
  if (counted) out.AppendByte(uint8_t(n));
  out.AppendBytes(data.data(), uint32_t(n));
}

// The two value bytes of a single write (zeros when the record has fewer).
void AppendTwo(TBuffer& out, const std::vector<uint8_t>& data) {
  out.AppendByte(data.size() > 0 ? data[0] : 0);
  out.AppendByte(data.size() > 1 ? data[1] : 0);
}

// The PDU after the function byte; false for a function without layout.
bool AppendPdu(const TModbusExchange& r, bool master, TBuffer& out) {
  switch (r.Function) {
    // The two directions differ: a master asks with address and quantity, a slave answers with a
    // byte count and the data.
    case 1: case 2: case 3: case 4: case 17: case 20:
      if (master) {
        AppendWord(out, r.Address);
        AppendWord(out, r.Quantity);
      } else {
        AppendData(out, r.Data, true);
      }
      return true;
    case 5: case 6:
      AppendWord(out, r.Address);
      AppendTwo(out, r.Data);
      return true;
    // The slave's answer repeats only address and quantity; the data travel in the request alone.
    case 15: case 16:
      AppendWord(out, r.Address);
      AppendWord(out, r.Quantity);
      if (master) AppendData(out, r.Data, true);
      return true;
    default:
      return false;
  }
}

void DropAll(TBuffer& rx) { rx.Clear(); }

// Empties the whole buffer, including bytes behind the bad frame, because no trustworthy boundary
// is left from which to continue.
TModbusScan Dropped(TBuffer& rx, std::string& reason, std::string_view text) {
  reason.assign(text);
  DropAll(rx);
  return TModbusScan::kDropped;
}

TModbusScan FindTcp(TBuffer& rx, TModbusFrame& frame, std::string& reason) {
  const std::span<const uint8_t> b(rx.Data(), rx.Count());
  if (b.size() < 7) return TModbusScan::kWait;
  const uint16_t protocol = WordAt(b, 2);
  const uint16_t length = WordAt(b, 4);
  if (protocol != 0) return Dropped(rx, reason, "#Protocol# ");
  // The length field counts from the unit byte, so 2 (unit and function) is the least. A read
  // request has length 6 and takes 12 bytes with its header.
  if (length < 2 || length > kModbusTcpLengthMax) return Dropped(rx, reason, "#Length# ");
  if (b.size() < size_t(length) + 6) return TModbusScan::kWait;
  frame.Transaction = WordAt(b, 0);
  frame.TraceText = ModbusHexPairs(b.first(size_t(length) + 6));
  frame.Bytes.assign(b.begin() + 6, b.begin() + 6 + length);
  // Must come after the copies above, since b points into rx. Bytes of a following frame stay for
  // the next call.
  rx.DeleteRange(0, uint32_t(length) + 6, false);
  return TModbusScan::kFrame;
}

// RTU has no start mark or length field, so the end of the frame is worked out from the function
// code and, where there is one, the byte count.
TModbusScan FindRtu(TBuffer& rx, bool master, TModbusFrame& frame, std::string& reason) {
  const std::span<const uint8_t> b(rx.Data(), rx.Count());
  if (b.size() < 4) return TModbusScan::kWait;
  // Function 0 (a master's four-byte reply) is the only frame shorter than 5.
  if (b.size() < 5 && !(master && b[1] == 0)) return TModbusScan::kWait;
  const size_t expected = ModbusRtuExpectedLength(b, master);
  if (expected == 0) {
    const std::string text = "#Unknown# " + ModbusHexPairs(b);
    return Dropped(rx, reason, text);
  }
  if (b.size() < expected) {
    if (b.size() > kRtuPendingMax) return Dropped(rx, reason, "#Length# " + ModbusHexPairs(b));
    return TModbusScan::kWait;
  }
  frame.TraceText = ModbusHexPairs(b);
  // A stray byte after the frame makes the whole chunk go: the CRC of a
  // frame followed by a zero byte would still come out right, so the length
  // is checked as well.
  if (b.size() != expected || Crc16Update(kCrc16Start, b.data(), expected) != 0) {
    return Dropped(rx, reason, "#CRC# " + frame.TraceText);
  }
  // Leaves out the two CRC bytes.
  frame.Bytes.assign(b.begin(), b.begin() + long(expected) - 2);
  frame.Transaction = 0;
  DropAll(rx);
  return TModbusScan::kFrame;
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

TModbusScan FindAscii(TBuffer& rx, TModbusFrame& frame, std::string& reason) {
  uint32_t colon = 0;
  if (!rx.FindByte(':', 0, colon)) {
    DropAll(rx);
    return TModbusScan::kWait;
  }
  // Drops noise before the colon, so that the colon sits at index 0 and the digits start at 1.
  if (colon > 0) rx.DeleteRange(0, colon, false);
  uint32_t cr = 0;
  if (rx.Count() < 6 || !rx.FindByte('\r', 0, cr)) {
    if (rx.Count() > kAsciiPendingMax) return Dropped(rx, reason, "#Length# ");
    return TModbusScan::kWait;
  }
  const std::span<const uint8_t> b(rx.Data(), rx.Count());
  // Digits occupy indexes 1 to cr - 1. With cr at 15, chars is 14 and the loop makes 7 bytes; an
  // odd last digit is left out. The cap of 255 limits a frame to 127 bytes, checksum included.
  const size_t chars = std::min<size_t>(cr - 1, 255);
  frame.TraceText.assign(reinterpret_cast<const char*>(b.data()), cr);
  std::vector<uint8_t> bytes;
  for (size_t i = 1; i + 1 <= chars; i += 2) {
    const uint8_t hi = b[i];
    const uint8_t lo = b[i + 1];
    // A character that is not a hexadecimal digit counts as 0.
    bytes.push_back(uint8_t((IsHexDigit(hi) ? HexDigitValue(char(hi)) : 0) << 4 |
                            (IsHexDigit(lo) ? HexDigitValue(char(lo)) : 0)));
  }
  // The frame and its CR LF leave the buffer whatever the check says.
  uint32_t end = cr + 1;
  if (end < rx.Count() && rx.Data()[end] == '\n') ++end;
  rx.DeleteRange(0, end, false);
  // The checksum is the negated sum of the other bytes, so everything adds up to 0 modulo 256: 01
  // 03 00 00 00 0A gives 0E, and its checksum F2 brings the total to 100 hex.
  uint8_t sum = 0;
  for (uint8_t v : bytes) sum = uint8_t(sum + v);
  if (bytes.size() < 2 || sum != 0) {
    reason = "#CRC# " + frame.TraceText;
    return TModbusScan::kDropped;
  }
  bytes.pop_back();
  frame.Bytes = std::move(bytes);
  frame.Transaction = 0;
  return TModbusScan::kFrame;
}

}  // namespace

// Returns false with out empty when the record has no state or its function has no layout. The
// state also chooses between a normal frame and an exception answer.
bool BuildModbusFrame(const TModbusExchange& record, TModbusFraming framing, bool master,
                      TBuffer& out) {
  out.Clear();
  if (record.State == kModbusStateNone) return false;
  if (framing == TModbusFraming::kTcp) {
    AppendWord(out, record.Transaction);
    AppendWord(out, record.Protocol);
    AppendWord(out, 1);  // length placeholder
  }
  out.AppendByte(record.Unit);
  if (record.State >= kModbusStateExc1 && record.State <= kModbusStateExc4) {
    out.AppendByte(uint8_t(record.Function | 0x80));
    // Reverses the step in ParseModbusReply, which turns exception code 2 into 3.
    out.AppendByte(uint8_t(record.State - 1));
  } else {
    out.AppendByte(record.Function);
    if (!AppendPdu(record, master, out)) {
      out.Clear();
      return false;
    }
  }
  switch (framing) {
    case TModbusFraming::kTcp: {
      // The six header bytes are not counted; the real value replaces the placeholder now that the
      // data are in.
      const uint16_t length = uint16_t(out.Count() - 6);
      out.PutByteAt(uint8_t(length >> 8), 4);
      out.PutByteAt(uint8_t(length), 5);
      break;
    }
    case TModbusFraming::kRtu:
      out.AppendCrc16(false);
      break;
    case TModbusFraming::kAscii: {
      // The cut comes before the checksum, so the checksum covers exactly the bytes sent.
      if (out.Count() > kModbusAsciiBytesMax) out.SetLength(kModbusAsciiBytesMax, false);
      out.AppendNegSum8();
      std::string text = ":";
      for (uint32_t i = 0; i < out.Count(); ++i) {
        text += kHex[out.Data()[i] >> 4];
        text += kHex[out.Data()[i] & 15];
      }
      text += "\r\n";
      out.SetStr(text);
      break;
    }
  }
  return true;
}

std::string ModbusHexPairs(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += '|';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// Gives the full length including the CRC, or 0 for an unknown function. With master true, b is a
// reply, otherwise a request.
size_t ModbusRtuExpectedLength(std::span<const uint8_t> b, bool master) {
  if (b.size() < 2) return 0;
  const uint8_t function = b[1];
  // A count byte that has not arrived reads as 0. A function 16 request with 5 bytes present thus
  // expects 9 and waits; once the count arrives as 4, it expects 13.
  auto byte_at = [&](size_t i) -> size_t { return i < b.size() ? b[i] : 0; };
  if (master) {
    switch (function) {
      case 0: return 4;
      case 1: case 2: case 3: case 4: case 17: case 20: case 65: return byte_at(2) + 5;
      case 5: case 6: case 15: case 16: return 8;
      case 66: return 7;
      // An exception reply is unit, function, code and two CRC bytes.
      default: return (function & 0x80) != 0 ? 5 : 0;
    }
  }
  switch (function) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 17: case 20: return 8;
    case 15: case 16: return byte_at(6) + 9;
    default: return 0;
  }
}

// Takes at most one frame per call. On kWait an unfinished frame stays in rx for more bytes to
// join it; on kDropped, reason holds the trace text.
TModbusScan FindModbusFrame(TBuffer& rx, TModbusFraming framing, bool master, TModbusFrame& frame,
                            std::string& reason) {
  reason.clear();
  if (rx.Count() == 0) return TModbusScan::kWait;
  switch (framing) {
    case TModbusFraming::kTcp:
      // Several whole frames may be queued here, hence a limit of 64 times the longest one.
      if (rx.Count() > kTcpPendingMax * 64) return Dropped(rx, reason, "#Length# ");
      return FindTcp(rx, frame, reason);
    case TModbusFraming::kRtu:
      return FindRtu(rx, master, frame, reason);
    case TModbusFraming::kAscii:
      return FindAscii(rx, frame, reason);
  }
  return TModbusScan::kWait;
}

// On kDone, code is 0 for a read, 1 for a write, and otherwise the state for the exception. A
// reply to another function is kRejected, one that is too short or has the wrong size kIgnored.
TModbusReply ParseModbusReply(std::span<const uint8_t> f, uint8_t pending_function,
                              uint16_t pending_quantity, TModbusExchange& record, uint8_t& code,
                              std::string& reason) {
  reason.clear();
  code = 0;
  if (f.size() < 2) {
    reason = "#Length# ";
    return TModbusReply::kIgnored;
  }
  const uint8_t function = f[1];
  // The mask lets an exception through: 83 hex answers a pending function 3.
  if ((function & 0x7F) != pending_function) {
    reason = "#Rejected# ";
    return TModbusReply::kRejected;
  }
  record.Function = function;
  if ((function & 0x80) != 0) {
    if (f.size() < 3) {
      reason = "#Length# ";
      return TModbusReply::kIgnored;
    }
    code = f[2] >= 1 && f[2] <= 4 ? uint8_t(f[2] + 1) : uint8_t(kModbusStateOther);
    record.Data.clear();
    return TModbusReply::kDone;
  }
  switch (function) {
    case 1: case 2: case 3: case 4: case 17: case 20: {
      if (f.size() < 3) {
        reason = "#Length# ";
        return TModbusReply::kIgnored;
      }
      const size_t n = f[2];
      // Converts the byte count into items: eight bits per byte, two bytes per item for 3 and 4,
      // four bytes for 17 and 20.
      size_t quantity = n * 8;
      if (function == 3 || function == 4) quantity = n / 2;
      if (function == 17 || function == 20) quantity = n / 4;
      // Bit replies are padded to whole bytes, so their quantity cannot be compared: 10 coils come
      // back as 2 bytes, counted as 16.
      const bool words = function != 1 && function != 2;
      if ((words && quantity != pending_quantity) || f.size() < n + 3) {
        reason = "#Length# ";
        return TModbusReply::kIgnored;
      }
      record.Quantity = uint16_t(quantity);
      record.Data.assign(f.begin() + 3, f.begin() + 3 + long(n));
      code = 0;
      return TModbusReply::kDone;
    }
    case 5: case 6:
    case 15: case 16:
      if (f.size() < 6) {
        reason = "#Length# ";
        return TModbusReply::kIgnored;
      }
      record.Address = WordAt(f, 2);
      if (function == 5 || function == 6) {
        record.Quantity = 1;
        record.Data.assign(f.begin() + 4, f.begin() + 6);
      } else {
        record.Quantity = WordAt(f, 4);
      }
      code = 1;
      return TModbusReply::kDone;
    default:
      reason = "#Rejected# ";
      return TModbusReply::kRejected;
  }
}

// Checks only that the fields are present; ranges are left to ModbusRequestQuantityValid. Unit and
// Function may already be set when it returns false.
bool ParseModbusRequest(std::span<const uint8_t> f, TModbusExchange& record, std::string& reason) {
  reason.clear();
  if (f.size() < 2) {
    reason = "#Length# ";
    return false;
  }
  const uint8_t function = f[1];
  record.Unit = f[0];
  record.Function = function;
  record.Data.clear();
  switch (function) {
    case 1: case 2: case 3: case 4: case 17: case 20:
    case 5: case 6:
      if (f.size() < 6) {
        reason = "#Length# ";
        return false;
      }
      record.Address = WordAt(f, 2);
      // A single write has no quantity field; bytes 4 and 5 are the value itself.
      if (function == 5 || function == 6) {
        record.Quantity = 1;
        record.Data.assign(f.begin() + 4, f.begin() + 6);
      } else {
        record.Quantity = WordAt(f, 4);
      }
      return true;
    case 15: case 16: {
      // The first test ensures the count byte exists before the second reads it.
      if (f.size() < 7 || f.size() < size_t(f[6]) + 7) {
        reason = "#Length# ";
        return false;
      }
      record.Address = WordAt(f, 2);
      record.Quantity = WordAt(f, 4);
      record.Data.assign(f.begin() + 7, f.begin() + 7 + f[6]);
      return true;
    }
    default:
      reason = "#Unknown# ";
      return false;
  }
}

// The upper limits keep the data within a one-byte count: 2000 bits or 125 registers are 250
// bytes, 63 four-byte items 252.
bool ModbusRequestQuantityValid(const TModbusExchange& r) {
  const size_t q = r.Quantity;
  switch (r.Function) {
    case 1: case 2: return q >= 1 && q <= 2000;
    case 3: case 4: return q >= 1 && q <= 125;
    case 17: case 20: return q >= 1 && q <= 63;
    case 5:
      // A coil is switched by FF00 (on) or 0000 (off), nothing else.
      return r.Data.size() == 2 && r.Data[1] == 0 && (r.Data[0] == 0xFF || r.Data[0] == 0);
    case 6: return r.Data.size() == 2;
    // Rounds up to whole bytes: 10 coils need (10 + 7) / 8 = 2. This also ties the quantity to the
    // byte count, which the parser does not compare.
    case 15: return q >= 1 && q <= 1968 && r.Data.size() == (q + 7) / 8;
    case 16: return q >= 1 && q <= 123 && r.Data.size() == 2 * q;
    default: return false;
  }
}
