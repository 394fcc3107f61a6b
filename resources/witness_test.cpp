/*
 * Checks the delays, the anti-chatter hold, the alarm states and the journal events of resources
 * against a simulated clock. A test sets properties on a resource, switches its condition, lets
 * seconds pass and then reads the witness, the state or the journal back. Options go into the
 * static TTestRess::next_options before NewRess, so that the new resource takes them. The zone
 * tests extend the same fixture with a zone that starts out of service, and the last test calls
 * the rule functions directly, without a resource.
 */
#include "resources/witness.h"

#include <gtest/gtest.h>

#include "resources/ress_test_fixture.h"

namespace {

using ress_test::RessFixture;
using ress_test::TTestRess;

// Gives each test a running resource; r is a plain pointer into the node tree and is not freed
// here.
class Witness : public RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    r = NewRess();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Running());
  }
  // Runs n seconds with the condition set to on.
  void Hold(bool on, int n) {
    // The condition stays as set after the call, so a later Seconds() goes on under it.
    r->condition = on;
    Seconds(n);
  }
  TTestRess* r = nullptr;
};

// The two 4 s spells add up to 8 s, more than the delay of 5, yet the witness stays off: the gap
// of 2 s restarts the count. Two more seconds make 6 s without a break, and it appears.
TEST_F(Witness, AppearanceDelay) {
  Set(r, kRessPropWUpDelay, 5);
  Hold(true, 4);
  Hold(false, 2);
  EXPECT_FALSE(r->Witness());
  Hold(true, 4);
  EXPECT_FALSE(r->Witness());
  Seconds(2);
  EXPECT_TRUE(r->Witness());
}

// Two seconds off are short of the delay of 3, so the witness holds; after two more, 4 s in all,
// it is gone.
TEST_F(Witness, DisappearanceDelay) {
  Set(r, kRessPropWDownDelay, 3);
  Hold(true, 1);
  ASSERT_TRUE(r->Witness());
  Hold(false, 2);
  EXPECT_TRUE(r->Witness());
  Seconds(2);
  EXPECT_FALSE(r->Witness());
}

// The first pulse appears and disappears normally. The second starts 20 s later, inside the 60 s,
// and locks the witness on through the remaining pulses, so ten pulses give two appearances and
// two disappearances.
TEST_F(Witness, AntiChatterHoldsUntilQuietForTheDelay) {
  Set(r, kRessPropWInterfDelay, 60);
  int appearances = 0;
  int disappearances = 0;
  bool last = false;
  // Pulses of 10 s on, 10 s off for 200 s, then quiet.
  for (int t = 0; t < 400; ++t) {
    // Even tens of seconds are on: 0..9, 20..29 and so on up to 180..189. The quiet time therefore
    // starts at 190 and the hold ends near 250, well before the loop does.
    r->condition = t < 200 && (t / 10) % 2 == 0;
    Seconds(1);
    if (r->Witness() != last) {
      (r->Witness() ? appearances : disappearances)++;
      last = r->Witness();
      if (appearances == 2 && r->Witness()) {
        EXPECT_LE(t, 21);  // the second pulse appears
      }
    }
  }
  EXPECT_EQ(appearances, 2);
  EXPECT_EQ(disappearances, 2);
  EXPECT_FALSE(r->Witness());
  EXPECT_FALSE(r->ChatterLock());
}

TEST_F(Witness, AntiChatterDropsOnlyAfterTheConditionWasOffForTheDelay) {
  Set(r, kRessPropWInterfDelay, 60);
  Hold(true, 10);
  Hold(false, 10);
  ASSERT_FALSE(r->Witness());
  Hold(true, 10);  // within 60 s of the first: appears and locks
  ASSERT_TRUE(r->Witness());
  ASSERT_TRUE(r->ChatterLock());
  // These rounds last 100 s, longer than WInterfDelay, but no single gap exceeds 10 s. The lock
  // must survive them, which shows that the hold counts from the latest time the condition went
  // off.
  for (int i = 0; i < 5; ++i) {
    Hold(false, 10);
    Hold(true, 10);
  }
  // Still on 58 s after the condition went off (the hold counts whole
  // seconds of uptime), off once 60 s have passed.
  Hold(false, 58);
  EXPECT_TRUE(r->Witness());
  Seconds(3);
  EXPECT_FALSE(r->Witness());
}

TEST_F(Witness, AlarmStatesWithAcknowledgement) {
  Set(r, kRessPropWAlarm, 1);
  EXPECT_EQ(r->StatusID(), kRessStateInactive);
  Hold(true, 1);
  EXPECT_EQ(r->StatusID(), kRessStateActive);
  EXPECT_FALSE(r->WAck());
  r->Acknowledge();
  EXPECT_EQ(r->StatusID(), kRessStateActiveAck);
  // The alarm was acknowledged while on, so going off leads straight to state 0 and not to state
  // 3.
  Hold(false, 1);
  EXPECT_EQ(r->StatusID(), kRessStateInactive);
  // Without acknowledgement the disappearance leaves state 3.
  Hold(true, 1);
  Hold(false, 1);
  EXPECT_EQ(r->StatusID(), kRessStateInactiveNotAck);
  r->Acknowledge();
  EXPECT_EQ(r->StatusID(), kRessStateInactive);
  // With alarm management state 0 has a text and picture of its own; without it the same state
  // gives text 0.
  EXPECT_EQ(r->StateTextId(), 131382u);
  EXPECT_EQ(r->StatePictureId(), 355556u);
}

TEST_F(Witness, WithoutAlarmManagementTheStateStaysInactive) {
  Hold(true, 1);
  EXPECT_TRUE(r->Witness());
  // WAck reads true although nothing was acknowledged, so no alarm is left waiting.
  EXPECT_TRUE(r->WAck());
  EXPECT_EQ(r->StatusID(), kRessStateInactive);
  EXPECT_EQ(r->StateTextId(), 0u);
  EXPECT_EQ(r->StatePictureId(), kIconRessNeutral);
}

TEST_F(Witness, FaultAndDisabled) {
  Set(r, kRessPropWAlarm, 1);
  Hold(true, 1);
  // The fault outranks the active, unacknowledged witness, and the value text carries the fault
  // marks.
  r->SetFault(true);
  EXPECT_EQ(r->StatusID(), kRessStateFault);
  EXPECT_EQ(r->StatusValueText(), "##ON##");
  // Disabling outranks the fault in turn and takes the resource off the schedule, so its cycle
  // count stands still.
  r->SetBoolean(false);  // disabled
  EXPECT_FALSE(r->Running());
  EXPECT_EQ(r->StatusID(), kRessStateDisabled);
  const int cycles = r->cycles;
  Seconds(1);
  EXPECT_EQ(r->cycles, cycles);
  EXPECT_FALSE(r->IsScheduled());
  r->SetBoolean(true);
  // The fault outlived the disabling and shows at once, before another cycle has run.
  EXPECT_EQ(r->StatusID(), kRessStateFault);
  Seconds(1);
  EXPECT_GT(r->cycles, cycles);
}

TEST_F(Witness, FaultMarksCanBeOff) {
  TTestRess::next_options = kRessOptNoFaultMarks;
  TTestRess* q = NewRess();
  q->SetFault(true);
  // The condition was never set, so the text is the plain OFF, without marks despite the fault.
  EXPECT_EQ(q->StatusValueText(), "OFF");
}

TEST_F(Witness, JournalModes) {
  struct Case {
    int8_t mode;
    const char* letters;
    const char* diffused;
  };
  // Letters holds one sign per stored event and diffused one digit per letter. Modes 1 and 2 turn
  // the appearance into a pulse and drop the disappearance; modes 3 to 5 store both, and there
  // mode 4 diffuses the appearance alone and mode 5 the two of them.
  const Case cases[] = {
      {0, "", ""},       {1, ".", "0"},     {2, ".", "1"},
      {3, "AD", "00"},   {4, "AD", "10"},   {5, "AD", "11"},
  };
  for (const Case& c : cases) {
    // A new resource for each mode keeps the events of earlier modes out of the comparison.
    TTestRess* q = NewRess();
    Set(q, kRessPropJrnl, c.mode);
    q->condition = true;
    Seconds(2);
    q->condition = false;
    Seconds(2);
    EXPECT_EQ(Events(q), c.letters) << int(c.mode);
    EXPECT_EQ(Diffused(q), c.diffused) << int(c.mode);
  }
}

TEST_F(Witness, PulseOptionAndWitnessWithoutEvents) {
  TTestRess::next_options = kRessOptJrnlPulses;
  TTestRess* pulses = NewRess();
  Set(pulses, kRessPropJrnl, 3);
  // Replaced between the two creations, so that each resource gets its own option; both then run
  // in mode 3, which would otherwise give "AD".
  TTestRess::next_options = kRessOptWitnessNoJrnl;
  TTestRess* silent = NewRess();
  Set(silent, kRessPropJrnl, 3);
  pulses->condition = silent->condition = true;
  Seconds(2);
  pulses->condition = silent->condition = false;
  Seconds(2);
  EXPECT_EQ(Events(pulses), ".");
  EXPECT_EQ(Events(silent), "");
  EXPECT_FALSE(silent->Witness());
  // A resource without any journal refuses even forced events.
  TTestRess::next_options = kRessOptNoJrnl;
  TTestRess* none = NewRess();
  EXPECT_FALSE(none->JournalEvent(kJrnlPulse, 3, "x", 0, true));
}

TEST_F(Witness, EventRecordIsFilledFromTheResource) {
  Set(r, kRessPropJrnl, 3);
  Set(r, kRessPropClassNo, 4);
  SetText(r, kRessPropTitle, "Pump");
  Hold(true, 1);
  // The search has to succeed first, as it puts the event it finds where CurrentEvent() reads it.
  ASSERT_TRUE(jrnl->FindNewestEvent(r, 0, 0));
  const JrnlEvent& ev = jrnl->CurrentEvent();
  EXPECT_EQ(ev.EventType, kJrnlAppear);
  EXPECT_EQ(ev.SourceLegend.View(), "Pump");
  EXPECT_EQ(ev.StatusText.View(), "ON");
  EXPECT_EQ(ev.StateLetters.View(), "A");
  EXPECT_EQ(ev.ClassMember, 4);
  EXPECT_EQ(ev.Equipment, -1);
  EXPECT_TRUE(JrnlSetHas(ev.Groups, 14));  // class 4 is group 14
  EXPECT_EQ(ev.SourceURL.View(), r->PrefixedWebPath());
  // The journal gave the appearance's id back to the resource.
  EXPECT_EQ(r->LastAppearanceEventId(), ev.EventID);
  Hold(false, 1);
  // The disappearance ends the pairing, so the remembered id goes back to 0.
  EXPECT_EQ(r->LastAppearanceEventId(), 0);
}

TEST_F(Witness, CodedAndFreeEntries) {
  EXPECT_TRUE(r->JournalEventCoded(kJrnlSystem, "boot", 7, 9));
  ASSERT_TRUE(jrnl->FindNewestEvent(r, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().ValueA, 7);
  EXPECT_EQ(jrnl->CurrentEvent().ValueB, 9);
  EXPECT_EQ(jrnl->CurrentEvent().Diffuse, 0);
  JrnlEvent out;
  Pass(1000);
  // Jrnl 0 does not stop a free entry; a system event is never diffused.
  EXPECT_TRUE(r->NewJournalEntry(kJrnlSystem, "sys", true, &out));
  EXPECT_EQ(out.Diffuse, 0);
  EXPECT_NE(out.EventID, 0);
  Pass(1000);
  // An empty text is replaced by the status value text, and a pulse, unlike a system event, keeps
  // the diffusion that was asked for.
  EXPECT_TRUE(r->NewJournalEntry(kJrnlPulse, "", true, &out));
  EXPECT_EQ(out.Diffuse, 1);
  EXPECT_EQ(out.StatusText.View(), "OFF");  // the status value text
  EXPECT_FALSE(r->NewJournalEntry(kJrnlNone, "x", false));
}

class WitnessZone : public Witness {
 protected:
  void SetUp() override {
    Witness::SetUp();
    zone = NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), "Z1", true));
    ASSERT_NE(zone, nullptr);
    zone->SetBoolean(false);  // out of service
    // The alias takes a path, so the zone has to exist before its target can be set.
    r->ZoneAlias()->SetTargetPath(zone->FullPath());
    ASSERT_EQ(r->Zone(), zone);
    // Mode 3 stores both kinds of change, so an empty journal in the zone tests comes from the
    // zone filter and not from the mode.
    Set(r, kRessPropJrnl, 3);
  }
  TNodAttribZone* zone = nullptr;
};

TEST_F(WitnessZone, JournalZoneFilter) {
  Set(r, kRessPropJrnlZone, 1);  // only while the zone is in service
  Hold(true, 1);
  EXPECT_TRUE(r->Witness());
  Hold(false, 1);
  EXPECT_EQ(Events(r), "");
  // Back in service, the journal holds a single "A": the changes made while the zone was out are
  // not written later.
  zone->SetBoolean(true);
  Hold(true, 1);
  EXPECT_EQ(Events(r), "A");
  // JrnlZone 2 on a resource without zone writes nothing.
  TTestRess* q = NewRess();
  Set(q, kRessPropJrnl, 3);
  Set(q, kRessPropJrnlZone, 2);
  q->condition = true;
  Seconds(1);
  EXPECT_TRUE(q->Witness());
  EXPECT_EQ(Events(q), "");
}

TEST_F(WitnessZone, FrozenWhileTheZoneIsOutOfService) {
  Set(r, kRessPropWHZone, 1);
  Set(r, kRessPropWUpDelay, 2);
  Hold(true, 5);
  EXPECT_FALSE(r->Witness());
  zone->SetBoolean(true);
  // A tenth of a second is enough although WUpDelay is 2, because the condition had already been
  // on for 5 s during the freeze and that time counts.
  Pass(100);
  EXPECT_TRUE(r->Witness());
}

TEST_F(WitnessZone, ZoneInterface) {
  // The zones see a resource only through TZoneResource.
  TZoneResource* member = NodCast<TZoneResource>(r);
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(member->ZoneAlarmActive());
  Hold(true, 1);
  EXPECT_TRUE(member->ZoneAlarmActive());
  // Taking the new-event mark clears it, so the second call finds nothing.
  EXPECT_TRUE(member->TakeZoneNewEvent());
  EXPECT_FALSE(member->TakeZoneNewEvent());
  Hold(false, 1);
  // The zone alarm can be raised directly while the witness is off; disabling the resource below
  // still ends it.
  r->SetZoneAlarm(true);
  EXPECT_TRUE(member->ZoneAlarmActive());
  EXPECT_TRUE(r->TakeZoneNewEvent());
  r->SetBoolean(false);
  EXPECT_FALSE(member->ZoneAlarmActive());
}

TEST_F(Witness, RemoteTimesKeepTheLaterAppearance) {
  r->feed = false;
  r->SetWitnessInputAt(true, 5000);
  Seconds(1);
  EXPECT_EQ(r->LastAppearance(), 5000u);
  r->SetWitnessInputAt(false, 6000);
  Seconds(1);
  // The input turns on again, but 4000 lies before the stored 5000, so the later time is kept and
  // the disappearance stays at 6000.
  r->SetWitnessInputAt(true, 4000);  // older than the last appearance
  Seconds(1);
  EXPECT_EQ(r->LastAppearance(), 5000u);
  EXPECT_EQ(r->LastDisappearance(), 6000u);
}

TEST_F(RessFixture, NothingRunsInTheFirstSeconds) {
  // The tree goes first and the clock restarts at 0 before a new root is built, since the start
  // delay is measured on that clock.
  root.reset();
  clock.SetMonotonicMs(0);
  ClockInit();
  ClockTick();
  root = TNodRoot::CreateRoot();
  // The fixture's brix and folder pointed into the tree just dropped, so both are taken again
  // before NewRess.
  brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
  folder = NodCast<TNodFolderRessource>(
      brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
  TTestRess* r = NewRess();
  root->RunTasks();
  ASSERT_TRUE(r->Running());
  for (int i = 0; i < 29; ++i) Pass(100);
  // 29 steps of 100 ms make 2.9 s, still too early; the next two steps reach 3.01 s and the first
  // cycle runs.
  EXPECT_EQ(r->cycles, 0);
  EXPECT_TRUE(r->IsScheduled());
  Pass(100);
  Pass(10);
  EXPECT_EQ(r->cycles, 1);
  // Then every 100 ms.
  for (int i = 0; i < 10; ++i) Pass(10);
  EXPECT_EQ(r->cycles, 2);
}

// The rows pin down precedence: not running beats fault, fault beats the witness, and without
// alarm management an active witness still gives the inactive state.
TEST(WitnessRules, Tables) {
  EXPECT_EQ(RessAlarmState(false, true, true, true, false), kRessStateDisabled);
  EXPECT_EQ(RessAlarmState(true, true, true, true, false), kRessStateFault);
  EXPECT_EQ(RessAlarmState(true, false, false, true, false), kRessStateInactive);
  EXPECT_EQ(RessJournalKind(kJrnlAppear, 1, false), kJrnlPulse);
  EXPECT_EQ(RessJournalKind(kJrnlDisappear, 2, false), kJrnlNone);
  EXPECT_EQ(RessJournalKind(kJrnlSystem, 3, true), kJrnlNone);
  EXPECT_FALSE(RessJournalDiffuse(kJrnlSystem, 5));
  EXPECT_EQ(RessStateTextId(4, false), 131816u);
  EXPECT_EQ(RessStatePictureId(5, false), 356288u);
}

}  // namespace
