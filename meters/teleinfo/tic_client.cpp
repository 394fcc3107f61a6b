/*
 * Turns the bytes received from a TIC link into whole answers, and an answer into a number or a
 * cleaned text. Push gathers bytes in buffer_ until a status byte or a value ended by a carriage
 * return is there, then hands it out and empties the buffer. TicClientValue works on one such
 * answer and keeps no state.
 */
#include "meters/teleinfo/tic_client.h"

#include "kernel/lib/number_text.h"

namespace {

std::string Cleaned(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (uint8_t(c) < 0x20) c = ' ';
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

// Counts fields from 1: in "A:12:FF" the third is "FF", and a fourth gives an empty view.
std::string_view Field(std::string_view text, int n) {
  for (int i = 1; i < n; ++i) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {};
    text.remove_prefix(colon + 1);
  }
  return text.substr(0, text.find(':'));
}

}  // namespace

std::optional<std::string> TTicClientReceiver::Push(std::span<const uint8_t> bytes) {
  buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (buffer_.empty()) return std::nullopt;
  const uint8_t first = uint8_t(buffer_[0]);
  if (first == kTicClientNotReady || first == kTicClientRefused || (first & kTicClientSetupLost) != 0) {
    std::string answer(1, char(first));
    buffer_.clear();
    return answer;
  }
  if (first != kTicClientValue) {
    buffer_.clear();
    return std::nullopt;
  }
  const size_t cr = buffer_.find('\r', 1);
  if (cr == std::string::npos) {
    // Bounds the buffer when no carriage return comes.
    if (buffer_.size() > kTicClientReceiveMax) buffer_.clear();
    return std::nullopt;
  }
  std::string answer = buffer_.substr(0, cr + 1);
  buffer_.clear();
  return answer;
}

TTicClientValue TicClientValue(std::string_view answer, int variable) {
  TTicClientValue out;
  std::string text(answer.substr(0, kTicClientTextMax));
  if (variable != 0) {
    text = std::string(Field(Cleaned(text), variable));
    if (text == "FF") text = "255";
  }
  std::string digits;
  for (char c : text) {
    // Digits are joined across other characters: "1 2A3" gives "123".
    if (c == '+' || c == '-' || c == ',' || (c >= '0' && c <= '9')) digits.push_back(c);
  }
  if (!digits.empty()) {
    out.is_number = true;
    out.number = TextToFloatLoose(digits);
    return out;
  }
  out.text = Cleaned(text);
  return out;
}
