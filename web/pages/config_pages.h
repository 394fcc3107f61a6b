// The configuration node's "Disk Management" page, tab 0: the SYSTEM keys of
// the configuration store (presence and value) and the USER entries
// ("path=value"), with the buttons that apply the store or write the current
// values back. The other tabs are the flash store's pages.
//
// Every change (key edits, entry deletion, apply, write back) is taken only
// from a POST carrying the session's request token, by a user whose level
// reaches the configuration node's edit level. A USER entry is written only
// when its path names no node or a settable one that holds no secret;
// values of secret nodes (mail password, user passwords) are never shown.
#pragma once

class TNod;
class THTMLBuffer;

void WriteConfigPage(TNod& node, THTMLBuffer& page);

// Gives the configuration node class its page (page registry).
void RegisterConfigPages();
