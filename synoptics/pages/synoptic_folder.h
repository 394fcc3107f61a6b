// TNodFolderSynoptique: the folder of the synoptic pages (the process
// node's child "SYN"), with the web-styles folder "Styles", its page listing
// the synoptic pages in a grid, and the page selector other pages use.
//
// The folder's list changes the tree (move, duplicate, delete, add): moves
// and duplicates are links that carry the session's token, deletion is a
// posted "KILL" with the token, adding is the posted "Add" button; each
// needs a user who reaches the edit level of the page (level 3 at least).
//
// Main thread only; SynopticFolder is process-wide.
#pragma once

#include <cstdint>

#include "tree/core/node.h"

class THTMLBuffer;

class TNodFolderSynoptique : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFolderSynoptique)

 public:
  // No value, no class id (the process node declares it), "Synoptics".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodFolderSynoptique() = default;

 private:
  // Arguments 1, 2 and 5 on the "ITEM" page; true when one was done.
  bool ItemCommand(THTMLBuffer& page, int32_t arg);
};

// The folder; nil while none is running.
TNodFolderSynoptique* SynopticFolder();

// The choice of a synoptic page for a node whose value is a page's full
// path: a drop-down for a request that may edit, else the page's caption.
void HtmlSynopticSelect(THTMLBuffer& page, TNod* node, bool only_visible);
void HtmlSynopticSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node, bool only_visible);

// The folder's two menu entries (first page; list).
void RegisterSynopticFolderMenuEntries(TNod& folder);
