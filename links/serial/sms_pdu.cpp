/*
 * Turns a phone number and a text into the hex line of an outgoing short message, and the hex line
 * of a received one back into a record. Building runs from the address field through alphabet
 * conversion, cutting and packing to hex digits. Decoding walks a checked reader over the fields
 * in wire order. The functions share no state, so calls may come in any order.
 */
#include "links/serial/sms_pdu.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendOctet(std::string& hex, uint8_t b) {
  hex.push_back(kHex[b >> 4]);
  hex.push_back(kHex[b & 15]);
}

// Reads the hex text octet by octet; every read is checked.
class THexReader {
 public:
  explicit THexReader(std::string_view hex) : hex_(hex) {}
  // A failed read leaves the position and out untouched, so a lone digit at the end counts as the
  // end of the text.
  bool Octet(uint8_t& out) {
    if (pos_ + 2 > hex_.size()) return false;
    const int hi = HexDigitOrNegative(hex_[pos_]);
    const int lo = HexDigitOrNegative(hex_[pos_ + 1]);
    if (hi < 0 || lo < 0) return false;
    pos_ += 2;
    out = static_cast<uint8_t>(hi << 4 | lo);
    return true;
  }
  bool Skip(size_t octets) {
    uint8_t ignored = 0;
    for (size_t i = 0; i < octets; ++i) {
      if (!Octet(ignored)) return false;
    }
    return true;
  }

 private:
  std::string_view hex_;
  size_t pos_ = 0;
};

// At most kSmsSeptetsMax septets, never ending inside an escape pair.
std::string CutSeptets(std::string septets) {
  if (septets.size() <= kSmsSeptetsMax) return septets;
  size_t n = kSmsSeptetsMax;
  // Count escapes from the start: a pair must stay whole.
  size_t i = 0;
  while (i < n) i += (septets[i] == 27) ? 2 : 1;
  // A pair counts two, so i stops at n or n + 1. For one letter followed by pairs it runs 1, 3,
  // ... 159, 161: the escape at index 159 would lose its partner, so n drops to 159.
  if (i > n) n -= 1;
  septets.resize(n);
  return septets;
}

}  // namespace

std::string SmsAddressField(std::string_view number) {
  std::string digits;
  bool international = false;
  for (char c : number) {
    if (c == '+') international = true;
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // Must come before the leading zeros are removed, which takes the "00" away.
  if (digits.rfind("00", 0) == 0) international = true;
  const size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? std::string() : digits.substr(first);
  if (digits.empty()) return {};
  if (digits.size() > 20) digits.resize(20);  // TS 23.040: 20 digits at most
  std::string field;
  // The length counts digits, not octets, so it is written before the filler F: 11 digits give 0B,
  // then six octets.
  AppendOctet(field, static_cast<uint8_t>(digits.size()));
  field += international ? "91" : "A1";
  if (digits.size() % 2 != 0) digits.push_back('F');
  for (size_t i = 0; i < digits.size(); i += 2) {
    field.push_back(digits[i + 1]);
    field.push_back(digits[i]);
  }
  return field;
}

uint16_t BuildSmsPdu(std::string_view number, std::string_view text, std::string& hex) {
  hex.clear();
  const std::string address = SmsAddressField(number);
  if (address.empty()) return 0;
  hex = "001100" + address + "0000B0";
  const std::string septets = CutSeptets(AnsiToGsm7(text.substr(0, kSmsTextMax)));
  AppendOctet(hex, static_cast<uint8_t>(septets.size()));
  for (char c : Gsm7Pack(septets)) AppendOctet(hex, static_cast<uint8_t>(c));
  // The leading service centre octet is not counted: 44 hex digits give (44 - 2) / 2 = 21.
  return static_cast<uint16_t>((hex.size() - 2) / 2);
}

bool DecodeSmsPdu(std::string_view hex, TSmsRecord& out) {
  ClearSMSRecord(out);
  if (hex.empty()) return false;
  THexReader r(hex);
  uint8_t sc_length = 0;
  if (!r.Octet(sc_length) || !r.Skip(sc_length)) return false;
  uint8_t first = 0;
  uint8_t digits = 0;
  if (!r.Octet(first) || !r.Octet(digits)) return false;
  if (digits > kSmsAddressDigitsMax) return false;
  if (digits > 0) {
    uint8_t type = 0;
    if (!r.Octet(type)) return false;
    std::string number;
    while (number.size() < digits) {
      uint8_t pair = 0;
      if (!r.Octet(pair)) return false;
      number.push_back(static_cast<char>('0' + (pair & 15)));
      // With an odd count the last high half is filler and is left out: 0B reads six octets but
      // keeps 11 digits.
      if (number.size() < digits) number.push_back(static_cast<char>('0' + (pair >> 4)));
    }
    if (type == 0x91) number.insert(number.begin(), '+');
    out.Phone = number.substr(0, kSmsPhoneMax);
  }
  // Protocol identifier, coding scheme and the service centre's time stamp.
  uint8_t length = 0;
  // From here on a short line is no failure: the number stands and the text stays empty.
  if (r.Skip(2 + 7) && r.Octet(length)) {
    std::string octets;
    for (uint8_t b = 0; r.Octet(b);) octets.push_back(static_cast<char>(b));
    std::string septets = Gsm7Unpack(octets);
    // Seven septets take 49 of the 56 bits in seven octets, enough for an eighth to appear; the
    // length field removes it.
    if (septets.size() > length) septets.resize(length);
    out.Text = Gsm7ToAnsi(septets).substr(0, kSmsTextMax);
  }
  out.Value = static_cast<uint32_t>(UTCNow());
  return true;
}
