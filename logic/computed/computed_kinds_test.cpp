// The add panel's kinds with the computed resources registered: each
// category's kinds stand together, categories in alphabetical order, kinds
// by label within them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/blocks_registry.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/computed_test_fixture.h"
#include "resources/grid/ress_kinds.h"
#include "resources/points/points_registry.h"

namespace {

using computed_test::ComputedFixture;

class Kinds : public ComputedFixture {};

TEST_F(Kinds, CategoriesStandTogetherInOrder) {
  RegisterResourcesPointsClasses();
  RegisterLogicBlocksClasses();
  ResetRessKindTable();
  const std::vector<TRessKind>& kinds = RessKindTable();
  std::vector<uint32_t> seen;
  std::string previous;
  int measure = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const TRessKind& k = kinds[i];
    measure += k.CategoryId == kCmpTextMeasureKind ? 1 : 0;
    if (i > 0 && k.CategoryId == kinds[i - 1].CategoryId) {
      EXPECT_NE(CompareTextLocale(GetLangText(kinds[i - 1].LabelId), GetLangText(k.LabelId)),
                kCompareGreater)
          << k.ClassId;
      continue;
    }
    // A new category: never one seen before, and after the one before.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), k.CategoryId), 0) << k.ClassId;
    seen.push_back(k.CategoryId);
    const std::string text(GetLangText(k.CategoryId));
    EXPECT_NE(CompareTextLocale(previous, text), kCompareGreater) << previous << " / " << text;
    previous = text;
  }
  // Counter, chronometer, transfer law and flow meter.
  EXPECT_GE(measure, 4);
  ResetRessKindTable();
}

}  // namespace
