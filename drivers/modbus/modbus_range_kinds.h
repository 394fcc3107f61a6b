// Groups of the range kinds of a Modbus site by the registers a point takes.
#pragma once

#include <cstdint>

// Kinds of a 16-bit word.
inline bool IsModbusWordKind(uint8_t kind) { return kind == 2 || kind == 3 || kind == 12 || kind == 13; }
// Kinds of a floating point value.
inline bool IsModbusFloatKind(uint8_t kind) { return kind == 4 || kind == 5 || kind == 11; }
