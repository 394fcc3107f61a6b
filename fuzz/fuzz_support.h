// Set-up shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/crc.h"
#include "kernel/lib/vz4.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/token_store_test_support.h"

// One started root, knowing the value, user and group classes, for every
// input (a new root costs a fresh structure container); each input works in
// subtrees freed at its end.
inline TNodRoot* SharedGroupsRoot() {
  static TNodRootPtr root = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    TNodRootPtr r = TNodRoot::CreateRoot();
    r->ApplyAction(kActStart);
    r->AssignMissingIDs();
    return r;
  }();
  return root.get();
}

// The input past its first byte, taken as a structure container; when bit 0
// of the first byte is set, its CRC and guard byte are made right so the
// header, tags and body behind the check are reached too.
inline std::vector<uint8_t> ContainerBytes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= 4) {
    const uint32_t crc = Crc32Update(kCrc32Start, bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = uint8_t(crc >> (8 * i));
    if (bytes.size() >= kVZ4GuardMinLength) std::swap(bytes[kVZ4GuardOffset], bytes.back());
  }
  return bytes;
}

// The session of the targets' posted pages, and a store that knows its token.
inline constexpr uint32_t kFuzzSession = 1;
struct TFuzzTokenStore : page_test::TTokenStore {
  TFuzzTokenStore() : page_test::TTokenStore(kFuzzSession) {}
};

// A fresh root for posted pages: a target adds its nodes, then starts the
// tree, which sets the token store as the session store.
struct TFuzzPageTree {
  TFuzzPageTree() : root(TNodRoot::CreateRoot()) {}
  void Start() {
    root->ApplyAction(kActStart);
    SetWebSessionStore(&store);
  }

  TFuzzTokenStore store;
  TNodRootPtr root;
};

// Makes page a post to served_root in that session by a
// user of level 4 who may edit it, its body opening with the session's token.
inline void StartTokenedPost(THTMLBuffer& page, TNod* served_root) {
  page.ServedRoot = served_root;
  page.SessionId = kFuzzSession;
  page.UserLevel = 4;
  page.CanEdit = true;  // as the dispatcher sets it for level 4
  page.Method = kHttpPost;
  page.WriteMarkup("VTOK=" + std::string(page_test::kTestToken) + "&");
}
