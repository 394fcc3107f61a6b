// The escape dialogue of an incoming call, as the automatic configuration
// reads it among the received bytes: the peer's answers (SOH ... EOT), its
// questions (ENQ, ESC "9z", ESC "W?"), its announcements (ESC "Wnn"), its
// requests (ESC "9g" stop the modem) and the start of a PPP frame.
//
// Parse looks at the bytes waiting on the line (not taken yet) and tells
// what the first of them is: bytes to pass on to the data channel, bytes to
// wait for, or a recognised sequence (its length and meaning). Bit 7 of
// every examined byte is cleared (the peer's parity), except in the bytes
// compared after a "~". Bounded: it never looks past 17 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TAcAction : uint8_t { kPass, kWait, kTake };

enum class TAcEvent : uint8_t {
  kNone,
  kEnq,            // the peer asks the station's kind
  kStopModem,      // ESC 9g
  kReturnModem,    // ESC 9l, 9m
  kIdentityAsked,  // ESC 9z
  kVersionAsked,   // ESC 9{
  kAppAnnounced,   // ESC W + two digits
  kAppAnswered,    // ESC w + two digits
  kAppAsked,       // ESC W? or w?
  kPeerKind,       // SOH + 2 characters + EOT
  kPeerVersion,    // SOH + 3 characters + EOT
  kPeerIdentity,   // SOH + identity + EOT (or 15 characters)
  kPpp,            // "~" and the start of a PPP frame
};

struct TAcResult {
  TAcAction Action = TAcAction::kPass;
  size_t Length = 1;  // bytes passed or taken
  TAcEvent Event = TAcEvent::kNone;
  std::string Text;   // kind code, version, identity, or the escape's characters
  int32_t AppId = 0;  // the two digits of ESC W / w
  uint8_t PppForm = 0;  // 1 FF 03 C0, 2 FF 7D 23 C0, 3 7D DF 7D 23 C0
};

inline constexpr uint8_t kSOH = 0x01;
inline constexpr uint8_t kSTX = 0x02;
inline constexpr uint8_t kETX = 0x03;
inline constexpr uint8_t kEOT = 0x04;
inline constexpr uint8_t kENQ = 0x05;
inline constexpr uint8_t kDC3 = 0x13;
inline constexpr uint8_t kESC = 0x1B;

class TAutoConfParser {
 public:
  void Reset() { in_block_ = false; }
  // What the first waiting byte starts. ppp_armed: "~" may start PPP.
  TAcResult Parse(std::string_view bytes, bool ppp_armed);
  bool InBlock() const { return in_block_; }

 private:
  TAcResult Answer(std::string_view bytes);
  TAcResult Escape(std::string_view bytes);
  bool in_block_ = false;
};

// Peer kind of a two-character kind code (0 when none).
uint8_t PeerKindOfCode(std::string_view code);
// Application ids on the line and protocol numbers.
uint8_t AppIdToProtocol(int32_t id);
int32_t ProtocolToAppId(uint8_t protocol);
// The name of a peer kind 0..14 ("Divers", "Bex", "PC", ...).
std::string_view PeerKindName(uint8_t kind);
