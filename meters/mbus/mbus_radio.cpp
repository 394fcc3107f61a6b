/*
 * Turns the radio parts of M-Bus responses into readable records: it recognises and decrypts
 * telegrams, then splits the decoded bytes into fields. For forwarded records, MBusRadioFrameKind
 * answers 3 when MBusDecryptForwarded applies; a listed meter's body goes through
 * MBusRadioDecryptTryKeys, and a MakerBlock result is what MBusDecodeRadioCiBlock expects. Both
 * decryptions seed TMBusKeystream by XORing clear header bytes with the key's two words, so those
 * bytes must arrive unchanged. Decryption overwrites its input even when the check fails. The
 * decoders number fields consecutively from first_number and pass them to a callback, keeping
 * nothing between calls.
 */
#include "meters/mbus/mbus_radio.h"

#include <algorithm>

#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_tables.h"
#include "meters/mbus/mbus_texts.h"

namespace {

constexpr uint8_t kCiShortHeader = 0x7A;
constexpr uint8_t kCiMakerFirst = 0xA0;
constexpr uint8_t kCiMakerLast = 0xA7;
constexpr size_t kBodyData = 5;
// Encrypted data starts at 5, so the first keystream run covers only offsets 5 to 14; later runs
// cover 15 to 30, 31 to 46 and so on.
constexpr size_t kRestartFirst = 15;
constexpr size_t kRestartEvery = 16;
constexpr uint8_t kMakerCheck = 0x4B;
// Twelve header bytes, then a first record of six: 0x0C, 0x78 and four value bytes, which stay in
// clear.
constexpr size_t kForwardedData = 18;

uint32_t Be32(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | d;
}

// Data too short to hold the pattern counts as a mismatch, so callers can probe high offsets
// without checking the size first.
bool At(std::span<const uint8_t> data, size_t at, std::initializer_list<uint8_t> bytes) {
  if (at + bytes.size() > data.size()) return false;
  return std::equal(bytes.begin(), bytes.end(), data.begin() + std::ptrdiff_t(at));
}

// One of the two receivers whose first records are fixed, then "PRIOS100".
int FixedLayout(std::span<const uint8_t> d) {
  // The bytes between the probed offsets (21 to 23, for instance) are record values and are free
  // to vary.
  if (!(At(d, 18, {0x03, 0xFD, 0x2C}) && At(d, 24, {0x42, 0xFD, 0x62}) && At(d, 29, {0x02, 0xFD, 0x24}) &&
        At(d, 34, {0x01, 0xFD, 0x6F}) && At(d, 38, {0x02, 0xFD, 0x17})))
    return 0;
  static constexpr std::initializer_list<uint8_t> kName = {'P', 'R', 'I', 'O', 'S', '1', '0', '0'};
  if (At(d, 43, {0x0F}) && At(d, 44, kName)) return 1;
  if (At(d, 43, {0x01, 0xFD, 0x0F}) && At(d, 47, {0x0F}) && At(d, 48, kName)) return 2;
  return 0;
}

// Text is cut to 63 characters and the value bytes are copied, so the record does not depend on
// the caller's buffer. An empty span gives a record of length 0.
MBusRecord BinaryField(std::string description, std::string_view unit, double scale, uint8_t point_kind,
                       std::span<const uint8_t> value) {
  MBusRecord r;
  r.description = description.substr(0, 63);
  r.unit.assign(unit.substr(0, 63));
  r.scale = scale;
  r.value_kind = EMBusValueKind::Binary;
  r.point_kind = point_kind;
  r.length = uint16_t(value.size());
  r.value.assign(value.begin(), value.end());
  return r;
}

MBusRecord DateField(std::span<const uint8_t> value) {
  MBusRecord r = BinaryField("Date", {}, 1, kMBusPointText, value.first(std::min<size_t>(2, value.size())));
  r.value_kind = EMBusValueKind::Date;
  return r;
}

}  // namespace

// The new bit is computed from the state before the shift, and the shift drops bit 31. From
// 0x12345678 the four tapped bits are 0, so the first bit out is 0 and the first byte is 0x61. A
// state of 0 stays 0 and yields only zero bytes.
uint8_t TMBusKeystream::Next() {
  uint8_t out = 0;
  for (int step = 0; step < 8; ++step) {
    const uint32_t b = ((state_ >> 1) ^ (state_ >> 2) ^ (state_ >> 11) ^ (state_ >> 31)) & 1;
    state_ = state_ << 1 | b;
    out = uint8_t(out << 1 | b);
  }
  return out;
}

void MBusKeyWords(std::string_view key, uint32_t& high, uint32_t& low) {
  uint64_t words = 0;
  int digits = 0;
  for (char c : key) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    words = words << 4 | uint64_t(v);
    // Stopping at 16 digits keeps extra ones from shifting the first digits out of the 64-bit
    // value.
    if (++digits == 16) break;
  }
  // Missing digits are 0 (a key of no digits at all is 0: no 64-bit shift).
  if (digits > 0 && digits < 16) words <<= 4 * (16 - digits);
  high = uint32_t(words >> 32);
  low = uint32_t(words);
}

int MBusRadioFrameKind(std::span<const uint8_t> data) {
  // This match also proves that at least 14 bytes are present, which makes the reads of bytes 10
  // and 11 below valid.
  if (!At(data, 12, {0x0C, 0x78})) return 0;
  // The fixed layouts are tested first because such a response may also have the flag and the
  // count that would otherwise make it kind 3.
  if (const int layout = FixedLayout(data); layout != 0) return layout;
  return (data[11] & 0x10) != 0 && data[10] != 0 ? 3 : 0;
}

bool MBusDecryptForwarded(std::span<uint8_t> data, std::string_view key) {
  if (data.size() < 12) return false;
  uint32_t high = 0;
  uint32_t low = 0;
  MBusKeyWords(key, high, low);
  const uint32_t w1 = Be32(data[0], data[1], data[2], data[3]);
  const uint32_t w2 = Be32(data[4], data[5], data[6], data[7]);
  // 0x7A fills the place that the CI byte has in the seed of MBusRadioDecrypt.
  const uint32_t w3 = Be32(0x7A, data[8], data[9], data[10]);
  TMBusKeystream stream(w1 ^ w2 ^ w3 ^ high ^ low);
  // Byte 10 counts the encrypted bytes: 6 gives an end of 24. The minimum keeps a count larger
  // than the data from running past its end.
  const size_t end = std::min(data.size(), kForwardedData + data[10]);
  uint8_t sum = 0;
  for (size_t i = kForwardedData; i < end; ++i) {
    data[i] ^= stream.Next();
    sum = uint8_t(sum + data[i]);
  }
  // The sum is taken over decrypted bytes with bit 4 forced on, the same bit MBusRadioFrameKind
  // tests. Plain bytes 04 13 10 27 00 00 add up to 0x4E, so byte 11 must be 0x5E.
  return uint8_t(sum | 0x10) == data[11];
}

EMBusRadioMode MBusRadioDecrypt(std::span<uint8_t> body, const TMBusRadioSender& sender, std::string_view key) {
  if (body.size() < kBodyData) return EMBusRadioMode::None;
  const uint8_t ci = body[0];
  const bool short_header = ci == kCiShortHeader;
  if (!short_header && (ci < kCiMakerFirst || ci > kCiMakerLast)) return EMBusRadioMode::None;
  uint32_t high = 0;
  uint32_t low = 0;
  MBusKeyWords(key, high, low);
  const uint8_t m0 = uint8_t(sender.manufacturer);
  const uint8_t m1 = uint8_t(sender.manufacturer >> 8);
  uint32_t a = 0;
  uint32_t b = 0;
  if (sender.manufacturer == kMBusLetterFormManufacturer && sender.version == 128 && sender.medium == 7) {
    // Converting a double outside the uint32_t range is undefined in C++, hence the clamp before
    // the cast.
    const double clamped = std::clamp(sender.receiver_addr, 0.0, 4294967295.0);
    const uint32_t r = uint32_t(clamped);
    a = Be32(m0, m1, uint8_t(r), uint8_t(r >> 8));
    b = Be32(uint8_t(r >> 16), uint8_t(r >> 24), 0, 0);
  } else {
    // Manufacturer and identifier go in low byte first: 0x2C2D, version 1, medium 7 gives
    // 0x2D2C0107, and identifier 0x12345678 gives 0x78563412.
    a = Be32(m0, m1, sender.version, sender.medium);
    b = Be32(uint8_t(sender.ident), uint8_t(sender.ident >> 8), uint8_t(sender.ident >> 16),
             uint8_t(sender.ident >> 24));
  }
  // Byte 4 stays out of the seed: it is the check byte of a 0x7A body and the VIF of a maker's
  // body. The seed is kept because each restart needs it again.
  const uint32_t seed = a ^ b ^ Be32(body[0], body[1], body[2], body[3]) ^ high ^ low;
  TMBusKeystream stream(seed);
  uint8_t sum = 0;
  for (size_t i = kBodyData; i < body.size(); ++i) {
    if (!short_header && i >= kRestartFirst && (i - kRestartFirst) % kRestartEvery == 0) stream = TMBusKeystream(seed);
    body[i] ^= stream.Next();
    sum = uint8_t(sum + body[i]);
  }
  if (short_header) return uint8_t(sum | 0x10) == body[4] ? EMBusRadioMode::Records : EMBusRadioMode::None;
  // A maker's body has no sum; its first decrypted byte must be 0x4B, so a body of just 5 bytes
  // fails.
  return body.size() > kBodyData && body[kBodyData] == kMakerCheck ? EMBusRadioMode::MakerBlock
                                                                   : EMBusRadioMode::None;
}

EMBusRadioMode MBusRadioDecryptTryKeys(std::vector<uint8_t>& body, const TMBusRadioSender& sender,
                                       std::string& key) {
  // A failed try leaves the body garbled, so every further key must start from this copy.
  const std::vector<uint8_t> saved = body;
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
  };
  if (const EMBusRadioMode mode = MBusRadioDecrypt(body, sender, key); mode != EMBusRadioMode::None) return mode;
  std::vector<std::string_view> defaults;
  // A default key equal to the site's has just failed and is not tried twice. The comparison
  // ignores case, since the hexadecimal digits mean the same either way.
  if (same(key, kMBusKey1)) {
    defaults = {kMBusKey2};
  } else if (same(key, kMBusKey2)) {
    defaults = {kMBusKey1};
  } else {
    defaults = {kMBusKey1, kMBusKey2};
  }
  for (std::string_view candidate : defaults) {
    body = saved;
    if (const EMBusRadioMode mode = MBusRadioDecrypt(body, sender, candidate); mode != EMBusRadioMode::None) {
      // Only a default key that worked is written back; when the site's own key works, its
      // spelling is untouched.
      key.assign(candidate);
      return mode;
    }
  }
  return EMBusRadioMode::None;
}

int MBusDecodeRadioCiBlock(std::span<const uint8_t> body, int first_number,
                           const std::function<void(int, const MBusRecord&)>& store) {
  // Ten bytes cover the current value at offsets 6 to 9; anything shorter stores no field.
  if (body.size() < 10) return 0;
  const uint8_t ci = body[0];
  const TMBusVifEntry vif = MBusPrimaryVif(body[4] & 0x7F);
  int n = first_number;
  auto put = [&](const MBusRecord& r) { store(n++, r); };
  // Past the end of the body this gives an empty span: the field is still stored and numbered, but
  // holds no bytes.
  auto four = [&body](size_t at) { return at + 4 <= body.size() ? body.subspan(at, 4) : std::span<const uint8_t>(); };
  // Two texts joined are joined in the current language; a single one is
  // a key the point's title reads in the user's.
  auto named = [](std::string_view a, std::string_view b) { return MBusText(a) + " " + MBusText(b); };
  if (ci != 0xA6) {
    put(BinaryField(std::string(vif.description), vif.unit, vif.scale, kMBusPointReal, four(6)));
    // The low five bits count half years, and the odd half is dropped: 0x1B is 27, which gives 13.
    // The zeros pad the value to four bytes, low byte first.
    const uint8_t lifetime[] = {uint8_t((body[2] & 0x1F) / 2), 0, 0, 0};
    // The literal is split after \xE9 because a hexadecimal escape would otherwise swallow the
    // following "e" as another digit.
    put(BinaryField("Dur\xE9" "e de vie r\xE9" "siduelle", "Year", 1, kMBusPointInteger, lifetime));
  }
  struct TDated {
    uint8_t ci;
    const char* first;
    const char* second;
    size_t value;
    size_t date;
  };
  // 0xA0 has no row and yields just the two common fields; 0xA6 has its own branch below.
  static constexpr TDated kDated[] = {
      {0xA1, "Value", "fin d'ann\xE9" "e", 10, 14}, {0xA2, "Value", "fin de mois", 6, 10},
      {0xA3, "Value", "fin de semaine", 10, 14},     {0xA4, "Back", nullptr, 10, 14},
      {0xA5, "Back", "Total", 10, 14},               {0xA7, "Value", "fin de journ\xE9" "e", 10, 14},
  };
  for (const TDated& d : kDated) {
    if (d.ci != ci) continue;
    const std::string text = d.second != nullptr ? named(d.first, d.second) : std::string(d.first);
    put(BinaryField(text, vif.unit, vif.scale, kMBusPointReal, four(d.value)));
    // A body that ends before the date loses this field, so the returned count can be lower for
    // the same CI.
    if (d.date + 2 <= body.size()) put(DateField(body.subspan(d.date)));
  }
  if (ci == 0xA6) {
    put(BinaryField("Energy", vif.unit, vif.scale, kMBusPointReal, four(10)));
    // The "Volume" bytes from 14 overlap the one-byte fields at 15 and 16:
    // it is left out, as a reading of those bytes would be a guess.
    if (body.size() > 15) put(BinaryField("Return Temperature", "\xB0" "C", 1, kMBusPointText, body.subspan(15, 1)));
    if (body.size() > 16) put(BinaryField("Temperature Difference", "K", 1, kMBusPointText, body.subspan(16, 1)));
  }
  return n - first_number;
}

int MBusDecodeControllerBlock(std::span<const uint8_t> block, int first_number,
                              const std::function<void(int, const MBusRecord&, bool)>& store) {
  static constexpr const char* kBytes[] = {"Seuil Bas",   "Seuil Haut",  "Setpoint",  "Duree Vanne",
                                           "Alarme Haute", "Coef. Prop.", "Sortie Sec", "Sonde Ballon",
                                           "Sortie ECS",  "Phase",       "Consigne Int."};
  static constexpr const char* kBits[] = {"Rupture Sonde 3", "Rupture Sonde 2", "Rupture Sonde 1",
                                          "Temp. Haute ECS"};
  // Bytes 1 to 11 are the values and byte 12 holds the flags, hence 13; byte 0 is not read.
  if (block.size() < 13) return 0;
  int n = first_number;
  for (size_t i = 0; i < std::size(kBytes); ++i) {
    // Signed bytes: a binary value of one byte reads as a signed number.
    store(n++, BinaryField(kBytes[i], {}, 1, kMBusPointReal, block.subspan(1 + i, 1)), i < 6);
  }
  for (size_t i = 0; i < std::size(kBits); ++i) {
    MBusRecord r = BinaryField(kBits[i], "On", 1, kMBusPointDigital, {});
    r.value_kind = EMBusValueKind::Boolean;
    // The names run from bit 3 down to bit 0, so 0x05 gives 0, 1, 0, 1. The value is the character
    // '0' or '1', not a binary byte.
    r.value.push_back(((block[12] >> (3 - i)) & 1) != 0 ? '1' : '0');
    r.length = 1;
    store(n++, r, false);
  }
  return n - first_number;
}
