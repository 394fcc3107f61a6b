/*
 * Turns a gateway's bytes into telegrams, and builds the frames and trace texts for the other
 * direction. ESP3 bytes pass through a state machine that holds a packet until its last check byte
 * and then decodes it; ESP2 bytes gather in a string that the caller keeps between calls. Both
 * paths fill the same telegram structure, and only when they report Done, so More and Bad leave
 * the caller's telegram untouched. The repetition filter can therefore compare telegrams whichever
 * protocol they came by.
 */
#include "meters/enocean/enocean_frame.h"

#include <array>

#include "kernel/lib/number_text.h"

namespace {

// Each entry is the CRC of one byte value, found by eight shift steps. For 0x01, seven plain
// shifts give 0x80; the eighth pushes the top bit out and leaves 0x07.
constexpr std::array<uint8_t, 256> MakeCrc8Table() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    table[static_cast<size_t>(i)] = crc;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kCrc8Table = MakeCrc8Table();

// Reads four bytes unchecked, so the span must hold at least four.
uint32_t BigEndian32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The radio telegram of an ESP3 packet of type 1: RORG, payload, sender, status.
EEnOceanFeed DecodeRadio(std::span<const uint8_t> data, std::span<const uint8_t> optional,
                         TEnOceanTelegram& out) {
  // The level sits at offset 5, behind one sub-telegram byte and four destination bytes. Shorter
  // optional data leaves it at 0.
  out.radioLevel = optional.size() >= 6 ? optional[5] : 0;
  size_t payload = 0;
  switch (out.type) {
    case kEnOceanRps:
    case kEnOcean1bs: payload = 1; break;
    case kEnOcean4bs: payload = 4; break;
    case kEnOceanVld:
    case kEnOceanUte:
      // A variable payload carries no length of its own: it is what remains after RORG, four
      // sender bytes and status. Asking for 7 bytes first keeps the unsigned subtraction from
      // wrapping. 9 data bytes give a payload of 3.
      if (data.size() < 7) return EEnOceanFeed::Bad;
      payload = data.size() - 6;
      if (payload > kEnOceanVarDataMax) return EEnOceanFeed::Bad;
      break;
    default: return EEnOceanFeed::Bad;
  }
  // A packet shorter than its RORG needs is not read past its end.
  if (data.size() < 1 + payload + 5) return EEnOceanFeed::Bad;
  const auto body = data.subspan(1, payload);
  if (out.type == kEnOceanVld || out.type == kEnOceanUte)
    out.varData.assign(body.begin(), body.end());
  else if (payload == 1)
    out.data = static_cast<uint32_t>(body[0]) << 24;
  else
    out.data = BigEndian32(body);
  // Counted from the front, not from the end: for 4BS the sender starts at offset 5 and the status
  // is at 9, and any surplus bytes behind them are ignored.
  out.senderId = BigEndian32(data.subspan(1 + payload, 4));
  out.status = data[1 + payload + 4];
  return EEnOceanFeed::Done;
}

}  // namespace

uint8_t EnOceanCrc8(std::span<const uint8_t> bytes) {
  uint8_t crc = 0;
  for (uint8_t b : bytes) crc = kCrc8Table[crc ^ b];
  return crc;
}

// Over a whole telegram the sum includes A5 + 5A = 0xFF, which lowers the low byte by one; plusOne
// cancels that and leaves the sum of the bytes from offset 2 on. A5 5A 0B 07 adds up to 0x111, so
// the result is 0x11 without plusOne and 0x12 with it.
uint8_t EnOceanESP2Checksum(bool plusOne, std::span<const uint8_t> bytes) {
  uint32_t sum = plusOne ? 1 : 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

bool EnOceanIs4bs(uint8_t type) { return type == kEnOcean4bs || type == kEnOceanEsp24bs; }

// Address byte and radio level are not compared, since they may differ between two receptions of
// one telegram.
bool EnOceanSameTelegram(const TEnOceanTelegram& a, const TEnOceanTelegram& b) {
  const bool sameType = a.type == b.type || (EnOceanIs4bs(a.type) && EnOceanIs4bs(b.type));
  return sameType && a.senderId == b.senderId && a.data == b.data &&
         (a.status & 0xF0) == (b.status & 0xF0) && a.varData == b.varData;
}

bool EnOceanIsTeachInQuery(const TEnOceanTelegram& telegram) {
  return EnOceanIs4bs(telegram.type) && (telegram.Db(0) & 0xF8) == 0x80;
}

void TEnOceanEsp3Reader::Reset() {
  buffer_.clear();
  state_ = 1;
}

EEnOceanFeed TEnOceanEsp3Reader::Feed(uint8_t byte, uint64_t nowMs, TEnOceanTelegram& out) {
  // Checked before the byte is used, so a late byte falls into state 1 and can itself be the sync
  // byte. The subtraction is unsigned: a clock that runs backwards inside a packet also drops it.
  if (state_ != 1 && nowMs - lastByteMs_ > kByteGapMs) state_ = 1;
  lastByteMs_ = nowMs;
  switch (state_) {
    case 1:
      // The buffer is refilled only here, which is why a failed packet stays readable through
      // Held() while the reader waits for the next sync byte.
      if (byte == 0x55) {
        buffer_.assign(1, byte);
        state_ = 2;
      }
      return EEnOceanFeed::More;
    case 2:
      buffer_.push_back(byte);
      if (buffer_.size() == 5) state_ = 3;
      return EEnOceanFeed::More;
    case 3: {
      const uint8_t crc = EnOceanCrc8(std::span(buffer_).subspan(1, 4));
      buffer_.push_back(byte);
      // A wrong header CRC reports More, not Bad, because a stray 0x55 in the stream looks like a
      // packet start. The bytes already taken are not searched again for a sync byte.
      if (crc != byte) {
        state_ = 1;
        return EEnOceanFeed::More;
      }
      dataLength_ = static_cast<uint16_t>(buffer_[1] << 8 | buffer_[2]);
      optionalLength_ = buffer_[3];
      // The 6 covers sync, four header bytes and CRC8H. 249 data bytes without optional data just
      // fit in 255; 250 are refused before any of them is stored.
      if (6u + dataLength_ + optionalLength_ > kMaxBytes) {
        state_ = 1;
        return EEnOceanFeed::More;
      }
      // Empty sections are skipped, since states 4 and 5 store a byte before they compare lengths
      // and would otherwise take one too many.
      state_ = dataLength_ > 0 ? 4 : (optionalLength_ > 0 ? 5 : 6);
      return EEnOceanFeed::More;
    }
    case 4:
      buffer_.push_back(byte);
      if (buffer_.size() == 6u + dataLength_) state_ = optionalLength_ > 0 ? 5 : 6;
      return EEnOceanFeed::More;
    case 5:
      buffer_.push_back(byte);
      if (buffer_.size() == 6u + dataLength_ + optionalLength_) state_ = 6;
      return EEnOceanFeed::More;
    default:
      // Back to state 1 before the check, so the next packet can start whether this one passes or
      // not. The final CRC goes to lastCrc_ and not into the buffer.
      state_ = 1;
      lastCrc_ = byte;
      return Complete(byte, out);
  }
}

// Splits the held bytes behind the 6-byte header by the lengths that Feed read from it. A valid
// CRC is not enough for Done: empty data, another packet type or an undecodable radio telegram
// still gives Bad.
EEnOceanFeed TEnOceanEsp3Reader::Complete(uint8_t crc, TEnOceanTelegram& out) const {
  const auto body = std::span(buffer_).subspan(6);
  if (EnOceanCrc8(body) != crc) return EEnOceanFeed::Bad;
  const auto data = body.first(dataLength_);
  const auto optional = body.subspan(dataLength_);
  TEnOceanTelegram t;
  if (data.empty()) return EEnOceanFeed::Bad;
  t.type = data[0];
  EEnOceanFeed result = EEnOceanFeed::Bad;
  if (PacketType() == kEnOceanPacketRadio) {
    result = DecodeRadio(data, optional, t);
  } else if (PacketType() == kEnOceanPacketResponse) {
    // A response has its return code in both type and data. Only a response of exactly 5 data
    // bytes, code plus four ID bytes, fills senderId; otherwise it stays 0.
    t.data = data[0];
    if (data.size() == 5) t.senderId = BigEndian32(data.subspan(1, 4));
    result = EEnOceanFeed::Done;
  }
  if (result == EEnOceanFeed::Done) out = std::move(t);
  return result;
}

// The buffer's length is the reader's whole state: 0 waits for A5, 1 for 5A, 2 to 12 collect, and
// at 13 the incoming byte is the sum. The caller must pass the same buffer for one stream.
EEnOceanFeed EnOceanFeedESP2Byte(bool plusOne, uint8_t byte, std::string& buffer, bool stc,
                                 TEnOceanTelegram& out) {
  if (buffer.size() >= kEnOceanEsp2Size) buffer.clear();  // a caller's stale buffer
  if (buffer.empty()) {
    if (byte == 0xA5) buffer.push_back(static_cast<char>(byte));
    return EEnOceanFeed::More;
  }
  if (buffer.size() == 1) {
    if (byte == 0x5A)
      buffer.push_back(static_cast<char>(byte));
    else
      buffer.clear();
    return EEnOceanFeed::More;
  }
  if (buffer.size() < kEnOceanEsp2Size - 1) {
    buffer.push_back(static_cast<char>(byte));
    return EEnOceanFeed::More;
  }
  std::array<uint8_t, kEnOceanEsp2Size - 1> b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(buffer[i]);
  // Emptied before the sum is tested, so both outcomes leave the buffer ready for the next
  // telegram. The sum byte itself is never stored.
  buffer.clear();
  if (EnOceanESP2Checksum(plusOne, b) != byte) return EEnOceanFeed::Bad;
  TEnOceanTelegram t;
  t.addressByte = b[2];
  t.type = b[3];
  t.radioLevel = 255;
  // These types carry their one data byte last on the wire. Reversing puts it in bits 24-31, where
  // the ESP3 decoder puts it too: 00 00 00 30 becomes 0x30000000.
  const bool reversed = t.type == kEnOceanRps || t.type == kEnOcean1bs || (stc && t.type == kEnOceanEsp21bs);
  t.data = reversed ? BigEndian32(std::array<uint8_t, 4>{b[7], b[6], b[5], b[4]}) : BigEndian32(std::span(b).subspan(4, 4));
  t.senderId = BigEndian32(std::span(b).subspan(8, 4));
  t.status = b[12];
  out = std::move(t);
  return EEnOceanFeed::Done;
}

std::vector<uint8_t> EnOceanHexToBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(HexPairToByte(text.substr(i, 2)));
  return bytes;
}

std::string EnOceanBytesToHex(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) text += IntToHexText(b, 2);
  return text;
}

std::string EnOceanHexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += '|';
    text += IntToHexText(b, 2);
  }
  return text;
}

// The length fields have 16 bits for data and 8 for optional data, so callers must stay within
// 65535 and 255 bytes. CRC8H is appended before the data because its offset is fixed at 5.
std::vector<uint8_t> EnOceanEsp3Packet(uint8_t packetType, std::span<const uint8_t> data,
                                       std::span<const uint8_t> optional) {
  std::vector<uint8_t> out{0x55, static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size()),
                           static_cast<uint8_t>(optional.size()), packetType};
  out.push_back(EnOceanCrc8(std::span(out).subspan(1, 4)));
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), optional.begin(), optional.end());
  out.push_back(EnOceanCrc8(std::span(out).subspan(6)));
  return out;
}

std::vector<uint8_t> EnOceanEsp3BaseIdQuery() {
  const uint8_t command = kEnOceanCoReadIdBase;
  return EnOceanEsp3Packet(kEnOceanPacketCommand, std::span(&command, 1), {});
}

std::vector<uint8_t> EnOceanEsp2BaseIdQuery(bool serial, uint8_t addressByte) {
  // The last byte is the ready-made sum: AB + 58 = 0x103, low byte 0x03. A change to the header or
  // the type needs a new one.
  std::vector<uint8_t> out{0xA5, 0x5A, 0xAB, 0x58, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03};
  if (serial) out.push_back(addressByte);
  return out;
}

// Yields 10 data bytes (type, four data, four sender, status 0) and 7 optional bytes around the
// destination, so the header always reads 00 0A 07 01.
std::vector<uint8_t> EnOceanEsp3Answer(std::span<const uint8_t, 5> typeAndData, uint32_t senderId,
                                       uint32_t destinationId) {
  std::vector<uint8_t> data(typeAndData.begin(), typeAndData.end());
  AppendBigEndian32(data, senderId);
  data.push_back(0x00);
  std::vector<uint8_t> optional{0x01};
  AppendBigEndian32(optional, destinationId);
  optional.push_back(0xFF);
  optional.push_back(0x00);
  return EnOceanEsp3Packet(kEnOceanPacketRadio, data, optional);
}

std::vector<uint8_t> EnOceanEsp2Answer(std::span<const uint8_t, 5> typeAndData, uint32_t senderId,
                                       bool serial, uint8_t addressByte) {
  std::vector<uint8_t> out{0xA5, 0x5A, 0x6B};
  // Byte by byte: gcc's optimised build takes a range insert into this
  // three-byte vector for a copy out of bounds.
  for (const uint8_t b : typeAndData) out.push_back(b);
  AppendBigEndian32(out, senderId);
  out.push_back(0x00);
  // The standard sum is sent whatever sum is expected on reception. The address byte is added
  // afterwards and is not part of it.
  out.push_back(EnOceanESP2Checksum(true, out));
  if (serial) out.push_back(addressByte);
  return out;
}

std::string EnOceanESP2TraceText(const TEnOceanTelegram& telegram, uint8_t checksum) {
  return "Add=$" + IntToHexText(telegram.addressByte, 2) + " Type=$" + IntToHexText(telegram.type, 2) +
         " Data=$" + IntToHexText(telegram.data, 8) + " ID=$" + IntToHexText(telegram.senderId, 8) +
         " Status=$" + IntToHexText(telegram.status, 2) + " Chk=$" + IntToHexText(checksum, 2);
}

std::string EnOceanEsp3RadioTraceText(const TEnOceanTelegram& telegram, uint8_t crc) {
  std::string text = "RSSI=" + std::to_string(-static_cast<int>(telegram.radioLevel)) + " Type=$" +
                     IntToHexText(telegram.type, 2);
  // VLD and UTE print the payload at its own length and leave out the status; the other types
  // print data as eight digits.
  if (telegram.type == kEnOceanVld || telegram.type == kEnOceanUte) {
    text += " Data=$" + EnOceanBytesToHex(std::span(reinterpret_cast<const uint8_t*>(telegram.varData.data()),
                                                    telegram.varData.size()));
    text += " ID=$" + IntToHexText(telegram.senderId, 8);
  } else {
    text += " Data=$" + IntToHexText(telegram.data, 8) + " ID=$" + IntToHexText(telegram.senderId, 8) +
            " Status=$" + IntToHexText(telegram.status, 2);
  }
  return text + " Chk=$" + IntToHexText(crc, 2);
}

std::string EnOceanResponseTraceText(const TEnOceanTelegram& telegram) {
  static constexpr const char* kNames[] = {"Ok",          "Error",           "Not supported", "Wrong param",
                                           "Operation denied", "Lock set", "Buffer to small", "No free buffer"};
  // The low byte of data picks the name. Codes from 8 up have none and are printed in hex, so 9
  // gives "Response=$09".
  const uint8_t code = static_cast<uint8_t>(telegram.data);
  std::string text = code < 8 ? std::string("Response=") + kNames[code] : "Response=$" + IntToHexText(code, 2);
  if (telegram.senderId != 0) text += " ID=$" + IntToHexText(telegram.senderId, 8);
  return text;
}

std::string EnOceanSentTraceText(std::span<const uint8_t, 5> typeAndData, uint32_t senderId, uint8_t crc) {
  return "Type=$" + IntToHexText(typeAndData[0], 2) + " Data=$" + EnOceanBytesToHex(typeAndData.subspan(1)) +
         " ID=$" + IntToHexText(senderId, 8) + " Status=$00 Chk=$" + IntToHexText(crc, 2);
}

// A dropped repetition does not renew lastSecond_, so the window runs from the last accepted
// telegram. Only that one is remembered: a different telegram in between lets the first one
// through again. any_ keeps a zeroed first telegram from matching the zeroed last_.
bool TEnOceanRepeatFilter::Accept(const TEnOceanTelegram& telegram, uint32_t uptimeS) {
  if (any_ && EnOceanSameTelegram(telegram, last_) && uptimeS - lastSecond_ <= kWindowS) return false;
  last_ = telegram;
  lastSecond_ = uptimeS;
  any_ = true;
  return true;
}
