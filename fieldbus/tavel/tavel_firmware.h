// Firmware files of the TAVEL modules and of the interface module, as the
// flash store holds them, and how their bytes are cut for the bus.
//
// A module file opens with the 13-character id of the model it is for
// (tavel_table.h, TavelModuleIdText); the whole file, id included, goes to
// the module in blocks of at most 60 bytes, each behind a counter that
// wraps from 255 to 0.
//
// An interface module file is text: line 1 holds fields separated by "|",
// the model's file name (":TAVEL507.HEX") and the version as a hexadecimal
// byte; the lines after it are Intel HEX records that go to the module
// whole, each followed by a line feed, as many as a frame holds. The file
// is checked through before anything is sent (every record's length, hex
// digits and check sum, and that each fits a frame), so a damaged file is
// refused without touching the module; a line is never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kTavelBlockMax = 60;
inline constexpr size_t kTavelModuleIdSize = 13;

// Firmware results, the same numbers for modules and the interface module.
enum : uint8_t {
  kTavelFwNone = 0,
  kTavelFwRunning = 1,
  kTavelFwOk = 2,
  kTavelFwInterrupted = 3,
  kTavelFwUpToDate = 4,
  kTavelFwCommunication = 5,
  kTavelFwFlashWrite = 6,
  kTavelFwChecksum = 7,
  kTavelFwFileAccess = 8,
  kTavelFwBadFormat = 9,
};

// True when the image opens with the model's id (an empty id matches no
// image: that model takes no file).
bool TavelImageMatches(std::string_view image, std::string_view module_id);

// The next block sub-frame [n + 3][0x88][counter][n bytes] of an image from
// position, when n + 3 is below the budget; position and counter advance.
// False (nothing written) when the budget is too small or nothing is left.
bool TavelNextBlock(std::string_view image, size_t& position, uint8_t& counter, size_t budget,
                    std::string& sub);

// ---- Interface module files (HEX lines) ------------------------------------------
struct TTavelHexHeader {
  std::string FileName;  // field 1 of line 1
  int Version = -1;      // field 2 as a hexadecimal byte, -1 when unreadable
};

// The longest record line (without its line feed) that a firmware frame can
// carry whole: the frame's 203-byte threshold leaves the rest of the line's
// 253 escaped bytes.
inline constexpr size_t kTavelHexLineMax = 240;
inline constexpr size_t kTavelHexFrameFill = 203;

// Reads line 1 and checks every following line: ':' then hex digit pairs,
// the record's byte count matching the line (count, address, type, data,
// check), the bytes summing to 0 modulo 256, the line at most
// kTavelHexLineMax characters. A carriage return before the line feed and
// empty lines are allowed. Returns kTavelFwNone when sound, else
// kTavelFwBadFormat; header gets line 1 in both cases. body_start is the
// position after line 1.
uint8_t TavelCheckHexFile(std::string_view image, TTavelHexHeader& header, size_t& body_start);

// Appends whole lines of the image from position, each with a line feed,
// while frame stays below kTavelHexFrameFill bytes and the next line fits
// the line's escaped limit with the frame; position moves past what went
// in. Returns true when the image is exhausted.
bool TavelPackHexLines(std::string_view image, size_t& position, std::string& frame);
