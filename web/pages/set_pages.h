// The pages of node sets: the page of one set (members, adding a dropped
// node, removing a member, emptying, text import and export) and the page
// of the set folder (the list of sets, new, duplicate, free, move).
//
// Every change is made only by a POST that carries the session's request
// token, by a viewer who may edit the set (the folder for the folder's
// commands): removing or adding a member, emptying, importing, and on the
// folder creating, duplicating, freeing and moving sets. A node added by
// "NOD" must be one the viewer may see. An import sets only settable nodes
// whose edit level the viewer's level reaches. Export and import are for
// viewers of level 4.
#pragma once

class TNod;
class THTMLBuffer;

void WriteSetPage(TNod& node, THTMLBuffer& page);

// The page of one attribute member (group, equipment, class): navigation
// among the members, its title, and the bulk commands (field code 7 with
// first number 1) that add or remove the member in every user's rights or
// every resource. A bulk command runs only for a tokened POST of a viewer
// who may edit the member; the member's own rules then limit which users
// and resources it changes (nothing below level 3, never a user above the
// viewer's level).
void WriteAttribMemberPage(TNod& node, THTMLBuffer& page);
void WriteSetFolderPage(TNod& node, THTMLBuffer& page);

// The zone folder's list (move, free and add zones) and a zone's page
// (navigation, removing and adding the in-service links): changes only by
// a tokened POST of a viewer who may edit the folder or the zone.
void WriteZoneFolderPage(TNod& node, THTMLBuffer& page);
void WriteZonePage(TNod& node, THTMLBuffer& page);

// Enters the set pages in the page registry.
void RegisterSetPages();
