// The DALI module's command queue and the reader of its reply sub-frames.
//
// Sectors and ballasts append DALI forward frames (an address byte and a
// data byte); the module sends them inside its request sub-frame, each as
// 0x02, a tag character (32..127, then 32 again) and the two bytes as four
// upper-case hexadecimal digits, and the module's reply hands back answers
// under the same tags: 0x02, the tag, the code byte and the answer byte
// (four hexadecimal digits, the code first).
//
// A DTR entry (address byte 0xA3) loads the data transfer register for the
// command that follows it: the two always leave in the same request, go
// back to unsent together and are removed together.
//
// An entry sent and left without answer for 30 s counts a time-out: on the
// first and second it goes back to unsent (so it leaves again under a new
// tag), on the third it is dropped. An entry still waiting under the next
// tag to hand out holds the queue back until it is answered or expires, so
// a tag is never in use twice.
//
// The request's room is counted once escaped on the field bus (0x02 goes
// on the line as two bytes): a command takes 7 bytes there, not 6.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t kDaliDtr = 0xA3;
inline constexpr uint8_t kDaliTagFirst = 32;
inline constexpr uint8_t kDaliTagLast = 127;
inline constexpr uint8_t kDaliMarker = 0x02;
inline constexpr int32_t kDaliAnswerSecs = 30;
inline constexpr uint8_t kDaliTries = 3;
// The request's room at most, and what must be left before another
// command (or DTR pair) goes in.
inline constexpr size_t kDaliBudgetMax = 64;
inline constexpr size_t kDaliRoomPerWrite = 16;
// The bytes one queue record stands for (the sectors stop filling at 160).
inline constexpr size_t kDaliRecordBytes = 8;

struct TDaliCommand {
  uint8_t Tag = 0;  // 0: not sent yet
  int32_t Timer = 0;
  uint8_t Timeouts = 0;
  uint8_t Address = 0;
  uint8_t Data = 0;
  bool IsDtr() const { return Address == kDaliDtr; }
};

class TDaliQueue {
 public:
  void Append(uint8_t address, uint8_t data);
  // DTR, then the command that stores it.
  void AppendWithDtr(uint8_t dtr_value, uint8_t address, uint8_t data);
  size_t Count() const { return entries_.size(); }
  size_t Bytes() const { return entries_.size() * kDaliRecordBytes; }
  bool Empty() const { return entries_.empty(); }
  const TDaliCommand& At(size_t i) const { return entries_[i]; }
  void Clear() { entries_.clear(); }

  // A record for the receiver of the address byte (a short address or a
  // group; the selector bit 0 masked off) already sent at least once.
  bool SentTo(uint8_t address_byte) const;
  // Appends commands to the request while its escaped size plus 16 stays
  // within budget; tags come from next_tag.
  void Write(std::string& request, size_t budget, uint8_t& next_tag);
  // The entry answered under the tag, removed with the DTR before it; a DTR
  // answered stays. Nothing when no sent entry carries the tag.
  std::optional<TDaliCommand> TakeAnswer(uint8_t tag);
  // Once per second: time-outs of sent entries whose answer is overdue.
  void Expire();

 private:
  std::optional<size_t> FirstUnsent(size_t from) const;
  bool TagInUse(uint8_t tag) const;
  void WriteEntry(std::string& request, size_t i, uint8_t& next_tag);
  void RemoveWithDtr(size_t i);

  std::vector<TDaliCommand> entries_;
};

// One answer of a reply.
struct TDaliAnswer {
  uint8_t Tag = 0;
  uint8_t Code = 0;
  uint8_t Answer = 0;
};
// The answers in the bytes after the status: each 0x02, the tag, four
// hexadecimal digits; a 0x02 always starts a new one, anything unreadable
// is skipped.
void DaliReadAnswers(std::string_view data, const std::function<void(const TDaliAnswer&)>& visit);
// The 64 short addresses of a search result (byte i bit j = address
// 8 i + j); false when data is not exactly 8 bytes.
bool DaliReadSearchMap(std::string_view data, uint64_t& map);
// The tag after tag: 127 is followed by 32.
uint8_t DaliNextTag(uint8_t tag);
