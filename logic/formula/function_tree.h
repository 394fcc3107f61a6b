// The editor trees of formulas and scripts: THTMLTreeFonction, the built-in
// functions by family, and (structure_tree.h) THTMLTreeStructure, the
// statement templates of scripts. An item's key is the text that the page
// inserts into the editor when the item is chosen (AddTreeInsertScript).
#pragma once

#include <cstdint>
#include <string_view>

#include "web/toolkit/html_tree.h"

class THTMLBuffer;

// A tree of the built-in functions (FillFunctionTree).
class THTMLTreeFonction : public THTMLTree {
 public:
  using THTMLTree::THTMLTree;
};

// One folder per family, captioned by the family's dictionary text, holding
// the functions whose context is in the set (bit n: context n), in table
// order; each item's caption and key is the name followed by its signature
// in parentheses (the name alone without signature). The folders are sorted
// by caption.
void FillFunctionTree(THTMLTree& tree, uint8_t context_set);

// Page script: choosing an item of the tree that has a key inserts that key
// (a CR as a line break) at the caret of the text area whose id is field_id,
// in the sibling frame named frame (this page's own when frame is empty).
// Nothing is inserted into a read-only text area. Call after the tree's
// Render, which starts the tree on load.
void AddTreeInsertScript(THTMLBuffer& page, std::string_view tree_name, std::string_view frame,
                         std::string_view field_id);
