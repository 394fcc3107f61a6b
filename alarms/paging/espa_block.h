// ESPA 4.4.4 data link, as a paging system on a serial or IP line speaks
// it: the call-up "1" ENQ "2" ENQ, the paging block, ACK, NAK and EOT.
//
// A paging block: SOH "1" STX, six records "n" US value separated by RS
// (1 call address, 2 display message, 3 beep coding, 4 call type, 5 number
// of transmissions, 6 priority), ETX and the BCC, the XOR of every byte
// after SOH through ETX. The text from "1" STX through record 6 is cut at
// 255 bytes.
//
// The records are kept apart from the first to the last, never joined by a
// separator and split again: a "|" in an event text stays in its record.
// A control byte inside a value (a line end from the template, an RS or
// ETX from a resource's caption) would end the record or the block at the
// paging system: each becomes a blank.
//
// The reader cuts what the line brings into blocks and control pieces.
// What never forms one is held up to kEspaHeldMost bytes; past that the
// oldest bytes go.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace espa {
inline constexpr char kSOH = 0x01;
inline constexpr char kSTX = 0x02;
inline constexpr char kETX = 0x03;
inline constexpr char kEOT = 0x04;
inline constexpr char kENQ = 0x05;
inline constexpr char kACK = 0x06;
inline constexpr char kNAK = 0x15;
inline constexpr char kRS = 0x1E;
inline constexpr char kUS = 0x1F;
}  // namespace espa

inline constexpr size_t kEspaTextMost = 255;
inline constexpr size_t kEspaHeldMost = 4096;
inline constexpr int kEspaRecords = 6;

// The six record values, call address first.
using TEspaRecords = std::array<std::string, kEspaRecords>;

// "1" ENQ "2" ENQ.
std::string EspaCallUp();
// The XOR of the bytes.
uint8_t EspaBcc(std::string_view bytes);
// A value with its control bytes as blanks.
std::string EspaCleanValue(std::string_view value);
// The block text "1" STX "1" US v1 RS ... "6" US v6, cut at 255 bytes.
std::string EspaBlockText(const TEspaRecords& records);
// SOH + text + ETX + BCC.
std::string EspaFrame(std::string_view text);

enum class TEspaPieceKind : uint8_t { kNone, kBlock, kControl };

struct TEspaPiece {
  TEspaPieceKind kind = TEspaPieceKind::kNone;
  // A block: the bytes after SOH without ETX and BCC. A control piece: the
  // bytes from the start through the control byte.
  std::string bytes;
};

class TEspaReader {
 public:
  void Append(std::string_view bytes);
  // The next piece; kind kNone when none is whole yet. A block without SOH
  // or with a wrong BCC is dropped and the next piece looked for.
  TEspaPiece Next();
  size_t Held() const { return held_.size(); }
  void Clear() { held_.clear(); }
  // Blocks dropped for a wrong BCC or a missing SOH.
  uint32_t Dropped() const { return dropped_; }

 private:
  std::string held_;
  uint32_t dropped_ = 0;
};
