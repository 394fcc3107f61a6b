// The names and order of the properties a class declares when made:
// structure files store the properties under these names, in this order, so
// they must never change. Tests list them as "index:name" for each property
// node, in child order, per class.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "tree/core/node.h"

namespace stored_names_test {

struct TStoredNames {
  const TNodClass& (*cls)();
  const char* names;
};

inline std::string DeclaredNames(const TNod& node) {
  std::string out;
  for (const TNod* c = node.FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(c->PropertyIndex()) + ":" + c->GetName().Str();
  }
  return out;
}

// Makes a node of each class under folder and checks its names; each
// property node must also carry the name its owner gives its index.
inline void ExpectStoredNames(TNod& folder, std::span<const TStoredNames> cases) {
  int n = 0;
  for (const TStoredNames& c : cases) {
    SCOPED_TRACE(std::string(c.cls().Name()));
    TNod* node = folder.AddChild(c.cls(), "N" + std::to_string(n++), true);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(DeclaredNames(*node), c.names);
    for (const TNod* p = node->FirstChild(); p != nullptr; p = p->NextSibling())
      EXPECT_EQ(node->PropertyName(p->PropertyIndex()).View(), p->GetName().View());
  }
}

}  // namespace stored_names_test
