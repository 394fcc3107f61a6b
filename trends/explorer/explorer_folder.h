// TNodFolderExplore (546): the chooser window of the node pickers. Its page
// shows, by argument, the tree of selectable nodes (THTMLPublicVarTree)
// with a preset or requested set of branches, or (argument 7) the picture
// library of the web folder, whose pictures and sounds are dragged onto
// picker inputs. The process node makes one among its standard folders;
// the pickers find it through ExplorerFolder() and write nothing without
// it. Only users of level 3 and more see anything of it.
#pragma once

#include <cstdint>

#include "tree/core/node.h"

class THTMLBuffer;

class TNodFolderExplore : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderExplore)

 public:
  // Value type 1, class id 546, icon 158810, label 3685 "Explorer".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodFolderExplore() = default;

 private:
  void WriteExplorerPage(THTMLBuffer& page);
  void WritePictureLibrary(THTMLBuffer& page);
};

// The tree of selectable nodes with the branches of flags (and class_id for
// the resource branch, 0: every class), its items dragged onto the pickers
// or drop rows of the page beside; node: the page's node.
void HtmlPublicVarTreePanel(THTMLBuffer& page, TNod* node, uint32_t flags, int32_t class_id = 0);

// The station's explorer folder; nil while there is none.
TNodFolderExplore* ExplorerFolder();

void RegisterExplorerClasses();
