// The pages of zones: the zone folder's list (move, free and add zones),
// its state page (argument 4: every zone with its state, linking to the
// resource status grid of that zone) and a zone's page (navigation,
// removing and adding the in-service links).
//
// Changes only by a tokened POST of a viewer who may edit the folder or
// the zone.
#pragma once

class TNod;
class THTMLBuffer;

void WriteZoneFolderPage(TNod& node, THTMLBuffer& page);
void WriteZonePage(TNod& node, THTMLBuffer& page);

// Enters the zone pages in the page registry.
void RegisterZonePages();
