// The hardware node's page: the network list (the TCP/IP stack, the
// networks of the node and those in the resources folder) with duplicate
// and delete buttons for users reaching the node's edit level.
//
// Duplicating or deleting a network is taken only from a POST carrying the
// session's request token, by a user whose level reaches the hardware
// node's edit level; a GET only lists.
#pragma once

class TNod;
class THTMLBuffer;

void WriteHardNodePage(TNod& node, THTMLBuffer& page);

// Gives the hardware node class its page (page registry).
void RegisterHardNodePages();
