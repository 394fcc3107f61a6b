// The process node's page: the page of the GUI node when there is one,
// nothing otherwise.
#pragma once

class TNod;
class THTMLBuffer;

void WriteProcessPage(TNod& node, THTMLBuffer& page);

// Gives the process node class its page and the link chooser its page
// (page registry).
void RegisterProcessPages();
