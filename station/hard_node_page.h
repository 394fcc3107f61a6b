// The hardware node's pages.
//
// The page: the network list, a grid (THTMLGridNet) of the TCP/IP stack, the
// networks of the node and those in the resources folder, with duplicate and
// delete buttons for users reaching the node's edit level.
//
// The tree page (the navigation frame beside it): the "Add a Network" form
// and the tree of the stack, the networks and their connections.
//
// Duplicating, deleting or adding a network is taken only from a POST
// carrying the session's request token, by a user whose level reaches the
// hardware node's edit level; a GET only lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/controls/grid.h"

class TNod;
class TNodHard;
class THTMLBuffer;

// Posted fields of the list's buttons and of the "Add a Network" form.
inline constexpr std::string_view kHardNetActionField = "NetAction";
inline constexpr std::string_view kHardNetItemField = "NetItem";
inline constexpr std::string_view kHardNetAddField = "NetAdd";

// The network list. Columns: the leading node cell, "Legend", "Label",
// "Kind", "Status", and with editing one per action (duplicate, delete)
// whose code is not 0.
class THTMLGridNet : public THTMLGrid {
 public:
  enum : int32_t {
    kFieldNode = 1,
    kFieldLabel = 2,
    kFieldKind = 3,
    kFieldStatus = 4,
    kFieldDuplicate = 5,
    kFieldDelete = 6,
  };
  THTMLGridNet(THTMLBuffer* page, TNodHard* owner, int delete_code, int duplicate_code, bool edit);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  void WriteActionCell(TNod& row, int code, std::string_view caption,
                       std::string_view question);

  TNodHard* owner_;
  int delete_code_;
  int duplicate_code_;
  bool edit_;
};

void WriteHardNodePage(TNod& node, THTMLBuffer& page);
// The tree page; "#" when a network was added or a connection is selected
// (the page beside the tree stays), empty otherwise.
std::string WriteHardNodeTreePage(TNodHard& hard, THTMLBuffer& page);

// Gives the hardware node class its page (page registry), and the networks
// and connections theirs.
void RegisterHardNodePages();
