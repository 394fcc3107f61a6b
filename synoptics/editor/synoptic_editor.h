// The synoptic page editor: the answers of a synoptic page's editor
// arguments and its posted editor commands.
//
//   1 the editor frameset: the page ("WSynMain") beside the panel
//     ("WSynEdite");
//   2 the page with a drop area and an IFRAME holding the layout layer;
//   3 the layout layer (actors in mode 1; a drop creates an actor);
//   4 the design layer (actors in mode 2, dragged and sized by JEdit.js;
//     its posted "C_0001" + index fields move and size the actors);
//   8 the panel (pages, page properties, actor grid, actor classes);
//   9, 10 move the "ITEM" actor up or down, 11 delete it, 12 duplicate it,
//     then the panel.
//
// Who may. Every change needs a user of level 3 or more who reaches the
// page's edit level; posted commands come only with the session's token (the
// dispatcher drops bodies without it), the grid's move and duplicate links
// carry the token in their query, and deleting an actor is a POST with the
// token. Others get the viewing page for the editor arguments.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

class TNod;
class TNodSynoptique;
class TNodWebActeur;
class THTMLBuffer;
class TSynopticPageEditor;

// The one implementation, registered by the subsystem
// (SetSynopticPageEditor, synoptics/pages/synoptic_page.h).
TSynopticPageEditor& SynopticEditor();

// Whether the request may change the page in the editor.
bool SynopticEditorMay(const TNodSynoptique& syn, const THTMLBuffer& page);

// A drop on the page: "top.left.height.width.T", T a node path (an actor
// bound to that node) or an actor class id. The new actor, or nil.
TNodWebActeur* CreateActorFromDrop(TNodSynoptique& syn, THTMLBuffer& page, std::string_view text);

// The panel's writers (editor_panel.cpp).
void WriteEditorPanel(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg);
void WriteBoardSizeCells(TNodSynoptique& syn, THTMLBuffer& page);
void WriteActorClassTree(THTMLBuffer& page);
void WritePanelSection(THTMLBuffer& page, std::string_view title);
