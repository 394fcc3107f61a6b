// The configuration node's "Disk Management" page. The tab is the request's
// argument: 0 the SYSTEM keys of the configuration store (presence and
// value) and the USER entries ("path=value", five a page, then a row for a
// new one, each path with a button that opens the variable explorer); 4 only
// the buttons that apply the store, clear its USER entries or write the
// current values back; 20 an upload form (to the flash store's file
// manager). Tabs 1, 2, 3 and 5 are the flash store's pages.
//
// Every change (key edits, entry deletion, apply, clear, write back) is
// taken only from a POST carrying the session's request token, by a user
// whose level reaches the configuration node's edit level. A USER entry is
// written only when its path names no node or a settable one that holds no
// secret; values of secret nodes (mail password, user passwords) are never
// shown.
#pragma once

class TNod;
class THTMLBuffer;

void WriteConfigPage(TNod& node, THTMLBuffer& page);

// Gives the configuration node class its page (page registry).
void RegisterConfigPages();
