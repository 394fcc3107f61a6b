// The SIA agent's own pages, beside the agent page every telegestion agent
// has (alarms/core/tele_pages.cpp):
//   5  "Resources list": the agent's SIA set as a grid, a drop row that adds
//      the node dropped on it, a delete tool per member
//   6  adds the node named by "NOD", then back to 5
//   7  the code editor pop-up: alarm and restore codes, zone and selection
//      of every member; select all / unselect all
//   12 copies member "ITEM"'s codes onto the selected members, then 7
//   8  the code explorer (frames 9 and 10): the catalogue's codes, by group
//      and by search text, dragged from there onto the editor
//
// Every change is a tokened post checked in its handler by page_access: the
// drop row, the delete tool and the duplicate button post the session's
// token (no plain link changes the set).
#pragma once

#include <cstdint>

class THTMLBuffer;
class TNod;
class TNodATTCPIPSIA;

enum : int32_t {
  kSiaSectionList = 5,
  kSiaSectionAdd = 6,
  kSiaSectionEditor = 7,
  kSiaSectionExplorer = 8,
  kSiaSectionCodes = 9,
  kSiaSectionGroups = 10,
  kSiaSectionDuplicate = 12,
};

enum : int {
  kSiaButtonSelectAll = 25,
  kSiaButtonUnselectAll = 26,
  kSiaButtonSearch = 12,
};

// Field columns of the editor's posted keys (row = the member's position).
enum : uint16_t {
  kSiaFieldAlarm = 1,
  kSiaFieldRestore = 2,
  kSiaFieldZone = 3,
  kSiaFieldSelected = 4,
};

// The page of the SIA agent: its own sections, the agent page for the rest.
void WriteSiaAgentPage(TNod& node, THTMLBuffer& page);
void RegisterSiaAgentPages();

// The set grid inside the agent page's section 5.
void WriteSiaSetList(TNodATTCPIPSIA& agent, THTMLBuffer& page, bool editable);
// The explorer's frames (sia_explorer_pages.cpp).
void WriteSiaExplorerFrames(TNodATTCPIPSIA& agent, THTMLBuffer& page);
void WriteSiaExplorerGroups(TNodATTCPIPSIA& agent, THTMLBuffer& page);
void WriteSiaExplorerCodes(TNodATTCPIPSIA& agent, THTMLBuffer& page);
