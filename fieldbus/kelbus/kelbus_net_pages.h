// The field-bus master network's page: the sections it adds to the network
// page (web/pages/net_pages.h).
//
// Main tab: the line's Format and speed, the bus status, the count of
// connected modules and, while the network is traced, the VID the trace
// keeps to. Tab "Expension": the modules in polling order, each with its
// state leading to its page and its statistics' pop-up (a tick picks the
// row the buttons act on: up, down, wink, delete, change its VID, copy its
// configuration onto the module of the VID typed, let the module of the
// VID typed take over its configuration), the row that adds a module by
// VID and kind, a new search of the modules and the statistics' reset.
//
// Every change comes from a POST with the session's token by a user at the
// network's edit level (the network page's own check); nothing changes on
// a link.
#pragma once

#include <cstdint>

inline constexpr int32_t kKelBusTabModules = 1;

// Posted commands of the modules' tab.
enum : uint8_t {
  kKelBusCmdCopy = 2,
  kKelBusCmdReplace = 6,
  kKelBusCmdAdd = 25,
  kKelBusCmdChangeId = 26,
  kKelBusCmdResetStats = 27,
  kKelBusCmdFind = 28,
  kKelBusCmdUp = 30,
  kKelBusCmdDown = 31,
  kKelBusCmdDelete = 32,
  kKelBusCmdWink = 33,
};

// Field keys (a, b) of the modules' tab.
inline constexpr uint16_t kKelBusFieldPick = 2;  // (2, row): the row is picked
inline constexpr uint16_t kKelBusFieldVID = 3;   // (3, 0): a VID text
inline constexpr uint16_t kKelBusFieldKind = 4;  // (4, 0): a catalogue index
// (1, 1) on the main tab: the VID the trace keeps to (empty: every frame).
inline constexpr uint16_t kKelBusFieldTraceFilter = 1;

void RegisterKelBusNetPages();
