// The texts of record tables: the field-table text (current and legacy
// forms), the software description, the point description line, source
// identifiers, "PTCK" keys, the shared-point mode code, the compact time
// and the transfer status texts.
//
// Lines end with CR; each value is followed by TAB; escaped values use
// TBuffer::AppendEscaped. Readers are bounded by their buffer and skip
// what they cannot read; a last line without CR is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/records/field_table.h"

class TBuffer;

// ---- Field table -------------------------------------------------------

// Appends the field-table text (with the header line when asked); true when
// at least one field line was written. False for a missing buffer.
bool VCAFieldsToText(TBuffer* buffer, const TVCAFieldTable& table, bool with_header);
// Replaces the table by the one read from the text (the default table and
// the fields read after it); false only for a missing buffer.
bool VCAFieldsFromText(const TBuffer* buffer, TVCAFieldTable& table);
// The same from a plain text.
void VCAFieldsFromString(std::string_view text, TVCAFieldTable& table);

// ---- Header and data blocks ---------------------------------------------

// What the "[VCAH]" block describes.
struct TVCAHeader {
  int32_t TableId = 0;
  std::string SchemaKey;  // output: "VSKIS_" and eight hex digits (full header)
  bool Full = false;
  uint32_t Station = 0;   // VID
  int32_t ParentId = 0;   // VCIP
  std::string Identity;   // 255
  int32_t PTClass = 0;
  uint8_t Period = 0;
  TVCAFieldTable Fields;
};
// Empties the buffer and writes the "[VCAH]" block; with a full header,
// computes the schema key (the CRC-32 of the block) into the record. False
// for a missing buffer.
bool VCAHeaderToText(TVCAHeader& header, TBuffer* buffer);
// The value of a recorded field in the "[VCAD]" block; empty for kinds that
// take no room.
std::string VCADataValue(const uint8_t* at, uint8_t kind);

// ---- Software description ---------------------------------------------

enum TSoftKey : uint8_t {
  kSoftClass, kSoftName, kSoftVersion, kSoftDate, kSoftProfil, kSoftIdentity, kSoftLabel,
  kSoftURL, kSoftGMTOffset, kSoftWinSum, kSoftMaxFrame, kSoftStartDate, kSoftDomainLevel,
  kSoftNextCall, kSoftLastComStatus, kSoftLastComMedia, kSoftKeyCount,
};

// Each value as its canonical text (numbers in decimal, times as compact
// text, Booleans "True"/"False"), with a presence flag.
struct TSoftHeader {
  std::array<bool, kSoftKeyCount> Present{};
  std::array<std::string, kSoftKeyCount> Values;
  void Set(TSoftKey key, std::string_view value);
  int32_t Int(TSoftKey key) const;
};
std::string_view SoftKeyName(TSoftKey key);
bool SoftHeaderToText(TBuffer* buffer, const TSoftHeader& record);
bool SoftHeaderFromText(TBuffer* buffer, TSoftHeader& record);

// ---- Point description -------------------------------------------------

struct TPointDescription {
  bool HasLabel = false, HasUnit = false, HasUse = false, HasText = false;
  std::string Label;  // 255
  int32_t Unit = 0;
  uint16_t Use = 0;
  std::string Text;   // 255
};
bool PointDescriptionFromText(TBuffer* buffer, TPointDescription& record);

// ---- Source identifiers -----------------------------------------------

struct TSourceId {
  uint8_t Kind = 0;      // 0 none, 1 trace, 2 table field
  std::string Path;      // kind 1: 127
  int32_t TableId = 0;   // kind 2
  std::string Field;     // kind 2: 19
};
std::string SourceIdToText(const TSourceId& record);
void SourceIdFromText(std::string_view text, TSourceId& record);

// ---- Small codecs --------------------------------------------------------

std::string PTCKeyToText(int32_t number);
int32_t PTCKeyFromText(std::string_view text);
int PTModeFromText(std::string_view text);
std::string PTModeToText(int32_t value);
int PTModeClass(int32_t value);
// Fourteen digits YYYYMMDDhhmmss of the value itself; empty for 0.
std::string TimeToCompactText(int32_t time);
int32_t CompactTextToTime(std::string_view text);
// Transfer status codes 0..16; any other counts as 15 ("Erreur").
inline constexpr uint8_t kVCAStatusOk = 1;
inline constexpr uint8_t kVCAStatusRefused = 2;
inline constexpr uint8_t kVCAStatusError = 15;
uint8_t TransferStatusClamp(int32_t code);
std::string TransferStatusText(int32_t code);
uint8_t TransferStatusFromText(std::string_view text);
