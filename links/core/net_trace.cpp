#include "links/core/net_trace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Keywords, separators and line ends are matched on seven bits: a line sent
// with a parity bit (serial text protocols) hides nothing behind it.
char Seven(char c) { return static_cast<char>(static_cast<unsigned char>(c) & 0x7F); }

char Upper(char c) {
  c = Seven(c);
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EndsValue(char c) {
  c = Seven(c);
  return c == '\r' || c == '\n' || c == '&';
}

// The separators after a keyword (they stay visible).
bool IsSeparator(char c) {
  c = Seven(c);
  return c == ' ' || c == ':' || c == '=' || c == '\t';
}

constexpr size_t kKeyMax = 31;
// The end of a chunk looked at for the carry when its last line is longer.
constexpr size_t kCarryScan = 512;

// Keywords whose value is a secret, upper case, longest first (so that one
// that begins another is tried first); their first two characters in a
// table, so that most bytes are passed over with one or two look-ups.
class TSecretKeys {
 public:
  TSecretKeys() {
    for (std::string_view key : {"AUTHORIZATION:", "PASSWORD", "AT+CPIN=", "VLOG=", "PASS ",
                                 "AUTH ", "PSW", "PWD", "PIN="}) {
      Add(key);
    }
  }
  void Add(std::string_view key) {
    if (key.empty() || key.size() > kKeyMax) return;
    std::string upper;
    for (char c : key) upper += Upper(c);
    if (std::find(keys_.begin(), keys_.end(), upper) != keys_.end()) return;
    keys_.push_back(upper);
    std::stable_sort(keys_.begin(), keys_.end(), [](const std::string& a, const std::string& b) {
      return a.size() > b.size();
    });
    const auto first = static_cast<unsigned char>(upper[0]);
    first_[first] = true;
    if (first >= 'A' && first <= 'Z') first_[first + 32] = true;
    // The same letters with bit 7 set.
    for (size_t b = 0; b < 128; ++b) first_[b | 0x80] = first_[b];
    // A one-letter keyword matches whatever follows it.
    const size_t second = upper.size() > 1 ? static_cast<unsigned char>(upper[1]) : 0;
    for (size_t b = 0; b < 128; ++b)
      if (upper.size() == 1 || b == second) pair_[first][b] = true;
  }
  // Whether a keyword may begin at text[pos]: its first byte, and its
  // second when there is one (what At looks at before the keywords).
  bool MayBeginAt(std::string_view text, size_t pos) const {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (!first_[c]) return false;
    return pos + 1 >= text.size() ||
           pair_[static_cast<unsigned char>(Upper(char(c)))]
                [static_cast<unsigned char>(Upper(text[pos + 1]))];
  }
  // The length of the keyword at text[pos], 0 for none.
  size_t At(std::string_view text, size_t pos) const {
    if (!first_[static_cast<unsigned char>(text[pos])]) return 0;
    if (pos + 1 < text.size() &&
        !pair_[static_cast<unsigned char>(Upper(text[pos]))]
              [static_cast<unsigned char>(Upper(text[pos + 1]))])
      return 0;
    for (const std::string& key : keys_) {
      if (text.size() - pos < key.size()) continue;
      size_t i = 0;
      while (i < key.size() && Upper(text[pos + i]) == key[i]) ++i;
      if (i == key.size()) return key.size();
    }
    return 0;
  }

 private:
  std::vector<std::string> keys_;
  std::array<bool, 256> first_{};
  // [first][second] upper-case, seven-bit characters of a keyword.
  std::array<std::array<bool, 128>, 128> pair_{};
};

TSecretKeys& SecretKeys() {
  static TSecretKeys keys;
  return keys;
}

using TState = TTraceCarry::TState;

// Walks text[from, to) from state; with mask given, sets the bytes of
// secret values in it. A keyword is recognised only when it lies whole in
// text.
void Scan(std::string_view text, size_t from, size_t to, TState& state_io, std::string* mask) {
  const TSecretKeys& keys = SecretKeys();
  // The state in a local: the caller's may alias the text or the mask.
  TState state = state_io;
  size_t pos = from;
  while (pos < to) {
    const char c = text[pos];
    if (state == TState::kInValue) {
      if (EndsValue(c)) {
        state = TState::kText;
      } else if (mask != nullptr) {
        (*mask)[pos] = 1;
      }
      ++pos;
    } else if (state == TState::kAfterKey) {
      if (IsSeparator(c)) {
        ++pos;
      } else {
        state = TState::kInValue;
      }
    } else if (!keys.MayBeginAt(text, pos)) {
      // Plain text: bytes that begin no keyword are passed over in a tight
      // loop (every answer's end is scanned for the trace carry).
      ++pos;
      while (pos < to && !keys.MayBeginAt(text, pos)) ++pos;
    } else if (const size_t key = keys.At(text, pos); key != 0) {
      pos += key;
      state = TState::kAfterKey;
    } else {
      ++pos;
    }
  }
  state_io = state;
}

// Sets every occurrence of secret in text in the mask.
void MarkKnownSecret(std::string_view text, std::string_view secret, std::string& mask) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string_view::npos;
       at = text.find(secret, at + secret.size())) {
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(at),
              mask.begin() + static_cast<std::ptrdiff_t>(at + secret.size()), 1);
  }
}

// Sets the end of text when it is the start of secret: the rest may come in
// the next chunk, and the start alone already tells part of the secret.
void MarkSecretStartAtEnd(std::string_view text, std::string_view secret, std::string& mask) {
  for (size_t length = std::min(secret.size(), text.size() + 1) - 1; length > 0; --length) {
    if (text.substr(text.size() - length) == secret.substr(0, length)) {
      std::fill(mask.end() - static_cast<std::ptrdiff_t>(length), mask.end(), 1);
      return;
    }
  }
}

// text[from, ...) with every run of masked bytes as one mask, at most max
// characters.
std::string Masked(std::string_view text, const std::string& mask, size_t from, size_t max) {
  std::string out;
  out.reserve(std::min(text.size() - from, max) + kTraceMask.size());
  for (size_t pos = from; pos < text.size() && out.size() < max; ++pos) {
    if (mask[pos] == 0) {
      out += text[pos];
    } else if (pos == from || mask[pos - 1] == 0) {
      out += kTraceMask;
    }
  }
  if (out.size() > max) out.resize(max);
  return out;
}

// The position after the chunk's last line end within its last kCarryScan
// bytes; npos when there is none there.
size_t LastLineStart(std::string_view data) {
  const size_t stop = data.size() > kCarryScan ? data.size() - kCarryScan : 0;
  // Most requests and text files end with a line end: the last bytes first.
  constexpr size_t kNear = 32;
  const size_t near = data.size() - stop > kNear ? data.size() - kNear : stop;
  for (size_t pos = data.size(); pos > near; --pos) {
    if (EndsValue(data[pos - 1])) return pos;
  }
  // Then the rest by the library's search, for each line end (CR, LF and &,
  // each also with bit 7 set): a page's end is most often a long line.
  const unsigned char* from = reinterpret_cast<const unsigned char*>(data.data()) + stop;
  const size_t length = near - stop;
  size_t found = std::string_view::npos;
  for (const int end : {0x0D, 0x0A, 0x26, 0x8D, 0x8A, 0xA6}) {
    if (const void* at = memrchr(from, end, length)) {
      const size_t pos = stop + size_t(static_cast<const unsigned char*>(at) - from) + 1;
      if (found == std::string_view::npos || pos > found) found = pos;
    }
  }
  return found;
}

// Brings the carry from the chunk's start to its end.
void CarryOver(std::string_view data, std::string_view known_secret, TTraceCarry& carry) {
  const size_t line = LastLineStart(data);
  TState state = carry.State;
  // Tail and chunk side by side, on the stack: no string per chunk.
  char joined[kCarryScan + TTraceCarry::kTailMax];
  std::string_view scanned;
  if (line != std::string_view::npos) {
    state = TState::kText;
    scanned = data.substr(line);
  } else if (state == TState::kInValue) {
    carry.SetTail({});
    return;
  } else if (data.size() <= kCarryScan) {
    const std::string_view tail = carry.Tail();
    tail.copy(joined, tail.size());
    data.copy(joined + tail.size(), data.size());
    scanned = std::string_view(joined, tail.size() + data.size());
  } else {
    // A line this long: its end alone is looked at.
    state = TState::kText;
    scanned = data.substr(data.size() - kCarryScan);
  }
  Scan(scanned, 0, scanned.size(), state, nullptr);
  carry.State = state;
  if (state != TState::kText) {
    carry.SetTail({});
    return;
  }
  // What a keyword or the known secret cut by the chunk's end may have
  // begun with.
  const size_t keep = std::max(kKeyMax, known_secret.size()) - 1;
  carry.SetTail(scanned.substr(scanned.size() > keep ? scanned.size() - keep : 0));
}

}  // namespace

void AddTraceSecretKey(std::string_view key) { SecretKeys().Add(key); }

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
  std::string mask(text.size(), 0);
  TState state = TState::kText;
  Scan(text, 0, text.size(), state, &mask);
  MarkKnownSecret(text, known_secret, mask);
  return Masked(text, mask, 0, std::string::npos);
}

std::string TraceDataText(std::string_view data, uint32_t count, bool sent, bool secret) {
  std::string out = "(L:";
  out += std::to_string(count);
  out += ")\t";
  if (secret) {
    out += kTraceMask;
    return out;
  }
  const std::string_view head = data.substr(0, std::min<size_t>(data.size(), kTraceDataHead));
  for (char c : head) {
    if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    } else if (sent) {
      out += '_';
    }
  }
  return out;
}

std::string TraceChunkText(std::string_view data, bool sent, std::string_view known_secret,
                           size_t secret_from, TTraceCarry& carry) {
  // The kept head, behind the end of the chunk before; the margin holds a
  // keyword or the known secret that begins in the head.
  const size_t margin = std::max(kKeyMax, known_secret.size());
  std::string window(carry.Tail());
  const size_t from = window.size();
  window.append(data.substr(0, std::min(data.size(), kTraceDataHead + margin)));
  std::string mask(window.size(), 0);
  TState state = carry.State;
  Scan(window, 0, window.size(), state, &mask);
  MarkKnownSecret(window, known_secret, mask);
  if (window.size() - from == data.size() && !known_secret.empty()) {
    MarkSecretStartAtEnd(window, known_secret, mask);
  }
  if (secret_from != kTraceNoSecretInput && from + secret_from < window.size()) {
    std::fill(mask.begin() + static_cast<std::ptrdiff_t>(from + secret_from), mask.end(), 1);
  }
  const std::string head = Masked(window, mask, from, kTraceDataHead);
  CarryOver(data, known_secret, carry);
  return TraceDataText(head, static_cast<uint32_t>(data.size()), sent, false);
}

void TraceChunkPassed(std::string_view data, std::string_view known_secret, TTraceCarry& carry) {
  CarryOver(data, known_secret, carry);
}
