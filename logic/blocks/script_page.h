// The script editor: the page of every script node, in three frames (menu,
// main area, side panel), chosen by the page argument:
//   0 the frameset; 1-4 the menu (listing, editing, information, routine
//   list); 5 the listing; 6 the editing area; 7 information and
//   statistics; 8 the routines of "LIB"; 9 the side panel; 10 the values
//   monitor.
#pragma once

class THTMLBuffer;
class TNod;

void WriteScriptPage(TNod& node, THTMLBuffer& page);
// Gives the script node classes their page.
void RegisterScriptPages();
