/*
 * Keeps the DALI frames waiting to go out, writes them into a request under tags and pairs the
 * answers with them. An entry starts with tag 0, gets a tag and a timer when written, and leaves
 * once it is answered or has timed out too often. A DTR entry belongs to the command right behind
 * it, so the order of the entries carries meaning and pairs must not be separated. The two readers
 * at the end parse received bytes without touching the queue.
 */
#include "fieldbus/tavel/tavel_dali_queue.h"

#include "fieldbus/kelbus/kelbus_frame.h"
#include "kernel/lib/clock.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t b) {
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0x0F]);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Needs at least two characters. "1F" gives 1 * 16 + 15 = 31, and -1 reports a character that is
// not a hex digit.
int HexByte(std::string_view two) {
  const int hi = HexDigit(two[0]);
  const int lo = HexDigit(two[1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

// Wraps from the last tag to the first; a value outside the range also restarts at the first.
uint8_t DaliNextTag(uint8_t tag) {
  return tag >= kDaliTagLast || tag < kDaliTagFirst ? kDaliTagFirst : uint8_t(tag + 1);
}

void TDaliQueue::Append(uint8_t address, uint8_t data) {
  TDaliCommand c;
  c.Address = address;
  c.Data = data;
  entries_.push_back(c);
}

void TDaliQueue::AppendWithDtr(uint8_t dtr_value, uint8_t address, uint8_t data) {
  Append(kDaliDtr, dtr_value);
  Append(address, data);
}

bool TDaliQueue::SentTo(uint8_t address_byte) const {
  // The selector bit is masked off, the group bit kept: a short address
  // and the group of the same number are different receivers.
  const uint8_t wanted = address_byte & 0xFE;
  for (const TDaliCommand& c : entries_) {
    // An entry that timed out has tag 0 again, so its timeout count is what still shows that it
    // was sent.
    if (c.Timeouts != 0 || c.Tag != 0) {
      // With the mask 0x06 and 0x07 match each other, while 0x86, the group of the same number,
      // does not.
      if ((c.Address & 0xFE) == wanted && !c.IsDtr()) return true;
    }
  }
  return false;
}

std::optional<size_t> TDaliQueue::FirstUnsent(size_t from) const {
  for (size_t i = from; i < entries_.size(); ++i) {
    if (entries_[i].Tag == 0) return i;
  }
  return std::nullopt;
}

bool TDaliQueue::TagInUse(uint8_t tag) const {
  for (const TDaliCommand& c : entries_) {
    if (c.Tag == tag) return true;
  }
  return false;
}

void TDaliQueue::WriteEntry(std::string& request, size_t i, uint8_t& next_tag) {
  TDaliCommand& c = entries_[i];
  c.Tag = next_tag;
  next_tag = DaliNextTag(next_tag);
  request.push_back(static_cast<char>(kDaliMarker));
  request.push_back(static_cast<char>(c.Tag));
  AppendHex(request, c.Address);
  AppendHex(request, c.Data);
  // The timer starts as the entry is written; Expire measures the wait for an answer from here.
  SecTimerStart(c.Timer, kDaliAnswerSecs);
}

void TDaliQueue::Write(std::string& request, size_t budget, uint8_t& next_tag) {
  if (next_tag < kDaliTagFirst || next_tag > kDaliTagLast) next_tag = kDaliTagFirst;
  // Room is measured on the escaped size, since escaping can lengthen the request. It is tested
  // once per round, so kDaliRoomPerWrite has to cover a whole DTR pair.
  while (budget >= KelBusEscapedSize(request) + kDaliRoomPerWrite) {
    // After a full lap the next tag may still await its answer. Using it twice would let
    // TakeAnswer pick the wrong entry, so writing stops until it is free.
    if (TagInUse(next_tag)) return;
    const std::optional<size_t> first = FirstUnsent(0);
    if (!first) return;
    size_t i = *first;
    if (entries_[i].IsDtr()) {
      const std::optional<size_t> command = FirstUnsent(i + 1);
      // The pair leaves whole under two free tags, or waits.
      if (!command || TagInUse(DaliNextTag(next_tag))) return;
      WriteEntry(request, i, next_tag);
      i = *command;
    }
    WriteEntry(request, i, next_tag);
  }
}

void TDaliQueue::RemoveWithDtr(size_t i) {
  size_t first = i;
  // For a command at 3 with its DTR at 2, both are erased; without a DTR only 3 is.
  if (i > 0 && entries_[i - 1].IsDtr()) first = i - 1;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                 entries_.begin() + static_cast<std::ptrdiff_t>(i + 1));
}

std::optional<TDaliCommand> TDaliQueue::TakeAnswer(uint8_t tag) {
  // Tag 0 marks unsent entries, so it must not match one.
  if (tag == 0) return std::nullopt;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].Tag != tag) continue;
    const TDaliCommand answered = entries_[i];
    // An answered DTR stays queued until its command goes, because a retry of the command has to
    // send the value again.
    if (!answered.IsDtr()) RemoveWithDtr(i);
    return answered;
  }
  return std::nullopt;
}

void TDaliQueue::Expire() {
  for (size_t i = 0; i < entries_.size();) {
    TDaliCommand& c = entries_[i];
    // DTR entries don't expire on their own; they share the fate of the command behind them.
    if (c.Tag == 0 || c.IsDtr() || !SecTimerDone(c.Timer)) {
      ++i;
      continue;
    }
    ++c.Timeouts;
    if (c.Timeouts >= kDaliTries) {
      const bool with_dtr = i > 0 && entries_[i - 1].IsDtr();
      RemoveWithDtr(i);
      // Two entries went, so the next one now sits at i - 1. After erasing 2 and 3, the old entry
      // 4 is at 2.
      if (with_dtr) --i;
      continue;
    }
    // Back to unsent in the same place, so Write sends it again ahead of later entries, together
    // with its DTR.
    c.Tag = 0;
    if (i > 0 && entries_[i - 1].IsDtr()) entries_[i - 1].Tag = 0;
    ++i;
  }
}

void DaliReadAnswers(std::string_view data,
                     const std::function<void(const TDaliAnswer&)>& visit) {
  size_t at = data.find(static_cast<char>(kDaliMarker));
  while (at != std::string_view::npos) {
    const size_t next = data.find(static_cast<char>(kDaliMarker), at + 1);
    const std::string_view one =
        data.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    // A piece is one tag byte, two hex digits of code and two of answer. "00FE" after the tag
    // gives code 0 and answer 254; shorter or malformed pieces are skipped and anything longer is
    // ignored past the fifth byte.
    if (one.size() >= 5) {
      const int code = HexByte(one.substr(1, 2));
      const int answer = HexByte(one.substr(3, 2));
      if (code >= 0 && answer >= 0) {
        visit(TDaliAnswer{static_cast<uint8_t>(one[0]), static_cast<uint8_t>(code),
                          static_cast<uint8_t>(answer)});
      }
    }
    at = next;
  }
}

bool DaliReadSearchMap(std::string_view data, uint64_t& map) {
  if (data.size() != 8) return false;
  map = 0;
  // The lowest byte comes first: a second byte of 0x01 sets bit 8. The cast to uint8_t prevents
  // sign extension, and widening before the shift keeps the upper 32 bits. On a wrong size map is
  // left untouched.
  for (size_t i = 0; i < 8; ++i) map |= uint64_t(static_cast<uint8_t>(data[i])) << (8 * i);
  return true;
}
