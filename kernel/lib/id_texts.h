// Identifier and enumeration texts: picture identifiers and the picture
// library filter, the program version record, MAC addresses, and the names of
// the kernel's enumerations (run state, communication result, link medium,
// page split, file kind).
//
// Enumeration names other than the page split are technical texts of the
// dictionary, the same in every language, cut to 15 characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// "/VIL" and the number as exactly four digits ("-" first when negative; a
// number above 9999 keeps its last four digits).
std::string VilIdentifier(int16_t number);

// Picture type code of the built-in picture table:
//   bits 0-1 size class 0..3, bit 2 animated, bits 3-5 family 0..7,
//   bits 8-15 kind 0..255, bits 16-31 domain bits.
// Filter kept by the picture library page; 0 in a field means "any".
struct TPictureFilter {
  uint8_t VIFSize = 0;     // 1..4 select size class 0..3
  uint8_t VIFMovie = 0;    // 1 not animated, 2 animated
  uint8_t VIFWIZ = 0;      // 1..3 select family 0..2
  uint16_t VIFKind = 0;    // kind must be equal
  uint16_t VIFDomain = 0;  // domain bits must share a bit
};
// True when the code passes every field of the filter (values past a field's
// range pass).
bool PictureFilterMatch(uint32_t code, const TPictureFilter& filter);

// Version record: release date (kernel seconds), release kind, X.Y.Z.
enum : uint8_t { kReleaseAlpha = 0, kReleaseBeta = 1, kRelease = 2 };
struct TVersionRec {
  int32_t Date = 0;
  uint8_t Kind = 0;
  uint8_t Patch = 0;  // Z
  uint8_t Minor = 0;  // Y
  uint8_t Major = 0;  // X

  friend bool operator==(const TVersionRec&, const TVersionRec&) = default;
};
void ClearVersion(TVersionRec& rec);
// Date read as DD/MM/YYYY (date format 4); the version's three numbers split
// at "." and each read loosely, clamped to 0..255.
void VersionFromTexts(std::string_view date, std::string_view version, uint8_t kind,
                      TVersionRec& rec);
// "v" X.Y.Z, then "A" (alpha) or "B" (beta), then a blank and the date as
// DD/MM/YYYY unless omit_empty_date is set and the date is 0.
std::string VersionText(const TVersionRec& rec, bool omit_empty_date);
// This program's own version: 10.2.3, release, dated 14/09/2023.
TVersionRec ProgramVersion();

// "001A2B-3C4D5E": the first three bytes in upper-case hex, "-", the last three.
std::string MacText(std::span<const uint8_t, 6> mac);

// Names of the enumerations; empty for a value without a name.
std::string_view RunStateText(int value);   // Stop, Start, Run
std::string_view ComStatusText(int code);   // Ok .. No Certificate (0..25)
std::string_view MediaKindText(int value);  // Undef, COM, RTC, GSM, SMS, LAN, GPRS, 3G, 4G
// Page split 0..3 in the current language: 50%/50%, 70%/30%, Minimum, Maximum.
std::string_view SplitModeText(int value);

inline constexpr int kFileKindLast = 28;
// Extension (without the dot) of file kind 0..28; kind 0 is the wildcard "*".
std::string_view FileKindExt(int kind);
// File kind 1..28 of an extension, compared without case; 0 when unknown.
int FileKindFromExt(std::string_view ext);

// Notification hook of the server nodes: does nothing and answers false.
bool NotifyHook(uint8_t kind, int32_t code, std::string_view text);
