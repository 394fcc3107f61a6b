// Whether the tree of a node is being loaded.
#pragma once

#include "tree/core/root.h"

inline bool Loading(const TNod& node) { return node.Root() != nullptr && node.Root()->Loading(); }
