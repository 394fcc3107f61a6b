// Timing blocks on the injected clock: the documented cases, sampled every
// half second of uptime.
#include <gtest/gtest.h>

#include <string>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_timing.h"

namespace {

using blocks_test::BlocksFixture;

class FnctTiming : public BlocksFixture {
 protected:
  // The output (Boolean) at the middle of each of the next n seconds, as
  // "1" and "0"; before each second, the change the callback makes.
  template <class F>
  std::string Trace(TNod* block, int32_t out, int n, F&& change) {
    std::string trace;
    for (int s = 0; s < n; ++s) {
      change(s);
      Run(500);
      trace += B(block, out) ? '1' : '0';
      Run(500);
    }
    return trace;
  }
  std::string Trace(TNod* block, int32_t out, int n) {
    return Trace(block, out, n, [](int) {});
  }
};

TEST_F(FnctTiming, ImpulseGeneratorAlternatesAndHoldsFalseWhileReset) {
  auto* gen = Add<TNodFnctGPulse>();
  Set(gen, TNodFnctGPulse::kPropTempoTrue, 2);
  Set(gen, TNodFnctGPulse::kPropTempoFalse, 3);
  // The first true phase was armed at the start, with TempoTrue 1.
  EXPECT_EQ(Trace(gen, TNodFnctGPulse::kPropOut, 10), "1000110001");
  EXPECT_EQ(Trace(gen, TNodFnctGPulse::kPropOut, 10,
                  [&](int s) { SetB(gen, TNodFnctGPulse::kPropReset, s < 4); }),
            "0000000110");
  EXPECT_EQ(Trace(gen, TNodFnctGPulse::kPropOut, 5), "00110");
}

TEST_F(FnctTiming, TemporizationRestartsOnEveryRisingEdge) {
  auto* tempo = Add<TNodFnctTemporisateur>();
  Set(tempo, TNodFnctTemporisateur::kPropTempo, 4);
  EXPECT_EQ(tempo->DynCount(), 1);
  Set(tempo, TNodFnctDynIO::kPropInCount, 2);
  // In1 pulses at 0 and 2 (held for one second); In2 pulses at 9.
  auto pulses = [&](int s) {
    SetB(tempo, 5, s == 0 || s == 2);
    SetB(tempo, 6, s == 9);
  };
  EXPECT_EQ(Trace(tempo, TNodFnctTemporisateur::kPropOut, 14, pulses), "11111100011110");
}

TEST_F(FnctTiming, TelebreakerTogglesAndReleasesAfterMaxDelay) {
  auto* tele = Add<TNodFnctTeleBreaker>();
  // MaxDelay 0: on until the next pulse.
  auto pulses = [&](int s) { SetB(tele, 5, s == 1 || s == 6); };
  EXPECT_EQ(Trace(tele, TNodFnctTemporisateur::kPropOut, 9, pulses), "011111000");
  Set(tele, TNodFnctTemporisateur::kPropTempo, 3);
  auto once = [&](int s) { SetB(tele, 5, s == 1); };
  EXPECT_EQ(Trace(tele, TNodFnctTemporisateur::kPropOut, 7, once), "0111000");
}

TEST_F(FnctTiming, DigitalTriggerIgnoresShortChanges) {
  auto* trigger = Add<TNodFnctTriggerDigital>();
  Set(trigger, TNodFnctTriggerDigital::kPropRise, 5);
  Set(trigger, TNodFnctTriggerDigital::kPropFall, 2);
  // A 3 s pulse never shows; a 7 s one shows after 5 s; a 1 s gap is
  // ignored; then a fall lasting 2 s.
  auto in = [&](int s) {
    SetB(trigger, TNodFnctTriggerDigital::kPropIn,
         (s >= 1 && s < 4) || (s >= 6 && s < 13) || (s >= 14 && s < 16));
  };
  EXPECT_EQ(Trace(trigger, TNodFnctTriggerDigital::kPropOut, 20, in),
            "00000000000111111100");
}

TEST_F(FnctTiming, DigitalDelayShowsTheInputThreeStepsLater) {
  auto* delay = Add<TNodFnctDelayDigital>();
  Set(delay, TNodFnctDelayAbstract::kPropDelay, 3);
  ASSERT_TRUE(delay->HasFifo());
  // Set just after the step of second s, the input is sampled at the step
  // of second s + 1 and shown 3 steps later.
  auto in = [&](int s) { SetB(delay, TNodFnctDelayAbstract::kPropIn, s >= 2 && s < 6); };
  EXPECT_EQ(Trace(delay, TNodFnctDelayAbstract::kPropOut, 12, in), "000000111100");
  // Clear passes the input through.
  SetB(delay, TNodFnctDelayAbstract::kPropClear, true);
  SetB(delay, TNodFnctDelayAbstract::kPropIn, true);
  Cycle();
  EXPECT_TRUE(B(delay, TNodFnctDelayAbstract::kPropOut));
}

// The output pin is served by the block in the kind of its signal.
TEST_F(FnctTiming, ADelaysOutputIsOfItsSignalsKind) {
  TNod* digital = Add<TNodFnctDelayDigital>();
  TNod* analog = Add<TNodFnctDelayAnalog>();
  TVODRecord on;
  MakeValueBoolean(on, true);
  TVODRecord value;
  MakeValueDouble(value, 2.5);
  EXPECT_TRUE(digital->SetProperty(TNodFnctDelayAbstract::kPropOut, on));
  EXPECT_TRUE(analog->SetProperty(TNodFnctDelayAbstract::kPropOut, value));
  TVODRecord rec;
  ASSERT_TRUE(digital->GetProperty(TNodFnctDelayAbstract::kPropOut, rec));
  EXPECT_EQ(rec.ValueType, kVtBoolean);
  EXPECT_TRUE(ValueAsBoolean(rec));
  ASSERT_TRUE(analog->GetProperty(TNodFnctDelayAbstract::kPropOut, rec));
  EXPECT_EQ(rec.ValueType, kVtDouble);
  EXPECT_EQ(ValueAsDouble(rec), 2.5);
  EXPECT_EQ(digital->PropertyName(TNodFnctDelayAbstract::kPropOut).View(), "Out");
  EXPECT_EQ(analog->PropertyName(TNodFnctDelayAbstract::kPropOut).View(), "Out");
}

TEST_F(FnctTiming, AnalogDelayAndADelayOfZeroSteps) {
  auto* delay = Add<TNodFnctDelayAnalog>();
  Set(delay, TNodFnctDelayAbstract::kPropDelay, 2);
  std::string seen;
  for (int s = 0; s < 6; ++s) {
    SetD(delay, TNodFnctDelayAbstract::kPropIn, 10 * (s + 1));
    Run(1000);
    seen += std::to_string(int(D(delay, TNodFnctDelayAbstract::kPropOut))) + " ";
  }
  EXPECT_EQ(seen, "10 10 10 20 30 40 ");
  // A delay of 0 follows the input at each step.
  Set(delay, TNodFnctDelayAbstract::kPropDelay, 0);
  SetD(delay, TNodFnctDelayAbstract::kPropIn, 7);
  Run(1000);
  EXPECT_EQ(D(delay, TNodFnctDelayAbstract::kPropOut), 7);
  // A delay beyond the memory limit is held to it.
  Set(delay, TNodFnctDelayAbstract::kPropDelay, 2147483647);
  EXPECT_EQ(delay->ChildLong(TNodFnctDelayAbstract::kPropDelay), TNodFnctDelayAbstract::kDelayMax);
}

TEST_F(FnctTiming, ChronometerCountsRunningSeconds) {
  auto* chrono = Add<TNodFnctChrono>();
  SetB(chrono, TNodFnctChrono::kPropRun, true);
  Run(10000);
  SetB(chrono, TNodFnctChrono::kPropRun, false);
  Run(4000);
  SetB(chrono, TNodFnctChrono::kPropRun, true);
  Run(5000);
  EXPECT_EQ(chrono->ChildLong(TNodFnctChrono::kPropValue), 15);
  SetB(chrono, TNodFnctChrono::kPropClear, true);
  Cycle();
  EXPECT_EQ(chrono->ChildLong(TNodFnctChrono::kPropValue), 0);
}

TEST_F(FnctTiming, ChronoProportionalSharesThePeriod) {
  auto* prop = Add<TNodFnctChronoProp>();
  Set(prop, TNodFnctChronoProp::kPropPeriod, 10);
  SetD(prop, TNodFnctChronoProp::kPropIn, 30);
  // The first period (5 s, In 0) was armed at the start; the next ones
  // last 10 s: on for 3, off for 7.
  Run(10000);
  EXPECT_EQ(Trace(prop, TNodFnctChronoProp::kPropOut, 20), "00000111000000011100");
  EXPECT_EQ(prop->ChildLong(TNodFnctChronoProp::kPropPercentage), 30);
  SetD(prop, TNodFnctChronoProp::kPropIn, 150);
  Run(10000);
  EXPECT_EQ(Trace(prop, TNodFnctChronoProp::kPropOut, 20), std::string(20, '1'));
  EXPECT_EQ(prop->ChildLong(TNodFnctChronoProp::kPropPercentage), 100);
  // Minimum above Maximum becomes Maximum.
  SetD(prop, TNodFnctChronoProp::kPropMinimum, 500);
  EXPECT_EQ(D(prop, TNodFnctChronoProp::kPropMinimum), 100);
}

TEST_F(FnctTiming, SynchronisedGeneratorEverySecondPulsesHalfASecond) {
  auto* sync = Add<TNodFnctGPulseSync>();
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 1);
  EXPECT_EQ(sync->TopPeriod(), 1);
  Run(1000);
  std::string trace;
  for (int i = 0; i < 20; ++i) {
    Cycle();
    trace += B(sync, TNodFnctGPulseSync::kPropOut) ? '1' : '0';
  }
  EXPECT_EQ(trace, "11110000011111000001");
}

TEST_F(FnctTiming, SynchronisedGeneratorPeriodAndTopValue) {
  auto* sync = Add<TNodFnctGPulseSync>();
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 2);
  Set(sync, TNodFnctGPulseSync::kPropTopValue, 11);  // 30 minutes
  Set(sync, TNodFnctGPulseSync::kPropPeriod, 600);
  EXPECT_EQ(sync->TopPeriod(), 1800);
  EXPECT_EQ(sync->ChildLong(TNodFnctGPulseSync::kPropPeriod), 600);
  Set(sync, TNodFnctGPulseSync::kPropTopValue, 6);  // 6 minutes: below Period
  EXPECT_EQ(sync->TopPeriod(), 360);
  EXPECT_EQ(sync->ChildLong(TNodFnctGPulseSync::kPropPeriod), 359);
  // A choice beyond the hour table becomes its last entry (12 hours).
  Set(sync, TNodFnctGPulseSync::kPropTopValue, 9);
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 3);
  EXPECT_EQ(sync->ChildLong(TNodFnctGPulseSync::kPropTopValue), 7);
  EXPECT_EQ(sync->TopPeriod(), 12 * 3600);
  // The offset stays within one top period.
  SetD(sync, TNodFnctGPulseSync::kPropOffset, 100000);
  EXPECT_EQ(sync->AppliedOffset(), 12 * 3600 - 1);
  EXPECT_EQ(D(sync, TNodFnctGPulseSync::kPropOffset), 12 * 3600 - 1);
  // TopUnit "No" keeps Out false.
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 0);
  Run(2000);
  EXPECT_FALSE(B(sync, TNodFnctGPulseSync::kPropOut));
}

}  // namespace
