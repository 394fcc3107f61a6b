// Navigation-tree pages by node class: the page a class writes into the
// choice frame beside its main page (the users' tree, the journal's filter
// tree). These classes live below the web layer; their tree pages are
// entered here, and the node base's HtmlTreePage (what the GUI menu calls)
// looks them up once InstallNodeTreePageRegistry has run.
#pragma once

#include <string>

#include "tree/core/node.h"

class THTMLBuffer;

// Gives every node of the class (and of its derived classes without one of
// their own) the tree page proc; nil removes it.
void RegisterNodeTreePage(const TNodClass& cls, TNodTreePageProc proc);

// The proc of the nearest class of the chain that has one; nil when none.
TNodTreePageProc FindNodeTreePage(const TNodClass& cls);

// The node's tree page: its registered proc, else the node's own
// HtmlTreePage.
std::string WriteNodeTreePage(TNod& node, THTMLBuffer& page);

// Makes the registered tree pages the default of TNod::HtmlTreePage (called
// by InstallNodePageRegistry).
void InstallNodeTreePageRegistry();
