#include "alarms/drivers/selvo_frame.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"

using namespace selvo;

size_t SelvoFrameLength(char type, char fourth) {
  switch (type) {
    case kAck:
      return 3;
    case 'C':
      return 71;
    case 'E':
      return 7;
    case 'F':
      return fourth == 'N' ? 248 : 127;
    case 'H':
      return 14;
    case 'I':
    case 'J':
    case 'K':
    case 'R':
    case 'X':
      return 4;
    case 'P':
      return 5;
    case 'Q':
      return 140;
    default:
      return 0;
  }
}

uint8_t SelvoCheckChar(std::string_view bytes) {
  TBuffer buffer(uint32_t(bytes.size()));
  buffer.AppendStr(bytes);
  return buffer.TextCheckChar();
}

std::string SelvoEvenParity(std::string_view bytes) {
  TBuffer buffer(uint32_t(bytes.size()));
  buffer.AppendStr(bytes);
  buffer.SetEvenParity();
  return std::string(buffer.View());
}

std::string SelvoFramed(std::string_view text) {
  std::string framed(text);
  framed += char(SelvoCheckChar(text));
  framed += kCr;
  return SelvoEvenParity(framed);
}

std::string SelvoPollText() { return {kEsc, '5', 'P', 'N'}; }
std::string SelvoAlarmAckText() { return {kEsc, '5', 'R'}; }
std::string SelvoEndOfDialogue() { return {' ', ' ', ' ', ' ', kEsc, '9', 'g'}; }

namespace {

// The text blank-filled or cut to the width, in brackets.
std::string Field(std::string_view text, size_t width) {
  std::string f(text.substr(0, width));
  f.resize(width, ' ');
  return "[" + f + "]";
}

std::string Dots(size_t width) { return "[" + std::string(width, '.') + "]"; }

std::string Trimmed(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace

std::string SelvoQFrame(const TSelvoEvent* event) {
  std::string q{kEsc, '5', 'Q', 'N'};
  if (event == nullptr) {
    for (size_t width : {4, 12, 8, 8, 1, 1, 1, 32, 16, 32}) q += Dots(width);
    return q;
  }
  const int32_t id = event->Id < 0 ? 0 : event->Id % 10000;
  q += "[" + IntToTextPadded(id, 4) + "]";
  q += "[" + FormatSecs(event->Date, 14) + "]";
  q += Dots(8);
  q += Dots(8);
  q += "[D]";
  q += Field(std::string_view(&event->TypeLetter, 1), 1);
  const int32_t group = std::clamp(event->Group, 0, 15);
  const char group_char = char('0' + group);
  q += Field(std::string_view(&group_char, 1), 1);
  const int32_t point = event->Point < 0 || event->Point > 999 ? 999 : event->Point;
  q += Field(IntToTextPadded(point, 3) + " " + event->ClassLabel, 32);
  q += Field(event->Status, 16);
  q += Field(event->Label, 32);
  return q;
}

bool SelvoReadAlarm(std::string_view frame, TSelvoAlarm& out) {
  out = TSelvoAlarm{};
  if (frame.size() < kSelvoQLength) return false;
  // Positions are 1-based as the frame's layout gives them.
  auto at = [&](size_t pos, size_t n) { return frame.substr(pos - 1, n); };
  out.Present = at(6, 4) != "....";
  if (!out.Present) return true;
  out.TypeChar = frame[49 - 1];
  // Three digits (a "-" first for the negative ones); anything else is no
  // point number ("9e9" read as a number would be a billion).
  const std::string_view point = at(55, 3);
  const std::string_view digits = point.substr(point.front() == '-' ? 1 : 0);
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  out.Point = number ? TextToIntLoose(point) : 0;
  out.Status = Trimmed(at(89, 16));
  out.Label = Trimmed(at(107, 31));
  // DDMMYYhhmmss reordered to YYMMDDhhmmss.
  const std::string_view d = at(12, 12);
  std::string ordered;
  ordered += d.substr(4, 2);
  ordered += d.substr(2, 2);
  ordered += d.substr(0, 2);
  ordered += d.substr(6, 6);
  out.Date = ParseSecs(ordered, 7);
  return true;
}

size_t TSelvoReader::Append(std::string_view bytes) {
  const size_t n = std::min(bytes.size(), kSelvoHeldMax - held_.size());
  for (size_t i = 0; i < n; ++i) held_ += char(bytes[i] & 0x7F);
  return n;
}

TSelvoCut TSelvoReader::Next(std::string& frame, char& type) {
  frame.clear();
  type = 0;
  for (;;) {
    // Garbage before ESC "5" goes.
    size_t start = 0;
    while (held_.size() - start > 2 && !(held_[start] == kEsc && held_[start + 1] == '5')) ++start;
    held_.erase(0, start);
    if (held_.size() <= 2) return TSelvoCut::kWait;
    const char t = held_[2];
    if (t == 'F' && held_.size() < 4) return TSelvoCut::kWait;
    const size_t length = SelvoFrameLength(t, held_.size() > 3 ? held_[3] : char(0));
    if (length == 0) {
      // A type without a length: its ESC goes, and the reader looks for the
      // next frame.
      held_.erase(0, 1);
      continue;
    }
    if (held_.size() < length) return TSelvoCut::kWait;
    if (t == kAck) {
      // Three bytes: ESC "5" ACK, with no room for a check character (its
      // type byte would have to be the check character of ESC "5", which is
      // "p": no ACK would ever pass). A check character sent after it is
      // dropped as the garbage before the next frame.
      frame = held_.substr(0, length);
      type = t;
      held_.erase(0, length);
      return TSelvoCut::kFrame;
    }
    if (uint8_t(held_[length - 1]) != SelvoCheckChar(std::string_view(held_).substr(0, length - 1))) {
      held_.clear();
      return TSelvoCut::kBadCheck;
    }
    frame = held_.substr(0, length - 1);
    type = t;
    held_.erase(0, length);
    return TSelvoCut::kFrame;
  }
}
