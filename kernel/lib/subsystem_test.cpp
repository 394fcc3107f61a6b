/*
 * Runs the order check over small hand-made tables and compares the exact sentence, an empty one
 * meaning that the table is accepted. The rows point to the name arrays through spans, so those
 * arrays must live as long as the rows.
 */
#include "kernel/lib/subsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::string_view kNeedsA[] = {"a"};
constexpr std::string_view kNeedsAB[] = {"a", "b"};
constexpr std::string_view kNeedsZ[] = {"z"};
constexpr std::string_view kNeedsSelf[] = {"c"};

const TSubsystem kA{"a", {}};
const TSubsystem kB{"b", kNeedsA};
const TSubsystem kC{"c", kNeedsAB};
// Same name as kC but needing itself, which must be reported as a need that comes too late.
const TSubsystem kCSelf{"c", kNeedsSelf};
const TSubsystem kD{"d", kNeedsZ};

struct TOrderCase {
  std::vector<const TSubsystem*> table;
  std::string fault;
};

TEST(SubsystemOrder, ATableIsRefusedWhenANeedIsMissingLateOrTwice) {
  const std::vector<TOrderCase> cases = {
      {{}, ""},
      {{&kA, &kB, &kC}, ""},
      {{&kA, &kB, &kC, &kD}, "d needs z, which is not in the table"},
      {{&kB, &kA}, "b needs a, which comes after it"},
      {{&kA, &kC, &kB}, "c needs b, which comes after it"},
      {{&kA, &kCSelf}, "c needs c, which comes after it"},
      {{&kA, &kB, &kA}, "a appears twice"},
  };
  for (const TOrderCase& c : cases) {
    std::string names;
    for (const TSubsystem* row : c.table) names += std::string(row->Name) + " ";
    EXPECT_EQ(CheckSubsystemOrder(c.table), c.fault) << names;
  }
}

}  // namespace
