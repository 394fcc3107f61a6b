// The field table of a record table: up to 103 typed fields, the first
// three fixed (StepTime, StepKind, StepLevel), and the table of field
// kinds that says how much room each kind takes in a record.
//
// Texts are Windows-1252; names compare ignoring the case of ASCII letters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kVCAFieldMax = 103;
inline constexpr int kVCAFixedFields = 3;
inline constexpr size_t kVCANameMax = 19;
inline constexpr size_t kVCACaptionMax = 63;
inline constexpr size_t kVCANoteMax = 255;

// Field kinds (index into the kind table).
enum : uint8_t {
  kVCAKindNone = 0,
  kVCAKindBoolean = 1,
  kVCAKindByte = 2,
  kVCAKindInteger = 3,
  kVCAKindDouble = 4,
  kVCAKindStr31 = 5,
  kVCAKindStr255 = 6,
  kVCAKindBlob = 7,
  kVCAKindDate = 8,
  kVCAKindVDate = 9,
  kVCAKindVID = 10,
  kVCAKindVSK = 11,
  kVCAKindVLabel = 12,
  kVCAKindDateTime = 13,
  kVCAKindCount = 14,
};

// Option bits 0-3: the unit parts a user may change in the editor.
inline constexpr uint32_t kVCAOptUnitParts = 15;

struct TVCAField {
  std::string Name;         // 19
  uint8_t Kind = 0;
  std::string Caption;      // 63
  uint32_t Unit = 0;        // measurement-unit code
  uint16_t Use = 0;
  uint8_t Level = 0;
  std::string Note;         // 255
  uint8_t FormatKind = 0;   // 0 none, 1 "NodPath"
  std::string FormatValue;  // 255
  uint32_t Options = 0;

  bool operator==(const TVCAField&) const = default;
};

struct TVCAFieldTable {
  uint8_t Edited = 0;
  uint8_t Count = 0;
  std::array<TVCAField, kVCAFieldMax> Entries;

  // Field n, 1..103.
  TVCAField& Field(int n) { return Entries[size_t(n - 1)]; }
  const TVCAField& Field(int n) const { return Entries[size_t(n - 1)]; }
  bool operator==(const TVCAFieldTable&) const = default;
};

struct TVCAKindRow {
  std::string_view Name;
  uint8_t ValueType;  // value-record type a value of the kind takes
  uint8_t Bytes;      // room in a record
  std::string_view ColumnType;
  uint16_t TypeCode;
};

// The row of a kind; row 0 for a kind outside 0..13.
const TVCAKindRow& VCAKindRow(uint8_t kind);
std::string_view KindName(uint8_t kind);
uint8_t KindValueType(uint8_t kind);
uint8_t KindBytes(uint8_t kind);
// Blanks trimmed, compared ignoring case; 0 when none matches.
uint8_t KindFromName(std::string_view text);

void VCAFieldTableClear(TVCAFieldTable& table);
// The three fixed fields, every other entry zero.
void VCAFieldTableDefault(TVCAFieldTable& table);
// True when valid; otherwise the default table and false.
bool VCAFieldTableCheck(TVCAFieldTable& table);
bool VCAFieldTableHas(const TVCAFieldTable& table, std::string_view name);
// First field 1..Count with the name (and the kind unless 0); 0 when none.
int VCAFieldFind(const TVCAFieldTable& table, std::string_view name, uint8_t kind);
// The trimmed base and the first free number 001..100.
std::string VCAFieldUniqueName(const TVCAFieldTable& table, std::string_view base);
// Caption of field n, or its name when empty; empty outside 1..103.
std::string VCAFieldLabel(const TVCAFieldTable& table, int n);
// Unit code of field n; 0 when n is 0 or above Count.
uint32_t VCAFieldUnit(const TVCAFieldTable& table, int n);
// Same count and, field by field, the same name (exact) and kind.
bool VCASameLayout(const TVCAFieldTable& a, const TVCAFieldTable& b);
