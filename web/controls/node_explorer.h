// The node explorer: the generic page every node shows when the query holds
// "Explore" (the installer's view of the raw tree), and the exchange of a
// subtree as a structure container (download and upload).
//
// Only users of level 4 or more see the page. Every change it makes (the
// tools of the children grid, a rename, the "Public" mark, an upload) is
// taken only from a POST that carries the session's token, by a user whose
// level reaches the edit level of the node acted on and of its parent, and
// only for nodes inside the connection's served root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TBuffer;
class TNod;
class THTMLBuffer;

// Writes the explorer page of node into page, or the answer file of an
// export. Nothing for users below level 4.
void ExploreNod(TNod& node, THTMLBuffer& page);

// Makes page the download of node's subtree as a structure container named
// after the station's identity (with suffix). True for nil (nothing done);
// false, with the low-resources page, when no container can be made.
bool ExportNodVZ4(TNod* node, std::string_view suffix, THTMLBuffer& page);

// Inserts (or with replace, rebuilds) a subtree from an uploaded container
// below node. The container is checked whole before the tree is touched: a
// file that is not a readable container of this product and key, or whose
// record stream does not read to its end, changes nothing. The subtree is
// then built beside the tree and enters it only when it reads whole, so a
// container whose child lists end early changes nothing either; a replaced
// child gives its name and place to the new one. Answers the
// container status (0 success, 1 unreadable, 2 other product, 3 newer
// version, 4 not a container, 5 other key kind); 0 for an empty file.
uint8_t ImportNodVZ4(TNod& node, const TBuffer* file, bool replace);
