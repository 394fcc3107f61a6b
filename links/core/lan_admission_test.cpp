/*
 * Checks whom Admit names as victims and when a connection stops counting. The first test plays
 * tables of admissions and releases the victims after each step; the second holds a Release back
 * to show that a victim still counts until then.
 */
#include "links/core/lan_admission.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keys stand for accepted channels.
const void* Key(int n) { return reinterpret_cast<const void*>(uintptr_t(0x1000 + n)); }

constexpr uint32_t kA = 0x0A000001;
constexpr uint32_t kB = 0x0A000002;

TEST(LanAdmissionTest, TheOldestBeforeLogInGivesWayAtEachLimit) {
  struct Step {
    int key;
    uint32_t address;
    std::vector<int> victims;
  };
  struct Case {
    const char* name;
    TLanLimits limits;
    std::vector<Step> steps;
  } cases[] = {
      {"room for all", {4, 4}, {{1, kA, {}}, {2, kA, {}}, {3, kB, {}}}},
      {"per address: the oldest of that address",
       {10, 2},
       {{1, kA, {}}, {2, kB, {}}, {3, kA, {}}, {4, kA, {1}}}},
      {"in total: the oldest of any address",
       {3, 3},
       {{1, kB, {}}, {2, kA, {}}, {3, kA, {}}, {4, kA, {1}}}},
  };
  for (const Case& c : cases) {
    TLanAdmission admission;
    admission.SetLimits(c.limits);
    for (const Step& s : c.steps) {
      std::vector<const void*> expected;
      for (int v : s.victims) expected.push_back(Key(v));
      const std::vector<const void*> victims = admission.Admit(Key(s.key), s.address);
      EXPECT_EQ(victims, expected) << c.name << ", key " << s.key;
      // Released after each step, as for a channel that has closed, so the next step starts within
      // the limits.
      for (const void* v : victims) admission.Release(v);
    }
    EXPECT_LE(admission.Count(), size_t(c.limits.MaxOpen)) << c.name;
  }
}

TEST(LanAdmissionTest, ALoggedInConnectionNoLongerCountsNorGivesWay) {
  TLanAdmission admission;
  admission.SetLimits({2, 2});
  EXPECT_TRUE(admission.Admit(Key(1), kA).empty());
  admission.Release(Key(1));  // its session logged a user in
  EXPECT_FALSE(admission.Holds(Key(1)));
  EXPECT_TRUE(admission.Admit(Key(2), kA).empty());
  EXPECT_TRUE(admission.Admit(Key(3), kA).empty());
  // Keys 2, 3 and 4 make 3 against a limit of 2, so the per-address pass takes key 2. The total is
  // then 3 - 1 = 2, and the second pass adds no victim.
  EXPECT_EQ(admission.Admit(Key(4), kA), std::vector<const void*>{Key(2)});
  EXPECT_EQ(admission.CountOf(kA), 3u) << "a victim counts until it has closed";
  admission.Release(Key(2));
  EXPECT_EQ(admission.CountOf(kA), 2u);
}

}  // namespace
