// Navigation-tree pages by node class: the page a class writes into the
// choice frame beside its main page (the users' tree, the journal's filter
// tree). The node base's own HtmlTreePage answers nothing for these
// classes, which live below the web layer; their tree pages are entered
// here and written through WriteNodeTreePage.
#pragma once

#include <string>

#include "tree/core/node.h"

class THTMLBuffer;

// Writes the tree page into the current page buffer; the result is the
// address the main frame should show ("#": keep it; empty: the default).
using TNodTreePageProc = std::string (*)(TNod& node, THTMLBuffer& page);

// Gives every node of the class (and of its derived classes without one of
// their own) the tree page proc; nil removes it.
void RegisterNodeTreePage(const TNodClass& cls, TNodTreePageProc proc);

// The proc of the nearest class of the chain that has one; nil when none.
TNodTreePageProc FindNodeTreePage(const TNodClass& cls);

// The node's tree page: its registered proc, else the node's own
// HtmlTreePage.
std::string WriteNodeTreePage(TNod& node, THTMLBuffer& page);
