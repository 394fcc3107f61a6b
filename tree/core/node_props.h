// Property tables for TNod::DeclarePropertyTable.
//
// A class that declares many properties lists them in one table: for each,
// the property index, the class id of its class (made through the class-id
// factory), the dictionary text id that names it and its flag byte. Frequent
// flag bytes: 0x87 saved and declared (the value neither read nor written
// generically), 0x97 also readable (shown, not restored), 0x9F the same with
// refresh on read, 0xB7 readable and settable (saved and restored), 0x9E a
// computed value, 0xD7 read-only and published.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t kPropFlagsHidden = 0x87;
inline constexpr uint8_t kPropFlagsShown = 0x97;
inline constexpr uint8_t kPropFlagsShownRefresh = 0x9F;
inline constexpr uint8_t kPropFlagsStored = 0xB7;
inline constexpr uint8_t kPropFlagsComputed = 0x9E;
inline constexpr uint8_t kPropFlagsReadOnlyPublished = 0xD7;
// Saved, settable and published.
inline constexpr uint8_t kPropFlagsStoredPublished = 0xF7;

// At most this many entries are declared from one table.
inline constexpr size_t kPropertyTableMax = 100;

struct TNodPropertyEntry {
  int32_t Index;
  int32_t ClassId;
  uint32_t TextId;
  uint8_t Flags;
};
