/*
 * Turns key codes, status, kind and role values into text and back, and compares PINs and texts.
 * Reading back is looser than writing: status and kind go by the first letter in either case,
 * except ISO2, which needs the whole word, and an unknown text falls to a default instead of an
 * error. The functions keep no state of their own and can be called in any order.
 */
#include "terminals/keys/key_codes.h"

#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_texts.h"
#include "kernel/lib/dictionary.h"

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The position is the bit number, D for bit 0 up to Z for bit 4, so the order must follow the
// kKeyRole values.
constexpr char kRoleLetters[] = "DKCAZ";

}  // namespace

std::string CleanKeyCode(std::string_view code) {
  std::string out;
  for (char c : code) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 33 || u > 126) continue;
    out.push_back(AsciiUpper(c));
    if (out.size() == kKeyTextMax) break;
  }
  return out;
}

std::string_view KeyStatusText(uint8_t status) {
  switch (status) {
    case kKeyNew: return "New";
    case kKeyEnabled: return "Enabled";
    case kKeyDisabled: return "Disabled";
    case kKeyObsolete: return "Obsolete";
    default: return "?";
  }
}

uint8_t KeyStatusFromText(std::string_view text) {
  if (text.empty()) return kKeyDisabled;
  switch (AsciiUpper(text[0])) {
    case 'E': return kKeyEnabled;
    case 'N': return kKeyNew;
    case 'O': return kKeyObsolete;
    default: return kKeyDisabled;
  }
}

std::string KeyKindName(uint8_t kind) {
  switch (kind) {
    case kKeyKindWiegand: return "Wiegand";
    case kKeyKindIso2: return "ISO2";
    case kKeyKindDallas: return "Dallas";
    case kKeyKindAssaAbloy: return "ASSA ABLOY";
    default: return std::string(GetLangText(kTextKeyKindUndefined));
  }
}

uint8_t KeyKindFromText(std::string_view text) {
  if (text.empty()) return kKeyKindUndefined;
  switch (AsciiUpper(text[0])) {
    case 'A': return kKeyKindAssaAbloy;
    case 'D': return kKeyKindDallas;
    case 'W': return kKeyKindWiegand;
    case 'I': return KeyTextEqual(text, "ISO2") ? kKeyKindIso2 : kKeyKindUndefined;
    default: return kKeyKindUndefined;
  }
}

std::string KeyApplicText(uint8_t bits) {
  // Lower case marks an absent role: bits 5 (1 + 4) give "DkCaz".
  std::string out = "dkcaz";
  for (int i = 0; i < 5; ++i)
    if ((bits & (1u << i)) != 0) out[size_t(i)] = kRoleLetters[i];
  return out;
}

uint8_t KeyApplicFromText(std::string_view text) {
  uint8_t bits = 0;
  // Case matters, since a lower-case letter stands for a role not held: "DkCaz" gives 1 + 4 = 5.
  for (char c : text)
    for (int i = 0; i < 5; ++i)
      if (c == kRoleLetters[i]) bits = uint8_t(bits | (1u << i));
  return bits;
}

std::string PinForCompare(std::string_view pin) {
  size_t first = 0;
  while (first < pin.size() && pin[first] == '0') ++first;
  // "000" gives "0", but an empty PIN stays empty, so it never compares equal to a PIN of zeros.
  if (first == pin.size()) return pin.empty() ? std::string() : std::string("0");
  return std::string(pin.substr(first));
}

bool KeyTextEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}
