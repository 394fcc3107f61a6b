// EMI/UCP, as an SMS centre reached by a modem call speaks it: operation 30
// (alphanumeric message) and the centre's result.
//
// A submission: STX, "01/" (transaction reference), the length in 5 digits,
// "/O/30/", the operation data, "/", the checksum in two upper-case
// hexadecimal digits, ETX. The length counts every character between STX
// and ETX; the checksum is the sum of the bytes from the reference through
// the "/" before it, modulo 256.
//
// The data, ten fields: the recipient, the originator (the modem's own
// number, or empty), seven empty fields and the message as upper-case
// hexadecimal (AB gives 4142); cut at 255 characters. A "/" in the
// recipient or the originator would shift the fields: it is dropped.
//
// A result: STX "01/00019/R/30/A/..." cc ETX: field 3 is "R", field 5 "A"
// (acknowledged) or "N" (refused). Its checksum must be two hexadecimal
// digits that match; the reader drops a frame that fails, and bytes before
// an STX. What never makes a frame is held up to kUcpHeldMost bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kUcpSTX = 0x02;
inline constexpr char kUcpETX = 0x03;
inline constexpr size_t kUcpDataMost = 255;
inline constexpr size_t kUcpHeldMost = 4096;

std::string UcpChecksum(std::string_view bytes);
std::string UcpData(std::string_view recipient, std::string_view originator,
                    std::string_view message);
std::string UcpSubmission(std::string_view data);

enum class TUcpVerdict : uint8_t { kNone, kAck, kNak, kOther };

struct TUcpResult {
  TUcpVerdict verdict = TUcpVerdict::kNone;
  char code = 0;  // field 5's first character
};
// The text between STX and ETX of an answer whose checksum is right.
TUcpResult UcpReadResult(std::string_view text);

class TUcpReader {
 public:
  void Append(std::string_view bytes);
  // The next frame's text (between STX and ETX) with a right checksum;
  // false when none is whole yet. Frames with a wrong checksum are dropped
  // and counted.
  bool Next(std::string& text);
  size_t Held() const { return held_.size(); }
  uint32_t Dropped() const { return dropped_; }
  void Clear() { held_.clear(); }

 private:
  std::string held_;
  uint32_t dropped_ = 0;
};
