// The resources' side of the small-screen pages (web/pages/
// small_screen_pages.h): a resource's in-service state, its list value text,
// its small-screen command option (option bit 10), its command right and its
// command panel, the pages' TSmallScreenResources registered by
// RegisterSmallScreenResourceParts.
//
// Command panels. A resource class that offers commands on small screens
// registers the writer of its panel (the rows of HtmlForcedModeRow,
// HtmlAutoManualRow, HtmlNodValueRowById); a resource uses the writer of its
// nearest class that has one, and a resource without any shows an empty
// panel.
//
// Main thread only.
#pragma once

#include "tree/core/node.h"

class THTMLBuffer;
class TNodRess;

using TRessCommandPanelWriter = void (*)(TNodRess& resource, THTMLBuffer& page);

// Gives the class (and its descendants without a writer of their own) a
// command panel; nil removes it.
void RegisterRessCommandPanel(const TNodClass& cls, TRessCommandPanelWriter writer);
// Writes the resource's command panel; nothing when no class of its chain
// has a writer.
void HtmlRessCommandPanel(TNodRess& resource, THTMLBuffer& page);

// Registers the small-screen pages' resources service
// (SetSmallScreenResources).
void RegisterSmallScreenResourceParts();
