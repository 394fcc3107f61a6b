// Station constants of key access, chosen once.
#pragma once

#include <cstdint>

// Key slots of the station's key store. Ten thousand badges covers the
// largest sites we serve while a full store stays below 3 MB; changing it
// changes which slot numbers exist, so it is fixed.
inline constexpr int32_t kKeyStoreCapacity = 10000;

// Above this many keys in use the key folder's tree view gives way to a note.
inline constexpr int32_t kKeyTreeViewLimit = 500;

// Longest code, label and PIN kept (counted texts of 31 characters).
inline constexpr size_t kKeyTextMax = 31;
