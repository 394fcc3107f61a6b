// Selection, ramp, generator, trend and dimmer blocks: the documented cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_select.h"

namespace {

using blocks_test::BlocksFixture;

// Pins without a named constant are reached below by number. They follow the fixed properties of a
// class, so pin 5 is the first input of a multiplexer and pin 4 the first output of the one-of-X
// control.
class FnctSelect : public BlocksFixture {};

TEST_F(FnctSelect, MultiplexerIndexIsTruncatedAndHeldToTheInputs) {
  auto* mux = Add<TNodFnctMultiplexeurAnalog>();
  Set(mux, TNodFnctDynIO::kPropInCount, 3);
  SetD(mux, 5, 10);
  SetD(mux, 6, 20);
  SetD(mux, 7, 30);
  // Covers both ends and the fraction: 0 and -5 are raised to input 1, 2.9 is cut to 2 and reads
  // pin 6 (20), and 7 and 1e12 are lowered to input 3.
  const struct {
    double index;
    double expected;
  } cases[] = {{0, 10}, {-5, 10}, {1, 10}, {2.9, 20}, {3, 30}, {7, 30}, {1e12, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    SetD(mux, TNodFnctMultiplexeur::kPropIndex, c.index);
    Cycle();
    EXPECT_EQ(D(mux, TNodFnctMultiplexeur::kPropOut), c.expected);
  }
  auto* text = Add<TNodFnctMultiplexeurStr>();
  SetS(text, 6, "two");
  SetD(text, TNodFnctMultiplexeur::kPropIndex, 2);
  Cycle();
  EXPECT_EQ(text->ChildText(TNodFnctMultiplexeur::kPropOut), "two");
}

TEST_F(FnctSelect, DemultiplexerWritesOnlyTheChosenOutput) {
  auto* demux = Add<TNodFnctDemultiAnalog>();
  EXPECT_NE(demux->ChildByName("Out1"), nullptr);
  EXPECT_NE(demux->ChildByName("Out2"), nullptr);
  SetD(demux, TNodFnctDemulti::kPropInput, 7);
  // Index 0 chooses no output here, whereas the multiplexer would hold it to the first pin.
  SetD(demux, TNodFnctDemulti::kPropIndex, 0);
  Cycle();
  EXPECT_EQ(D(demux, 5), 0);
  EXPECT_EQ(D(demux, 6), 0);
  SetD(demux, TNodFnctDemulti::kPropIndex, 2);
  Cycle();
  EXPECT_EQ(D(demux, 6), 7);
  // Output 2 is no longer chosen, so it must keep the 7 it was given while the new input 9 goes to
  // output 1 alone.
  SetD(demux, TNodFnctDemulti::kPropIndex, 1);
  SetD(demux, TNodFnctDemulti::kPropInput, 9);
  Cycle();
  EXPECT_EQ(D(demux, 5), 9);
  EXPECT_EQ(D(demux, 6), 7);
}

TEST_F(FnctSelect, ControlOneOfXClearsOnceOutOfRange) {
  auto* one = Add<TNodFnctComBool>();
  Set(one, TNodFnctDynIO::kPropInCount, 4);
  // Reads the outputs as text with output 1 on the left, so "0100" means that only number 2 is on.
  auto outputs = [&] {
    std::string s;
    for (int i = 1; i <= 4; ++i) s += B(one, 3 + i) ? '1' : '0';
    return s;
  };
  SetD(one, TNodFnctComBool::kPropIndex, 2);
  Cycle();
  EXPECT_EQ(outputs(), "0100");
  SetD(one, TNodFnctComBool::kPropIndex, 9);
  Cycle();
  EXPECT_EQ(outputs(), "0000");
  // Once cleared, an output set by hand stays while the index is out.
  SetB(one, 4, true);
  Cycle();
  EXPECT_EQ(outputs(), "1000");
}

TEST_F(FnctSelect, RampMovesAtVelocityAndJumpsOnReset) {
  auto* ramp = Add<TNodFnctRampe>();
  SetD(ramp, TNodFnctRampe::kPropVelocity, 1);  // per second
  SetD(ramp, TNodFnctRampe::kPropIn, 10);
  Run(5000);
  // Five seconds at 1 per second would give 5; the tolerance accepts 4.79 to 5.01, which leaves
  // room for the passes at the start.
  EXPECT_NEAR(D(ramp, TNodFnctRampe::kPropOut), 4.9, 0.11);
  Run(5200);
  // An exact comparison: after 10.2 s the ramp must land on In itself, without overshoot or a
  // rounding remainder.
  EXPECT_EQ(D(ramp, TNodFnctRampe::kPropOut), 10);
  SetD(ramp, TNodFnctRampe::kPropIn, 0);
  // Going from 10 to 0 would take ten seconds at this velocity, so reaching 0 in one cycle can
  // only come from Reset.
  SetB(ramp, TNodFnctRampe::kPropReset, true);
  Cycle();
  EXPECT_EQ(D(ramp, TNodFnctRampe::kPropOut), 0);
}

TEST_F(FnctSelect, RampGeneratorFallsThenRises) {
  auto* gen = Add<TNodFnctGRampe>();
  SetD(gen, TNodFnctGRampe::kPropMaximum, 10);
  SetD(gen, TNodFnctGRampe::kPropRisingTime, 5);
  SetD(gen, TNodFnctGRampe::kPropFallingTime, 5);
  std::string seen;
  for (int s = 0; s < 12; ++s) {
    Run(1000);
    seen += std::to_string(int(std::lround(D(gen, TNodFnctGRampe::kPropOut)))) + " ";
  }
  // A span of 10 over 5 s moves 2 per sample: the fall reaches 0 at the fifth sample and the rise
  // is back at 10 at the tenth.
  EXPECT_EQ(seen, "8 6 4 2 0 2 4 6 8 10 8 6 ");
  // Minimum not below Maximum: Maximum becomes Minimum + 1.
  SetD(gen, TNodFnctGRampe::kPropMinimum, 20);
  Run(1000);
  EXPECT_EQ(D(gen, TNodFnctGRampe::kPropMaximum), 21);
}

TEST_F(FnctSelect, WaveGenerators) {
  auto* square = Add<TNodFnctGCarre>();
  SetD(square, TNodFnctGenerateurs::kPropGain, 2);
  Set(square, TNodFnctGenerateurs::kPropPeriod, 4);
  auto* triangle = Add<TNodFnctGTriangle>();
  Set(triangle, TNodFnctGenerateurs::kPropPeriod, 5);
  auto* sine = Add<TNodFnctGSinus>();
  Set(sine, TNodFnctGenerateurs::kPropPeriod, 4);
  // Lets the waves run before the reset, so that the restart is tested from a phase already under
  // way.
  Run(1000);
  // Restart the three waves at once.
  for (TNod* b : {static_cast<TNod*>(square), static_cast<TNod*>(triangle), static_cast<TNod*>(sine)}) {
    SetB(b, TNodFnctGenerateurs::kPropReset, true);
  }
  Cycle();
  for (TNod* b : {static_cast<TNod*>(square), static_cast<TNod*>(triangle), static_cast<TNod*>(sine)}) {
    SetB(b, TNodFnctGenerateurs::kPropReset, false);
  }
  std::string sq, tri, sin;
  for (int s = 0; s < 6; ++s) {
    Run(1000);
    sq += std::to_string(int(D(square, TNodFnctGenerateurs::kPropOut))) + " ";
    // The text is cut, not rounded, and the minus sign takes one of the five characters: -0.333333
    // becomes "-0.33".
    tri += std::to_string(D(triangle, TNodFnctGenerateurs::kPropOut)).substr(0, 5) + " ";
    sin += std::to_string(int(std::lround(D(sine, TNodFnctGenerateurs::kPropOut)))) + " ";
  }
  EXPECT_EQ(sq, "2 2 -2 -2 2 2 ");
  // The odd period 5 was raised to 6, which gives two equal halves of three steps. Each step is
  // 2/3, hence 1, 0.333, -0.333, -1.
  EXPECT_EQ(triangle->ChildLong(TNodFnctGenerateurs::kPropPeriod), 6);
  // Reset clears the phase, not the half the triangle was in (falling).
  EXPECT_EQ(tri, "1.000 0.333 -0.33 -1.00 -0.33 0.333 ");
  EXPECT_EQ(sin, "0 1 0 -1 0 1 ");
  // A period below 2 is raised to 2 and written back.
  Set(sine, TNodFnctGenerateurs::kPropPeriod, 0);
  Cycle();
  EXPECT_EQ(sine->ChildLong(TNodFnctGenerateurs::kPropPeriod), 2);
}

TEST_F(FnctSelect, TrendVariableMovesByCoefEachSecond) {
  auto* trend = Add<TNodFnctVTendance>();
  SetD(trend, TNodFnctVTendance::kPropMaximum, 1.5);
  SetD(trend, TNodFnctVTendance::kPropCoef, 0.5);
  Run(1000);
  SetB(trend, TNodFnctVTendance::kPropUp, true);
  Run(2000);
  EXPECT_EQ(D(trend, TNodFnctVTendance::kPropOut), 1);
  // Two more seconds would bring 1 to 2, so this run goes past the limit.
  Run(2000);
  EXPECT_EQ(D(trend, TNodFnctVTendance::kPropOut), 1.5);  // never above Maximum
  SetB(trend, TNodFnctVTendance::kPropUp, false);
  SetB(trend, TNodFnctVTendance::kPropSet, true);
  SetB(trend, TNodFnctVTendance::kPropClear, true);
  Run(1000);
  EXPECT_EQ(D(trend, TNodFnctVTendance::kPropOut), 0);  // Clear wins
}

TEST_F(FnctSelect, DimmerSwitchesOnClicksAndDimsOnHolds) {
  auto* dimmer = Add<TNodFnctDimmer>();
  auto level = [&] { return dimmer->ChildLong(TNodFnctDimmer::kPropOut); };
  // The cycle after the release lets the block see the button up; without it two presses in a row
  // would look like one long hold.
  auto press = [&](int ms) {
    SetB(dimmer, TNodFnctDimmer::kPropIn, true);
    Run(ms);
    SetB(dimmer, TNodFnctDimmer::kPropIn, false);
    Cycle();
  };
  press(200);
  EXPECT_EQ(level(), 100);  // switched on at SetPoint
  press(200);
  EXPECT_EQ(level(), 0);  // a short click switches off
  press(200);
  EXPECT_EQ(level(), 100);
  // A 3 s hold with Delay 10: 500 ms to see the hold, then 1 % per 100 ms.
  press(3000);
  // 3000 ms less the 500 ms of recognition leaves 2500 ms, that is 25 steps down from 100.
  EXPECT_NEAR(level(), 75, 2);
  // The next hold goes the other way.
  press(1500);
  // 1000 ms of dimming remain here: 10 steps up from about 75.
  EXPECT_NEAR(level(), 85, 2);
  SetB(dimmer, TNodFnctDimmer::kPropOff, true);
  Cycle();
  EXPECT_EQ(level(), 0);
}

}  // namespace
