// The tele-information client's exchange with a serial-port module in its
// tele-information line mode: the station sends one byte, the group number,
// and the module answers with a status byte and, for status 0, the group's
// value as text up to a CR.
//
//   0x00 text CR   the value
//   0x01           not ready: the same group is asked again a second later
//   0x02           refused: the point's import fails
//   0x8x           the module lost its setup: it is configured again
//
// Any other first byte is garbage: what was gathered is dropped. Nothing is
// kept beyond kTicClientReceiveMax bytes without a CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kTicClientReceiveMax = 1024;
inline constexpr size_t kTicClientTextMax = 255;

enum : uint8_t {
  kTicClientValue = 0x00,
  kTicClientNotReady = 0x01,
  kTicClientRefused = 0x02,
  kTicClientSetupLost = 0x80,  // bit 7
};

class TTicClientReceiver {
 public:
  // The answer at the front of what has come, when whole; what was gathered
  // is then dropped.
  std::optional<std::string> Push(std::span<const uint8_t> bytes);
  size_t Held() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// A status-0 answer read for a point: the variable-th ':'-field of the text
// (0: the whole text), "FF" read as 255; a number when number characters
// ('+', '-', digits, ',') remain, else the text without control characters
// and surrounding blanks.
struct TTicClientValue {
  bool is_number = false;
  double number = 0;
  std::string text;
};
TTicClientValue TicClientValue(std::string_view answer, int variable);
