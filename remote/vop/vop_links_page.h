// The links page of the publication folder (TNodVOPExport::HtmlPage), where
// an installer (level 3) chooses the items of a publication, asks for a
// build and watches the last changes:
//   0  a frameset "FrSWC": the links ("FrVOPExportMenu", argument 1) and the
//      slide panel ("FrVOPExportSlide", argument 3);
//   1  the items grid with a drop row (a node dropped is posted as NOD and
//      added), paged by 20; 2 the last 50 entries of the ring, newest first;
//   3  the slide panel;
//   4, 5  the item ITEM moved one place up or down (a link carrying the
//      session's token), then argument 1.
// The publication is the ITEM query node when it is one, kept in the
// session variable "VOPExport" for the pages after.
//
// Older stations deleted an item by a plain link (KILL = path); here the
// delete cell posts KILL with the session's token, and every change (KILL,
// NOD, the moves, the build and clear buttons) is checked in the handler for
// an installer who may change the publication.
#pragma once

#include "web/controls/grid.h"

class TNodRessVOPExport;

// One row per item: move cell, class icon, time stamp, site, path, caption,
// value, value type, W, R and the delete cell.
class THMLGridExport : public THTMLGrid {
 public:
  THMLGridExport(THTMLBuffer* page, TNod* folder, TNodRessVOPExport& publication);
  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodRessVOPExport& publication_;
};

// The value type's name ("Boolean" .. "BLOB", else "Nil").
const char* VOPValueTypeName(uint8_t type);

// The slide panel's tree of public variables and trace blocks, whose items
// are dragged onto the links' drop row. The tree is the trends' explorer's,
// a layer above: it installs its writer at start (node: the links page's
// folder). Without one the panel holds its title alone.
using TVOPVarTreeWriter = void (*)(THTMLBuffer& page, TNod* node);
void SetVOPVarTreeWriter(TVOPVarTreeWriter writer);
