/*
 * Turns the reader's bytes of a poll answer into a report, packs the flags and configuration
 * bytes, and keeps the fallback list in step with the module. The list works by hand-over: Step
 * picks an entry and raises a read or write flag, the caller takes the flag and has the frame
 * built, and the answer comes back through DecodeRead or WriteResult. Those two only change the
 * current entry, and the next Step reads its state to decide where to go. Step must therefore keep
 * being called for anything to move or time out.
 */
#include "terminals/keys/key_reader_link.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Bytes are taken as unsigned char because a negative char shifted right would index before kHex.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Pads with zeros but does not cut. The callers' widths are enough: two bytes reach 65535 (5
// digits), three bytes 16777215 (8 digits).
std::string Digits(uint32_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Reading past the end gives 0, and the cast keeps bytes above 0x7F from turning negative in the
// sums.
uint8_t Byte(std::string_view data, size_t n) { return n < data.size() ? uint8_t(data[n]) : 0; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

}  // namespace

// Keypad bytes come low byte first: 39 30 is 57 + 256 * 48 = 12345. In this encoding the short
// code is the raw bytes, otherwise it is rebuilt from the hexadecimal Value.
void ReaderKeyValue(std::string_view data, uint8_t key_encode, uint8_t format, TReaderReport& out) {
  out.Value.clear();
  out.ShortCode.clear();
  if (key_encode == 1 || key_encode == 2) {
    // A keypad report with fewer bytes reads the missing ones as 0.
    uint32_t v = Byte(data, 0) + 256u * Byte(data, 1);
    if (key_encode == 2) v += 65536u * Byte(data, 2);
    out.Value = Digits(v, key_encode == 1 ? 5 : 8);
    out.ShortCode = std::string(data.substr(0, std::min(data.size(), kReaderShortCodeMax)));
    return;
  }
  // With eight bytes or fewer there is no second block, and both Value and the short code stay
  // empty.
  const std::string_view bytes =
      format == kReaderFormatISO2TwoBlocks ? (data.size() > 8 ? data.substr(8, 6) : std::string_view())
                                           : data;
  out.Value = Hex(bytes).substr(0, kReaderValueMax);
  // The cut at 31 can leave an odd last digit, which the i + 1 test skips. It never shortens the
  // short code, since seven bytes need only 14 digits.
  for (size_t i = 0; i + 1 < out.Value.size() && out.ShortCode.size() < kReaderShortCodeMax; i += 2) {
    out.ShortCode += char(HexDigit(out.Value[i]) * 16 + HexDigit(out.Value[i + 1]));
  }
}

bool DecodeReaderStatus(std::string_view frame, size_t& position, uint8_t key_encode,
                        TReaderReport& out) {
  out = TReaderReport{};
  if (position >= frame.size()) return false;
  out.Status = uint8_t(frame[position++]);
  // For example 0x11 has bit 0 set and gives format (0x11 >> 2) & 7 = 4, Wiegand.
  out.Format = uint8_t((out.Status >> 2) & 7);
  out.ModuleFlag = (out.Status & 0x80) != 0;
  if ((out.Status & 1) != 0) {
    out.HasKey = true;
    ReaderKeyValue(frame.substr(position), key_encode, out.Format, out);
    position = frame.size();
  }
  return true;
}

uint8_t ReaderFlagsByte(const TReaderFlags& f) {
  uint8_t b = 0;
  if (f.DoorPending) b |= 0x02;
  if (f.DoorAccepted && !f.AutoLearning) b |= 0x04;
  if (f.AutoLearning) b |= 0x08;
  if (f.ZoneOutOfService) b |= 0x10;
  if (f.AlarmIS) b |= 0x20;
  if (f.AlarmOS && f.ZoneOutOfService) b |= 0x40;
  if (f.ModuleFlag) b |= 0x80;
  return b;
}

// Passage settings take precedence: zone management alone gives 1, and it is ignored once passage
// management is on. A standard door with DoorTempo 3 and no other option gives 2 | 0x30 = 0x32.
uint8_t ReaderConfigByte(const TReaderDoorSettings& s) {
  if (!s.PassageManagement) return s.ZoneManagement ? 1 : 0;
  uint8_t low = 0;
  if (s.Mode == 0) {
    low = s.DoorDI ? 3 : s.DOFree ? 6 : 2;
  } else {
    low = s.DoorConf ? 0 : s.DOFree ? 6 : 2;
  }
  // The limit of 7 keeps the tempo within bits 4 to 6, so it cannot spill into the DoorNotDO bit.
  const uint8_t tempo = uint8_t(std::min<int>(s.DoorTempo, 7));
  return uint8_t(low | (tempo << 4) | (s.DoorNotDO && tempo != 0 ? 0x80 : 0));
}

// ---------------------------------------------------------------------------
// Fallback list

bool TFallbackList::Learn(std::string_view short_code) {
  // Cut before comparing, because stored codes are cut the same way and a longer one would never
  // match its own entry.
  const std::string_view code = short_code.substr(0, std::min(short_code.size(), kReaderShortCodeMax));
  TFallbackEntry* target = nullptr;
  for (TFallbackEntry& e : entries_) {
    // Free entries are skipped here since their leftover code, empty or six zero bytes, is not a
    // key.
    if (e.State != kFallbackFree && SameIgnoringCase(e.Code, code)) {
      target = &e;
      break;
    }
  }
  if (target == nullptr) {
    for (TFallbackEntry& e : entries_) {
      if (e.State == kFallbackFree) {
        target = &e;
        break;
      }
    }
  }
  if (target == nullptr) return false;
  target->Code = std::string(code);
  // A known key is queued again whatever its state, so learning it also cancels a deletion not yet
  // sent or retries an entry in error.
  target->State = kFallbackToAdd;
  transfer_needed_ = true;
  return true;
}

void TFallbackList::Delete(int index) {
  index = std::clamp(index, 0, kFallbackCount - 1);
  // The code stays in the entry until the module confirms. AppendWrite sends zeros because of the
  // state, not because the code is gone.
  entries_[size_t(index)].State = kFallbackToDelete;
  transfer_needed_ = true;
}

void TFallbackList::DeleteAll() {
  for (TFallbackEntry& e : entries_) {
    if (e.State != kFallbackFree) e.State = kFallbackToDelete;
  }
  transfer_needed_ = true;
}

bool TFallbackList::TakeReadFlag() { return std::exchange(read_flag_, false); }
bool TFallbackList::TakeWriteFlag() { return std::exchange(write_flag_, false); }

void TFallbackList::Step(int32_t uptime, bool online) {
  if (!online) {
    // A read cut off by the site going offline is remembered and starts over once the site is
    // back.
    if (read_requested_) read_again_ = true;
    read_requested_ = false;
  } else if (read_again_) {
    read_again_ = false;
    read_requested_ = true;
  }
  // Bound before the switch, so it stays on the old entry when a case changes current_.
  TFallbackEntry& e = entries_[size_t(current_)];
  switch (machine_) {
    case 0:
      if (!online) break;
      // A requested read goes before waiting writes.
      if (read_requested_) {
        current_ = 0;
        machine_ = 1;
      } else if (transfer_needed_) {
        busy_ = 0;
        machine_ = 3;
      }
      break;
    case 1:
      if (!read_requested_) {
        machine_ = 0;
        break;
      }
      e.State = kFallbackReading;
      read_flag_ = true;
      deadline_ = uptime + kTransferSecs;
      machine_ = 2;
      break;
    case 2:
      if (e.State == kFallbackReading && (uptime >= deadline_ || !online)) {
        e.State = kFallbackError;
        // Dropping the request makes a time-out end the whole read: the test below then returns to
        // state 0 instead of asking for the next entry.
        read_requested_ = false;
        if (!online && !read_again_) read_again_ = true;
      }
      if (e.State != kFallbackReading) {
        if (++current_ < kFallbackCount && read_requested_) {
          machine_ = 1;
        } else {
          current_ = 0;
          read_requested_ = false;
          machine_ = 0;
        }
      }
      break;
    case 3: {
      machine_ = 0;
      // Cleared first and set again only if the scan finds work, which is how the machine comes to
      // rest. Entries in error are not picked up, so they are not retried until queued again.
      transfer_needed_ = false;
      for (int i = 0; i < kFallbackCount; ++i) {
        if (entries_[size_t(i)].State == kFallbackToAdd || entries_[size_t(i)].State == kFallbackToDelete) {
          current_ = i;
          transfer_needed_ = true;
          machine_ = 4;
          break;
        }
      }
      break;
    }
    case 4:
      write_flag_ = true;
      deadline_ = uptime + kTransferSecs;
      machine_ = 5;
      break;
    case 5:
      if (uptime >= deadline_ || !online) {
        e.State = kFallbackError;
        machine_ = 3;
        break;
      }
      if (e.State == kFallbackFree || e.State == kFallbackPresent) {
        busy_ = 0;
        machine_ = 3;
      } else if (e.State == kFallbackError) {
        machine_ = 3;
      } else if (e.State == kFallbackAddBusy || e.State == kFallbackDeleteBusy) {
        // The first two busy answers put the entry back to its waiting state and send the frame
        // again; the third gives up on it.
        if (++busy_ < kBusyLimit) {
          e.State = e.State == kFallbackAddBusy ? kFallbackToAdd : kFallbackToDelete;
          machine_ = 4;
        } else {
          busy_ = 0;
          e.State = kFallbackError;
          machine_ = 3;
        }
      }
      break;
    default:
      machine_ = 0;
      break;
  }
}

void TFallbackList::AppendWrite(std::string& frame) const {
  const TFallbackEntry& e = entries_[size_t(current_)];
  frame += char(current_);
  // Counts down to 1, not 0, because i is unsigned. Code 01 02 03 04 in entry 0 goes out as 00,
  // then 00 00 04 03 02 01; a seventh character is not sent.
  for (size_t i = kFallbackWireBytes; i >= 1; --i) {
    // A deletion, and characters beyond a short code, are zero bytes.
    frame += e.State == kFallbackToDelete || i > e.Code.size() ? '\0' : e.Code[i - 1];
  }
}

void TFallbackList::AppendRead(std::string& frame) const { frame += char(current_); }

bool TFallbackList::DecodeRead(std::string_view frame, size_t& position) {
  if (position >= frame.size()) return false;
  const int index = uint8_t(frame[position++]);
  // A short answer is accepted with the bytes it has. position moves past them even when the
  // answer is then refused.
  const size_t n = std::min(kFallbackWireBytes, frame.size() - position);
  const std::string_view bytes = frame.substr(position, n);
  position += n;
  TFallbackEntry& e = entries_[size_t(current_)];
  // Drops an answer for another entry, or one arriving after the entry has already timed out.
  if (index != current_ || e.State != kFallbackReading) return false;
  // Back in code order the padding leads: 04 03 02 01 00 00 becomes 00 00 01 02 03 04. An answer
  // without code bytes counts as empty.
  std::string code(bytes.rbegin(), bytes.rend());
  const bool empty = std::all_of(code.begin(), code.end(), [](char c) { return c == '\0'; });
  e.Code = empty ? std::string(kFallbackWireBytes, '\0') : code;
  e.State = empty ? kFallbackFree : kFallbackPresent;
  return true;
}

// The code does not say which transfer it answers, so its meaning comes from the current entry's
// state. Any code other than done or busy is a refusal.
void TFallbackList::WriteResult(uint8_t code) {
  TFallbackEntry& e = entries_[size_t(current_)];
  if (code == kFallbackAckDone) {
    if (e.State == kFallbackToDelete) {
      e.State = kFallbackFree;
      e.Code = std::string(kFallbackWireBytes, '\0');
    } else if (e.State == kFallbackToAdd) {
      e.State = kFallbackPresent;
    }
  } else if (code == kFallbackAckBusy) {
    if (e.State == kFallbackToAdd) e.State = kFallbackAddBusy;
    if (e.State == kFallbackToDelete) e.State = kFallbackDeleteBusy;
  } else {
    e.State = kFallbackError;
  }
}
