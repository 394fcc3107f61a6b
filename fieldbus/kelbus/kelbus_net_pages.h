// The field-bus master network's page: the sections it adds to the network
// page (web/pages/net_pages.h).
//
// Main tab: the line's Format and speed, the bus status, the count of
// connected modules. Tab "Expension": the modules in polling order (a tick
// picks the row the buttons act on: up, down, wink, delete, change its
// VID) and the row that adds a module by VID and kind.
//
// Every change comes from a POST with the session's token by a user at the
// network's edit level (the network page's own check); nothing changes on
// a link.
#pragma once

#include <cstdint>

inline constexpr int32_t kKelBusTabModules = 1;

// Posted commands of the modules' tab.
enum : uint8_t {
  kKelBusCmdAdd = 25,
  kKelBusCmdChangeId = 26,
  kKelBusCmdResetStats = 27,
  kKelBusCmdUp = 30,
  kKelBusCmdDown = 31,
  kKelBusCmdDelete = 32,
  kKelBusCmdWink = 33,
};

// Field keys (a, b) of the modules' tab.
inline constexpr uint16_t kKelBusFieldPick = 2;  // (2, row): the row is picked
inline constexpr uint16_t kKelBusFieldVID = 3;   // (3, 0): a VID text
inline constexpr uint16_t kKelBusFieldKind = 4;  // (4, 0): a catalogue index

void RegisterKelBusNetPages();
