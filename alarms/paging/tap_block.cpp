#include "alarms/paging/tap_block.h"

std::string TapChecksum(std::string_view bytes) {
  uint32_t sum = 0;
  for (const char c : bytes) sum += uint8_t(c) & 0x7F;
  return std::string{char(0x30 + ((sum >> 8) & 0x0F)), char(0x30 + ((sum >> 4) & 0x0F)),
                     char(0x30 + (sum & 0x0F))};
}

std::string TapCleanField(std::string_view field) {
  std::string out(field);
  for (char& c : out) {
    if (uint8_t(c) < 0x20) c = ' ';
  }
  return out;
}

std::string TapBlock(std::string_view pager_id, std::string_view message) {
  // The cut at 255 bytes shortens the message (then the id), never drops
  // a field's CR: a block without it is no block at the service.
  std::string id = TapCleanField(pager_id.substr(0, kTapTextMost - 4));
  std::string text;
  text += tap::kSTX;
  text += id;
  text += tap::kCR;
  text += TapCleanField(message.substr(0, kTapTextMost - text.size() - 1));
  text += tap::kCR;
  text += tap::kETX;
  text += TapChecksum(text);
  text += tap::kCR;
  return text;
}

std::string TapLogon(std::string_view password) {
  std::string out{tap::kESC};
  out += "PG1";
  out += TapCleanField(password.substr(0, kTapPasswordMost));
  out += tap::kCR;
  return out;
}

void TapEvenParity(std::string& bytes) {
  for (char& c : bytes) {
    uint8_t b = uint8_t(c) & 0x7F;
    uint8_t ones = 0;
    for (uint8_t v = b; v != 0; v &= uint8_t(v - 1)) ++ones;
    if (ones & 1) b |= 0x80;
    c = char(b);
  }
}

void TapStripParity(std::string& bytes) {
  for (char& c : bytes) c = char(uint8_t(c) & 0x7F);
}

void TTapLineReader::Append(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') continue;
    held_ += c;
  }
}

bool TTapLineReader::Next(std::string& line) {
  const size_t cr = held_.find(tap::kCR);
  // A line past the bound is given in pieces of the bound, whether its CR
  // has come or not.
  if (cr == std::string::npos || cr > kTapLineMost) {
    if (cr == std::string::npos && held_.size() <= kTapLineMost) return false;
    line = held_.substr(0, kTapLineMost);
    held_.erase(0, kTapLineMost);
    return true;
  }
  line = held_.substr(0, cr);
  held_.erase(0, cr + 1);
  return true;
}
