// Selvo frames: the short alarm dialogue with alarm transmitters and alarm
// PCs, on a 7-bit line with even parity.
//
// A received frame is ESC "5", a type byte, the body and a check character;
// its whole length follows from the type (SelvoFrameLength). The check
// character is the text lines' one (TBuffer::TextCheckChar): 128 - (S mod
// 64) over the byte sum S of everything before it, 64 when S mod 64 is 0.
// What the station sends is framed the same way and closed by CR (the poll,
// the alarm acknowledgement, the event reply); the reply acknowledgement is
// a bare ACK and the end of dialogue four blanks, ESC "9" "g".
//
// The event reply ("Q" frame) is 139 characters of bracketed fields:
//   1-4 ESC "5" "Q" "N"   5-10 [event id, 4 digits]   11-24 [DDMMYYhhmmss]
//   25-34 [8 dots]   35-44 [8 dots]   45-47 [D]   48-50 [type letter]
//   51-53 [group: "0" + n]   54-87 [point number, blank, class label: 32]
//   88-105 [status: 16]   106-139 [source label: 32]
// The empty reply (no event) has dots in every field.
//
// The ACK frame is the three bytes ESC "5" ACK and has no check character.
//
// TSelvoReader cuts the received stream: bit 7 cleared, bytes before ESC "5"
// dropped, a frame with a bad check character empties what is held. A frame
// of a type no length is known for is dropped up to the next ESC "5" (left
// in place it would hold the reader until the dialogue times out), and no
// more than kSelvoHeldMax bytes are ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace selvo {
inline constexpr char kEsc = 0x1B;
inline constexpr char kAck = 0x06;
inline constexpr char kCr = 0x0D;
}  // namespace selvo

inline constexpr size_t kSelvoQLength = 139;
// Longer than the longest frame (248) and its garbage: more is dropped.
inline constexpr size_t kSelvoHeldMax = 512;

// The whole length of a received frame (ESC, "5", type and check character
// included) of the type; fourth is the frame's fourth byte (the "F" frame's
// length depends on it). 0 for a type without a length.
size_t SelvoFrameLength(char type, char fourth);
// The check character of the bytes.
uint8_t SelvoCheckChar(std::string_view bytes);
// Bit 7 set on the bytes with an odd number of one bits.
std::string SelvoEvenParity(std::string_view bytes);
// The text, its check character and CR, with even parity.
std::string SelvoFramed(std::string_view text);

// The station's messages, before framing.
std::string SelvoPollText();            // ESC "5" "P" "N"
std::string SelvoAlarmAckText();        // ESC "5" "R"
std::string SelvoEndOfDialogue();       // four blanks, ESC "9" "g" (sent raw)

// What a "Q" frame tells of one event.
struct TSelvoEvent {
  int32_t Id = 0;
  int32_t Date = 0;  // local kernel seconds
  char TypeLetter = '?';
  int32_t Group = 0;  // 0..15
  int32_t Point = 999;
  std::string ClassLabel = "???";
  std::string Status;
  std::string Label;
};

// The "Q" frame of the event (139 characters, no check character); the
// empty frame for nil.
std::string SelvoQFrame(const TSelvoEvent* event);

// A received "Q" frame read back (frame text without its check character).
struct TSelvoAlarm {
  bool Present = false;  // false: positions 6-9 are "...."
  char TypeChar = ' ';   // position 49
  int32_t Point = 0;     // positions 55-57
  std::string Status;    // positions 89-104
  std::string Label;     // positions 107-137
  int32_t Date = 0;      // positions 12-23, DDMMYYhhmmss, local
};
// False for a text too short to be a "Q" frame.
bool SelvoReadAlarm(std::string_view frame, TSelvoAlarm& out);

// What the reader gave.
enum class TSelvoCut : uint8_t {
  kWait,      // no complete frame held
  kFrame,     // a good frame (without its check character)
  kBadCheck,  // a frame with a bad check character: everything held dropped
};

class TSelvoReader {
 public:
  // Takes the received bytes (bit 7 cleared) while fewer than
  // kSelvoHeldMax are held; the count taken. Once the frames held are
  // taken by Next, at most one incomplete frame stays, so a caller that
  // alternates Append and Next always gets room again.
  size_t Append(std::string_view bytes);
  // The next frame; type is its type byte.
  TSelvoCut Next(std::string& frame, char& type);
  void Clear() { held_.clear(); }
  size_t Held() const { return held_.size(); }

 private:
  std::string held_;
};
