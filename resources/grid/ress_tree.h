// THTMLTreeRess: the navigation tree of the resource folder: its sub-folders
// and resources, recursively, in child order. A resource's item leads to its
// "View" child's page (its own page while it has none) and is drawn grey
// while it does not run.
#pragma once

#include "web/toolkit/html_tree.h"

class THTMLTreeRess : public THTMLTree {
 public:
  using THTMLTree::THTMLTree;

  // The items of every sub-folder and resource below the folder, under
  // parent; the chosen node selected.
  void AddRessItems(TTreeItem* parent, TNod* folder, const TNod* chosen);
};
