// THTMLTreeStructure: the statement templates of scripts, offered beside a
// script editor; choosing one inserts its text (AddTreeInsertScript).
#pragma once

#include "logic/formula/function_tree.h"

class THTMLTreeStructure : public THTMLTree {
 public:
  using THTMLTree::THTMLTree;
};

// The templates allowed in a script: every script has the blocks, "break"
// and the VAR declarations; routines (routine flag) "result" and the ARG
// declarations; routines and display scripts (not-a-task flag) "exit";
// tasks "wait", "raz" and the IN and OUT declarations. Not sorted.
void FillStructureTree(THTMLTree& tree, bool routine, bool not_a_task);
