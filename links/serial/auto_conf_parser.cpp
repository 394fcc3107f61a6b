/*
 * Sorts the unread bytes of an incoming call by the first of them, telling the caller to pass it
 * on, wait for more or take a whole sequence. Parse gives an SOH to Answer and an ESC to Escape
 * and settles the other bytes itself. Nothing is removed here: after a wait the caller has to
 * offer the same bytes again with more behind them, otherwise it moves on by Length. The only
 * state kept between calls is in_block_, set by STX and cleared by ETX or Reset.
 */
#include "links/serial/auto_conf_parser.h"

#include <array>

namespace {

uint8_t Low7(char c) { return static_cast<uint8_t>(c) & 0x7F; }

TAcResult Pass(size_t n = 1) { return {TAcAction::kPass, n, TAcEvent::kNone, {}, 0, 0}; }
TAcResult Wait() { return {TAcAction::kWait, 0, TAcEvent::kNone, {}, 0, 0}; }
TAcResult Take(size_t n, TAcEvent event, std::string text = {}) {
  return {TAcAction::kTake, n, event, std::move(text), 0, 0};
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

// The first character picks the group and the second refines it: after '1' an unlisted character
// still gives 3 ("1X"), while after '2' it gives 0 ("2Z"). Codes shorter than two characters give
// 0.
uint8_t PeerKindOfCode(std::string_view code) {
  if (code.size() < 2) return 0;
  const char a = code[0];
  const char b = code[1];
  if (a == '1') return b == '5' ? 2 : b == '6' ? 4 : 3;
  if (a == '2') {
    if (b >= '0' && b <= '8') return 6;
    if (b == '9' || b == 'A') return 7;
    if (b == 'C') return 9;
    if (b == 'D') return 4;
    if (b == 'E') return 5;
    if (b == 'F') return 14;
    return 0;
  }
  if (a == '3') return 2;
  return 0;
}

uint8_t AppIdToProtocol(int32_t id) {
  switch (id) {
    case 3: return 14;
    case 6: return 2;
    case 20: return 3;
    default: return 0;
  }
}

int32_t ProtocolToAppId(uint8_t protocol) {
  switch (protocol) {
    case 2: return 6;
    case 3: return 20;
    case 14: return 3;
    default: return 0;
  }
}

std::string_view PeerKindName(uint8_t kind) {
  static constexpr std::array<std::string_view, 15> kNames = {
      "Divers", "Bex",  "PC",    "SELVO", "b-SELVO", "QUORV", "VORSK", "DORLE",
      "DORLE-LAN", "BRIX", "Print", "QTP", "ULMA",   "Pager", "PAVO"};
  return kind < kNames.size() ? kNames[kind] : "?";
}

TAcResult TAutoConfParser::Parse(std::string_view bytes, bool ppp_armed) {
  if (bytes.empty()) return Wait();
  const uint8_t b = Low7(bytes[0]);
  // Tested before the switch, so that control bytes within a block are not taken for dialogue. The
  // closing ETX is passed on too.
  if (in_block_) {
    if (b == kETX) in_block_ = false;
    return Pass();
  }
  switch (b) {
    case kSTX:
      in_block_ = true;
      return Take(1, TAcEvent::kNone);
    case kSOH: return Answer(bytes);
    case kENQ: return Take(1, TAcEvent::kEnq);
    // The byte after DC3 is dropped with it, so both must have arrived.
    case kDC3: return bytes.size() < 2 ? Wait() : Take(2, TAcEvent::kNone);
    case kESC: return Escape(bytes);
    case 0x7E: {
      if (!ppp_armed) return Pass();
      static constexpr std::string_view kForms[] = {
          std::string_view("\xFF\x03\xC0", 3), std::string_view("\xFF\x7D\x23\xC0", 4),
          std::string_view("\x7D\xDF\x7D\x23\xC0", 5)};
      const std::string_view rest = bytes.substr(1);
      bool could = false;
      // Each form is compared over the bytes that have arrived: 7E FF still fits the first two
      // forms and waits, 7E 41 fits none and passes.
      for (uint8_t i = 0; i < 3; ++i) {
        const std::string_view form = kForms[i];
        const size_t n = std::min(rest.size(), form.size());
        if (rest.substr(0, n) != form.substr(0, n)) continue;
        if (n == form.size()) {
          TAcResult r = Pass();  // the frame goes on to PPP
          r.Event = TAcEvent::kPpp;
          r.PppForm = static_cast<uint8_t>(i + 1);
          return r;
        }
        could = true;
      }
      return could ? Wait() : Pass();
    }
    default: return Pass();
  }
}

TAcResult TAutoConfParser::Answer(std::string_view bytes) {
  // SOH, up to 16 characters, EOT.
  std::string text;
  for (size_t i = 1; i < bytes.size() && i <= 17; ++i) {
    const uint8_t c = Low7(bytes[i]);
    // A new SOH or ESC breaks the answer off. Taking just the old SOH lets the following calls
    // judge the bytes behind it afresh.
    if (c == kSOH || c == kESC) return Take(1, TAcEvent::kNone);
    if (c == kEOT) {
      if (text.size() == 2) return Take(i + 1, TAcEvent::kPeerKind, text);
      if (text.size() == 3) return Take(i + 1, TAcEvent::kPeerVersion, text);
      return Take(i + 1, TAcEvent::kPeerIdentity, text);
    }
    if (text.size() == 16) break;
    text.push_back(static_cast<char>(bytes[i]));
  }
  // Without an EOT the SOH and 15 characters are taken, 16 bytes in all; the rest stays on the
  // line.
  if (text.size() >= 16) return Take(1 + 15, TAcEvent::kPeerIdentity, text.substr(0, 15));
  return Wait();
}

TAcResult TAutoConfParser::Escape(std::string_view bytes) {
  if (bytes.size() < 2) return Wait();
  const uint8_t second = Low7(bytes[1]);
  switch (second) {
    case '9': {
      if (bytes.size() < 3) return Wait();
      const uint8_t third = Low7(bytes[2]);
      const std::string text(bytes.substr(1, 2));
      switch (third) {
        case 'g': return Take(3, TAcEvent::kStopModem, text);
        case 'l':
        case 'm': return Take(3, TAcEvent::kReturnModem, text);
        case 'z': return Take(3, TAcEvent::kIdentityAsked, text);
        case '{': return Take(3, TAcEvent::kVersionAsked, text);
        // An unknown third character still takes the three bytes, so they do not reach the
        // session.
        default: return Take(3, TAcEvent::kNone, text);
      }
    }
    case ':': return bytes.size() < 4 ? Wait() : Take(4, TAcEvent::kNone);
    case ';': return bytes.size() < 5 ? Wait() : Take(5, TAcEvent::kNone);
    case 'W':
    case 'w': {
      if (bytes.size() < 3) return Wait();
      const uint8_t third = Low7(bytes[2]);
      if (third == '?') return Take(3, TAcEvent::kAppAsked, second == 'W' ? "W?" : "w?");
      // Not an application id: only the ESC is passed, and the bytes after it are judged by later
      // calls.
      if (!IsDigit(third)) return Pass();
      if (bytes.size() < 4) return Wait();
      const uint8_t fourth = Low7(bytes[3]);
      if (!IsDigit(fourth)) return Pass();
      TAcResult r = Take(4, second == 'W' ? TAcEvent::kAppAnnounced : TAcEvent::kAppAnswered,
                         std::string(1, static_cast<char>(second)) + static_cast<char>(third) +
                             static_cast<char>(fourth));
      r.AppId = (third - '0') * 10 + (fourth - '0');
      return r;
    }
    default: return Pass();
  }
}
