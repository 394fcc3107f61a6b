// The generic node page: the page of every node whose class writes none of
// its own (TNod::HtmlPage reaches it through SetDefaultNodePage).
//
// It shows the node's name, class and value and one row per property child
// with its value; the editors of settable properties appear only for a
// user whose level reaches the property's edit level. A POST changes
// values only when it carries the session's request token and its user
// reaches the edit levels of the node and of each property written; a GET
// never changes anything. Posted fields are named by the full path of the
// property they set, and only the page node and its subtree can be set.
//
// The values are kept in the nodes; saving the structure is the station's.
#pragma once

class TNod;
class THTMLBuffer;

// Applies the page's posted values (see above), then writes the page into
// the page buffer.
void WriteGenericNodePage(TNod& node, THTMLBuffer& page);

// Makes WriteGenericNodePage the default page of every node (called once
// by the web layer at start).
void InstallGenericNodePage();
