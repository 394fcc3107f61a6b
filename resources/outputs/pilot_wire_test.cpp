// The pilot wire on the injected clock: the automatic mode from the command
// inputs and the load shedding, the manual mode with its return to
// automatic, and the journal events of a mode change.
#include <gtest/gtest.h>

#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/pilot_wire.h"

namespace {

using outputs_test::OutputsFixture;

// One row of the mode table: the command inputs and load figures to drive, then the mode expected
// from them. The name becomes the suffix of the generated test, so it must be unique in the table
// and hold only letters, digits and underscores.
struct ModeCase {
  const char* name;
  bool run, out_freez, reduced, stop, six;
  int load, limit1, limit2;
  int mode;
};

// The load rows pin down strict comparisons: with limits 100 and 150 a load of 120 passes only the
// first, 160 passes both and takes the second, and 100 passes neither and stays in Comfort.
const ModeCase kModes[] = {
    {"NothingOnIsStop", false, false, false, false, false, 0, 0, 0, kFpStop},
    {"StopWinsOverEverything", true, true, true, true, true, 200, 100, 150, kFpStop},
    {"RunAndReducedIsReduced", true, false, true, false, false, 0, 0, 0, kFpReduced},
    {"RunIsComfort", true, false, false, false, false, 0, 0, 0, kFpComfort},
    {"OutFreezWithoutRun", false, true, false, false, false, 0, 0, 0, kFpOutFreezing},
    {"RunBeatsOutFreez", true, true, false, false, false, 0, 0, 0, kFpComfort},
    {"LoadAboveLimit1", true, false, false, false, true, 120, 100, 150, kFpComfort1},
    {"LoadAboveLimit2", true, false, false, false, true, 160, 100, 150, kFpComfort2},
    {"LoadAtLimit1IsStillComfort", true, false, false, false, true, 100, 100, 150, kFpComfort},
    {"FourModesIgnoreTheLoad", true, false, false, false, false, 160, 100, 150, kFpComfort},
};

class PilotWireMode : public OutputsFixture, public ::testing::WithParamInterface<ModeCase> {};

// Six is set before the load figures are driven because it is what enables the load pins. Manual
// is left at its default of -1, so the inputs alone decide.
TEST_P(PilotWireMode, FromTheInputs) {
  const ModeCase& c = GetParam();
  auto* fp = Make<TNodRessKelBus_FP>();
  ASSERT_NE(fp, nullptr);
  EXPECT_FALSE(fp->Enabled()) << "created out of service";
  // The point starts out of service, so it has to be switched on before its cycle can work out a
  // mode.
  fp->SetBoolean(true);
  Set(fp, kFpPropSix, c.six ? 1 : 0);
  Drive(fp, kFpPropRun, c.run);
  Drive(fp, kFpPropOutFreez, c.out_freez);
  Drive(fp, kFpPropReduced, c.reduced);
  Drive(fp, kFpPropStop, c.stop);
  Drive(fp, kFpPropLoad, c.load);
  Drive(fp, kFpPropLoadLimit1, c.limit1);
  Drive(fp, kFpPropLoadLimit2, c.limit2);
  // One second of the injected clock covers several 100 ms cycles, so the inputs have been taken
  // into account before the checks.
  Seconds(1);
  EXPECT_EQ(fp->Mode(), c.mode);
  EXPECT_EQ(fp->Witness(), c.mode != kFpStop);
}

INSTANTIATE_TEST_SUITE_P(Cases, PilotWireMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

class PilotWire : public OutputsFixture {
 protected:
  // Gives a point in service with its journal property set, so that the event tests have something
  // to read.
  TNodRessKelBus_FP* MakeRunning() {
    auto* fp = Make<TNodRessKelBus_FP>();
    fp->SetBoolean(true);
    Set(fp, kRessPropJrnl, 3);
    return fp;
  }
};

TEST_F(PilotWire, SixModesEnableTheLoadPins) {
  auto* fp = Make<TNodRessKelBus_FP>();
  auto* load = NodCast<TNodPropIO>(fp->PropertyNode(kFpPropLoad));
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->Enabled());
  Set(fp, kFpPropSix, 1);
  EXPECT_TRUE(load->Enabled());
  Set(fp, kFpPropSix, 0);
  EXPECT_FALSE(load->Enabled());
}

// The 60 seconds count from the choice of the mode: it still holds at the sixtieth and is dropped
// one second later. No command input is on, so automatic then gives Stop.
TEST_F(PilotWire, ManualModeReturnsToAutomaticAfterItsDelay) {
  auto* fp = MakeRunning();
  Set(fp, kFpPropManualDelay, 60);
  Set(fp, kFpPropManual, kFpOutFreezing);
  Cycle();
  EXPECT_EQ(fp->Mode(), kFpOutFreezing);
  EXPECT_EQ(fp->ValueText(), "OutFreezing (Manual)");
  Seconds(60);
  EXPECT_EQ(fp->Manual(), kFpOutFreezing);
  Seconds(1);
  EXPECT_EQ(fp->Manual(), -1);
  EXPECT_EQ(fp->Mode(), kFpStop);
  EXPECT_EQ(fp->ValueText(), "Stop");
  // Without a delay the manual mode stays.
  Set(fp, kFpPropManualDelay, 0);
  Set(fp, kFpPropManual, kFpComfort);
  Seconds(100);
  EXPECT_EQ(fp->Mode(), kFpComfort);
}

// The events field is the text a mode change should add to the journal: one dot for one pulse
// event, empty for none.
struct EventCase {
  const char* name;
  bool mode_change, witness_up, fp_powered;
  int from, to;
  const char* events;
};

const EventCase kEvents[] = {
    {"ModeChange", true, false, false, kFpStop, kFpComfort, "."},
    {"NoneAsked", false, false, false, kFpStop, kFpComfort, ""},
    {"LeavingStop", false, true, false, kFpStop, kFpComfort, "."},
    {"NotLeavingStop", false, true, false, kFpComfort, kFpReduced, ""},
    {"LeavingComfort", false, false, true, kFpComfort, kFpReduced, "."},
};

class PilotWireEvents : public PilotWire, public ::testing::WithParamInterface<EventCase> {};

TEST_P(PilotWireEvents, AreWrittenOnAModeChange) {
  const EventCase& c = GetParam();
  auto* fp = MakeRunning();
  // The starting mode is reached with the default event flags, where leaving Stop for Comfort
  // already writes an event. The flags under test are therefore set afterwards, and the journal is
  // read only then.
  Set(fp, kFpPropManual, c.from);
  Cycle();
  Set(fp, kFpPropEvModeChange, c.mode_change);
  Set(fp, kFpPropEvWitnessUp, c.witness_up);
  Set(fp, kFpPropEvFPPowered, c.fp_powered);
  const std::string before = Events(fp);
  Set(fp, kFpPropManual, c.to);
  Cycle();
  // Only what was added after the earlier reading is compared, so events from the preparation do
  // not count.
  EXPECT_EQ(Events(fp).substr(before.size()), c.events);
}

INSTANTIATE_TEST_SUITE_P(Cases, PilotWireEvents, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
