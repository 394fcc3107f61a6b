// The up/down counter and the chronometer in a station tree on the injected
// clock: tables of input sequences, one resource cycle per step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "logic/computed/chrono.h"
#include "logic/computed/computed_test_fixture.h"
#include "logic/computed/counter.h"
#include "tree/values/pins.h"

namespace {

using computed_test::ComputedFixture;
using C = TNodRessCptDcpt;

// One row of the table: the counter's settings, the inputs fed one per cycle, and the value
// expected after the last of them.
struct CounterCase {
  const char* name;
  int8_t fall;
  double coef;
  double start;
  bool countdown;
  std::vector<double> in;  // one value a cycle; the first is only latched
  double value;
};

// Each test gets one running counter in the fixture's tree. Counting is driven by Feed alone, so
// the number of Feed calls is the number of cycles the counter sees.
class Counter : public ComputedFixture {
 protected:
  void SetUp() override {
    ComputedFixture::SetUp();
    c = Make<C>();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Running());
  }
  // Writes the input in the form the current kind's pin takes, then runs one cycle. An edge needs
  // two calls with different values, because the counter compares each sample with the one before.
  void Feed(double in) {
    if (c->Fall() == C::kAnalogValue)
      SetD(c, C::kPropIn, in);
    else
      SetB(c, C::kPropIn, in != 0);
    Cycle();
  }
  C* c = nullptr;
};

// Traced rows: 0, 1, 1, 0, 1 rises twice and falls once. For the analog input, 100 is latched, 105
// adds 5, 103 adds nothing and 110 adds 7, which gives 12. Counting down from 2 over three rising
// edges gives 1, 0 and again 0.
TEST_F(Counter, CountsEdgesAndIncreases) {
  const CounterCase cases[] = {
      {"rising edges", C::kRisingEdge, 1, 0, false, {0, 1, 1, 0, 1}, 2},
      {"falling edges", C::kFallingEdge, 1, 0, false, {0, 1, 1, 0, 1}, 1},
      // The first cycle only latches: an input already on counts nothing.
      {"latched at first", C::kRisingEdge, 1, 0, false, {1, 1, 0}, 0},
      {"never below zero", C::kRisingEdge, 1, 2, true, {0, 1, 0, 1, 0, 1}, 0},
      {"count down", C::kRisingEdge, 1, 2, true, {0, 1, 0}, 1},
      {"analog increases", C::kAnalogValue, 1, 0, false, {100, 105, 103, 110}, 12},
      {"analog coefficient", C::kAnalogValue, 2, 0, false, {0, 1.5}, 3},
      {"tenths stay exact", C::kRisingEdge, 0.1, 0,
       false, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 1},
  };
  for (const CounterCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A new counter for each row, so that its first cycle latches again and no value or last state
    // is carried over from the row before.
    c = Make<C>();
    ASSERT_NE(c, nullptr);
    // The kind goes first: it decides the class of the In pin, checked below, and the branch Feed
    // takes.
    Set(c, C::kPropFall, k.fall);
    SetD(c, C::kPropCoef, k.coef);
    SetD(c, C::kPropValue, k.start);
    SetB(c, C::kPropCountdown, k.countdown);
    ASSERT_EQ(&c->In()->Class(), k.fall == C::kAnalogValue
                                     ? &TNodPropIOInAnalog::StaticClass()
                                     : &TNodPropIOInBoolean::StaticClass());
    for (double in : k.in) Feed(in);
    // Compared exactly on purpose: ten plain double additions of 0.1 end just below 1, so the
    // tenths row passes only if each step is rounded.
    EXPECT_EQ(c->Value(), k.value);
  }
}

TEST_F(Counter, ClearSetAndInhibition) {
  SetD(c, C::kPropSetPoint, 7);
  Feed(0);
  Feed(1);
  EXPECT_EQ(c->Value(), 1);
  // Clear wins over Set; Set holds the value at SetPoint whatever comes in.
  SetB(c, C::kPropClear, true);
  // Clear and Set are now on together; the next cycle must give 0 and not the set point 7.
  SetB(c, C::kPropSet, true);
  Feed(0);
  EXPECT_EQ(c->Value(), 0);
  SetB(c, C::kPropClear, false);
  // With Clear off and Set still on, these samples contain rising edges, yet the value must stay
  // at 7.
  Feed(1);
  Feed(0);
  Feed(1);
  EXPECT_EQ(c->Value(), 7);
  EXPECT_TRUE(c->RawWitness());  // Value >= SetPoint
  SetB(c, C::kPropSet, false);
  // Set has to be off here, or it would hold 7 by itself and the check on Inhibition would prove
  // nothing.
  SetB(c, C::kPropInhibition, true);
  Feed(0);
  Feed(1);
  EXPECT_EQ(c->Value(), 7);
  EXPECT_EQ(c->StatusLetter(1), "I");
}

// The value goes to 10, a first rise of Rise records 10, the value goes to 25 and a second rise
// records 25, so Delta is 25 - 10 = 15. Feeding the same reading again while Rise comes on adds
// nothing to the value.
TEST_F(Counter, RiseTakesShotAndDelta) {
  Set(c, C::kPropFall, C::kAnalogValue);
  Feed(0);
  Feed(10);
  SetB(c, C::kPropRise, true);
  Feed(10);
  EXPECT_EQ(c->Shot(), 10);
  // Rise must be seen off for a cycle, the one that feeds 25; otherwise setting it again would be
  // no edge and no second snapshot would be taken.
  SetB(c, C::kPropRise, false);
  Feed(25);
  SetB(c, C::kPropRise, true);
  Feed(25);
  EXPECT_EQ(c->Shot(), 25);
  EXPECT_EQ(c->Delta(), 15);
}

// Changing the kind replaces the In pin by one of another class, and the link's target path must
// survive that. The pin is read again through In() after the change, since a pointer kept from
// before would refer to the old pin.
TEST_F(Counter, KindChangeKeepsTheInputsSource) {
  TNod* source = folder->CreateRessource(C::StaticClass(), nullptr);
  ASSERT_NE(source, nullptr);
  const std::string path = source->PropertyNode(C::kPropValue)->FullPath();
  c->In()->Link()->SetTargetPath(path);
  Set(c, C::kPropFall, C::kAnalogValue);
  ASSERT_EQ(&c->In()->Class(), &TNodPropIOInAnalog::StaticClass());
  EXPECT_EQ(c->In()->Link()->TargetPathText(), path);
  // The value text: value then unit; the counter's letters.
  SetText(c, C::kPropUnit, "kWh");
  EXPECT_EQ(c->ValueText(), "0,0kWh");
  EXPECT_EQ(c->ActiveChar(), 'c');
}

// ---- chronometer --------------------------------------------------------------

using H = TNodRessChrono;

// One row of the table: settings, start value, seconds run with the input on, and the value and
// witness expected in that same cycle.
struct ChronoCase {
  const char* name;
  int32_t set_point;
  bool modulo;
  bool countdown;
  int32_t start;
  int seconds;  // running seconds
  int32_t value;
  bool witness;
};

class Chrono : public ComputedFixture {
 protected:
  // Ends with a cycle while the input is still off, so that the chronometer's first cycle is over
  // before a test starts timing. Returns null when the resource can't be made.
  H* Start(const ChronoCase& k) {
    H* h = Make<H>();
    if (h == nullptr) return nullptr;
    Set(h, H::kPropSetPoint, k.set_point);
    SetB(h, H::kPropModulo, k.modulo);
    SetB(h, H::kPropCountdown, k.countdown);
    Set(h, H::kPropValue, k.start);
    Cycle();
    return h;
  }
};

// With modulo and set point 10 the values run from 0 to 10 inclusive, eleven in all: up from 9,
// three seconds give 10, 0, 1; down from 1 they give 0, 10, 9. Without modulo, counting down from
// 2 for five seconds stops at 0.
TEST_F(Chrono, CountsWrapsAndStops) {
  const ChronoCase cases[] = {
      {"up", 100, false, false, 0, 5, 5, false},
      {"wraps up", 10, true, false, 9, 3, 1, true},
      {"wraps down", 10, true, true, 1, 3, 9, true},
      {"stops at zero", 10, false, true, 2, 5, 0, false},
      {"zero set point", 0, false, true, 2, 5, 0, true},
  };
  for (const ChronoCase& k : cases) {
    SCOPED_TRACE(k.name);
    H* h = Start(k);
    ASSERT_NE(h, nullptr);
    SetB(h, H::kPropInput, true);
    // All the seconds pass in one step: the wrap is seen in that cycle.
    clock.Advance(k.seconds * 1000 - 100);
    Cycle();
    EXPECT_EQ(h->Value(), k.value);
    EXPECT_EQ(h->RawWitness(), k.witness);
    // Stops this row's chronometer before the next row advances the clock they share.
    SetB(h, H::kPropInput, false);
    Cycle();
  }
}

TEST_F(Chrono, FirstCycleDoesNotCountTheUptimeBefore) {
  // Made long after the station started, with its input already on.
  Seconds(20);
  H* h = Make<H>();
  ASSERT_NE(h, nullptr);
  SetB(h, H::kPropInput, true);
  // The first cycle sees the input on and 20 s already elapsed, and must still leave 0; only the 2
  // s after it count.
  Cycle();
  EXPECT_EQ(h->Value(), 0);
  Seconds(2);
  EXPECT_EQ(h->Value(), 2);
}

TEST_F(Chrono, HoldFreezesTheTextAndPausesAreNotCounted) {
  H* h = Make<H>();
  ASSERT_NE(h, nullptr);
  Set(h, H::kPropTimeMode, 6);  // HH:MM:SS
  SetB(h, H::kPropInput, true);
  Seconds(3);
  EXPECT_EQ(h->Value(), 3);
  const std::string frozen = h->Output();
  EXPECT_FALSE(frozen.empty());
  // Hold freezes only the output text: the value goes on from 3 to 5 while Output() keeps the text
  // taken at 3.
  SetB(h, H::kPropHold, true);
  Seconds(2);
  EXPECT_EQ(h->Value(), 5);
  EXPECT_EQ(h->Output(), frozen);
  SetB(h, H::kPropHold, false);
  Seconds(1);
  EXPECT_NE(h->Output(), frozen);
  // Stopped for 10 s: nothing is counted afterwards.
  SetB(h, H::kPropInput, false);
  Seconds(10);
  SetB(h, H::kPropInput, true);
  Seconds(1);
  // 3 + 2 + 1 seconds before the stop and 1 after it; the 10 s of pause are left out.
  EXPECT_EQ(h->Value(), 7);
  // Clear and Set together: 0.
  SetB(h, H::kPropClear, true);
  SetB(h, H::kPropSet, true);
  Cycle();
  EXPECT_EQ(h->Value(), 0);
  EXPECT_EQ(h->ValueText16(), "Sec. :0000000000");
}

}  // namespace
