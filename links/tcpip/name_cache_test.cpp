// The stack's name cache: which entry a new name takes, how long answers
// stay, when a name is asked again.
#include <gtest/gtest.h>

#include "kernel/host/result_codes.h"
#include "links/tcpip/name_cache.h"

namespace {

TEST(NameCache, PendingNamesKeepOneEntry) {
  TNameCache cache;
  uint32_t a = 1;
  EXPECT_FALSE(cache.Resolve("host.example", a, 100));
  EXPECT_FALSE(cache.Resolve("HOST.example", a, 101));
  EXPECT_EQ(a, 0u);
  int used = 0;
  for (const TNameEntry& e : cache.Entries) used += !e.Name.empty();
  EXPECT_EQ(used, 1);
  EXPECT_FALSE(cache.PeekResolve("host.example", a)) << "still pending";
  uint32_t b = 7;
  EXPECT_TRUE(cache.PeekResolve("other", b));
  EXPECT_EQ(b, 0u);
}

TEST(NameCache, AnswersLastTheirTime) {
  struct Case {
    uint8_t result;
    int32_t fresh_until;  // the name is asked again from then on
    bool known;
  };
  const Case cases[] = {{ComCode(kComOk), 100 + 3600, true}, {ComCode(kComNo), 100 + 15, false}};
  for (const Case& c : cases) {
    TNameCache cache;
    uint32_t a = 0;
    cache.Resolve("h", a, 100);
    cache.LookupDone(size_t(cache.Find("h")), c.result, 0x01020304, 100, 3600);
    EXPECT_EQ(cache.Resolve("h", a, c.fresh_until - 1), c.known);
    EXPECT_FALSE(cache.Entries[size_t(cache.Find("h"))].Pending());
    EXPECT_FALSE(cache.Resolve("h", a, c.fresh_until));
    EXPECT_TRUE(cache.Entries[size_t(cache.Find("h"))].Pending()) << "queued again";
  }
}

TEST(NameCache, WhichEntryANewNameTakes) {
  TNameCache cache;
  uint32_t a = 0;
  for (size_t i = 0; i < TNameCache::kEntries; ++i) {
    const std::string name = "n" + std::to_string(i);
    cache.Resolve(name, a, 0);
    cache.LookupDone(i, ComCode(kComOk), uint32_t(i + 1), 0, 1000 + int32_t(i == 7 ? 0 : 100));
  }
  // Full of answers: the one that expires first goes.
  cache.Resolve("new1", a, 10);
  EXPECT_EQ(cache.Find("new1"), 7);
  // An entry whose lookup failed goes before any other.
  cache.LookupFailed(3, 10, 60);
  cache.Resolve("new2", a, 10);
  EXPECT_EQ(cache.Find("new2"), 3);
  // Abandoning a pending lookup leaves the entry with result "End".
  EXPECT_TRUE(cache.AbortResolve("new1"));
  EXPECT_FALSE(cache.Entries[7].Pending());
  EXPECT_EQ(cache.Entries[7].Result, ComCode(kComEnd));
}

}  // namespace

TEST(NameCache, AFailureOnEachServerEndsTheLookup) {
  TNameCache cache;
  uint32_t address = 0;
  cache.Resolve("h", address, 100);
  const size_t i = size_t(cache.Find("h"));
  // Primary, secondary and WAN server each answer with a failure: the entry
  // no longer asks the last server again and again.
  for (uint8_t step = 1; step <= 3; ++step) {
    EXPECT_EQ(cache.Entries[i].Step, step);
    cache.LookupDone(i, ComCode(kComTimeOut), 0, 100, 3600);
  }
  EXPECT_EQ(cache.Entries[i].Step, 4);
  cache.LookupFailed(i, 100, 60);
  EXPECT_FALSE(cache.Entries[i].Pending());
  EXPECT_EQ(cache.Entries[i].Result, ComCode(kComTimeOut));
  EXPECT_EQ(cache.Entries[i].Expiry, 160);
  // Asked again once that time has passed.
  EXPECT_FALSE(cache.Resolve("h", address, 161));
  EXPECT_EQ(cache.Entries[i].Step, 1);
}
