/*
 * Turns a byte stream into lines with a small state machine: TELNET commands are consumed in their
 * own states, and what remains as text goes through the line editing at the end of Feed.
 */
#include "links/core/line_reader.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;

}  // namespace

void TTextLineReader::Reset() {
  state_ = TState::kText;
  after_cr_ = false;
  pending_.clear();
  line_.clear();
}

bool TTextLineReader::Feed(uint8_t byte) {
  switch (state_) {
    case TState::kIac:
      if (byte == kIac) {
        state_ = TState::kText;
        break;  // IAC IAC: the byte 255 as text
      }
      if (byte == kSb) {
        state_ = TState::kSub;
      } else if (byte >= kWill && byte <= kDont) {
        state_ = TState::kOption;
      } else {
        state_ = TState::kText;
      }
      return false;
    case TState::kOption:
      state_ = TState::kText;
      return false;
    case TState::kSub:
      if (byte == kIac) state_ = TState::kSubIac;
      return false;
    case TState::kSubIac:
      // Anything but SE, a doubled IAC included, belongs to the subnegotiation and leads back into
      // it.
      state_ = byte == kSe ? TState::kText : TState::kSub;
      return false;
    case TState::kText:
      if (byte == kIac) {
        state_ = TState::kIac;
        return false;
      }
      break;
  }
  const bool was_cr = after_cr_;
  // Updated by text bytes only, so a TELNET command between CR and LF does not split the pair. CR
  // LF LF gives two lines, the second empty.
  after_cr_ = byte == '\r';
  if (byte == '\r' || byte == '\n') {
    if (byte == '\n' && was_cr) return false;  // the LF of CR LF
    line_.swap(pending_);
    pending_.clear();
    return true;
  }
  if (byte == 8 || byte == 127) {
    if (!pending_.empty()) pending_.pop_back();
    return false;
  }
  if (byte < 32) return false;
  if (pending_.size() < kLineMax) pending_ += static_cast<char>(byte);
  return false;
}
