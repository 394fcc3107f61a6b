// Who may change the preparations of graphs and the history folder.
#pragma once

#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

// Preparations and trace ids are laid out by installers (level 3), on top of
// the right to change the node itself.
inline bool MayChange(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= 3 && page_access::MayChange(page, node);
}
