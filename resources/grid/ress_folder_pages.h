// The pages of the resource folder and of its sub-folders: the folder page
// with its child list and commands, the status list with acknowledgement
// and export, the statistics page, and the navigation tree with the panel
// that adds resources.
//
// Rights. Every change (a command, an acknowledgement, a creation, a drop)
// is made only for a POST that carries the session's request token, by a
// viewer whose level reaches the edit level of what it changes (a command
// of the resource for an acknowledgement); a plain link or a forged GET
// changes nothing. Reading pages and the export need only the view.
//
// Main thread only; everything lives for one request.
#pragma once

#include <string>
#include <string_view>

class TNod;
class THTMLBuffer;

// The resource made below parent from the model (the models folder's
// CreateFromModel); nil when it makes none.
TNod* MakeRessFromModel(TNod& model, TNod& parent);

// The commands of the folder page carried by the page argument (32 up, 33
// down, 34 copy, 35 delete, with the query "ITEM"; 36 create or move with
// the query "VODClass"), for the node whose page is written. True when a
// command was carried (the argument then becomes 7).
bool HandleNodCommands(THTMLBuffer& page, TNod& node);

// The status list of the node's subtree: with_folders lists the node's
// direct children, sub-folders included; otherwise every resource below.
void HtmlRessStatusList(THTMLBuffer& page, TNod& node, bool with_folders = true);

void WriteRessFolderPage(TNod& node, THTMLBuffer& page);
void WriteRessSubFolderPage(TNod& node, THTMLBuffer& page);
void WriteRessStatisticsPage(TNod& folder, THTMLBuffer& page);
// "#" when a node was chosen or created, else empty.
std::string WriteRessFolderTreePage(TNod& node, THTMLBuffer& page);

void RegisterRessFolderPages();
