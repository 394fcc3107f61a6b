// TTextLineReader: cuts the bytes a text console receives into lines.
//
// A line ends at CR, at LF, or at CR LF (one end, not two). Backspace (8)
// and DEL (127) remove the last character of the line being typed. TELNET
// commands (IAC 255 and what follows it: a two-byte command, a three-byte
// option negotiation, or a subnegotiation up to IAC SE) are dropped, and
// IAC IAC stands for the byte 255. Other control characters are dropped.
// A line is at most 255 characters: what passes that is dropped up to the
// line's end. The reader keeps its state between calls, so a line or a
// command may arrive in pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TTextLineReader {
 public:
  static constexpr size_t kLineMax = 255;

  // Feeds one byte; true when it completed a line (then Line() holds it
  // until the next Feed).
  bool Feed(uint8_t byte);
  const std::string& Line() const { return line_; }
  // The part of the line typed so far.
  const std::string& Pending() const { return pending_; }
  void Reset();

 private:
  enum class TState : uint8_t { kText, kIac, kOption, kSub, kSubIac };

  TState state_ = TState::kText;
  bool after_cr_ = false;
  std::string pending_;
  std::string line_;
};
