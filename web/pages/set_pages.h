// The pages of node sets: the page of one set (members, adding a dropped
// node, removing and moving a member, editing a member resource's title,
// emptying, text import and export, parameters, the object and resource
// searches and the running action) and the page of the set folder (the list
// of sets, new, duplicate, free, move).
//
// Every change is made only by a POST that carries the session's request
// token, by a viewer who may edit the set (the folder for the folder's
// commands): removing, adding or moving a member, a member's title,
// emptying, importing, starting or stopping a search, and on the folder
// creating, duplicating, freeing and moving sets. A node added by
// "NOD" must be one the viewer may see. An import sets only settable nodes
// whose edit level the viewer's level reaches. Export and import are for
// viewers of level 4.
#pragma once

#include <cstdint>

class TNod;
class THTMLBuffer;

void WriteSetPage(TNod& node, THTMLBuffer& page);

void WriteSetFolderPage(TNod& node, THTMLBuffer& page);

// A labelled row holding a choice of the enabled filter of a Small node
// (named by its full path): "---" (-1), "Disabled" (0), "Enabled" (1), the
// node's value clamped to -1..1 selected.
void HtmlEnabledFilterRow(THTMLBuffer& page, uint32_t text_id, TNod* node);

// Enters the pages of sets, attributes and zones in the page registry.
void RegisterSetPages();
