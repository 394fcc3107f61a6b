// TBuffer codings of the whole content: hex, Base64, URL escapes and query
// parameters. The VEP record text is in vep_record.cpp.
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/char_codes.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

using char_codes::kHexUpper;

// These bytes pass through UrlEncode unchanged; one outside the ranges, such as "~" or a blank,
// becomes an escape ("%7E", "%20").
bool IsUrlPlain(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

uint8_t HexValue(uint8_t c) { return HexDigitValue(static_cast<char>(c)); }

// Decodes n bytes in place (the output never runs ahead of the input) and
// answers the decoded length.
uint32_t UrlDecodeInPlace(uint8_t* data, uint32_t n) {
  uint32_t out = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t c = data[i];
    if (c == '%') {
      if (n - i < 3) break;  // a cut-off escape ends the text
      // Both digits are read before the write, and out is at most i, so no unread byte is
      // overwritten: "%41" gives 4 << 4 | 1 = 65, "A".
      data[out++] = static_cast<uint8_t>(HexValue(data[i + 1]) << 4 | HexValue(data[i + 2]));
      // The loop's own step adds the third character of the escape.
      i += 2;
    } else {
      // UrlEncode writes a blank as "%20" and a plus as "%2B", so a bare plus never comes from its
      // output.
      data[out++] = c == '+' ? ' ' : c;
    }
  }
  return out;
}

// Works on a copy, as the viewed bytes must stay as they are; the resize drops the leftover tail
// of the in-place decoding.
std::string UrlDecodeText(std::string_view text) {
  std::string s(text);
  s.resize(UrlDecodeInPlace(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint32_t>(s.size())));
  return s;
}

}  // namespace

// --- hex ---

bool TBuffer::HexEncode() {
  if (FCount == 0) return true;
  // Computed in 64 bits, since doubling a count of 2^31 or more would wrap in 32.
  const uint64_t size = uint64_t{FCount} * 2;
  if (size > kHostMemMax) return false;
  // The result outgrows the input, so it is built apart; the content stays untouched until
  // SwapData, and a refused allocation changes nothing.
  TBuffer work(static_cast<uint32_t>(size), 0);
  if (!work.SetSize(static_cast<uint32_t>(size))) return false;
  for (uint32_t i = 0; i < FCount; ++i) {
    work.FData[2 * i] = kHexUpper[FData[i] >> 4];
    work.FData[2 * i + 1] = kHexUpper[FData[i] & 15];
  }
  SwapData(&work);
  return true;
}

bool TBuffer::HexDecode() { return HexDecodeStr(false); }

bool TBuffer::HexDecodeStr(bool exact) {
  if (FCount == 0) return false;
  // An odd last digit is dropped: "00A" has 3 characters, so n is 1 and only the byte 00 comes
  // out.
  const uint32_t n = FCount / 2;
  for (uint32_t i = 0; i < n; ++i) {
    FData[i] = static_cast<uint8_t>(HexValue(FData[2 * i]) << 4 | HexValue(FData[2 * i + 1]));
  }
  // Shrinking never fails, so the content is only ever the decoded bytes.
  SetLength(n, exact);
  return true;
}

// --- Base64 ---

bool TBuffer::Base64Encode() {
  if (FCount == 0) {
    // No swap happens on this path, so the position is reset by hand.
    FPosition = 0;
    return true;
  }
  // Four characters for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
  const uint64_t size = (uint64_t{FCount} + 2) / 3 * 4;
  if (size + 4 > kHostMemMax) return false;
  TBuffer work(static_cast<uint32_t>(size + 4), 0);
  if (!work.SetSize(static_cast<uint32_t>(size))) return false;
  uint32_t out = 0;
  for (uint32_t i = 0; i < FCount; i += 3) {
    const int n = static_cast<int>(std::min<uint32_t>(3, FCount - i));
    char group[4];
    Encode3(FData + i, n, kCodingBase64, group);
    // A group of n bytes fills n + 1 characters and the rest is padding: "a" (n = 1) keeps "YQ"
    // and gets "==".
    for (int k = 0; k < 4; ++k) work.FData[out + k] = k <= n ? group[k] : '=';
    out += 4;
  }
  SwapData(&work);
  return true;
}

bool TBuffer::Base64Decode() {
  // An upper bound: "YQ==" reserves 3 bytes but fills 1, which is why the length is cut to out at
  // the end.
  const uint64_t size = (uint64_t{FCount} + 3) / 4 * 3;
  TBuffer work(static_cast<uint32_t>(size + 4), 0);
  if (!work.SetSize(static_cast<uint32_t>(size))) return false;
  uint32_t out = 0;
  for (uint32_t i = 0; i < FCount; i += 4) {
    const int n = static_cast<int>(std::min<uint32_t>(4, FCount - i));
    uint8_t group[3];
    const int valid = Decode4(reinterpret_cast<const char*>(FData + i), n, kCodingBase64, group);
    std::memcpy(work.FData + out, group, static_cast<size_t>(valid));
    out += static_cast<uint32_t>(valid);
  }
  work.SetLength(out, false);
  SwapData(&work);
  return true;
}

// --- URL ---

bool TBuffer::UrlEncode() {
  if (FCount == 0) return false;
  // Worst case, with three characters for each byte; the unused rest is cut off after the loop.
  const uint64_t size = uint64_t{FCount} * 3;
  if (size > kHostMemMax) return false;
  TBuffer work(static_cast<uint32_t>(size), 255);
  if (!work.SetSize(static_cast<uint32_t>(size))) return false;
  uint32_t out = 0;
  for (uint32_t i = 0; i < FCount; ++i) {
    const uint8_t c = FData[i];
    if (IsUrlPlain(c)) {
      work.FData[out++] = c;
    } else {
      work.FData[out++] = '%';
      work.FData[out++] = kHexUpper[c >> 4];
      work.FData[out++] = kHexUpper[c & 15];
    }
  }
  work.SetLength(out, false);
  SwapData(&work);
  return true;
}

bool TBuffer::UrlDecode() {
  if (FCount == 0) return false;
  SetLength(UrlDecodeInPlace(FData, FCount), false);
  return true;
}

// Name and value are decoded apart, so an escaped "=" ("%3D") in a name stays
// part of the name instead of splitting it.
std::unique_ptr<TBuffer> TBuffer::ExtractQueryParam(int32_t n, std::string& name,
                                                    size_t name_max) const {
  name.clear();
  if (n <= 0 || FCount == 0) return nullptr;
  std::string_view rest = View();
  // Steps over n - 1 separators, so rest begins at field n; running out of them means there is no
  // such field.
  for (int32_t k = 1; k < n; ++k) {
    const size_t amp = rest.find('&');
    if (amp == std::string_view::npos) return nullptr;
    rest.remove_prefix(amp + 1);
  }
  const std::string_view field = rest.substr(0, rest.find('&'));
  // An empty field, as between "&&", still takes up a number.
  if (field.empty()) return nullptr;
  std::string_view value = field;
  const size_t eq = field.find('=');
  if (eq != std::string_view::npos) {
    // Trimming follows decoding, so blanks written as "+" or "%20" at the ends go too; the length
    // limit applies last.
    name = StrTrim(UrlDecodeText(field.substr(0, eq))).substr(0, std::min(name_max, kShortTextMax));
    value = field.substr(eq + 1);
  }
  std::unique_ptr<TBuffer> result =
      NewFromBytes(this, value.data(), static_cast<uint32_t>(value.size()));
  if (result == nullptr) {
    // A failure must not hand back a name without its value.
    name.clear();
    return nullptr;
  }
  if (result->FCount > 0) result->UrlDecode();
  return result;
}
