/*
 * Cuts FT 1.2 frames from the head of a byte stream and builds them, without keeping state. A
 * caller removes Length bytes after kFrame; kWait and kInvalid leave Length at 0, and the caller
 * decides what to do with its buffer. Reader and builders share Ft12Sum, which runs over the body
 * alone, not the start, length or end bytes.
 */
#include "drivers/iec/ft12_frame.h"

namespace {

TFt12Frame Invalid(const char* reason) {
  TFt12Frame f;
  f.Scan = TFt12Scan::kInvalid;
  f.Reason = reason;
  return f;
}

void AppendAddress(std::string& out, uint16_t address, uint8_t size) {
  // Low byte first: 0x0102 with size 2 gives 02 01, and size 0 adds nothing.
  for (uint8_t i = 0; i < size && i < 2; ++i) out.push_back(char((address >> (8 * i)) & 0xFF));
}

}  // namespace

uint8_t Ft12Sum(std::string_view bytes) {
  uint8_t sum = 0;
  // The sum wraps at 256: 0xF0 + 0x20 gives 0x10.
  for (char c : bytes) sum = uint8_t(sum + uint8_t(c));
  return sum;
}

TFt12Frame Ft12Read(std::string_view b, const TFt12Options& o) {
  TFt12Frame f;
  if (b.empty()) return f;
  const size_t check = o.Checksum ? 1 : 0;
  const uint8_t first = uint8_t(b[0]);
  if (first == kFt12Single) {
    f.Scan = TFt12Scan::kFrame;
    f.Length = 1;
    f.Single = true;
    return f;
  }
  if (first == kFt12Fixed) {
    const size_t body = 1 + size_t(o.LinkAddressSize);
    // With a two-byte address and a checksum this is 1 + 3 + 1 + 1 = 6.
    const size_t length = 1 + body + check + 1;
    if (b.size() < length) return f;
    if (uint8_t(b[length - 1]) != kFt12End) return Invalid("## Error Frame end");
    const std::string_view content = b.substr(1, body);
    if (o.Checksum && Ft12Sum(content) != uint8_t(b[1 + body])) {
      // TMessagerieIEC102::Receive looks for the word "Checksum" in the reason to keep the link
      // open, so the wording matters.
      return Invalid("## Error Checksum Error");
    }
    f.Scan = TFt12Scan::kFrame;
    f.Length = length;
    f.Body.assign(content);
    return f;
  }
  if (first != kFt12Variable) return Invalid("## Error Frame start");
  if (b.size() < 4) return f;
  const size_t l = uint8_t(b[1]);
  if (uint8_t(b[2]) != l || uint8_t(b[3]) != kFt12Variable) return Invalid("## Error Frame header");
  // Ensures that the body holds at least the control byte, which TSocketIEC102::ReceiveFrame reads
  // without a check.
  if (l < 1 + size_t(o.LinkAddressSize)) return Invalid("## Error Frame length");
  const size_t length = 4 + l + check + 1;
  if (b.size() < length) return f;
  if (uint8_t(b[length - 1]) != kFt12End) return Invalid("## Error Frame end");
  const std::string_view content = b.substr(4, l);
  if (o.Checksum && Ft12Sum(content) != uint8_t(b[4 + l])) {
    return Invalid("## Error Checksum Error");
  }
  f.Scan = TFt12Scan::kFrame;
  f.Length = length;
  f.Body.assign(content);
  return f;
}

std::string Ft12FixedFrame(uint8_t control, uint16_t link_address, const TFt12Options& o) {
  std::string body(1, char(control));
  AppendAddress(body, link_address, o.LinkAddressSize);
  std::string out(1, char(kFt12Fixed));
  out += body;
  if (o.Checksum) out.push_back(char(Ft12Sum(body)));
  out.push_back(char(kFt12End));
  return out;
}

std::string Ft12VariableFrame(uint8_t control, uint16_t link_address, std::string_view asdu,
                              const TFt12Options& o) {
  std::string body(1, char(control));
  AppendAddress(body, link_address, o.LinkAddressSize);
  body.append(asdu);
  // L is a single byte, sent twice, so control, address and ASDU together must not exceed 255
  // bytes.
  std::string out{char(kFt12Variable), char(uint8_t(body.size())), char(uint8_t(body.size())),
                  char(kFt12Variable)};
  out += body;
  if (o.Checksum) out.push_back(char(Ft12Sum(body)));
  out.push_back(char(kFt12End));
  return out;
}
