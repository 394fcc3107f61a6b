// Every text id the code names has an entry in the dictionary tables.
#include "kernel/lib/text_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "kernel/lib/dictionary.h"

// Ids of the dictionary's entries, generated with the block (test only).
std::span<const uint32_t> DictionaryEntryIds();

namespace {

struct NamedId {
  const char* name;
  uint32_t id;
};

std::vector<NamedId> NamedIds() {
  std::vector<NamedId> ids;
#define BRIXY_ADD_ID(name, id) ids.push_back({#name, id});
  BRIXY_TEXT_IDS(BRIXY_ADD_ID)
#undef BRIXY_ADD_ID
#define BRIXY_ADD_TABLE(table) \
  for (const uint32_t id : table) ids.push_back({#table, id});
  BRIXY_TEXT_ID_TABLES(BRIXY_ADD_TABLE)
#undef BRIXY_ADD_TABLE
  return ids;
}

TEST(TextIds, EveryNamedIdHasAnEntry) {
  const std::span<const uint32_t> entries = DictionaryEntryIds();
  ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  const std::vector<NamedId> ids = NamedIds();
  EXPECT_GT(ids.size(), 80u);
  for (const NamedId& n : ids) {
    EXPECT_TRUE(std::binary_search(entries.begin(), entries.end(), n.id))
        << n.name << " = " << n.id << " has no entry in data/dictionary";
    EXPECT_FALSE(GetDictText(n.id).empty()) << n.name << " = " << n.id;
  }
}

TEST(TextIds, EntryIdsMatchTheBlock) {
  // Each listed entry starts with a counted French text inside the block.
  const std::span<const uint8_t> block = DictionaryBlock();
  for (const uint32_t id : DictionaryEntryIds()) {
    ASSERT_GT(id, 0u);
    ASSERT_LT(id, block.size());
    EXPECT_NE(block[id - 1], 255) << id;
    EXPECT_FALSE(GetDictText(id).empty()) << id;
  }
  EXPECT_GT(DictionaryEntryIds().size(), 900u);
}

}  // namespace
