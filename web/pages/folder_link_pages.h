// The link chooser: the page of the process node's "LINK" folder
// (TNodFolderLink), through which link editors let a user pick the node a
// link, an alias or a form field is to point at.
//
// Query keys: "BACK" (the page to return to, path "-" argument), "PROMPT"
// (title), "LinkKind" (the tabs offered: bit 0 Function, bit 1 Expension,
// bit 2 Attribute and Digital, bit 3 Analogic, bit 4 String), "NodClass"
// (the class id the Function tab lists), "SET" (the property index of the
// candidates to offer, 0 the candidates themselves), "LINK" (the link or
// alias whose value the choice sets), "LABEL" and "VALUE" (form-field mode:
// the field to fill and its current value), "EXP" (the expanded group) and
// "PAGE". The request's argument is the tab (1..6; 7: the outputs of the
// attribute nodes).
//
// Only users of level 3 or more get the page. A choice for a link is never
// a plain link: it posts name (the link's path) = value (the chosen node's
// path) with the session's token to the return page, whose form handling
// checks the link's edit level before it sets it. A form-field choice only
// fills a field of the return page and is a plain link.
#pragma once

#include <cstdint>

class TNod;
class THTMLBuffer;

// The tab the chooser opens on for the current choice and the allowed
// kinds (the algorithm of the page, exposed for its tests): arg is the
// request's argument, choice_kind the kind of the current choice (0 none,
// 3 attribute, 4 digital, 5 analog, 6 text). 0 when no kind is allowed.
int32_t LinkChooserTab(int32_t arg, int32_t link_kind, int32_t choice_kind);

// The kind of a node as a choice (the tab that lists it): 3 for an
// attribute node or a child of one, else by the value type of its class:
// 4 Boolean, 5 numbers, 6 text, 0 others and nil.
int32_t LinkChoiceKind(const TNod* node);

void WriteLinkChooserPage(TNod& node, THTMLBuffer& page);

// Gives the link chooser class its page (page registry).
void RegisterFolderLinkPages();
