// The value record: a node's identity and one typed value, the one record in
// which values travel between nodes, links, the object protocol and the
// structure file. Also its helpers: makers, converters between value types,
// type and kind names, node-name cleaning and the shared scratch buffer.
//
// The record is a plain fixed-size value (trivially copyable, no heap):
// clearing it is one memset and copying it never allocates. Numbers are kept
// in host order in memory; the stream codec (vod.h) writes them big-endian.
//
// A BLOB value only refers to a TBuffer it does not own. The reference is an
// in-memory pointer only and never reaches a stream or a text: the codec
// writes the buffer's bytes, and node references in texts are node ids.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TBuffer;

// Value types (the low four bits of a stream record's head byte).
enum : uint8_t {
  kVtNone = 0,
  kVtBoolean = 1,
  kVtSmall = 2,   // signed 8-bit
  kVtShort = 3,   // signed 16-bit
  kVtLong = 4,    // signed 32-bit
  kVtSingle = 5,  // 32-bit IEEE float
  kVtDouble = 6,  // 64-bit IEEE float
  kVtString = 7,  // short text of up to 255 characters
  kVtBLOB = 8,    // reference to a TBuffer
};

// Value kinds, the coarse grouping of types shown on pages.
enum : uint8_t {
  kVkNone = 0,
  kVkDigital = 1,
  kVkAnalog = 2,
  kVkString = 3,
  kVkBlob = 4,
};

// Marks: the record's place among its saved siblings.
inline constexpr uint8_t kMarkFirst = 0x01;  // opens a level below the record before it
inline constexpr uint8_t kMarkLast = 0x02;   // closes the level after its own descendants

// Node flags bit that makes a record carry its class id (and node id).
inline constexpr uint8_t kNodFlagIds = 0x80;

inline constexpr size_t kVODNameMax = 19;
inline constexpr size_t kVODPathMax = 127;
inline constexpr size_t kValueBytes = 256;
inline constexpr size_t kValueTextMax = 255;

struct TVODRecord {
  uint8_t Marks;
  uint8_t NodFlags;
  uint8_t ValueType;
  uint8_t NameLength;  // 0..19
  int32_t ClassId;
  int32_t NodId;     // 0 = none
  int32_t UnitCode;  // measurement-unit code, 0 = none
  int16_t Extra;     // class-defined word, 0 = none
  char NameChars[kVODNameMax];
  // The value by type, host order: Boolean byte 0 (0/1); Small, Short, Long,
  // Single, Double from byte 0; String: length byte 0 then the characters.
  uint8_t Value[kValueBytes];
  TBuffer* Blob;  // BLOB value: not owned, never serialized as a pointer

  std::string_view Name() const { return {NameChars, NameLength}; }
  // Cut to 19 characters; no cleaning (see CleanNodName).
  void SetName(std::string_view name);
  // The String value's characters (meaningful for type 7).
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(Value + 1), Value[0]};
  }
  // Stores a String value's characters, cut to 255; does not set the type.
  void SetText(std::string_view text);

  bool BoolValue() const { return Value[0] != 0; }
  int8_t SmallValue() const { return static_cast<int8_t>(Value[0]); }
  int16_t ShortValue() const { return Load<int16_t>(); }
  int32_t LongValue() const { return Load<int32_t>(); }
  float SingleValue() const { return Load<float>(); }
  double DoubleValue() const { return Load<double>(); }

  template <typename T>
  T Load() const {
    T v;
    std::memcpy(&v, Value, sizeof v);
    return v;
  }
  template <typename T>
  void Store(T v) {
    std::memcpy(Value, &v, sizeof v);
  }
};

// ---- Makers ------------------------------------------------------------

// All fields 0 (type 0, no value, no name, no ids, no BLOB).
void ClearVODRecord(TVODRecord& rec);
// Cleared, then the type set.
void InitValueRecord(TVODRecord& rec, uint8_t type);
void MakeValueBoolean(TVODRecord& rec, bool value);
void MakeValueSmall(TVODRecord& rec, int8_t value);
void MakeValueShort(TVODRecord& rec, int16_t value);
void MakeValueLong(TVODRecord& rec, int32_t value);
void MakeValueSingle(TVODRecord& rec, float value);
void MakeValueDouble(TVODRecord& rec, double value);
// The text is cut to 255 characters.
void MakeValueString(TVODRecord& rec, std::string_view value);
// Refers to the buffer (nil allowed); nothing is copied.
void MakeValueBLOB(TVODRecord& rec, TBuffer* buffer);
// A String of the time in date format 8; an empty String for 0.
void MakeValueDateText(TVODRecord& rec, int32_t secs);
// The first 10 value bytes to 0 (type and BLOB untouched).
void ClearValueBytes(TVODRecord& rec);

// ---- Converters --------------------------------------------------------
// Each reads any type; type 0, an unknown type and a BLOB without buffer give
// false, 0 or an empty text. A BLOB is read from its start: its read position
// is set to 0 and at most its first 255 bytes count as its text.

bool ValueAsBoolean(const TVODRecord& rec);
// As 32-bit integer, saturated to -128..127.
int8_t ValueAsSmall(const TVODRecord& rec);
// Saturated to -32,768..32,767.
int16_t ValueAsShort(const TVODRecord& rec);
// Booleans 0/1, floats truncated and saturated, texts read loosely.
int32_t ValueAsLong(const TVODRecord& rec);
// Doubles and texts rounded to the nearest single.
float ValueAsSingle(const TVODRecord& rec);
double ValueAsDouble(const TVODRecord& rec);
// "True"/"False", decimal integers, floats with "," and up to 8 decimals,
// the String itself, or a BLOB's first 255 bytes.
std::string ValueAsText(const TVODRecord& rec);
// A BLOB's own buffer; for types 1..7 the value's text written into the
// shared scratch buffer, which is returned (the caller does not own it, and
// the next BLOB decode or ValueAsBLOB replaces it); nil for an empty text,
// another type or when the scratch buffer cannot be had.
TBuffer* ValueAsBLOB(const TVODRecord& rec);

// ---- Sizes, kinds and names --------------------------------------------

// Small 1, Short 2, Long 4, Single 4, Double 8, String its length, BLOB its
// buffer's length (0 without one); 0 otherwise.
uint32_t ValueByteSize(const TVODRecord& rec);
// Kind of a value type (kVk*); 0 for type 0 and unknown types.
uint8_t ValueKind(uint8_t type);
// "Digital", "Analog", "String", "Blob"; "---" for 0 and any other kind.
std::string_view ValueKindName(uint8_t kind);
// "Boolean" .. "BLOB"; "Nil" for any other type.
std::string_view ValueTypeName(uint8_t type);
// Built-in image file id of a kind (0..4) in row 0 or 1; 0 outside the table.
// Row 1 is the one shown beside a resource's value.
uint32_t ValueKindIcon(int row, uint8_t kind);
// 1..4 for the kind names (ASCII case-insensitive); 0 for other texts and for
// texts of 3 characters or fewer.
uint8_t ValueKindFromName(std::string_view name);

// ---- Names -------------------------------------------------------------

// A valid node name of at most 19 characters: letters, "_" and "~" kept,
// digits kept except first, a blank becomes "_" except first, all else
// dropped.
std::string CleanNodName(std::string_view text);
// The same rules also keeping "." and ":"; at most 127 characters.
std::string CleanNodPath(std::string_view text);

// ---- Numbers -----------------------------------------------------------

int8_t ClampSmall(int32_t value);
int16_t ClampShort(int32_t value);
// The nearest single-precision value; beyond the single range the largest
// single of that sign; NaN stays NaN.
double RoundToSingle(double value);
// Copies count bytes (1..12) in reverse order; nothing for other counts.
void ReverseBytes(const void* source, void* target, int count);

// ---- Node references in texts ------------------------------------------
// A node is named in a text by its node id, never by its address: the tree
// resolves the id to the node.

// "[" + the node id as 8 upper-case hex digits + "]".
std::string NodeRefText(int32_t nod_id);
// The id between the first "[" and the next "]" when that holds exactly 8
// hex digits; 0 (no node) otherwise.
int32_t NodeRefFromText(std::string_view text);

// ---- The shared scratch buffer -----------------------------------------
// One process-wide buffer (growth step 65,536 bytes), made on first use. Every
// BLOB decoded by any TVOD refers to it, and ValueAsBLOB writes into it; a
// caller that keeps such a BLOB copies it first.

// The scratch buffer, made on first use; nil when it cannot be made.
TBuffer* ScratchBuffer();
// Makes it on first use, else empties it; true when it exists.
bool ResetScratchBuffer();
