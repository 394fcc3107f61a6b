// TAP (Telocator Alphanumeric Protocol), as a paging service reached by a
// modem call speaks it: the wake-up CR, the prompt "ID=", the log-on ESC
// "PG1" + password + CR, the go-ahead ESC "[p", one block per message and
// the log-off EOT CR.
//
// A block: STX, the pager id, CR, the message, CR, ETX, three checksum
// characters and CR. The checksum is the sum of the low 7 bits of every
// byte from STX through ETX; its bits 11-8, 7-4 and 3-0 each go as one
// character 0x30 + value. The text from STX through the CR after the
// message is at most 255 bytes: the message is cut (and a longer id) so
// that both CRs stay.
//
// A line end inside a field (a "^R" of the template) would split the field
// at the service, and the other control bytes would end the block: every
// byte below 0x20 in the pager id and the message becomes a blank.
//
// On a 7-bit line (the connection's parity setting) every byte sent gets
// even parity in bit 7 and bit 7 of every byte received is cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tap {
inline constexpr char kSTX = 0x02;
inline constexpr char kETX = 0x03;
inline constexpr char kEOT = 0x04;
inline constexpr char kACK = 0x06;
inline constexpr char kCR = 0x0D;
inline constexpr char kNAK = 0x15;
inline constexpr char kESC = 0x1B;
inline constexpr char kRS = 0x1E;
}  // namespace tap

inline constexpr size_t kTapTextMost = 255;
inline constexpr size_t kTapPasswordMost = 15;
inline constexpr size_t kTapLineMost = 1024;

// The three checksum characters of the bytes.
std::string TapChecksum(std::string_view bytes);
std::string TapCleanField(std::string_view field);
// STX id CR message CR (cut at 255), ETX, checksum, CR.
std::string TapBlock(std::string_view pager_id, std::string_view message);
// ESC "PG1" + the password's first 15 characters + CR.
std::string TapLogon(std::string_view password);
// Every byte with even parity in bit 7.
void TapEvenParity(std::string& bytes);
void TapStripParity(std::string& bytes);

// Cuts received bytes into lines at CR (LF dropped). A line longer than
// kTapLineMost without CR is cut there.
class TTapLineReader {
 public:
  void Append(std::string_view bytes);
  bool Next(std::string& line);
  // What is held of a line without its CR yet.
  const std::string& Partial() const { return held_; }
  void Clear() { held_.clear(); }

 private:
  std::string held_;
};
