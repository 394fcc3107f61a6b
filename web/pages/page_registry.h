// Pages by node class: the page a class writes in place of the generic
// node page. The default page hook (TNod::HtmlPage) looks the node's class
// up here, walking to its parent classes, and writes the generic page only
// when no class of the chain has a page of its own.
#pragma once

#include "tree/core/node.h"

class THTMLBuffer;

// Gives every node of the class (and of its derived classes without a page
// of their own) the page proc; a second call for the class replaces it, nil
// removes it.
void RegisterNodePage(const TNodClass& cls, TNodPageProc proc);

// The page proc of the nearest class of the chain that has one; nil when
// none has.
TNodPageProc FindNodePage(const TNodClass& cls);

// The default page of a node: its registered page, else the generic one.
void WriteRegisteredNodePage(TNod& node, THTMLBuffer& page);

// Makes WriteRegisteredNodePage the default page of every node (the web
// layer calls it once at start, in place of InstallGenericNodePage).
void InstallNodePageRegistry();
