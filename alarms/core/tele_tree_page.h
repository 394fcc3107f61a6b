// The telegestion folder's tree page (the menu's choice frame beside the
// "Remote Management" page).
#pragma once

#include <string>

class THTMLBuffer;
class TNod;

// Writes the tree page of the folder; answers the address the main frame
// is to show (empty: the folder's page, "#": unchanged).
std::string WriteTeleFolderTreePage(TNod& node, THTMLBuffer& page);
