// The journal's filter panel: small trees whose items are links back to
// the journal page, each carrying one filter choice as a query pair whose
// key ends in "N" (the journal page keeps it for the session and copies it
// into the key without the "N" when the filters are applied), and the
// reading of the applied keys into a journal grid.
//
// Two key sets exist: the event list's ("Jrnl…", links to argument 4) and
// the ongoing list's ("JrnlEC…", argument 5). Every tree is made on the
// journal node with target frame "WMain", rendered and freed at once; its
// selected item is the one whose value is the key's current value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TNod;
class THTMLBuffer;
class THTMLTree;
struct TTreeItem;

struct TJrnlFilterPanel {
  THTMLBuffer& Page;
  TNod& Journal;
  int32_t Arg;  // 4 the event list's keys, 5 the ongoing list's

  // The journal page with the argument and the one pair key=value.
  std::string Link(std::string_view key, std::string_view value) const;
  // The key's value kept for the session (empty when none).
  std::string Current(std::string_view key) const;
};

// Every remote site of the resources folder, in tree order.
void ForEachJrnlRemoteSite(const std::function<void(TNod&)>& fn);

// One item "Cancel filters", linking with "JrnlClear" = 1.
void JrnlCancelFiltersTree(const TJrnlFilterPanel& panel);
// Under parent: "Sites", the station under it, then every remote site of
// the resources folder; nothing without a resources folder.
void JrnlSiteTreeItems(const TJrnlFilterPanel& panel, THTMLTree& tree, TTreeItem* parent,
                       bool root_selected, std::string_view key, const TNod* selected);
// The groups (those of the viewer's journal groups), equipment and zones
// trees, each when its folder holds members and its key is given.
void JrnlAttributeTrees(const TJrnlFilterPanel& panel, std::string_view group_key,
                        std::string_view zone_key, std::string_view equipment_key);
// Acknowledgement, attached files and broadcast.
void JrnlEventFilterTrees(const TJrnlFilterPanel& panel, std::string_view ack_key,
                          std::string_view broadcast_key, std::string_view files_key);
// The ten date windows.
void JrnlDateTree(const TJrnlFilterPanel& panel, std::string_view date_key);

// The applied value of a byte-sized key (acknowledgement, attached files,
// broadcast, date): a stored value outside 0..255 counts as unset.
int32_t JrnlByteVar(THTMLBuffer& page, std::string_view key, int32_t unset);
