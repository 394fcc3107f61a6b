// The PID regulation and the three-point valves on the injected clock: the
// controller's change turned into valve commands, the manual strokes, the
// stop input, the local relay pulses and the witness band.
#include <gtest/gtest.h>

#include "resources/outputs/analog_output.h"
#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/pid_point.h"

namespace {

using outputs_test::Hex;
using outputs_test::OutputsFixture;

class PidPoint : public OutputsFixture {
 protected:
  // A proportional controller of gain 1, in automatic: its first step's
  // change is the setpoint minus the measure.
  template <class T>
  T* MakeProportional(int range_delay, int loop_time) {
    T* p = Make<T>();
    Set(p, kPidPropKind, 0);
    SetDouble(p, kPidPropCoefP, 1);
    Set(p, kPidPropLoopTime, loop_time);
    Set(p, kPidPropRangeDelay, range_delay);
    // Going to automatic queues a command of 0. On a field-bus valve it stays pending until a
    // frame takes it or a step replaces it.
    Set(p, kPidPropManual, kPidAutomatic);
    return p;
  }
};

// One row of the table: the valve's settings, the first step's change and the command expected
// from it.
struct CommandCase {
  int range_delay;
  int loop_time;
  double error;  // setpoint - measure
  int command;   // tenths
};

class ValveCommand : public PidPoint, public ::testing::WithParamInterface<CommandCase> {};

// With gain 1 the first step's Delta equals the error, which ties the command directly to the
// numbers of the row.
TEST_P(ValveCommand, FromTheControllersChange) {
  const CommandCase& c = GetParam();
  auto* v = MakeProportional<TNodRessKelBus_PID_SVA>(c.range_delay, c.loop_time);
  ASSERT_NE(v, nullptr);
  Drive(v, kPidPropSetPoint, 20 + c.error);
  Drive(v, kPidPropMeasure, 20);
  Cycle();
  EXPECT_NEAR(v->Regulator().Delta, c.error, 1e-9);
  // The stop queued by the change to automatic would also be pending here, so it is the value
  // checked next that shows the step's own command.
  ASSERT_TRUE(v->CommandPending());
  EXPECT_EQ(v->Command(), c.command);
}

// The last row changes the stroke time: 10 % of 60 s is 6 s, still under the limit of 2 x 5 s.
INSTANTIATE_TEST_SUITE_P(Cases, ValveCommand,
                         ::testing::Values(CommandCase{120, 10, 5, 60},     // 6 s open
                                           CommandCase{120, 10, 50, 200},   // 2 x LoopTime
                                           CommandCase{120, 10, -5, -60},   // 6 s close
                                           CommandCase{120, 10, -80, -200},
                                           CommandCase{120, 10, 0.05, 1},   // at least a tenth
                                           CommandCase{120, 10, -0.05, -1},
                                           CommandCase{60, 5, 10, 60}));

TEST_F(PidPoint, NoChangeNoCommand) {
  auto* v = MakeProportional<TNodRessKelBus_PID_SVA>(120, 10);
  Drive(v, kPidPropSetPoint, 20);
  Drive(v, kPidPropMeasure, 20);
  Cycle();  // the automatic mode's stop is taken by the module
  bool sent = false;
  TFieldBusFrame frame;
  v->AppendCommand(frame, false, sent);
  EXPECT_TRUE(sent);
  EXPECT_EQ(v->Regulator().Delta, 0);
  // Three loop times pass, and each step finds a Delta of 0 and queues nothing.
  Seconds(30);
  EXPECT_FALSE(v->CommandPending());
}

// Follows a closing stroke, an opening stroke and a stop through the relay outputs.
TEST_F(PidPoint, ManualStrokesOfTheLocalValve) {
  auto* v = Make<TNodRess_PID_SVA>();
  ASSERT_NE(v, nullptr);
  // A new valve makes a full closing stroke.
  Cycle();
  EXPECT_TRUE(v->CloseOut());
  EXPECT_FALSE(v->OpenOut());
  Set(v, kPidPropManual, kPidAutomatic);
  // No cycle runs between the two mode changes, so the opening stroke replaces the stop in the
  // slot.
  Set(v, kPidPropManual, kPidForcedOpen);
  EXPECT_EQ(v->Command(), 1200);
  Cycle();
  EXPECT_TRUE(v->OpenOut());
  EXPECT_FALSE(v->CloseOut());
  // The stroke lasts 120 s, so one second before its end the output must still be on.
  Seconds(119);
  EXPECT_TRUE(v->OpenOut());
  // Back to automatic commands a stop: both off at the next cycle.
  Set(v, kPidPropManual, kPidAutomatic);
  EXPECT_EQ(v->Command(), 0);
  // This cycle takes the 0 and restarts the pulse timer with no time on it, but leaves Open as it
  // was. The next cycle finds the timer done and turns it off.
  Cycle();
  EXPECT_TRUE(v->OpenOut());
  Cycle();
  EXPECT_FALSE(v->OpenOut());
  EXPECT_FALSE(v->CloseOut());
}

// A change of 0.05 becomes one tenth, which is 0 whole seconds for the relay.
TEST_F(PidPoint, ATenthPulsesTheLocalValveForOneCycle) {
  auto* v = MakeProportional<TNodRess_PID_SVA>(120, 10);
  Drive(v, kPidPropSetPoint, 20.05);
  Drive(v, kPidPropMeasure, 20);
  Cycle();
  EXPECT_TRUE(v->OpenOut());
  Cycle();
  EXPECT_FALSE(v->OpenOut());
  EXPECT_FALSE(v->CloseOut());
}

TEST_F(PidPoint, StopClosesOneLoopTimeAtEachStepForTwoStrokes) {
  auto* v = MakeProportional<TNodRessKelBus_PID_SVA>(60, 10);
  Drive(v, kPidPropSetPoint, 30);
  Drive(v, kPidPropMeasure, 20);
  Cycle();
  bool sent = false;
  TFieldBusFrame first;
  v->AppendCommand(first, false, sent);
  // A change of 10 on a stroke of 60 s is 6 s, or 60 tenths, 3C in hexadecimal.
  EXPECT_EQ(Hex(first), "00 3C");  // the step before the stop: 6 s open
  Drive(v, kPidPropStop, 1);
  int closes = 0;
  int others = 0;
  // Runs 200 s in cycles of 100 ms and empties the slot each time, so that every command is
  // counted once.
  for (int s = 0; s < 200; ++s) {
    for (int i = 0; i < 10; ++i) {
      Cycle();
      int32_t tenths = v->Command();
      if (!v->CommandPending()) continue;
      TFieldBusFrame frame;
      v->AppendCommand(frame, false, sent);
      (tenths == -100 ? closes : others) += 1;
      EXPECT_LT(s, 121) << "nothing is commanded once the stop timer ran out";
    }
  }
  // The stop timer is 2 x 60 s, so the step due at 120 s finds it run out and adds no twelfth
  // closing.
  EXPECT_EQ(closes, 11);  // the steps 10 s .. 110 s after the stop
  EXPECT_EQ(others, 0);
}

TEST_F(PidPoint, ForcedModesPresetTheOutput) {
  auto* p = Make<TNodRessPID>();
  ASSERT_NE(p, nullptr);
  Drive(p, kPidPropSetPoint, 50);
  Drive(p, kPidPropMeasure, 20);
  Cycle();
  EXPECT_EQ(p->Output(), 0);  // created forced closed
  EXPECT_EQ(p->ValueText(), "Forced closed M=20,0");
  Set(p, kPidPropManual, kPidForcedOpen);
  // The preset is applied only when the controller steps, so time has to pass before the output
  // can be checked.
  Seconds(10);
  EXPECT_EQ(p->Output(), 100);
  Set(p, kPidPropManual, kPidAutomatic);
  Drive(p, kPidPropSetMin, 1);
  Seconds(10);
  EXPECT_EQ(p->Output(), 0);
  SetText(p, kPidPropUnit, "%");
  Set(p, kPidPropDecimal, 1);
  EXPECT_EQ(p->ValueText(), "Automatic M/SP=20,0/50,0%");
  // The measure of 20 lies on WMin, which is not outside the band, hence the '='.
  EXPECT_EQ(p->ValueText16(), "= %  :         0");
}

TEST_F(PidPoint, TheWitnessBandHasAHysteresis) {
  auto* p = Make<TNodRessPID>();
  Drive(p, kPidPropMeasure, 50);
  Cycle();
  EXPECT_FALSE(p->RawWitness());
  Drive(p, kPidPropMeasure, 80.1);
  Cycle();
  EXPECT_EQ(p->Band().State, kThresholdHigh);
  EXPECT_TRUE(p->RawWitness());
  EXPECT_EQ(p->ActiveChar(), '+');
  // Back under WMax, but not yet lower by the hysteresis of 2, so the state holds; 78 is the value
  // that releases it.
  Drive(p, kPidPropMeasure, 78.5);
  Cycle();
  EXPECT_TRUE(p->RawWitness());
  Drive(p, kPidPropMeasure, 78);
  Cycle();
  EXPECT_EQ(p->Band().State, kThresholdNormal);
  EXPECT_FALSE(p->RawWitness());
}

TEST_F(PidPoint, WritesAreLimited) {
  auto* p = Make<TNodRessPID>();
  SetDouble(p, kPidPropCoefP, 0);
  // The order counts: WMin stops at 80, and WMax then meets that new lower limit and stays at 80
  // too.
  SetDouble(p, kPidPropWMin, 90);  // not above WMax (80)
  SetDouble(p, kPidPropWMax, 10);  // not below WMin
  Set(p, kPidPropLoopTime, 0);
  Set(p, kPidPropKind, 9);
  EXPECT_GT(p->Regulator().CoefP, 0);
  EXPECT_EQ(p->Band().Low, 80);
  EXPECT_EQ(p->Band().High, 80);
  EXPECT_EQ(p->Regulator().LoopTime, 1);
  EXPECT_EQ(p->Regulator().Kind, 5);
  auto* v = Make<TNodRess_PID_SVA>();
  // Below the shortest stroke time allowed, so the limit of 10 is stored.
  Set(v, kPidPropRangeDelay, 5);
  EXPECT_EQ(v->RangeDelay(), 10);
}

TEST_F(PidPoint, TheAnalogOutputFollowsTheControllerAsAByte) {
  auto* av = Make<TNodRessKelBus_AV>();
  ASSERT_NE(av, nullptr);
  Set(av, kPidPropManual, kPidForcedOpen);
  Cycle();
  EXPECT_EQ(av->Output(), 100);
  EXPECT_EQ(av->OutputByte(), 255);
  // Maximum also caps a forced opening: the preset of 100 comes out as 50.
  Set(av, kAvPropMaximum, 50);
  Seconds(10);
  EXPECT_EQ(av->Output(), 50);
  // Half of 255 is 127.5, and the fraction is dropped.
  EXPECT_EQ(av->OutputByte(), 127);
  Set(av, kAvPropMinimum, 70);  // not above Maximum
  EXPECT_EQ(av->Regulator().Minimum, 50);
}

}  // namespace
