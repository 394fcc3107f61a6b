/*
 * Converts between the bytes and text lines of a field bus exchange and plain structs; the one
 * piece of shared data is a constant type table. An answer goes through PelmoReplyHeader first,
 * which cuts the header off so that payload decoders can count offsets from 0; HubAnswerToReply
 * rebuilds a hub's text line into that same layout. Payload decoders accept exact sizes and return
 * false otherwise, while the integer readers under them return 0 when the input is too short.
 * Builders append in wire order, so the order of their calls is the layout.
 */
#include "fieldbus/sensors/sensor_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/lib/number_text.h"

namespace {

struct TTypeRow {
  uint32_t Key;
  int32_t ClassId;
  uint32_t Label;
};

// Row i belongs to type code i + 1, so moving a row renumbers the types. Keys and class ids are
// not in sorted order, which is why both lookups scan.
constexpr TTypeRow kTypes[kPelmoTypeCount] = {
    {0xFFFF4359, 147, kTextPelmoType1}, {0xFFFF4357, 152, kTextPelmoType2},
    {0xFFFF4358, 150, kTextPelmoType3}, {0xFFFF4356, 151, kTextPelmoType4},
    {0xFFFF4355, 153, kTextPelmoType5}, {0xFFFF4561, 158, kTextPelmoType6},
    {0xFFFF4560, 159, kTextPelmoType7},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void PutHex(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 15]);
}

// The low 16 bits reach 65535 at most, so the text never exceeds five digits and the padding count
// cannot wrap. 7 gives 00007.
std::string Five(uint32_t value) {
  std::string text = std::to_string(value & 0xFFFF);
  return std::string(5 - text.size(), '0') + text;
}

}  // namespace

// ---- Types ----------------------------------------------------------------------

uint8_t PelmoTypeOfKey(uint32_t key) {
  for (uint8_t i = 0; i < kPelmoTypeCount; ++i) {
    if (kTypes[i].Key == key) return uint8_t(i + 1);
  }
  return 0;
}

uint32_t PelmoKeyOfType(uint8_t code) {
  return code >= 1 && code <= kPelmoTypeCount ? kTypes[code - 1].Key : 0;
}

int32_t PelmoClassIDOfType(uint8_t code) {
  return code >= 1 && code <= kPelmoTypeCount ? kTypes[code - 1].ClassId : 0;
}

uint8_t PelmoTypeOfClassID(int32_t id) {
  for (uint8_t i = 0; i < kPelmoTypeCount; ++i) {
    if (kTypes[i].ClassId == id) return uint8_t(i + 1);
  }
  return 0;
}

uint32_t PelmoTypeLabelId(uint8_t code) {
  return code >= 1 && code <= kPelmoTypeCount ? kTypes[code - 1].Label : 0;
}

// ---- Little-endian ----------------------------------------------------------------

uint32_t PelmoU32(std::string_view b, size_t at) {
  if (at + 4 > b.size()) return 0;
  // Each char goes through uint8_t first: where char is signed, a byte such as 0xFF would
  // otherwise extend its sign over the higher bytes.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t PelmoU16(std::string_view b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

void PelmoPutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PelmoPutU16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

int64_t PelmoInt40(std::string_view b, size_t at) {
  if (at + 5 > b.size()) return 0;
  uint64_t v = 0;
  for (int i = 4; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  // Copies the sign in bit 39 into bits 40 to 63. Bytes 00 00 00 00 80 assemble to 0x8000000000
  // and become -549755813888.
  if ((v & (uint64_t{1} << 39)) != 0) v |= ~((uint64_t{1} << 40) - 1);
  return int64_t(v);
}

void PelmoPutInt40(std::string& out, int64_t value) {
  const uint64_t v = uint64_t(value);
  for (int i = 0; i < 5; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

float PelmoFinite(std::string_view b, size_t at) {
  const uint32_t bits = PelmoU32(b, at);
  if ((bits & 0x7F800000u) == 0x7F800000u) return 0.0f;
  return std::bit_cast<float>(bits);
}

// ---- Reply header --------------------------------------------------------------------

bool PelmoReplyHeader(std::string& buffer, bool check, int32_t expected, uint8_t& status,
                      uint32_t* serial) {
  status = 0;
  if (buffer.empty()) return false;
  status = uint8_t(buffer[0]) & 0x0F;
  // Must be read before the erase. With fewer than 6 bytes in the buffer this is 0, which the
  // check below accepts like a received zero serial.
  const uint32_t received = PelmoU32(buffer, 2);
  buffer.erase(0, std::min(buffer.size(), kPelmoReplyHeader));
  if (serial != nullptr) *serial = received;
  // Compared as unsigned, so a negative expected matches a serial with the top bit set. On a
  // mismatch the header is already gone from the buffer.
  if (check && received != 0) return received == uint32_t(expected);
  return true;
}

std::string PelmoReplyBytes(uint8_t status, uint32_t serial, std::string_view payload) {
  std::string out;
  out.push_back(char(status));
  // The count covers the serial and the payload: 2 payload bytes give 6. A payload of 251 gives
  // 255, the largest count one byte holds.
  out.push_back(char((payload.size() + 4) & 0xFF));
  PelmoPutU32(out, serial);
  out.append(payload);
  return out;
}

bool PelmoDecodeIdentity(std::string_view payload, TPelmoIdentity& out) {
  out = {};
  if (payload.size() == 4) {
    out.Serial = PelmoU32(payload, 0);
    out.TypeKey = PelmoKeyOfType(1);
    return true;
  }
  if (payload.size() != 24) return false;
  out.Serial = PelmoU32(payload, 0);
  out.Version = PelmoU32(payload, 4);
  out.TypeKey = PelmoU32(payload, 8);
  return true;
}

std::string PelmoIdentityBytes(const TPelmoIdentity& identity) {
  std::string out;
  PelmoPutU32(out, identity.Serial);
  PelmoPutU32(out, identity.Version);
  PelmoPutU32(out, identity.TypeKey);
  out.append(12, '\0');
  return out;
}

std::string PelmoVersionText(uint32_t v) {
  // Each part is one 4-bit digit: 0x123A splits into 1, 2, 3 and stage 10, giving 1.2.3 Alpha.
  // Stages other than 10 and 11 add no text.
  std::string text = std::to_string((v >> 12) & 15) + "." + std::to_string((v >> 8) & 15) + "." +
                     std::to_string((v >> 4) & 15);
  if ((v & 15) == 10) text += " Alpha";
  if ((v & 15) == 11) text += " Beta";
  return text;
}

// ---- Current sensors -------------------------------------------------------------------

std::string OvConfigPayload(const TOvConfig& c) {
  std::string out;
  PelmoPutU32(out, uint32_t(c.Time));
  out.push_back(char(c.SectorType));
  out.push_back(char(c.PhaseCount));
  PelmoPutU32(out, 0);
  // Bit 1 is the reset flag and bits 2 to 7 the mode; the mask keeps a mode above 63 from running
  // past the byte. Reset with mode 1 gives 0x06.
  out.push_back(char((c.ResetStats ? 0x02 : 0) | ((c.Mode & 0x3F) << 2)));
  out.push_back(char(c.Range));
  return out;
}

bool OvDecodeConfig(std::string_view payload, TOvIndicators& out) {
  if (payload.size() != kOvConfigAnswer) return false;
  for (size_t i = 0; i < kOvIndicatorCount; ++i) out.Values[i] = PelmoU32(payload, 4 * i);
  out.PhaseStatus = PelmoU16(payload, 28);
  return true;
}

uint8_t OvMeasureRequest(uint32_t firmware) {
  return PelmoVersionLevel(firmware) < kOvFullMeasureFirmware ? 5 : 0;
}

bool OvDecodeMeasure(std::string_view payload, uint32_t firmware, TOvMeasure& out) {
  const bool with_quality = PelmoVersionLevel(firmware) >= kOvQualityFirmware;
  // The nine 5-byte counters fill offsets 1 to 45 and the nineteen singles 46 to 121; the quality
  // byte at 122 exists only in the longer form. A refused answer leaves out as it was.
  if (payload.size() != (with_quality ? kOvMeasureAnswer : kOvMeasureAnswer - 1)) return false;
  for (size_t i = 0; i < 9; ++i) out.Counters[i] = double(PelmoInt40(payload, 1 + 5 * i));
  for (size_t i = 0; i < 19; ++i) out.Values[i] = PelmoFinite(payload, 46 + 4 * i);
  out.Quality = with_quality ? uint8_t(payload[122]) : 0;
  return true;
}

void OvMakeRecord(const TOvMeasure& m, uint16_t phase_status, TEnergyRecord& r) {
  // Needed because the totals are summed with += and a reused record would carry over old sums.
  r = {};
  r.Quality = m.Quality;
  r.Status = phase_status;
  r.Frequency = m.Values[18];
  for (size_t p = 0; p < 3; ++p) {
    // Values holds voltage and current pairs at 0 to 5, three powers per phase at 6 to 14 and the
    // cosines at 15 to 17. Phase index 1 thus takes its voltage from 2 and its active power from
    // 9.
    TEnergyPhaseBlock& b = r.Phases[p];
    b.ActiveEnergy = m.Counters[3 * p];
    b.ReactiveEnergy = m.Counters[3 * p + 1];
    b.ApparentEnergy = m.Counters[3 * p + 2];
    b.Voltage = m.Values[2 * p];
    b.Current = m.Values[2 * p + 1];
    b.ActivePower = m.Values[6 + 3 * p];
    b.ReactivePower = m.Values[6 + 3 * p + 1];
    b.ApparentPower = m.Values[6 + 3 * p + 2];
    b.CosPhi = m.Values[15 + p];
    r.TotalCurrent += b.Current;
    r.TotalEnergy[0] += b.ActiveEnergy;
    r.TotalEnergy[1] += b.ReactiveEnergy;
    r.TotalEnergy[2] += b.ApparentEnergy;
    r.TotalPower[0] += b.ActivePower;
    r.TotalPower[1] += b.ReactivePower;
    r.TotalPower[2] += b.ApparentPower;
  }
}

uint16_t OvPresetRegister(int entry) {
  const int e = std::clamp(entry, 1, 9) - 1;
  const int p = e / 3 + 1;
  const int c = e % 3;
  return uint16_t(0xE400 + 6 * c + p - 1);
}

std::string OvPresetPayload(int entry, double value) {
  std::string out;
  PelmoPutU16(out, OvPresetRegister(entry));
  // The limits stay inside the signed 40-bit range of about 5.497e11, so PelmoPutInt40 loses
  // nothing. An infinity is cut to a limit here and does not become 0.
  const double t = std::trunc(std::clamp(value, -5.4e11, 5.4e11));
  PelmoPutInt40(out, std::isfinite(t) ? int64_t(t) : 0);
  return out;
}

// ---- Room sensors ------------------------------------------------------------------------

bool RoomDecodeAnswer(int model, std::string_view payload, TRoomAnswer& out) {
  out = {};
  // Zero marks an unknown model. Each model puts one more byte in front of the temperature, which
  // therefore starts at 2, 3 or 4.
  const size_t want = model == 105 ? 6 : model == 106 ? 7 : model == 107 ? 8 : 0;
  if (want == 0 || payload.size() != want) return false;
  out.Format = uint8_t(payload[1]);
  if (model == 105) {
    out.Temp = PelmoFinite(payload, 2);
  } else if (model == 106) {
    out.Shift = uint8_t(payload[2]) & 7;
    out.Temp = PelmoFinite(payload, 3);
  } else {
    out.Shift = uint8_t(payload[2]) & 7;
    out.Fan = uint8_t(payload[3]) & 7;
    out.Temp = PelmoFinite(payload, 4);
  }
  return true;
}

uint8_t RoomShiftByte(int32_t value, uint8_t mark, bool force) {
  // The clamped value plus 2 is 0 to 4 and so stays clear of the mark bits. Value 5 with mark 1
  // gives 4 | 0x10 = 0x14.
  return uint8_t((std::clamp(value, -2, 2) + 2) | ((mark & 7) << 4) | (force ? 0x80 : 0));
}

uint8_t RoomFanByte(int32_t value, uint8_t mark, bool force) {
  return uint8_t((std::clamp(value, -1, 3) + 1) | ((mark & 7) << 4) | (force ? 0x80 : 0));
}

// ---- Firmware lines ----------------------------------------------------------------------

bool FirmwareNextLine(std::string_view image, size_t& position, std::string& line) {
  line.clear();
  if (position >= image.size()) return false;
  const size_t end = image.find('\n', position);
  const size_t stop = end == std::string_view::npos ? image.size() : end;
  for (size_t i = position; i < stop; ++i) {
    // Characters beyond 255 are lost, not carried into the next line, since position moves past
    // the whole line.
    if (image[i] != '\r' && line.size() < 255) line.push_back(image[i]);
  }
  position = end == std::string_view::npos ? image.size() : end + 1;
  return true;
}

bool FirmwareHexField(std::string_view line, size_t first, size_t count, uint32_t& out) {
  out = 0;
  if (first < 1 || count > 8 || first - 1 + count > line.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const int d = HexValue(line[first - 1 + i]);
    if (d < 0) return false;
    out = (out << 4) | uint32_t(d);
  }
  return true;
}

bool FirmwareLineOpens(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = line[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool FirmwareImageSound(std::string_view image) {
  if (image.empty()) return false;
  size_t length = 0;
  for (char c : image) {
    if (c == '\n') {
      length = 0;
      continue;
    }
    if (c == '\r') continue;
    const uint8_t u = uint8_t(c);
    if (u < 0x20 || u == 0x7F) return false;
    // The same limit as in FirmwareNextLine, which does not count carriage returns either, so an
    // image accepted here has no line cut there.
    if (++length > 255) return false;
  }
  return true;
}

// ---- Hub lines ---------------------------------------------------------------------------

std::string HubRequestLine(uint8_t channel, int32_t serial, uint8_t command,
                           std::string_view payload) {
  // Unsigned, so that the shift by 16 brings in zeros. The low half is written first: 0x00020001
  // becomes 00001-00002.
  const uint32_t s = uint32_t(serial);
  std::string line = "CPT! " + std::to_string(channel) + " " + Five(s) + "-" + Five(s >> 16) + " ";
  line.push_back("0123456789ABCDEF"[command & 0x0F]);
  line.push_back(' ');
  if (command == 5) {
    line.append(payload);
  } else {
    for (char c : payload) PutHex(line, uint8_t(c));
  }
  line.push_back('\r');
  return line;
}

bool HubAnswerToReply(std::string_view line, uint8_t channel, std::string& reply) {
  // Cleared first so that each early return leaves it empty. line must therefore not be a view of
  // reply.
  reply.clear();
  std::string clean;
  clean.reserve(line.size());
  for (char c : line) {
    if (uint8_t(c) >= 0x20) clean.push_back(c);
  }
  std::string_view rest = clean;
  // Takes the next word off the front of rest, which views clean, so clean must stay unchanged
  // from here on. At the end it returns an empty word, which the checks and the payload loop below
  // rely on.
  auto word = [&rest]() {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view w = rest.substr(0, end);
    rest.remove_prefix(end);
    return w;
  };
  if (!FirmwareLineOpens(word(), "CPT=")) return false;
  const std::string_view ch = word();
  if (ch.empty() || ch.size() > 3 || !std::all_of(ch.begin(), ch.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      DigitsToInt(ch) != channel) {
    return false;
  }
  // The serial: "lllll-hhhhh" or a plain number.
  const std::string_view serial_text = word();
  if (serial_text.empty()) return false;
  const uint32_t serial = TextToSerial(serial_text);
  const std::string_view status_text = word();
  if (status_text.empty() || status_text.size() > 2) return false;
  uint32_t status = 0;
  if (!FirmwareHexField(status_text, 1, status_text.size(), status)) return false;
  std::string payload;
  for (std::string_view hex = word(); !hex.empty(); hex = word()) {
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      payload.push_back(char(hi << 4 | lo));
      // Tested per byte, so an overlong line stops at byte 252. The limit of 251 is what keeps the
      // length in PelmoReplyBytes within one byte.
      if (payload.size() > kHubPayloadMax) return false;
    }
  }
  reply = PelmoReplyBytes(uint8_t(status), serial, payload);
  return true;
}
