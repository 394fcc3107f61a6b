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
#include <string_view>

class TNodRessKelBusFolder;
class TNodRessKelBusSite;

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

// The grid's two commands on a picked site and a VID typed; the error text
// id to show, 0 when done.
// Copy: the module of that VID gets the picked site's configuration: its
// own site is put aside (renamed "..._Kill", deleted at the next pass) and
// a copy of the picked site takes its name, its place in the polling order
// and its VID.
uint32_t KelBusCopyModule(TNodRessKelBusFolder& folder, TNodRessKelBusSite* from,
                          std::string_view vid_text);
// Replace: the module of that VID takes over the picked site with its
// configuration; its own site goes. The two serial-port modules (30, 31)
// stand for each other, as do the interface modules (52 to 54): the site
// then takes the new module's type code. Another kind is refused.
uint32_t KelBusReplaceModule(TNodRessKelBusFolder& folder, TNodRessKelBusSite* site,
                             std::string_view vid_text);
