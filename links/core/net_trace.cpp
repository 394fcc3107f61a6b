#include "links/core/net_trace.h"

#include <algorithm>
#include <array>

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when key (upper case) stands at text[pos], ASCII case ignored.
bool KeyAt(std::string_view text, size_t pos, std::string_view key) {
  if (text.size() - pos < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (Upper(text[pos + i]) != key[i]) return false;
  }
  return true;
}

bool EndsValue(char c) { return c == '\r' || c == '\n' || c == '&'; }

// Keywords whose value is a secret, longest first where one begins another.
// The separators after the keyword (blanks, ":", "=") stay visible.
constexpr std::array<std::string_view, 9> kSecretKeys = {
    "AUTHORIZATION:", "PASSWORD", "AT+CPIN=", "VLOG=", "PASS ", "AUTH ", "PSW", "PWD", "PIN=",
};

// Masks the value after each keyword; returns the text.
std::string MaskKeywordValues(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t key_len = 0;
    for (std::string_view key : kSecretKeys) {
      if (KeyAt(text, pos, key)) {
        key_len = key.size();
        break;
      }
    }
    if (key_len == 0) {
      out += text[pos++];
      continue;
    }
    out.append(text.substr(pos, key_len));
    pos += key_len;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ':' || text[pos] == '=' ||
                                 text[pos] == '\t')) {
      out += text[pos++];
    }
    const size_t start = pos;
    while (pos < text.size() && !EndsValue(text[pos])) ++pos;
    if (pos > start) out += kTraceMask;
  }
  return out;
}

}  // namespace

std::string_view TraceKindText(uint8_t kind) {
  switch (kind) {
    case kTraceTx:
      return "<Tx";
    case kTraceRx:
      return "Rx>";
    case kTraceEvent:
      return "---";
    default:
      return "ERR";
  }
}

std::string RedactTraceText(std::string_view text, std::string_view known_secret) {
  std::string out = MaskKeywordValues(text);
  if (known_secret.empty()) return out;
  size_t pos = 0;
  while ((pos = out.find(known_secret, pos)) != std::string::npos) {
    out.replace(pos, known_secret.size(), kTraceMask);
    pos += kTraceMask.size();
  }
  return out;
}

std::string TraceDataText(std::string_view data, uint32_t count, bool sent, bool secret) {
  std::string out = "(L:";
  out += std::to_string(count);
  out += ")\t";
  if (secret) {
    out += kTraceMask;
    return out;
  }
  const std::string_view head = data.substr(0, std::min<size_t>(data.size(), 255));
  for (char c : head) {
    if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    } else if (sent) {
      out += '_';
    }
  }
  return out;
}
