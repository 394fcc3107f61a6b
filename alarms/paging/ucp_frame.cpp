/*
 * Builds EMI/UCP submissions and finds the centre's results in a byte stream. UcpData makes the
 * operation data, which UcpSubmission wraps with length and checksum; on the way back TUcpReader
 * yields checked text for UcpReadResult. Both directions share UcpChecksum.
 */
#include "alarms/paging/ucp_frame.h"

#include "kernel/lib/text_ops.h"

namespace {

// Control characters go too, so an STX or ETX in a field cannot break the frame: "+33 6/77" gives
// "+33 677".
std::string WithoutSlash(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '/' && uint8_t(c) >= 0x20) out += c;
  }
  return out;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string UcpChecksum(std::string_view bytes) {
  uint32_t sum = 0;
  // The cast keeps bytes above 127 positive. "AB" sums to 65 + 66 = 131, or 0x83, and gives "83".
  for (const char c : bytes) sum += uint8_t(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kHex[(sum >> 4) & 0x0F], kHex[sum & 0x0F]};
}

std::string UcpData(std::string_view recipient, std::string_view originator,
                    std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The first of the eight slashes ends the originator, the other seven end the empty fields.
  std::string data = WithoutSlash(recipient) + "/" + WithoutSlash(originator) + "////////";
  for (const char c : message) {
    data += kHex[(uint8_t(c) >> 4) & 0x0F];
    data += kHex[uint8_t(c) & 0x0F];
  }
  if (data.size() > kUcpDataMost) data.resize(kUcpDataMost);
  return data;
}

std::string UcpSubmission(std::string_view data) {
  // The 17 are "01/" (3), the length (5), "/O/30/" (6), the last "/" (1) and the checksum (2): 20
  // characters of data give "00037".
  std::string length = std::to_string(data.size() + 17);
  length.insert(0, 5 - std::min<size_t>(5, length.size()), '0');
  std::string text = "01/" + length + "/O/30/" + std::string(data) + "/";
  text += UcpChecksum(text);
  return kUcpSTX + text + kUcpETX;
}

TUcpResult UcpReadResult(std::string_view text) {
  TUcpResult r;
  if (StrField(text, 3, '/') != "R") return r;
  const std::string answer = StrField(text, 5, '/');
  r.code = answer.empty() ? 0 : answer.front();
  r.verdict = r.code == 'A' ? TUcpVerdict::kAck : r.code == 'N' ? TUcpVerdict::kNak : TUcpVerdict::kOther;
  return r;
}

void TUcpReader::Append(std::string_view bytes) {
  held_.append(bytes);
  // The oldest bytes go first, so the newest frame survives.
  if (held_.size() > kUcpHeldMost) held_.erase(0, held_.size() - kUcpHeldMost);
}

bool TUcpReader::Next(std::string& text) {
  for (;;) {
    const size_t etx = held_.find(kUcpETX);
    if (etx == std::string::npos) return false;
    std::string piece = held_.substr(0, etx);
    held_.erase(0, etx + 1);
    // The last STX counts: a frame cut short by the start of another gives way to it.
    const size_t stx = piece.rfind(kUcpSTX);
    if (stx == std::string::npos) continue;  // no frame: dropped
    piece.erase(0, stx + 1);
    const size_t n = piece.size();
    if (n >= 3 && IsHexDigit(piece[n - 2]) && IsHexDigit(piece[n - 1])) {
      std::string sum = piece.substr(n - 2);
      // Lower-case digits are accepted by raising them to the form UcpChecksum gives.
      for (char& c : sum) c = char(c >= 'a' ? c - 32 : c);
      if (sum == UcpChecksum(std::string_view(piece).substr(0, n - 2))) {
        text = std::move(piece);
        return true;
      }
    }
    ++dropped_;
  }
}
