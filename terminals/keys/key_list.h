// Key lists as text, and the legacy binary key records.
//
// Key list: one line per key ended by CR LF, twelve fields separated by TAB
// (or ";" for the csv form): [code], label, groups as ranges ("1-3;7;" with
// TAB, "1-3|7|" with ";"), birth and dead times as YYYYMMDDhhmmss, use count,
// use limit, status, kind, roles, PIN, owner (always empty). A header line
// comes first; obsolete keys are not written.
//
// PINs are secrets: a list carries them only when the caller asks for them
// (a key manager's export, the structure save); otherwise the PIN field is
// left empty, and an import leaves a key's PIN alone when its field is empty.
//
// Legacy records: a 16-bit word that must be 0, then 212-byte records
// (code and label as counted texts of 32 bytes, 128 bytes of groups, birth,
// dead, use count, use limit as 32-bit little-endian, status, kind, roles,
// a spare byte).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TEKeyBox;
struct TEKeyRecord;

struct TKeyListOptions {
  bool Semicolon = false;  // the csv form
  bool WithPins = false;
  bool ZoneOnly = false;   // only keys present in a zone
  // ZoneOnly: whether a zone id names an existing zone (nil: any non-zero).
  std::function<bool(uint32_t zone_id)> ZoneExists;
};

// The list of the store's keys (header first).
std::string ExportKeyList(TEKeyBox& box, const TKeyListOptions& options);

struct TKeyImportOptions {
  bool Semicolon = false;
  // A "[CLEAR]" line empties the store only when allowed (an operator's
  // upload); elsewhere (the structure, other stations) it is the key CLEAR.
  bool AllowClear = true;
};

// Reads every line of the text, the last one too when it lacks its CR.
// Answers whether any key line was read.
bool ImportKeyList(TEKeyBox& box, std::string_view text, const TKeyImportOptions& options);

// False when the leading word is not 0 or a record found no room.
bool ImportKeyRecords(TEKeyBox& box, std::string_view stream);

inline constexpr size_t kLegacyKeyRecordSize = 212;
