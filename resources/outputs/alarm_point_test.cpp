// The intrusion alarm on the injected clock: each case arms and disarms the
// zone and drives the detection, tamper and inhibition inputs step by step,
// checking the state and the alarm count after each step.
#include <gtest/gtest.h>

#include <vector>

#include "resources/outputs/alarm_point.h"
#include "resources/outputs/outputs_test_fixture.h"

namespace {

using outputs_test::OutputsFixture;

// kWait leaves the inputs as they are, so its passes only let time run. kInput, kTamper and
// kInhibit take arg as 0 or non-zero, kWriteID writes it as the new state, and kArm and kDisarm
// ignore it.
enum Op { kWait, kArm, kDisarm, kInput, kTamper, kInhibit, kWriteID };

// The operation comes first, then the passes; state and count are what must hold after the last
// pass, so a state that comes and goes within one step goes unnoticed.
struct Step {
  Op op;
  int arg;
  // At least 1 in the cases below, so that the point runs once with the new input before it is
  // checked.
  int passes;  // 100 ms resource cycles after the operation
  int state;
  int count;
};

// Delays are in seconds. An alarm_max of 0 sets no limit in these cases, and mode 1 makes the
// detection work with the zone disarmed.
struct AlarmCase {
  const char* name;
  int out_delay;
  int in_delay;
  int alarm_max;
  int mode;
  std::vector<Step> steps;
};

// Passes in one second: 10 x 100 ms.
constexpr int kSecond = 10;

// Arming takes one pass, so in the first case the exit delay still runs after 1 + 80 passes and is
// over after 1 + 80 + 20. With alarm_max 3, three rising inputs count 1, 2, 3 and the fourth gives
// kAlmInhibitedByMax with the count still 3; only a new arming in that case clears both. A tamper
// held while the inhibition input is on shows and counts once that input falls.
const AlarmCase kCases[] = {
    {"ExitDelayThenSleep", 10, 0, 0, 0,
     {{kArm, 0, 1, kAlmExit, 0},
      {kWait, 0, 8 * kSecond, kAlmExit, 0},
      {kWait, 0, 2 * kSecond, kAlmSleep, 0}}},
    {"InputDuringExitDelayEntersWhenItEnds", 10, 5, 0, 0,
     {{kArm, 0, 1, kAlmExit, 0},
      {kInput, 1, 5 * kSecond, kAlmExit, 0},
      {kWait, 0, 5 * kSecond, kAlmEntry, 0},
      {kWait, 0, 5 * kSecond, kAlmAlarm, 1}}},
    {"NoEntryDelayAlarmsInTheSamePass", 0, 0, 0, 0,
     {{kArm, 0, 1, kAlmSleep, 0}, {kInput, 1, 1, kAlmAlarm, 1}, {kWait, 0, 20, kAlmAlarm, 1}}},
    {"EntryDelayEndsInAnAlarmAfterTheInputFell", 0, 5, 0, 0,
     {{kArm, 0, 1, kAlmSleep, 0},
      {kInput, 1, 1, kAlmEntry, 0},
      {kInput, 0, 1, kAlmEntry, 0},
      // Uptime 3.3 s: the delay ends at 8 s, with one pass of alarm.
      {kWait, 0, 46, kAlmEntry, 0},
      {kWait, 0, 1, kAlmAlarm, 1},
      {kWait, 0, 1, kAlmSleep, 1}}},
    {"AlarmMaxInhibitsUntilArmedAgain", 0, 0, 3, 0,
     {{kArm, 0, 1, kAlmSleep, 0},
      {kInput, 1, 1, kAlmAlarm, 1},
      {kInput, 0, 1, kAlmSleep, 1},
      {kInput, 1, 1, kAlmAlarm, 2},
      {kInput, 0, 1, kAlmSleep, 2},
      {kInput, 1, 1, kAlmAlarm, 3},
      {kInput, 0, 1, kAlmSleep, 3},
      {kInput, 1, 1, kAlmInhibitedByMax, 3},
      {kTamper, 1, 1, kAlmInhibitedByMax, 3},
      {kInhibit, 1, 1, kAlmInhibitedByMax, 3},
      {kInhibit, 0, 1, kAlmInhibitedByMax, 3},
      {kTamper, 0, 1, kAlmInhibitedByMax, 3},
      {kDisarm, 0, 1, kAlmInhibitedByMax, 3},
      {kInput, 0, 1, kAlmInhibitedByMax, 3},
      {kArm, 0, 1, kAlmSleep, 0}}},
    {"WritingTheStateReleasesTheInhibition", 0, 0, 1, 0,
     {{kArm, 0, 1, kAlmSleep, 0},
      {kInput, 1, 1, kAlmAlarm, 1},
      {kInput, 0, 1, kAlmSleep, 1},
      {kInput, 1, 1, kAlmInhibitedByMax, 1},
      {kWriteID, 0, 1, kAlmAlarm, 1}}},
    {"TamperEdgeAtAlarmMaxShowsTamperWithoutCounting", 0, 0, 1, 0,
     {{kArm, 0, 1, kAlmSleep, 0},
      {kInput, 1, 1, kAlmAlarm, 1},
      {kInput, 0, 1, kAlmSleep, 1},
      {kTamper, 1, 1, kAlmTamper, 1},
      {kWait, 0, 10, kAlmTamper, 1},
      {kTamper, 0, 1, kAlmSleep, 1}}},
    {"TamperCountsAnAlarmEvenDisarmed", 0, 0, 0, 0,
     {{kTamper, 1, 1, kAlmTamper, 1}, {kTamper, 0, 1, kAlmRest, 1}}},
    {"H24AlarmsWithTheZoneDisarmed", 10, 5, 0, 1,
     {{kInput, 1, 1, kAlmEntry, 0},
      {kWait, 0, 5 * kSecond, kAlmAlarm, 1},
      {kInput, 0, 1, kAlmSleep, 1},
      // The exit delay follows the zone itself.
      {kArm, 0, 1, kAlmExit, 0}}},
    {"DisarmedShowsTheInput", 0, 0, 0, 0,
     {{kWait, 0, 1, kAlmRest, 0}, {kInput, 1, 1, kAlmFault, 0}, {kInput, 0, 1, kAlmRest, 0}}},
    {"InhibitionInputWins", 0, 0, 0, 0,
     {{kArm, 0, 1, kAlmSleep, 0},
      {kInhibit, 1, 1, kAlmInhibited, 0},
      {kInput, 1, 1, kAlmInhibited, 0},
      {kTamper, 1, 1, kAlmInhibited, 0},
      {kInhibit, 0, 1, kAlmTamper, 1}}},
};

// Each case runs on a fixture of its own, so no count, delay or zone state passes from one case to
// the next.
class AlarmPoint : public OutputsFixture, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(AlarmPoint, Steps) {
  const AlarmCase& c = GetParam();
  auto* a = Make<TNodRessAlarm>();
  // The steps use the pointer, so the test must stop here when the class can't be made.
  ASSERT_NE(a, nullptr);
  // The zone has to be there before the first pass; without it the point would show
  // kAlmConfigError instead of the state expected.
  TNodAttribZone* zone = GiveZone(a);
  Set(a, kAlmPropOutDelay, c.out_delay);
  Set(a, kAlmPropInDelay, c.in_delay);
  Set(a, kAlmPropAlarmMax, c.alarm_max);
  Set(a, kAlmPropAlarmMode, c.mode);
  // Steps are numbered from 1 in the failure messages, in the order of the case's list.
  int n = 0;
  for (const Step& s : c.steps) {
    ++n;
    switch (s.op) {
      case kWait: break;
      case kArm: zone->SetBoolean(true); break;
      case kDisarm: zone->SetBoolean(false); break;
      case kInput: a->InLink()->SetBoolean(s.arg != 0); break;
      case kTamper: a->AutoProtectPin()->SetBoolean(s.arg != 0); break;
      case kInhibit: a->InhibitionPin()->SetBoolean(s.arg != 0); break;
      case kWriteID: Set(a, kAlmPropAlarmID, s.arg); break;
    }
    for (int i = 0; i < s.passes; ++i) Cycle();
    EXPECT_EQ(a->State(), s.state) << "step " << n;
    EXPECT_EQ(a->AlarmCount(), s.count) << "step " << n;
    // The three outputs follow from the expected state and need no columns of their own. AlarmOut
    // is also on for a tamper that wasn't counted because the maximum was reached.
    EXPECT_EQ(a->AlarmOut(), s.state == kAlmAlarm || s.state == kAlmTamper) << "step " << n;
    EXPECT_EQ(a->OutDelayOn(), s.state == kAlmExit) << "step " << n;
    EXPECT_EQ(a->InDelayOn(), s.state == kAlmEntry) << "step " << n;
  }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AlarmPoint, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class AlarmPointOther : public OutputsFixture {};

// The error isn't latched: the first pass after the zone is given leads to kAlmRest, the zone
// being disarmed.
TEST_F(AlarmPointOther, WithoutZoneAConfigurationErrorThatClearsItself) {
  auto* a = Make<TNodRessAlarm>();
  Cycle();
  EXPECT_EQ(a->State(), kAlmConfigError);
  EXPECT_TRUE(a->Fault());
  EXPECT_EQ(a->ValueText(), "Configuration error");
  GiveZone(a);
  Cycle();
  EXPECT_EQ(a->State(), kAlmRest);
  EXPECT_FALSE(a->Fault());
}

TEST_F(AlarmPointOther, AlarmsRaiseTheWitnessAndTheValueTextCountsThem) {
  auto* a = Make<TNodRessAlarm>();
  TNodAttribZone* zone = GiveZone(a);
  zone->SetBoolean(true);
  Cycle();
  // Two full pulses count two alarms; the input must fall in between, as a held input counts once.
  for (int i = 0; i < 2; ++i) {
    a->InLink()->SetBoolean(true);
    Cycle();
    a->InLink()->SetBoolean(false);
    Cycle();
  }
  a->InLink()->SetBoolean(true);
  // The third alarm is held for a second and the text still says 3.
  Seconds(1);
  EXPECT_EQ(a->State(), kAlmAlarm);
  EXPECT_TRUE(a->Witness());
  EXPECT_EQ(a->ValueText(), "Alarm (3!)");
  // "Not": the contact at rest is closed.
  Set(a, kAlmPropNot, 1);
  // The input is still on, but inverted it reads as at rest, so the alarm ends without the contact
  // moving.
  Cycle();
  EXPECT_EQ(a->State(), kAlmSleep);
  EXPECT_FALSE(a->Witness());
}

TEST_F(AlarmPointOther, DisarmedActiveInputRaisesTheZoneAlarm) {
  auto* a = Make<TNodRessAlarm>();
  GiveZone(a);
  a->InLink()->SetBoolean(true);
  Cycle();
  EXPECT_EQ(a->State(), kAlmFault);
  EXPECT_TRUE(a->ZoneAlarmActive());
  a->InLink()->SetBoolean(false);
  Cycle();
  EXPECT_FALSE(a->ZoneAlarmActive());
}

// The limits apply as the value is written, with neither a zone nor a pass: 5000 becomes 900, -3
// becomes 0, 101 becomes 100 and mode 7 becomes 1.
TEST_F(AlarmPointOther, WritesAreLimitedToTheirRanges) {
  auto* a = Make<TNodRessAlarm>();
  Set(a, kAlmPropOutDelay, 5000);
  Set(a, kAlmPropInDelay, -3);
  Set(a, kAlmPropAlarmMax, 101);
  Set(a, kAlmPropAlarmMode, 7);
  EXPECT_EQ(a->OutDelay(), 900);
  EXPECT_EQ(a->InDelay(), 0);
  EXPECT_EQ(Number(a, kAlmPropAlarmMax), 100);
  EXPECT_EQ(a->AlarmMode(), 1);
}

}  // namespace
