// Arithmetic, analog, logic and comparison blocks: the documented cases, one
// table per family and a sequence table for the blocks with memory.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_logic.h"
#include "tree/core/class_registry.h"

namespace {

using blocks_test::BlocksFixture;

// One row is a fresh block, its writes, and a single output checked after one cycle. Properties
// are given by raw index: for the arithmetic and analog families In1 is 4 and Out is 3. Boolean
// outputs are expected as 0 or 1, so one column of doubles serves all rows.
struct Case {
  const char* what;
  int32_t class_id;
  int in_count;  // 0: leave the block's own count
  std::vector<std::pair<int32_t, double>> writes;  // property, value (in order)
  int32_t out;
  double expected;
};

class FnctCombinational : public BlocksFixture {};

// Several rows repeat the same writes and look at a different output, as the limiter rows do for
// its value, its two flags and its corrected Minimum.
TEST_F(FnctCombinational, Table) {
  const Case cases[] = {
      {"addition", 595, 0, {{4, 2}, {5, 3}}, 3, 5},
      {"subtraction", 596, 0, {{4, 10}, {5, 3}}, 3, 7},
      {"subtraction of three inputs", 596, 3, {{4, 10}, {5, 3}, {6, 2}}, 3, 5},
      {"multiplication", 597, 3, {{4, 2}, {5, 3}, {6, 4}}, 3, 24},
      {"division by zero gives 0", 598, 0, {{4, 5}, {5, 0}}, 3, 0},
      {"zero divided", 598, 0, {{4, 0}, {5, 5}}, 3, 0},
      {"division", 598, 0, {{4, 9}, {5, 2}}, 3, 4.5},
      {"minimum", 582, 3, {{4, 4}, {5, -1}, {6, 7}}, 3, -1},
      {"maximum", 583, 3, {{4, 4}, {5, -1}, {6, 7}}, 3, 7},
      {"average of 1, 2 and 6", 584, 3, {{4, 1}, {5, 2}, {6, 6}}, 3, 3},
      {"F(x) = 2 x + 1", 324, 0, {{2, 2}, {3, 1}, {5, 3}}, 4, 7},
      {"F(x) defaults", 324, 0, {{5, 3}}, 4, 3},
      {"limit within", 579, 0, {{5, 10}, {6, 0}, {7, 4}}, 3, 4},
      {"limit above", 579, 0, {{5, 10}, {6, 0}, {7, 14}}, 3, 10},
      {"limit flag high", 579, 0, {{5, 10}, {6, 0}, {7, 14}}, 2, 1},
      {"limit below", 579, 0, {{5, 10}, {6, 0}, {7, -3}}, 3, 0},
      {"limit flag low", 579, 0, {{5, 10}, {6, 0}, {7, -3}}, 4, 1},
      {"limit: Minimum above Maximum becomes it", 579, 0, {{5, 10}, {6, 20}, {7, 3}}, 6, 10},
      {"limit: both flags when Minimum is Maximum", 579, 0, {{5, 10}, {6, 20}, {7, 3}}, 2, 1},
      {"limit: both flags, low", 579, 0, {{5, 10}, {6, 20}, {7, 3}}, 4, 1},
      {"limit: output", 579, 0, {{5, 10}, {6, 20}, {7, 3}}, 3, 10},
      {"AND all true", 588, 3, {{4, 1}, {5, 1}, {6, 1}}, 3, 1},
      {"AND one false", 588, 3, {{4, 1}, {5, 0}, {6, 1}}, 3, 0},
      {"OR one true", 589, 3, {{4, 0}, {5, 0}, {6, 1}}, 3, 1},
      {"OR none", 589, 0, {{4, 0}, {5, 0}}, 3, 0},
      {"NAND all true", 592, 0, {{4, 1}, {5, 1}}, 3, 0},
      {"NAND one false", 592, 0, {{4, 1}, {5, 0}}, 3, 1},
      {"NOR none", 593, 0, {{4, 0}, {5, 0}}, 3, 1},
      {"NOR one true", 593, 0, {{4, 0}, {5, 1}}, 3, 0},
      {"XOR parity odd", 594, 3, {{4, 1}, {5, 1}, {6, 1}}, 3, 1},
      {"XOR parity even", 594, 3, {{4, 1}, {5, 0}, {6, 1}}, 3, 0},
      {"NOT", 605, 0, {{3, 0}}, 2, 1},
      {"NOT true", 605, 0, {{3, 1}}, 2, 0},
      {"higher", 599, 0, {{5, 3}, {6, 2}}, 3, 1},
      {"higher, equal", 599, 0, {{5, 2}, {6, 2}}, 3, 0},
      {"higher or equal", 604, 0, {{5, 2}, {6, 2}}, 3, 1},
      {"lower", 602, 0, {{5, 1}, {6, 2}}, 3, 1},
      {"lower or equal", 603, 0, {{5, 2}, {6, 2}}, 3, 1},
      {"equal", 600, 0, {{5, 2}, {6, 2}}, 3, 1},
      {"different", 601, 0, {{5, 2}, {6, 2}}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNodFnct* block = Add(NodClassByID(c.class_id));
    ASSERT_NE(block, nullptr);
    // The count must come before the writes: a third input, at index 6 in these families, has to
    // exist before PropertyNode is asked for it.
    if (c.in_count != 0) Set(block, TNodFnctDynIO::kPropInCount, c.in_count);
    for (const auto& [index, value] : c.writes) {
      TNod* property = block->PropertyNode(index);
      // A fatal assertion leaves the whole test, so the rows after a missing property are not run;
      // the trace names the row at fault.
      ASSERT_NE(property, nullptr) << index;
      // The rows hold plain doubles, so the type of the property decides which setter is used, and
      // any nonzero value means true.
      if (property->Class().Descriptor().ValueType == kVtBoolean) {
        SetB(block, index, value != 0);
      } else {
        SetD(block, index, value);
      }
    }
    Cycle();
    EXPECT_DOUBLE_EQ(block->ChildDouble(c.out), c.expected);
  }
}

// A sequence of writes, each followed by one cycle and a check.
struct Step {
  // All writes of a step are made in the listed order before its one cycle, so a step can change
  // two inputs together.
  std::vector<std::pair<int32_t, double>> writes;
  double expected;
};

// The same block goes through all steps of a sequence, so each expected value depends on the steps
// before it. That is what tests hysteresis and the latches.
struct Sequence {
  const char* what;
  int32_t class_id;
  std::vector<std::pair<int32_t, double>> setup;
  int32_t out;
  std::vector<Step> steps;
};

TEST_F(FnctCombinational, Sequences) {
  // In the comparison rows index 4 is the hysteresis, 5 is In1 and 6 is In2. With hysteresis 2
  // around 10, the output is still off at 10.5, comes on at 11.1, holds at 9.5 and drops at 9;
  // 10.9 then does not bring it back. For equality with hysteresis 1, a distance of 0.2 switches
  // on, 0.4 holds an output that is already on, and 0.6 switches off.
  const Sequence sequences[] = {
      {"higher with hysteresis 2 and In2 = 10",
       599,
       {{4, 2}, {6, 10}},
       3,
       {{{{5, 10.5}}, 0}, {{{5, 11.1}}, 1}, {{{5, 9.5}}, 1}, {{{5, 9}}, 0}, {{{5, 10.9}}, 0}}},
      {"equal with hysteresis 1 and In2 = 10",
       600,
       {{4, 1}, {6, 10}},
       3,
       {{{{5, 8}}, 0}, {{{5, 9.6}}, 0}, {{{5, 10.2}}, 1}, {{{5, 10.4}}, 1}, {{{5, 10.6}}, 0},
        {{{5, 10.3}}, 0}, {{{5, 9.9}}, 1}}},
      {"different with hysteresis 1",
       601,
       {{4, 1}, {6, 10}},
       3,
       {{{{5, 8}}, 1}, {{{5, 10}}, 0}, {{{5, 10.6}}, 1}}},
      {"RS level mode: reset wins",
       590,
       {},
       3,
       {{{{6, 1}}, 1}, {{{6, 0}}, 1}, {{{5, 1}, {6, 1}}, 0}, {{{5, 0}}, 1}}},
      {"RS edge mode",
       590,
       {{2, 1}},
       3,
       {{{{6, 1}}, 1}, {{{5, 1}}, 0}, {{{5, 0}}, 0}, {{{6, 0}}, 0}, {{{6, 1}}, 1}}},
      {"D latch follows D while C is true",
       591,
       {},
       3,
       {{{{5, 1}}, 0}, {{{6, 1}}, 1}, {{{5, 0}}, 0}, {{{6, 0}, {5, 1}}, 0}}},
      {"D edge mode ignores D while C stays true",
       591,
       {{2, 1}},
       3,
       {{{{5, 1}, {6, 1}}, 1}, {{{5, 0}}, 1}, {{{6, 0}}, 1}, {{{6, 1}}, 0}}},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.what);
    TNodFnct* block = Add(NodClassByID(s.class_id));
    ASSERT_NE(block, nullptr);
    // Setup values go through SetD without the type check used for the steps, and no cycle is run
    // between them and the first step.
    for (const auto& [index, value] : s.setup) SetD(block, index, value);
    int n = 0;
    for (const Step& step : s.steps) {
      // The step number, counted from 1, joins the sequence name in a failure message.
      SCOPED_TRACE(++n);
      for (const auto& [index, value] : step.writes) {
        if (block->PropertyNode(index)->Class().Descriptor().ValueType == kVtBoolean) {
          SetB(block, index, value != 0);
        } else {
          SetD(block, index, value);
        }
      }
      Cycle();
      EXPECT_DOUBLE_EQ(block->ChildDouble(s.out), step.expected);
    }
  }
}

// NotOut is read before the test writes an input or runs a cycle, so it must be right from
// creation and not only after the first computation. Index 5 is D and 6 is C.
TEST_F(FnctCombinational, FlipFlopNotOutIsTrueWhenMadeAndOpposite) {
  auto* d = Add<TNodFnctLogicD>();
  EXPECT_TRUE(B(d, TNodFnctLogicRise::kPropNotOut));
  SetB(d, 5, true);
  SetB(d, 6, true);
  Cycle();
  EXPECT_TRUE(B(d, TNodFnctLogicRise::kPropOut));
  EXPECT_FALSE(B(d, TNodFnctLogicRise::kPropNotOut));
}

// There is no cycle between the writes and the checks, because the block samples as soon as Rise
// changes. The first edge measures from 0, hence 5 - 0 = 5; the second gives 12 - 5 = 7.
TEST_F(FnctCombinational, DeltaIsTheGrowthBetweenRisingEdges) {
  auto* delta = Add<TNodFnctDelta>();
  SetD(delta, TNodFnctDelta::kPropIn, 5);
  SetB(delta, TNodFnctDelta::kPropRise, true);
  EXPECT_EQ(D(delta, TNodFnctDelta::kPropDelta), 5);
  EXPECT_EQ(D(delta, TNodFnctDelta::kPropShot), 5);
  // Rise has to fall before it can rise again, and In is changed while it is low so that the new
  // value is there at the edge.
  SetB(delta, TNodFnctDelta::kPropRise, false);
  SetD(delta, TNodFnctDelta::kPropIn, 12);
  SetB(delta, TNodFnctDelta::kPropRise, true);
  EXPECT_EQ(D(delta, TNodFnctDelta::kPropDelta), 7);
  EXPECT_EQ(D(delta, TNodFnctDelta::kPropShot), 12);
  // Rise held true samples nothing more.
  SetD(delta, TNodFnctDelta::kPropIn, 20);
  // A full cycle with Rise still true must leave Shot at 12 although In is now 20.
  Cycle();
  EXPECT_EQ(D(delta, TNodFnctDelta::kPropShot), 12);
}

TEST_F(FnctCombinational, StatisticsRestartOnRiseAndSampleOncePerSecond) {
  auto* mmm = Add<TNodFnctMMM>();
  SetD(mmm, TNodFnctMMM::kPropIn, 6);
  SetB(mmm, TNodFnctMMM::kPropRise, true);
  // The restart sets the average at the edge itself, before time has advanced.
  EXPECT_EQ(D(mmm, TNodFnctMMM::kPropAverage), 6);
  // Let the present second's sample go by, then two samples: 4 and 8.
  Run(1000);
  SetB(mmm, TNodFnctMMM::kPropRise, true);  // no edge: Rise stays true
  SetB(mmm, TNodFnctMMM::kPropRise, false);
  SetB(mmm, TNodFnctMMM::kPropRise, true);  // restart from 6
  // The restart has already taken 6 as its first value, so this 4 is only seen by the sample of
  // the next second.
  SetD(mmm, TNodFnctMMM::kPropIn, 4);
  Run(1000);
  SetD(mmm, TNodFnctMMM::kPropIn, 8);
  Run(1000);
  // The statistics cover the restart value and two samples: (6 + 4 + 8) / 3 = 6, with 4 and 8 as
  // the extremes.
  EXPECT_EQ(D(mmm, TNodFnctMMM::kPropMin), 4);
  EXPECT_EQ(D(mmm, TNodFnctMMM::kPropMax), 8);
  EXPECT_EQ(D(mmm, TNodFnctMMM::kPropAverage), 6);
}

// The value is read back after a cycle, so this checks the stored parameter itself and not only
// its effect on the comparison.
TEST_F(FnctCombinational, NegativeHysteresisIsStoredAsZero) {
  auto* higher = Add<TNodFnctCompareSup>();
  SetD(higher, TNodFnctCompare::kPropHysteresis, -4);
  Cycle();
  EXPECT_EQ(D(higher, TNodFnctCompare::kPropHysteresis), 0);
}

}  // namespace
