// What the collection code meets on a telegestion site: the call request
// and who consumes it, the remote station's own report (title, status,
// clock, build), the agent's report, events recorded for the station, the
// process classes C0..C9, and the VOP import sites' clock check.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "links/core/tele_action.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site.h"
#include "remote/core/tele_site_ids.h"
#include "remote/core/tele_site_test_support.h"
#include "resources/ress_ids.h"
#include "tree/journal/jrnl_event.h"

// Exercises the collection rules of telegestion sites by writing properties, pins and actions on
// nodes and reading the results back. The four classes defined here are the concrete types the
// tests create. The fixture prepares a started telegestion folder and one site for each test;
// helpers add class points, switch the site on or off and read its class pins. Changes to alarms,
// classes and the running state get a Seconds(1) before their effect is read, whereas plain
// settings are read back at once. The VOP test creates its own import site and moves the clock by
// hand.
BRIXY_NOD_CLASS_DEFINE(TTestTeleSite, TNodRessIESiteTele)
BRIXY_NOD_CLASS_DEFINE(TTestClassPoint, TNodRessIEProcessClass)
BRIXY_NOD_CLASS_DEFINE(TTestCollectAgent, TNodAgentTelegestion)
BRIXY_NOD_CLASS_DEFINE(TTestVOPImportSite, TNodRessIESiteTeleVOPImport)

namespace {

class TeleCollect : public ie_test::IEFixture {
 protected:
  // The base set-up runs first because brix, folder and root, used below, come from it. The site
  // is created before the ids are assigned, and the folder starts only once both exist. If the
  // site is null, the fatal assertion ends SetUp and gtest skips the test body.
  void SetUp() override {
    IEFixture::SetUp();
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    site = NodCast<TTestTeleSite>(folder->CreateRessource(TTestTeleSite::StaticClass(), nullptr));
    ASSERT_NE(site, nullptr);
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    Seconds(1);
  }

  // The point is created under the site, and its class is written afterwards. Ids are assigned
  // again because the point did not exist when SetUp did so. The closing second lets the class
  // settle before a test raises the alarm.
  TTestClassPoint* NewPoint(int32_t process_class) {
    auto* p =
        NodCast<TTestClassPoint>(folder->CreateRessource(TTestClassPoint::StaticClass(), site));
    Set(p, kRessPropClassNo, process_class);
    root->AssignMissingIDs();
    Seconds(1);
    return p;
  }

  // Writes the site's own value as a boolean record. The second that follows matters: callers
  // check Running() straight after.
  void Enable(bool on) {
    TVODRecord rec;
    MakeValueBoolean(rec, on);
    site->SetValue(rec);
    Seconds(1);
  }

  // Relies on the property numbers of C0 to C9 being consecutive, so n must stay within 0..9.
  // False also covers a pin whose value cannot be read.
  bool Pin(int n) {
    TVODRecord rec;
    return site->PropertyNode(kTeleSitePropC0 + n)->GetValue(rec) && ValueAsBoolean(rec);
  }

  TNodFolderTelegestion* tele = nullptr;
  TTestTeleSite* site = nullptr;
};

TEST_F(TeleCollect, ANewSiteCollectsEverythingAndReportsNoCallYet) {
  auto flags = site->RecordFlags();
  // Three records are on by default: journal, line and status. The other flags must be off, the
  // build one among them.
  for (int n = 0; n < kTeleRecordFlagCount; ++n) {
    const bool expected = n == kTeleRecordJrnl || n == kTeleRecordLine || n == kTeleRecordStatus;
    EXPECT_EQ(flags[size_t(n)], expected) << n;
  }
  // The build flag follows the site's Build property, so the flags have to be asked for again
  // after the change.
  Set(site, kIESitePropBuild, 1);
  EXPECT_TRUE(site->RecordFlags()[kTeleRecordBuild]);
  EXPECT_EQ(site->DiffVN(), 1);
  EXPECT_TRUE(site->DateSyncro());
  EXPECT_EQ(site->AgentStatus(), "??");
  EXPECT_EQ(Text(site, kTeleSitePropAgentCallDate), "");
  // The report is the agent's: pages and imports cannot write it.
  for (int32_t index :
       {kTeleSitePropAgentStatus, kTeleSitePropAgentStatusId, kTeleSitePropAgentTenta}) {
    TVODRecord rec;
    MakeValueString(rec, "7");
    EXPECT_FALSE(site->SetProperty(index, rec)) << index;
  }
  EXPECT_EQ(site->AgentStatus(), "??");
  // Clamps and cuts of the written settings.
  Set(site, kTeleSitePropDiffVN, 9);
  EXPECT_EQ(site->DiffVN(), 2);
  // Text that is too long is shortened, not refused: 80 letters keep 63 and 300 keep 255.
  SetText(site, kTeleSitePropLogin, std::string(80, 'L'));
  EXPECT_EQ(site->Login().size(), 63u);
  SetText(site, kTeleSitePropActRunning, std::string(300, 'x'));
  EXPECT_EQ(site->ActRunning().size(), 255u);
}

// RecordJrnlAll depends on RecordJrnl. Switching the events off makes it false, and writing it
// again while they are off has no effect.
TEST_F(TeleCollect, AllEventsAreCollectedOnlyWithTheEvents) {
  Set(site, kTeleSitePropRecordJrnlAll, 1);
  EXPECT_TRUE(site->RecordJrnlAll());
  Set(site, kTeleSitePropRecordJrnl, 0);
  EXPECT_FALSE(site->RecordJrnlAll());
  Set(site, kTeleSitePropRecordJrnlAll, 1);
  EXPECT_FALSE(site->RecordJrnlAll());
}

TEST_F(TeleCollect, ARisingSynchroWithAutoStartAsksOneCall) {
  SetText(site, kTeleSitePropPhoneNumber, "0102030405");
  Set(site, kTeleSitePropAutoStart, 1);
  // The site must start unconnected, or SetSynchro(true) would be no rising edge and no call would
  // be asked.
  ASSERT_FALSE(site->Connected());
  site->SetSynchro(true);
  EXPECT_TRUE(site->CallRequestPending());
  EXPECT_EQ(site->ValueText(),
            Lang(kTextIEUnconnectedText) + " (" + Lang(kTextTeleWaitingForAgent) + ")");
  // CallRequested consumes: the first true drops the request, so the second answer is false.
  // CallRequestPending looks without consuming.
  EXPECT_TRUE(site->CallRequested());
  EXPECT_FALSE(site->CallRequested()) << "consumed";

  // Without AutoStart a rising Synchro asks nothing.
  site->SetSynchro(false);
  // Synchro has just been lowered, so the next true is again a rise and AutoStart is the one thing
  // that differs from the first part.
  Set(site, kTeleSitePropAutoStart, 0);
  site->SetSynchro(true);
  EXPECT_FALSE(site->CallRequestPending());

  // The Call pin asks for as long as it stays true.
  auto* call = NodCast<TNodPropIOInBoolean>(site->PropertyNode(kTeleSitePropCall));
  ASSERT_NE(call, nullptr);
  // Two true answers in a row show that reading does not use up the pin, unlike a request made by
  // RequestCall or AutoStart.
  SetBool(call, true);
  EXPECT_TRUE(site->CallRequested());
  EXPECT_TRUE(site->CallRequested());
  SetBool(call, false);
  EXPECT_FALSE(site->CallRequested());
}

TEST_F(TeleCollect, ASiteThatCannotCallKeepsItsRequest) {
  struct {
    const char* phone;
    // Each case lacks one condition for calling: the first has no telephone number, the second has
    // one but the site is not running.
    bool running;
  } cases[] = {{"", true}, {"0102", false}};
  for (const auto& c : cases) {
    SetText(site, kTeleSitePropPhoneNumber, c.phone);
    Enable(c.running);
    ASSERT_EQ(site->Running(), c.running);
    site->RequestCall();
    EXPECT_FALSE(site->CallRequested()) << c.phone;
    EXPECT_TRUE(site->CallRequestPending()) << "not consumed: " << c.phone;
  }
  // The number "0102" is left from the last case, so running is all that was missing, and the
  // request kept until now is handed out.
  Enable(true);
  EXPECT_TRUE(site->CallRequested());
}

TEST_F(TeleCollect, TheRemoteStatusNamesTheSiteSetsItsClockAndDrivesTheBuild) {
  const int32_t now = UTCNow();
  struct {
    // The limit is 60 seconds either way and includes 60: offsets of 59 and -59 ask for nothing,
    // 60 and -60 ask for a clock setting. With DateSyncro off, even 3600 seconds ask for nothing.
    int32_t offset;
    bool syncro;
    bool clock;
  } clocks[] = {{59, true, false}, {-59, true, false},   {60, true, true},
                {-60, true, true}, {3600, false, false}, {0, true, false}};
  for (const auto& c : clocks) {
    Set(site, kTeleSitePropDateSyncro, c.syncro ? 1 : 0);
    // Taking once and ignoring the answer clears a request left by an earlier step, so the next
    // answer comes from this status alone.
    site->TakeClockSyncRequest();
    site->TakeRemoteStatus("", "", now + c.offset);
    EXPECT_EQ(site->TakeClockSyncRequest(), c.clock) << c.offset << " " << c.syncro;
    EXPECT_FALSE(site->TakeClockSyncRequest()) << "taken once";
  }

  // A title that is empty or unsure takes the station's name.
  struct {
    // "Pump ?" counts as unsure because of its question mark and is replaced; "Mine" is kept. An
    // empty station name leaves an empty title empty.
    const char* title;
    const char* name;
    const char* result;
  } titles[] = {{"", "STATION-B", "STATION-B"},
                {"Pump ?", "STATION-C", "STATION-C"},
                {"Mine", "STATION-D", "Mine"},
                {"", "", ""}};
  for (const auto& t : titles) {
    SetText(site, kRessPropTitle, t.title);
    site->TakeRemoteStatus(t.name, "Ready", now);
    EXPECT_EQ(site->Title(), t.result) << t.title;
    EXPECT_EQ(site->StatusText(), "Ready");
  }

  // The build protocol, whatever the letters' case.
  Set(site, kIESitePropBuild, 1);
  site->TakeRemoteStatus("", "buildbegin", now);
  EXPECT_TRUE(site->HasPointList());
  site->TakeRemoteStatus("", "BUILDEND", now);
  EXPECT_FALSE(site->HasPointList());
}

TEST_F(TeleCollect, TheAgentsReportIsCutAndClamped) {
  struct {
    std::string text;
    // 40000 attempts do not fit the 16-bit counter and become 32767, while -4 becomes 0. The 70
    // letters of the status are cut to 63.
    int32_t attempts;
    std::string status;
    int16_t tenta;
  } cases[] = {{"Ok", 3, "Ok", 3},
               {std::string(70, 'e'), 40000, std::string(63, 'e'), 32767},
               {"Busy", -4, "Busy", 0}};
  for (const auto& c : cases) {
    site->SetAgentStatus(c.text, c.attempts, 5, 1000, 900);
    EXPECT_EQ(site->AgentStatus(), c.status);
    EXPECT_EQ(site->AgentTenta(), c.tenta);
    // The site's status text takes the report in its cut form, not the text as passed in.
    EXPECT_EQ(site->StatusText(), c.status);
    EXPECT_EQ(site->AgentStatusId(), 5);
    EXPECT_EQ(site->AgentCallDate(), 900);
  }
  // A start (after a load) forgets the report.
  site->Action(kActStart);
  EXPECT_EQ(site->AgentStatus(), "??");
  EXPECT_EQ(site->AgentTenta(), 0);
  EXPECT_EQ(site->AgentCallDate(), 0);
}

TEST_F(TeleCollect, AClassStaysActiveWhileAnyOfItsPointsIsInAlarm) {
  // Two points share class 3, so the pin may drop only when the second alarm ends; clearing it at
  // the first would lose b's alarm.
  TTestClassPoint* a = NewPoint(3);
  TTestClassPoint* b = NewPoint(3);
  TTestClassPoint* c = NewPoint(5);
  a->alarm = b->alarm = true;
  Seconds(1);
  EXPECT_TRUE(Pin(3));
  EXPECT_FALSE(Pin(5));
  a->alarm = false;
  Seconds(1);
  EXPECT_TRUE(Pin(3)) << "b is still in alarm";
  b->alarm = false;
  Seconds(1);
  EXPECT_FALSE(Pin(3));

  // A point that changes its class moves the class's pin with it.
  c->alarm = true;
  Seconds(1);
  EXPECT_TRUE(Pin(5));
  // The alarm stays up while the class changes, so pin 5 has to fall and pin 7 rise without any
  // new alarm edge.
  Set(c, kRessPropClassNo, 7);
  Seconds(1);
  EXPECT_FALSE(Pin(5));
  EXPECT_TRUE(Pin(7));
  // Class n is bit n of the mask: class 7 alone gives 1 << 7, which is 128.
  EXPECT_EQ(site->ProcessClasses(), 1u << 7);
  // Classes outside 0..9 do nothing.
  site->SetProcessClassBit(true, 10);
  site->SetProcessClassBit(true, -1);
  EXPECT_EQ(site->ProcessClasses(), 1u << 7);
}

TEST_F(TeleCollect, RemoteEventsLandInTheJournalWithTheSiteAndOrigin) {
  TTestClassPoint* point = NewPoint(2);
  // The surrounding spaces are there on purpose: the journal must show the origin site as "Station
  // B", trimmed.
  SetText(site, kRessPropTitle, "  Station B  ");
  // Transmission by DiffVN and kind: disappearances only with DiffVN 2,
  // system events never.
  struct {
    int8_t diff;
    uint8_t kind;
    char diffused;
  } cases[] = {{0, kJrnlAppear, '0'},    {1, kJrnlAppear, '1'}, {1, kJrnlDisappear, '0'},
               {2, kJrnlDisappear, '1'}, {2, kJrnlSystem, '0'}, {1, kJrnlPulse, '1'}};
  std::string expected;
  // Starting 100 seconds back keeps the six dates, now - 99 to now - 94, in the past.
  uint32_t date = uint32_t(LocalNow()) - 100;
  for (const auto& c : cases) {
    Set(site, kTeleSitePropDiffVN, c.diff);
    // Distinct dates: the journal holds one of two equal events.
    EXPECT_TRUE(
        site->RecordRemoteEvent("B", "Pump 1", nullptr, false, *point, c.kind, "On", ++date));
    expected += c.diffused;
  }
  // One character per event in recording order; the six cases give "010101".
  EXPECT_EQ(Diffused(point), expected);
  EXPECT_FALSE(site->RecordRemoteEvent("B", "x", nullptr, false, *point, 0, "On", 0))
      << "kind 0 is no event";

  JrnlEvent ev;
  // The refused kind 0 wrote nothing, so the last id is still the pulse event of the table.
  ASSERT_TRUE(jrnl->GetEvent(ev, jrnl->LastId()));
  EXPECT_EQ(ev.OriginSite.Str(), "Station B");
  EXPECT_EQ(ev.SourceLegend.Str(), "Pump 1");
  EXPECT_EQ(ev.Extra.Str(), "URLOrg=B|");
  EXPECT_EQ(ev.StatusText.Str(), "On");
  EXPECT_EQ(ev.ClassMember, 2);
  EXPECT_NE(ev.SourceURL.Str().find("?" + std::to_string(point->VNNumber()) + "&Pump 1"),
            std::string::npos)
      << ev.SourceURL.Str();

  // A stopped site records nothing.
  site->ApplyAction(kActStop);
  EXPECT_FALSE(site->RecordRemoteEvent("B", "x", nullptr, false, *point, kJrnlAppear, "On", 0));
}

TEST_F(TeleCollect, StopAbortsTheSitesActionAndAReleasedSiteFreesIt) {
  auto* agent =
      NodCast<TTestCollectAgent>(tele->AddChild(TTestCollectAgent::StaticClass(), "T001", true));
  ASSERT_NE(agent, nullptr);
  auto action = std::make_unique<TATAction>(agent, nullptr, site);
  action->Target = site;
  TATAction* queued = QueueTeleAction(std::move(action));
  ASSERT_NE(queued, nullptr);
  // The id is copied now because the queue owns the action, and the release below ends it.
  // Afterwards the action is looked up by id, without touching the old pointer.
  const uint32_t id = queued->Id;
  EXPECT_EQ(site->RunningAction(), queued);

  site->ApplyAction(kActRelease);
  EXPECT_EQ(FindTeleAction(id), nullptr);
  EXPECT_EQ(site->RunningAction(), nullptr);
}

}  // namespace

namespace {

// ---- VOP import sites ----------------------------------------------------------

TEST_F(TeleCollect, AVOPImportSiteChecksItsClockOnSchedule) {
  auto* vop = NodCast<TTestVOPImportSite>(
      folder->CreateRessource(TTestVOPImportSite::StaticClass(), nullptr));
  ASSERT_NE(vop, nullptr);
  EXPECT_EQ(&vop->AddressClass(), &TNodPropIEAddressVOP::StaticClass());
  // INT32_MAX marks a site that has never been synchronised. Adding the wait to it leaves the
  // 32-bit range, and the check then answers not due.
  EXPECT_EQ(vop->LastDateSynchro(), INT32_MAX);
  EXPECT_TRUE(vop->BuildRequested()) << "BuildBySrc set on creation";
  Set(vop, kTeleSitePropDateSynchroMaxWait, 10);
  EXPECT_FALSE(vop->ClockCheckDue()) << "never synchronised: the sum leaves the range";

  vop->ClockSyncDone();
  EXPECT_EQ(vop->LastDateSynchro(), UTCNow());
  EXPECT_FALSE(vop->ClockCheckDue());
  // The wait is in minutes and the clock advances in milliseconds: 10 minutes are 600 seconds, so
  // 599 seconds are not enough and the one added below makes the check due.
  clock.Advance(int64_t(599) * 1000);
  ClockTick();
  EXPECT_FALSE(vop->ClockCheckDue());
  clock.Advance(1000);
  ClockTick();
  EXPECT_TRUE(vop->ClockCheckDue());
  Set(vop, kTeleSitePropDateSynchroMaxWait, 0);
  EXPECT_FALSE(vop->ClockCheckDue()) << "0: never";
  Set(vop, kTeleSitePropDateSynchroMaxWait, 10);
  // The wait has already run out here, so the false answer comes from DateSyncro being off.
  Set(vop, kTeleSitePropDateSyncro, 0);
  EXPECT_FALSE(vop->ClockCheckDue());
  vop->RequestClockSync();
  EXPECT_FALSE(vop->TakeClockSyncRequest()) << "DateSyncro off";
  Set(vop, kTeleSitePropDateSyncro, 1);
  vop->RequestClockSync();
  EXPECT_TRUE(vop->ClockRequested());
  // ClockSyncDone does two things: it records the time, as above, and clears a request still
  // waiting.
  vop->ClockSyncDone();
  EXPECT_FALSE(vop->ClockRequested());

  // A date in the past is raised to now.
  Set(vop, kTeleSitePropLastDateSynchro, 1000);
  EXPECT_EQ(vop->LastDateSynchro(), UTCNow());
  // The identity is trimmed; the log-in is what the station is shown.
  vop->SetIdentity("  VOP-1  ");
  EXPECT_EQ(vop->Identity(), "VOP-1");
  vop->SetRemoteLogin("operator");
  EXPECT_EQ(vop->RemoteLogin(), "operator");
  EXPECT_EQ(vop->Login(), "operator");
}

}  // namespace
