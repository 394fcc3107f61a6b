// VidUZ lines: what both sides put on the wire and how a received stream is
// cut back into lines.
//
// A framed line is, in order: the wake-up byte (CR, only before a request of
// the calling side), the station field ('"' name '"' TAB, or "*" TAB), the
// request number ("#" and five digits, TAB), the payload (TAB-separated
// fields, the first a keyword such as "ETAT?", "ETAT=" or "STATUT"), a
// closing TAB, the check character, the end character (CR, or ETX when the
// answering side answers a request that ended with ETX) and, when the
// station asks for it, LF.
//
// The check character is 128 - (S mod 64) over the byte sum S of everything
// from the station field through the closing TAB, 64 when S mod 64 is 0. A
// receiver sums every kept byte (TAB and 32..255) of the line with the
// check character; the sum must be a multiple of 64. Lines are 7-bit: the
// payload is folded (VidUZFold) before framing, and with even parity every
// byte of the framed line carries bit 7 so that its one bits are even; a
// receiver clears bit 7 of everything first.
//
// The buffer operations behind this (TBuffer::AppendTextCheck,
// ExtractTextLine, CheckTextFrame, TakeStationField, SetEvenParity,
// StripParity) are the kernel's; this file gives them the protocol's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TBuffer;

// The outcome of one VidUZ line, as the sockets, the request items and the
// status lines carry it.
enum TVidUZResult : uint8_t {
  kVidUZNone = 0,  // not a status line
  kVidUZOk = 1,
  kVidUZEnd = 2,
  kVidUZEndOfTransfer = 3,
  kVidUZProtocolError = 4,
  kVidUZSyntaxError = 5,
  kVidUZChecksumError = 6,
  kVidUZUnknownCommand = 7,
  kVidUZAccessRefused = 8,
  kVidUZBadParameter = 9,
  kVidUZStatus134 = 10,
  kVidUZUnknownStatus = 11,
  kVidUZNoReply = 12,
  kVidUZBusy = 13,
  kVidUZStatus137 = 14,
  kVidUZStatus141 = 15,
  kVidUZStatus005 = 16,
  kVidUZTokenIncorrect = 17,
};

// Results from this one on count as errors for the retry rule.
inline constexpr uint8_t kVidUZFirstError = kVidUZProtocolError;

// Protocol numbers and names.
inline constexpr uint8_t kProtocolVidUZNumber = 2;
inline constexpr uint8_t kProtocolVidUZPlusNumber = 29;

// Request numbers run 0..kVidUZNumberMax, then 0 again; -1 is "none".
inline constexpr int32_t kVidUZNumberMax = 50000;
inline constexpr int32_t kVidUZNoNumber = -1;
// The station field's name is cut to this.
inline constexpr size_t kVidUZStationMax = 63;
// A receive stream longer than this after extraction is cleared.
inline constexpr uint32_t kVidUZStreamMax = 65536;

enum : uint8_t {
  kVidUZCr = 13,
  kVidUZEtx = 3,
};

// "STATUT", TAB, the three-digit code, TAB, the code's text.
std::string VidUZStatusText(uint8_t code);
// Appends VidUZStatusText(code); nothing for a nil buffer.
void VidUZAppendStatus(TBuffer* buffer, uint8_t code);
// The result a received STATUT code text gives ("000" .. "146"); a text that
// reads as 0 without being exactly "000" gives kVidUZUnknownStatus.
uint8_t VidUZStatusOf(std::string_view code);

// The seven-bit form of a byte: itself below 128, else its fold-table entry
// (an accented letter its base letter, anything else a blank).
uint8_t VidUZFoldByte(uint8_t b);
// Folds every byte of the buffer from the index on.
void VidUZFold(TBuffer& buffer, uint32_t from = 0);

// The number after n: n + 1 below kVidUZNumberMax, else 0.
int32_t VidUZNextNumber(int32_t n);

// How one line is framed.
struct TVidUZFraming {
  std::string Station;              // empty: no station field
  int32_t Number = kVidUZNoNumber;  // -1: no request number
  uint8_t End = kVidUZCr;
  bool Lf = false;
  bool WakeUp = false;  // the calling side's CR in front
  bool EvenParity = false;
};

// Frames the payload in the buffer in place (already folded). Nothing for an
// empty buffer; false when the buffer cannot grow.
bool VidUZFrameLine(TBuffer& buffer, const TVidUZFraming& framing);

// What cutting the receive stream gave.
enum class TVidUZCut : uint8_t {
  kWait,     // no complete line yet
  kLine,     // a valid line, its check character removed
  kBadLine,  // a line that failed the check (dropped; its text given)
  kGarbage,  // a stray control byte or escape: extraction stops for now
};

// A received line taken apart.
struct TVidUZLine {
  std::string Station;  // without its double quotes; empty when none
  bool HasStation = false;
  int32_t Number = kVidUZNoNumber;
  uint8_t End = kVidUZCr;
  // The payload: TAB-separated fields ending with the closing TAB.
  std::string Payload;
  // Field n (from 1) of the payload; empty when missing.
  std::string Field(int32_t n) const;
  std::string Keyword() const { return Field(1); }
};

// Cuts the next line out of the stream (bit 7 of every byte already
// cleared) and checks it. kLine fills the line's payload and end character;
// kBadLine gives the refused line's text in the payload.
TVidUZCut VidUZCutLine(TBuffer& stream, TVidUZLine& line);

// Takes the station field off a checked line (own: the receiver's own name,
// empty on the calling side) and then the request number.
void VidUZTakeHeader(TVidUZLine& line, std::string_view own);

// The STATUT result of a payload: kVidUZNone when field 1 is not "STATUT"
// (any case).
uint8_t VidUZLineResult(const TVidUZLine& line);
