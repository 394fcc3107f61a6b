// The station's tables for value information fields (EN 13757-3): the
// primary VIF table, its two extension tables (after VIF 0xFB and 0xFD) and
// the combinable VIFE table. Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string_view>

struct TMBusVifEntry {
  std::string_view description;
  double scale = 1;
  std::string_view unit;
};

struct TMBusVifeEntry {
  std::string_view suffix;  // appended to the unit
  double factor = 1;        // multiplies the scale
};

// Codes are the byte's bits 6-0.
TMBusVifEntry MBusPrimaryVif(uint8_t code);
TMBusVifEntry MBusFbVif(uint8_t code);
TMBusVifEntry MBusFdVif(uint8_t code);
TMBusVifeEntry MBusVife(uint8_t code);
