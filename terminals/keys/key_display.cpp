/*
 * Converts key codes from stored hexadecimal text to the decimal form users see, and back. Both
 * directions read the same TKeyDisplay: with part settings the site and badge numbers are
 * converted separately, without them the text is one number. HexValue and DecimalValue do not
 * check their digits, so AllHex or AllDecimal has to pass first.
 */
#include "terminals/keys/key_display.h"

#include <cstdint>

#include "terminals/keys/key_constants.h"

namespace {

bool AllHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool AllDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

uint64_t HexValue(std::string_view text) {
  uint64_t v = 0;
  for (char c : text) {
    // Setting bit 0x20 turns A..F into lower case, so 'B' and 'b' both give 11.
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    v = v * 16 + uint64_t(d);
  }
  return v;
}

// At most 16 digits; a longer text counts 0.
uint64_t DecimalValue(std::string_view text) {
  // Sixteen decimal digits stay below 10^16, so the sum cannot overflow 64 bits.
  if (text.empty() || text.size() > 16) return 0;
  uint64_t v = 0;
  for (char c : text) v = v * 10 + uint64_t(c - '0');
  return v;
}

std::string Hex(uint64_t v, size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(digits, '0');
  // Fills from the right and drops digits that do not fit: 0x1A2 in two digits gives "A2".
  for (size_t i = digits; i > 0 && v != 0; --i, v >>= 4) out[i - 1] = kDigits[v & 15];
  return out;
}

std::string Part(std::string_view code, int first, int len) {
  // Positions start at 1, so 0 means the part is off; a part running past the end is cut short by
  // substr.
  if (first <= 0 || len <= 0 || size_t(first) > code.size()) return {};
  return std::string(code.substr(size_t(first - 1), size_t(len)));
}

std::string DisplayCut(std::string text) {
  if (text.size() > kKeyTextMax) text.resize(kKeyTextMax);
  return text;
}

}  // namespace

std::string DisplayKeyCode(const TKeyDisplay& d, std::string_view code, bool marker) {
  const std::string_view shown = code.substr(0, kKeyTextMax);
  if (!d.AsDecimal || shown.size() > 16 || !AllHex(shown)) return std::string(shown);
  const std::string site = Part(shown, d.SiteFirst, d.SiteLen);
  const std::string badge = Part(shown, d.CodeFirst, d.CodeLen);
  const std::string prefix = marker ? d.Marker : std::string();
  if (!site.empty() || !badge.empty()) {
    std::string out = prefix;
    if (!site.empty()) out += std::to_string(HexValue(site));
    if (!site.empty() && !badge.empty()) out += "-";
    if (!badge.empty()) out += std::to_string(HexValue(badge));
    return DisplayCut(out);
  }
  std::string number = std::to_string(HexValue(shown));
  std::string out = prefix + number;
  // The marker counts towards the width: "00A1" needs one zero to become "0161", but "(D)161" is
  // already longer than four characters and gets none.
  if (out.size() < shown.size()) out = prefix + std::string(shown.size() - out.size(), '0') + number;
  return DisplayCut(out);
}

std::string ParseKeyCode(const TKeyDisplay& d, std::string_view typed) {
  if (!d.AsDecimal) return std::string(typed);
  std::string text(typed);
  // Whatever stands before the marker is dropped with it.
  if (const size_t at = text.find(d.Marker); at != std::string::npos && !d.Marker.empty())
    text.erase(0, at + d.Marker.size());
  const bool site_on = d.SiteFirst > 0 && d.SiteLen > 0;
  const bool badge_on = d.CodeFirst > 0 && d.CodeLen > 0;
  const size_t dash = site_on && badge_on ? text.find('-') : std::string::npos;
  std::string site, badge;
  if (site_on) {
    const std::string part = dash == std::string::npos ? text : text.substr(0, dash);
    if (AllDecimal(part)) site = Hex(DecimalValue(part), size_t(d.SiteLen));
  }
  if (badge_on) {
    std::string part;
    if (dash != std::string::npos) {
      part = text.substr(dash + 1);
    } else if (site.empty()) {
      // Without a dash, the badge takes the whole text only if the site part has not already used
      // it.
      part = text;
    }
    if (AllDecimal(part)) badge = Hex(DecimalValue(part), size_t(d.CodeLen));
  }
  if (!site.empty() || !badge.empty()) return DisplayCut(site + badge);
  return DisplayCut(Hex(AllDecimal(text) ? DecimalValue(text) : 0, text.size()));
}
