// SIA DC-09 frames as the alarm receiving centre reads them, both ways:
//   LF, CRC (4 hex), "0" + length (3 hex), body, CR
// The CRC is CRC-16/ARC (reflected 0xA001, start 0, no final XOR) over the
// body; the length counts the body only. The body the station sends:
//   "SIA-DCS" or "NULL" (a link test), quoted; "*" before the word when the
//   connection asks for encryption, and then everything after the data
//   block's "[" enciphered (sia_crypt.h)
//   sequence (4 digits), "L" + prefix (6, "0" filled) + "#" or "L0#",
//   account (8, "0" filled), data block, "_hh:mm:ss,MM-DD-YYYY" (UTC)
// The data block of an event: "[" account "|N" code zone(4 hex) "^" label
// ":" status "^" "]"; of a link test: "[]".
//
// The receiver's reply is a frame of the same form whose id token is
// "ACK", "NAK" or "DUH" ("*ACK" and so on to an enciphered frame). The
// reader checks the length and the CRC and reads the sequence number that
// follows the token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Id token words of a reply, in the order their indexes follow.
enum TSiaReplyWord : uint8_t {
  kSiaAck = 0,
  kSiaNak = 1,
  kSiaDuh = 2,
  kSiaEmpty = 3,
  kSiaOther = 4,
};

// What one received frame means to the session.
enum class TSiaVerdict : uint8_t {
  kIgnored,      // not a frame (no LF at 0 or no quote at 9), or an empty or unknown word
  kLengthError,  // repeat the frame
  kCrcError,     // repeat the frame
  kAck,          // confirmed
  kNak,          // refused this time (a wrong sequence number counts as this)
  kDuh,          // refused for good
};

inline constexpr size_t kSiaFieldMax = 15;          // account and prefix texts
inline constexpr size_t kSiaPartialFrameMax = 100;  // bytes kept without a CR
inline constexpr uint16_t kSiaSequenceMax = 9999;
inline constexpr uint16_t kSiaZoneUnknownMember = 0x9999;

// What the station puts into one frame.
struct TSiaMessage {
  bool link_test = true;  // "NULL" and "[]" when true
  bool encrypted_mark = false;
  std::string key;  // the AES key bytes that encipher a marked frame
  uint16_t sequence = 1;
  std::string prefix;   // empty: "L0#"
  std::string account;  // "0" by default
  std::string code;     // 2 characters kept
  uint16_t zone = 1;
  std::string label;
  std::string status;
  int32_t utc = 0;  // the time stamp, kernel seconds
};

uint16_t SiaCrc(std::string_view body);
// Accents removed, then every character other than a blank, ",", "-", ".",
// ":", a digit or an ASCII letter as a blank; the length is kept.
std::string SiaPlainText(std::string_view text);
// A text right-aligned in `width` characters with "0" filling (its first
// `width` characters when longer; blanks inside also become "0").
std::string SiaZeroPadded(std::string_view text, size_t width);
// "_hh:mm:ss,MM-DD-YYYY".
std::string SiaTimeStamp(int32_t utc);
// The body: id token through the time stamp.
std::string SiaBody(const TSiaMessage& message);
// LF + CRC + length + body + CR.
std::string SiaWrap(std::string_view body);
inline std::string SiaFrame(const TSiaMessage& message) { return SiaWrap(SiaBody(message)); }
// The index of a reply id token (quotes removed) among the reply words.
TSiaReplyWord SiaReplyIndex(std::string_view token);
// The next sequence number: 1..9999, then 1 again.
uint16_t SiaNextSequence(uint16_t sequence);

// A reply frame (LF through CR) read against the sequence number sent.
struct TSiaReply {
  TSiaVerdict verdict = TSiaVerdict::kIgnored;
  TSiaReplyWord word = kSiaOther;
  int32_t sequence = 0;
};
TSiaReply SiaReadReply(std::string_view frame, uint16_t sequence_sent);

// Cuts the received byte stream into frames: bytes before an LF are
// dropped, a frame runs from LF through the first CR after it, and a partial
// frame longer than kSiaPartialFrameMax without a CR is dropped.
class TSiaFrameCutter {
 public:
  void Append(std::string_view bytes);
  // The next whole frame; false when none is complete yet.
  bool Next(std::string& frame);
  size_t Pending() const { return held_.size(); }
  void Clear() { held_.clear(); }

 private:
  void DropToLf();
  std::string held_;
};
