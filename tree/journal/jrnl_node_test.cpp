/*
 * Checks the in-memory journal node from storing an event to exporting it as text, using a fixture
 * that supplies the tree, the clock and recording links. A typical test adds events, then reads
 * them back by id or in a scan that FirstEvent begins, NextEvent continues and EndScan closes. Ids
 * start at 1 and grow in the order of storing, so an expected id list also states the expected
 * order. Filters are set before a scan and end with it. The test groups are aliases of one
 * fixture, apart from the feed tests, which derive from it to share a cursor loop.
 */
#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod.h"
#include "tree/journal/jrnl_test_fixture.h"
#include "tree/values/typed_props.h"

namespace jrnl_test {
namespace {

using JournalAdd = JournalFixture;

// Add passes only a node and a status, so the dates, URL and site checked here have all been
// filled in from the clock and the node.
TEST_F(JournalAdd, FillsTheEventFromItsNode) {
  links.export_enabled = true;
  const int32_t now = LocalNow();
  const int32_t id = Add(r1, "ON");
  ASSERT_EQ(id, 1);
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, id));
  EXPECT_EQ(ev.OriginDate, uint32_t(now));
  EXPECT_EQ(ev.DateRec, uint32_t(now));
  EXPECT_EQ(ev.SourceURL.View(), "http://st/brix/RESS/R1");
  EXPECT_EQ(ev.OriginSite.View(), "Station");
  EXPECT_EQ(ev.SourceNod, r1->NodId());
  // A node of the station itself gives site node 0; the event of r3 below carries the id of its
  // site's node instead.
  EXPECT_EQ(ev.SiteNod, 0);
  EXPECT_EQ(jrnl->EventCount(), 1);
  EXPECT_EQ(jrnl->DateRecLast(), uint32_t(now));
  EXPECT_EQ(jrnl->ChildText(kJrnlPropDateRecLast), FormatSecs(now, 8));
  // The link is told the id of the latest appearance for each resource, here event 1 for r1.
  EXPECT_EQ(links.last_appearance[r1], 1);
  EXPECT_FALSE(jrnl->SiteColumn());
  ASSERT_EQ(links.export_lines.size(), 1u);
  // No legend was given, so the path of the node stands in the legend field as well, and an event
  // without groups ends with a mask of 0.
  EXPECT_EQ(links.export_lines[0], ":brix.RESS.R1|:brix.RESS.R1|" + FormatSecs(now, 8) + "|ON|A|0");

  // A site's event: its trimmed label, its node, and the site column.
  const int32_t id3 = Add(r3, "OFF", kJrnlDisappear);
  ASSERT_TRUE(jrnl->GetEvent(ev, id3));
  EXPECT_EQ(ev.OriginSite.View(), "Site SITE1");
  EXPECT_EQ(ev.SiteNod, site->NodId());
  EXPECT_TRUE(jrnl->SiteColumn());
  EXPECT_EQ(links.last_appearance[r3], 0);  // not an appearance
}

TEST_F(JournalAdd, KeepsGivenFieldsAndStampsInUtcOnRequest) {
  clock.Advance(0);
  // With two hours between local time and UTC, the DateRec check below can tell which of the two
  // was stamped.
  KernelClock().SetZoneHours(2);
  ClockTick();
  jrnl->SetChildBoolean(kJrnlPropDateRecGMT, true);
  JrnlEvent ev = Ev("ON");
  ev.OriginDate = 1234;
  // Fields that already hold a value are kept; only the empty ones are derived from the node.
  ev.SourceURL = "http://elsewhere";
  ev.OriginSite = "Far";
  ASSERT_EQ(jrnl->AddEvent(r1, ev), 1);
  // AddEvent fills the caller's own record, so the new id and the recording date can be read from
  // ev without fetching the event again.
  EXPECT_EQ(ev.EventID, 1);
  EXPECT_EQ(ev.OriginDate, 1234u);
  EXPECT_EQ(ev.SourceURL.View(), "http://elsewhere");
  EXPECT_EQ(ev.OriginSite.View(), "Far");
  EXPECT_EQ(ev.DateRec, uint32_t(UTCNow()));
  // r1 belongs to the station, yet the column comes on because the event names a site of its own.
  EXPECT_TRUE(jrnl->SiteColumn());
  // The zone goes back to 0 so that the two hours do not reach into later tests.
  KernelClock().SetZoneHours(0);
}

TEST_F(JournalAdd, RefusesDuplicatesButNotDeletedOnes) {
  JrnlEvent a = Ev("ON");
  a.OriginDate = 500;
  // The copy is made before the first AddEvent because that call writes an id and derived fields
  // into its argument.
  JrnlEvent copy = a;
  EXPECT_EQ(jrnl->AddEvent(r1, a), 1);
  // A return of 0 means that nothing was stored. The date, site, URL, status and node all agree
  // with event 1 here.
  EXPECT_EQ(jrnl->AddEvent(r1, copy), 0);
  JrnlEvent other = Ev("OFF");
  other.OriginDate = 500;
  // A different status alone is enough to make a new event, even at the same second.
  EXPECT_EQ(jrnl->AddEvent(r1, other), 2);
  JrnlEvent from_r2 = Ev("ON");
  from_r2.OriginDate = 500;
  from_r2.SourceURL = "http://st/brix/RESS/R1";  // same texts, other node
  EXPECT_EQ(jrnl->AddEvent(r2, from_r2), 3);
  // A deleted event no longer blocks its equal.
  ASSERT_TRUE(jrnl->KillEvent(1));
  // The record is built afresh so that nothing left by the refused call takes part in the
  // comparison.
  copy = Ev("ON");
  copy.OriginDate = 500;
  // Event 3 still has the same date and texts, but its node differs, so it does not block this
  // one. The id is 4 because the killed id 1 is not given out again.
  EXPECT_EQ(jrnl->AddEvent(r1, copy), 4);
  // Without a source node the event is refused.
  EXPECT_EQ(jrnl->AddEvent(nullptr, copy), 0);
}

TEST_F(JournalAdd, QueuesEventsUntilTheFileIsRead) {
  links.files.clear();
  root.reset();
  // The tree is built anew without its first cycle, which leaves the journal in the state where it
  // cannot give out ids yet.
  Build(0, false);  // started, first cycle not run yet
  // A queued event has no id, so the caller gets 0 just as for a refused one; QueuedCount tells
  // the two apart.
  EXPECT_EQ(Add(r1, "early 1"), 0);
  EXPECT_EQ(Add(other, "early 2", kJrnlSystem), 0);
  EXPECT_EQ(jrnl->QueuedCount(), 2u);
  EXPECT_EQ(jrnl->EventCount(), 0);
  Pass();  // first cycle: file read, queue stored
  EXPECT_EQ(jrnl->QueuedCount(), 0u);
  // The queue is stored in the order of arrival, so the oldest-first scan yields 1 and then 2.
  EXPECT_EQ(Scan(false), (std::vector<int32_t>{1, 2}));
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, 2));
  EXPECT_EQ(ev.StatusText.View(), "early 2");
  EXPECT_EQ(ev.SourceNod, other->NodId());
  // Storing from the queue also reports the appearance, with the id that was given only now.
  EXPECT_EQ(links.last_appearance[r1], 1);
  EXPECT_EQ(Add(r2, "late"), 3);
}

// ---- Scans and filters -----------------------------------------------------------

using JournalScan = JournalFixture;

TEST_F(JournalScan, NewestFirstAndOldestFirstAcrossTheWrap) {
  // The ring holds 1000 events here, so event 1001 lands in slot (1001 - 1) % 1000 + 1 = 1 and
  // replaces event 1.
  for (int i = 1; i <= 1001; ++i) Add(r1, "s" + std::to_string(i));
  JrnlEvent ev;
  EXPECT_FALSE(jrnl->GetEvent(ev, 1));
  EXPECT_TRUE(jrnl->EventExists(1001));
  const std::vector<int32_t> newest = Scan(true);
  ASSERT_EQ(newest.size(), 1000u);
  // After the wrap the write index is 2: the slot before it holds the newest event, 1001, and the
  // slot at the index holds the oldest, 2.
  EXPECT_EQ(newest.front(), 1001);
  EXPECT_EQ(newest.back(), 2);
  const std::vector<int32_t> oldest = Scan(false);
  EXPECT_EQ(oldest.front(), 2);
  EXPECT_EQ(oldest.back(), 1001);
}

TEST_F(JournalScan, DateRangeEnds) {
  for (uint32_t t : {100u, 200u, 300u}) {
    // The status text follows the date, and the dates 100, 200 and 300 belong to events 1, 2 and
    // 3.
    JrnlEvent ev = Ev("t" + std::to_string(t));
    ev.OriginDate = t;
    jrnl->AddEvent(r1, ev);
  }
  EXPECT_EQ(Scan(true, nullptr, 200, 0), (std::vector<int32_t>{3, 2}));    // open end
  EXPECT_EQ(Scan(true, nullptr, 100, 200), (std::vector<int32_t>{2, 1}));  // both ends in
  EXPECT_EQ(Scan(true, nullptr, 500, 300), (std::vector<int32_t>{3}));     // from becomes to
  // The events all come from r1, so restricting the scan to r2 leaves nothing.
  EXPECT_EQ(Scan(false, r2), (std::vector<int32_t>{}));
}

TEST_F(JournalScan, FiltersAdmitTheirEvents) {
  // Event 1: R1, groups {1}, equipment 4, zone, broadcast, "Pump" / "HIGH".
  // Event 2: R2, groups {2}, no equipment, "Fan" / "low".
  // Event 3: R3 of SITE1, groups {1, 2}, "Valve" / "ok", an attached file.
  JrnlEvent e1 = Ev("HIGH");
  e1.Groups = Members({1});
  e1.Equipment = 4;
  e1.ZonePath = ":Zones.Hall";
  e1.Diffuse = 1;
  e1.SourceLegend = "Pump";
  jrnl->AddEvent(r1, e1);
  JrnlEvent e2 = Ev("low");
  e2.Groups = Members({2});
  e2.SourceLegend = "Fan";
  jrnl->AddEvent(r2, e2);
  JrnlEvent e3 = Ev("ok");
  e3.Groups = Members({1, 2});
  e3.SourceLegend = "Valve";
  jrnl->AddEvent(r3, e3);
  TBuffer report;
  report.AppendStr("report");
  // A file can only be attached to an event that is already held, so this follows the three
  // AddEvent calls.
  ASSERT_TRUE(jrnl->AttachFile(3, "report.txt", report));
  auto* set = static_cast<TTestSet*>(brix->AddChild(TTestSet::StaticClass(), "Set1", true));
  // The members are nodes, not events: the set case expects events 3 and 2 because they come from
  // r3 and r2.
  set->members = {r2, r3};

  // Each row holds a filter to set and the ids expected newest first. Paths match whatever their
  // case, "VAL" finds "Valve" by a part of it, and a set path that leads nowhere restricts
  // nothing.
  const struct {
    const char* name;
    std::function<void()> set_filter;
    std::vector<int32_t> ids;
  } cases[] = {
      {"group", [&] { jrnl->SetGroupFilter(Members({2})); }, {3, 2}},
      {"equipment", [&] { jrnl->SetEquipmentFilter(4); }, {1}},
      {"station site", [&] { jrnl->SetSitePathFilter(":"); }, {2, 1}},
      {"remote site", [&] { jrnl->SetSitePathFilter(":BRIX.ress.site1"); }, {3}},
      {"zone", [&] { jrnl->SetZoneFilter(":zones.hall"); }, {1}},
      {"legend", [&] { jrnl->SetLegendFilter("VAL"); }, {3}},
      {"legend or status",
       [&] {
         // The legend and status filters join with "or": "fan" admits event 2 by its legend, and
         // "high" admits event 1 by its status.
         jrnl->SetLegendFilter("fan");
         jrnl->SetStatusFilter("high");
       },
       {2, 1}},
      {"broadcast", [&] { jrnl->SetBroadcastFilter(1); }, {1}},
      {"not broadcast", [&] { jrnl->SetBroadcastFilter(2); }, {3, 2}},
      {"with files", [&] { jrnl->SetAttachedFilter(1); }, {3}},
      {"without files", [&] { jrnl->SetAttachedFilter(2); }, {2, 1}},
      {"set", [&] { jrnl->SetSetFilter("..Set1"); }, {3, 2}},
      {"no such set", [&] { jrnl->SetSetFilter("..Nothing"); }, {3, 2, 1}},
  };
  for (const auto& c : cases) {
    // The filter has to be set before the scan begins, and no row needs to undo it for the next
    // one.
    c.set_filter();
    EXPECT_EQ(Scan(true), c.ids) << c.name;
  }
  // The filters end with the scan.
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(JournalScan, GroupFilterHoldingEveryGroupRestrictsNothing) {
  links.group_count = 3;
  // The event has no group at all, so a group filter that is really applied must reject it.
  JrnlEvent ev = Ev("none");
  jrnl->AddEvent(r1, ev);
  // Groups 0, 1 and 2 are all three that exist, so the filter counts as none and the event without
  // groups passes.
  jrnl->SetGroupFilter(Members({0, 1, 2}));
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{1}));
  // With group 2 left out the filter is a real one again and the same event is rejected.
  jrnl->SetGroupFilter(Members({0, 1}));
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{}));
}

TEST_F(JournalScan, OngoingEventsAreTheLastAppearanceOfTheirResource) {
  Add(r1, "on");                   // 1
  Add(r2, "on");                   // 2
  Add(r1, "off", kJrnlDisappear);  // 3: r1 no longer ongoing
  Add(other, "sys", kJrnlSystem);  // 4: no resource
  std::vector<int32_t> ids;
  // The first argument asks for ongoing events only. Event 1 is ended by event 3, and event 4 has
  // no resource, which leaves event 2.
  for (bool f = jrnl->FirstEvent(true, nullptr, 0, 0, true); f; f = jrnl->NextEvent()) {
    ids.push_back(jrnl->CurrentEvent().EventID);
  }
  jrnl->EndScan();
  EXPECT_EQ(ids, (std::vector<int32_t>{2}));
}

TEST_F(JournalScan, StepsBeforeAndAfterAnEvent) {
  for (int i = 0; i < 4; ++i)
    Add(i % 2 ? r2 : r1, "e" + std::to_string(i));  // 1 r1, 2 r2, 3 r1, 4 r2
  // The walk goes back from event 3 without testing it again, passes event 2 because its node is
  // r2, and stops at event 1.
  ASSERT_TRUE(jrnl->PrevEventOf(r1, 3, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().EventID, 1);
  // NextEvent keeps the direction and node of the scan under way, so after PrevEventOf it looks
  // for still older events of r1.
  EXPECT_FALSE(jrnl->NextEvent());
  // A null node means events of any node, and the event named by the id is itself left out.
  ASSERT_TRUE(jrnl->NextEventOf(nullptr, 2, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().EventID, 3);
  ASSERT_TRUE(jrnl->NextEventOf(r2, 0, 0, 0));  // id 0: the oldest match itself
  EXPECT_EQ(jrnl->CurrentEvent().EventID, 2);
  EXPECT_FALSE(jrnl->NextEventOf(nullptr, 4, 0, 0));
  // An id that is not held gives no place to start from, so the step fails.
  EXPECT_FALSE(jrnl->NextEventOf(nullptr, 77, 0, 0));
  // After a failed step the current event is cleared, so its id reads 0 and not that of the last
  // match.
  EXPECT_EQ(jrnl->CurrentEvent().EventID, 0);
  ASSERT_TRUE(jrnl->FindNewestEvent(r1, 0, 0));
  EXPECT_EQ(jrnl->CurrentEvent().EventID, 3);
  // This tests one event against a node by its id: event 4 comes from r2, event 3 from r1.
  EXPECT_TRUE(jrnl->MatchEventById(r2, 4));
  EXPECT_FALSE(jrnl->MatchEventById(r2, 3));
}

TEST_F(JournalScan, EventsOfAFreedNodeFindNoNode) {
  Add(r2, "a");
  // The id is read before the node is freed, since the pointer cannot be used afterwards.
  const int32_t r2_id = r2->NodId();
  TNod::Free(r2);
  r2 = nullptr;
  EXPECT_EQ(jrnl->NodeOfId(r2_id), nullptr);
  // The event outlives its node: it keeps the node id as a number, and a plain scan still lists
  // it.
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{1}));
  // Asked for ongoing events under a set filter, the journal no longer delivers the event whose
  // node is gone.
  jrnl->SetSetFilter("..RESS");
  std::vector<int32_t> ids;
  for (bool f = jrnl->FirstEvent(true, nullptr, 0, 0, true); f; f = jrnl->NextEvent()) {
    ids.push_back(jrnl->CurrentEvent().EventID);
  }
  jrnl->EndScan();
  EXPECT_TRUE(ids.empty());
}

// ---- Deleting and capacity ---------------------------------------------------------

using JournalDelete = JournalFixture;

TEST_F(JournalDelete, ClearingKeepsTheRunningId) {
  for (int i = 0; i < 57; ++i) Add(r1, "e" + std::to_string(i));
  links.remote_sites = false;
  // Writing true to this property acts as a command that empties the journal.
  jrnl->SetChildBoolean(kJrnlPropEventClear, true);
  // User cursors move to the last id given out, so that reading goes on with the events that
  // follow.
  EXPECT_EQ(links.cursors_reset_to, 57);
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{}));
  // The count is still 57 with no event held: it follows the running id, not the number of events
  // in the ring.
  EXPECT_EQ(jrnl->EventCount(), 57);
  EXPECT_EQ(Add(r1, "after"), 58);
}

TEST_F(JournalDelete, KillNodeEventsTakesOnlyThatNode) {
  Add(r1, "a");
  Add(r2, "b");
  Add(r1, "c");
  jrnl->KillNodeEvents(r1);
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{2}));
  // Killing an event a second time fails, and so does id 0, which no event has.
  EXPECT_FALSE(jrnl->KillEvent(1));
  EXPECT_FALSE(jrnl->KillEvent(0));
}

TEST_F(JournalDelete, CapacityIsClampedAndAChangeEmptiesTheRing) {
  // Written values are held between 10 and 10000: 5 and 0 become 10, 20000 becomes 10000, and 2500
  // stays.
  const struct {
    int32_t written;
    int32_t stored;
  } cases[] = {{5, 10}, {0, 10}, {20000, 10000}, {2500, 2500}};
  for (const auto& c : cases) {
    jrnl->SetChildLong(kJrnlPropEventMax, c.written);
    EXPECT_EQ(jrnl->ChildLong(kJrnlPropEventMax), c.stored) << c.written;
    EXPECT_EQ(jrnl->Ring().Capacity(), c.stored) << c.written;
  }
  for (int i = 0; i < 12; ++i) Add(r1, "e" + std::to_string(i));
  // The value -1 cannot come from a reset here, so the 12 checked below must come from the change
  // of capacity.
  links.cursors_reset_to = -1;
  // The ring held 2500 slots after the last row, so this is a real change, and events 1 to 12 are
  // dropped.
  jrnl->SetChildLong(kJrnlPropEventMax, 10);
  EXPECT_EQ(links.cursors_reset_to, 12);
  EXPECT_EQ(Scan(true), (std::vector<int32_t>{}));
  EXPECT_EQ(Add(r1, "next"), 13);
  // The running id goes on after the change, and with 10 slots event 13 belongs in slot (13 - 1) %
  // 10 + 1 = 3.
  EXPECT_EQ(jrnl->Ring().SlotOfId(13), 3);
  EXPECT_TRUE(jrnl->EventExists(13));
}

TEST_F(JournalDelete, ReadOnlyPropertiesRefuseWrites) {
  Add(r1, "a");
  // The writes are made without any error being reported; only reading the values back shows that
  // they had no effect.
  jrnl->SetChildLong(kJrnlPropEventCount, 99);
  jrnl->SetChildText(kJrnlPropDateRecLast, "20300101000000");
  EXPECT_EQ(jrnl->ChildLong(kJrnlPropEventCount), 1);
  EXPECT_EQ(jrnl->ChildText(kJrnlPropDateRecLast), FormatSecs(LocalNow(), 8));
}

TEST_F(JournalDelete, SettingsTravelWithTheStructureFile) {
  jrnl->SetChildLong(kJrnlPropEventMax, 2500);
  jrnl->SetChildBoolean(kJrnlPropDateRecGMT, true);
  jrnl->SetChildBoolean(kJrnlPropEventOld, false);
  Add(r1, "a");
  TVOD stream(0, 1 << 20);
  // The saving state is set just around the writing of the records, as the loading state is around
  // the reading further down.
  root->SetSaving(true);
  ASSERT_TRUE(root->WriteRecords(stream, true));
  root->SetSaving(false);
  const std::string saved(stream.View());
  EXPECT_EQ(saved.find("Export"), std::string::npos);  // never saved
  // This ends the old tree, so jrnl, r1 and the other fixture pointers into it must not be used
  // from here on.
  root.reset();

  root = TNodRoot::CreateRoot();
  TVOD in(0, 1 << 20);
  in.AppendStr(saved);
  root->SetLoading(true);
  ASSERT_TRUE(root->LoadFromStream(in));
  root->SetLoading(false);
  auto* loaded = NodCast<TNodJrnlRAM>(root->FindByPath(":brix.JRNL"));
  ASSERT_NE(loaded, nullptr);
  // The loaded journal has taken over as the one that Instance returns.
  EXPECT_EQ(TNodJrnl::Instance(), loaded);
  Pass();
  Pass();
  EXPECT_EQ(loaded->Capacity(), 2500);
  EXPECT_EQ(loaded->Ring().Capacity(), 2500);
  EXPECT_TRUE(loaded->DateRecGMT());
  EXPECT_FALSE(loaded->EventOld());
  EXPECT_TRUE(loaded->AsBoolean());
  EXPECT_FALSE(loaded->BackUpRequested());
  EXPECT_TRUE(loaded->Loaded());
}

TEST_F(JournalDelete, PrefJrnlIsDeclaredOnlyOnceItsClassIsNamed) {
  EXPECT_EQ(jrnl->PropertyNode(kJrnlPropPrefJrnl), nullptr);
  // The class is a setting outside the tree, so the tree has to be restarted before the journal
  // declares the property.
  SetJrnlPrefClass(&TNodPropStr63::StaticClass());
  Restart();
  TNod* pref = jrnl->PropertyNode(kJrnlPropPrefJrnl);
  // The class is cleared before the first ASSERT, because a failed ASSERT leaves the test at once
  // and would otherwise leave it set for later tests.
  SetJrnlPrefClass(nullptr);
  ASSERT_NE(pref, nullptr);
  EXPECT_EQ(pref->GetName().Str(), "PrefJrnl");
  EXPECT_TRUE(pref->IsA(TNodPropStr63::StaticClass()));
  Restart();
  EXPECT_EQ(jrnl->PropertyNode(kJrnlPropPrefJrnl), nullptr);
}

// ---- Attached files ------------------------------------------------------------------

using JournalFiles = JournalFixture;

TEST_F(JournalFiles, AttachedFilesLiveAndDieWithTheirEvent) {
  Add(r1, "a");
  Add(r1, "b");
  TBuffer content;
  content.AppendStr("page");
  // There is no event 9, so there is nothing to attach the file to.
  EXPECT_FALSE(jrnl->AttachFile(9, "x", content));
  ASSERT_TRUE(jrnl->AttachFile(1, "one.txt", content));
  // The name has 200 characters and is cut to the 127 checked below.
  ASSERT_TRUE(jrnl->AttachFile(2, std::string(200, 'n'), content));
  content.AppendStr(" changed");  // the journal keeps its own copy
  uint8_t kind = 0;
  std::string name;
  const TBuffer* got = nullptr;
  // Files are counted from 1 within their event, so number 2 of event 1 fails below.
  ASSERT_TRUE(jrnl->GetAttachedFile(1, 1, kind, name, got));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(name, "one.txt");
  EXPECT_EQ(got->View(), "page");
  EXPECT_FALSE(jrnl->GetAttachedFile(1, 2, kind, name, got));
  ASSERT_TRUE(jrnl->GetAttachedFile(2, 1, kind, name, got));
  EXPECT_EQ(name.size(), 127u);
  // Killing event 1 frees its file as well, while the file of event 2 stays.
  EXPECT_TRUE(jrnl->KillEvent(1));
  EXPECT_EQ(jrnl->AttachedFileCount(1), 0);
  EXPECT_EQ(jrnl->AttachedFileCount(2), 1);
  // Id 0 stands for no single event: the call removes the file left on event 2. The second call
  // finds none and returns false.
  EXPECT_TRUE(jrnl->DeleteAttachedFiles(0));
  EXPECT_FALSE(jrnl->DeleteAttachedFiles(0));
}

TEST_F(JournalFiles, OverwrittenOrClearedEventsFreeTheirFiles) {
  // With 10 slots the eleventh event already overwrites the first.
  jrnl->SetChildLong(kJrnlPropEventMax, 10);
  TBuffer content;
  content.AppendStr("x");
  Add(r1, "first");
  ASSERT_TRUE(jrnl->AttachFile(1, "f", content));
  for (int i = 0; i < 10; ++i) Add(r1, "e" + std::to_string(i));  // id 11 takes slot 1
  EXPECT_EQ(jrnl->AttachedFileCount(1), 0);
  ASSERT_TRUE(jrnl->AttachFile(11, "g", content));
  // The held event 11 goes with the clearing, and so does its file.
  jrnl->ClearEvents();
  EXPECT_EQ(jrnl->AttachedFileCount(11), 0);
}

// ---- Acknowledgement -----------------------------------------------------------------

using JournalAck = JournalFixture;

TEST_F(JournalAck, AcknowledgesOncePerGroup) {
  JrnlEvent ev = Ev("alarm");
  ev.Groups = Members({1, 2});
  jrnl->AddEvent(r1, ev);
  // The event is for groups 1 and 2, so an acknowledgement for group 3 changes nothing.
  EXPECT_FALSE(jrnl->AcknowledgeEvent(1, Members({3}), "x:1"));  // not concerned
  // Only the groups shared with the event count: {1, 3} against {1, 2} records group 1 alone.
  EXPECT_TRUE(jrnl->AcknowledgeEvent(1, Members({1, 3}), "ann:20230101000000"));
  // Group 1 has already acknowledged, so the call fails and adds no second entry to the log.
  EXPECT_FALSE(jrnl->AcknowledgeEvent(1, Members({1}), "ann:20230101000001"));
  JrnlEvent got;
  ASSERT_TRUE(jrnl->GetEvent(got, 1));
  EXPECT_EQ(got.AckLog.View(), "ann:20230101000000|");
  EXPECT_EQ(got.AckGroups, Members({1}));
  ASSERT_TRUE(jrnl->FirstEvent(false, nullptr, 0, 0, true));
  // Without a group filter group 2 is still open, so the event counts as unacknowledged.
  EXPECT_TRUE(jrnl->IsUnacknowledged());
  jrnl->EndScan();
  // Under a filter for group 1 only that group is asked about, and it has acknowledged.
  jrnl->SetGroupFilter(Members({1}));
  ASSERT_TRUE(jrnl->FirstEvent(false, nullptr, 0, 0, true));
  EXPECT_FALSE(jrnl->IsUnacknowledged());
  jrnl->EndScan();
}

TEST_F(JournalAck, AFullLogStopsGrowingButGroupsStillAdd) {
  JrnlEvent ev = Ev("alarm");
  ev.Groups = Members({1, 2});
  // The log holds 255 characters, and 240 of them are taken from the start.
  ev.AckLog = std::string(240, 'l');
  jrnl->AddEvent(r1, ev);
  // An entry takes its own length plus one for the closing bar: 240 + 15 + 1 = 256 does not fit,
  // so the text is left out while the group is still recorded.
  EXPECT_TRUE(jrnl->AcknowledgeEvent(1, Members({1}), std::string(15, 'e')));
  JrnlEvent got;
  ASSERT_TRUE(jrnl->GetEvent(got, 1));
  EXPECT_EQ(got.AckLog.Size(), 240u);
  EXPECT_EQ(got.AckGroups, Members({1}));
  // One character less fits exactly: 240 + 14 + 1 = 255.
  EXPECT_TRUE(jrnl->AcknowledgeEvent(1, Members({2}), std::string(14, 'e')));
  ASSERT_TRUE(jrnl->GetEvent(got, 1));
  EXPECT_EQ(got.AckLog.Size(), 255u);
}

TEST_F(JournalAck, UsersAcknowledgeInTheirNameAndForASource) {
  auto* user = static_cast<TTestUser*>(brix->AddChild(TTestUser::StaticClass(), "U", true));
  user->login = "ann";
  user->groups = Members({1});
  for (TNod* n : {r1, r2, r1}) {
    JrnlEvent ev = Ev("e");
    ev.Groups = Members({1});
    // The dates run 100, 101, 102. Without them the two events of r1 would be equal and the second
    // would be refused.
    ev.OriginDate = uint32_t(100 + jrnl->LastId());
    jrnl->AddEvent(n, ev);
  }
  EXPECT_FALSE(jrnl->AcknowledgeByUser(2, r1));  // not a user
  ASSERT_TRUE(jrnl->AcknowledgeByUser(2, user));
  JrnlEvent got;
  ASSERT_TRUE(jrnl->GetEvent(got, 2));
  EXPECT_EQ(got.AckLog.View(), "ann:" + FormatSecs(LocalNow(), 8) + "|");
  // Event 1 names the source, r1, so event 3 is acknowledged along with it.
  EXPECT_TRUE(jrnl->AcknowledgeSameOrigin(1, user, 0, 0));
  ASSERT_TRUE(jrnl->GetEvent(got, 3));
  EXPECT_EQ(got.AckGroups, Members({1}));
  // Events 1 and 3 are the only ones of r1 and both are done, so nothing is left to change and the
  // result is false.
  EXPECT_FALSE(jrnl->AcknowledgeNodeEvents(user, r1, 0, 0));  // all done already
}

// ---- Event feed -------------------------------------------------------------------------

class JournalFeed : public JournalFixture {
 protected:
  // The ids of group 1's feed from the start to its end.
  std::vector<int32_t> FeedOfGroup1(bool broadcast_only) {
    // Cursor 0 lies before the first id, so the feed starts at the oldest event held.
    int32_t cursor = 0;
    JrnlEvent out;
    std::vector<int32_t> got;
    while (jrnl->NextEventForGroups(Members({1}), cursor, out, broadcast_only, 0)) {
      got.push_back(out.EventID);
      // The cursor is the last id delivered, and the next call looks for an event after it.
      cursor = out.EventID;
    }
    return got;
  }
};

TEST_F(JournalFeed, DeliversEachEventOfTheGroupsOnce) {
  for (int g : {1, 2, 1}) {
    // The clock does not move between the events, so the status text has to differ to keep them
    // from being duplicates.
    JrnlEvent ev = Ev("e" + std::to_string(jrnl->LastId()));
    ev.Groups = Members({g});
    jrnl->AddEvent(r1, ev);
  }
  EXPECT_EQ(FeedOfGroup1(false), (std::vector<int32_t>{1, 3}));
}

TEST_F(JournalFeed, BroadcastOnlySkipsEventsNotBroadcast) {
  // The rows become events 1 to 5; only 3 and 5 are both for group 1 and broadcast.
  const struct {
    int group;
    uint8_t diffuse;
  } events[] = {{1, 0}, {2, 1}, {1, 1}, {1, 0}, {1, 1}};
  for (const auto& e : events) {
    JrnlEvent ev = Ev("e" + std::to_string(jrnl->LastId()));
    ev.Groups = Members({e.group});
    ev.Diffuse = e.diffuse;
    jrnl->AddEvent(r1, ev);
  }
  // Event 2 is broadcast but for another group: the oldest-first start does
  // not open the feed to every group.
  EXPECT_EQ(FeedOfGroup1(true), (std::vector<int32_t>{3, 5}));
}

TEST_F(JournalFeed, CursorsBeyondTheLastOrOverwritten) {
  jrnl->SetChildLong(kJrnlPropEventMax, 10);
  for (int i = 0; i < 15; ++i) {
    JrnlEvent ev = Ev("e" + std::to_string(i));
    ev.Groups = Members({1});
    jrnl->AddEvent(r1, ev);
  }
  JrnlEvent out;
  // Fifteen events in 10 slots leave ids 6 to 15 held, so a cursor of 40 lies beyond the last id
  // and is drawn back to 15.
  int32_t cursor = 40;
  EXPECT_FALSE(jrnl->NextEventForGroups(Members({1}), cursor, out, false, 0));
  EXPECT_EQ(cursor, 15);
  cursor = 2;  // overwritten: the oldest held event after it comes next
  ASSERT_TRUE(jrnl->NextEventForGroups(Members({1}), cursor, out, false, 0));
  EXPECT_EQ(out.EventID, 6);
}

TEST_F(JournalFeed, AnAgeLimitSkipsOlderEvents) {
  JrnlEvent old_event = Ev("old");
  old_event.Groups = Members({1});
  jrnl->AddEvent(r1, old_event);
  // The clock moves on by an hour, which puts the first event well outside the limit of 60 used
  // below.
  clock.Advance(3600 * 1000);
  ClockTick();
  JrnlEvent new_event = Ev("new");
  new_event.Groups = Members({1});
  jrnl->AddEvent(r1, new_event);
  int32_t cursor = 0;
  JrnlEvent out;
  ASSERT_TRUE(jrnl->NextEventForGroups(Members({1}), cursor, out, false, 60));
  EXPECT_EQ(out.EventID, 2);
}

// ---- Grid ids ----------------------------------------------------------------------------

using JournalGrid = JournalFixture;

TEST_F(JournalGrid, CollectsTypesAcknowledgementAndSorts) {
  // The rows become events 1 to 7. Types 0, 5 and 6 belong to none of the four kinds that can be
  // asked for, so events 1, 6 and 7 should not appear in the lists.
  const struct {
    uint8_t type;
    const char* legend;
    bool acked;
  } events[] = {{0, "z", false},
                {kJrnlPulse, "b", false},
                {kJrnlAppear, "c", true},
                {kJrnlDisappear, "a", false},
                {kJrnlSystem, "d", false},
                {5, "y", false},
                {6, "x", false}};
  for (const auto& e : events) {
    JrnlEvent ev = Ev(e.legend, e.type);
    ev.SourceLegend = e.legend;
    ev.Groups = Members({1});
    if (e.acked) ev.AckGroups = Members({1});
    jrnl->AddEvent(r1, ev);
  }
  std::vector<int32_t> ids;
  jrnl->CollectEventIds(ids, 0, 0, nullptr, -1, true, 0, true, true, true, true, 0, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 4, 3, 2}));
  // The list is emptied between calls so that each result is seen by itself.
  ids.clear();
  jrnl->CollectEventIds(ids, 0, 0, nullptr, 6, false, 0, true, true, true, true, 1, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{4, 2, 5}));  // legends a, b, d; c acknowledged
  ids.clear();
  // Just one of the four type flags is set, and only the appearance, event 3, comes back.
  jrnl->CollectEventIds(ids, 0, 0, nullptr, 1, false, 0, false, true, false, false, 2, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{3}));
  // Collecting runs the loop hook along the way.
  EXPECT_GT(links.loop_hooks, 0);
}

TEST_F(JournalGrid, IdFloorKeepsNewerBroadcastEvents) {
  for (uint8_t d : {1, 0, 1, 1}) {
    JrnlEvent ev = Ev("e" + std::to_string(jrnl->LastId()));
    ev.Diffuse = d;
    jrnl->AddEvent(r1, ev);
  }
  std::vector<int32_t> ids;
  // The floor is id 1, so event 1 is left out although it is broadcast; event 2 is left out
  // because it is not.
  jrnl->CollectEventIds(ids, 0, 0, nullptr, 1, false, 1, true, true, true, true, 0, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{3, 4}));
}

TEST_F(JournalGrid, ComparesByColumn) {
  links.equipment_captions = {{1, "Boiler"}, {2, "Attic"}};
  // The two events pull in opposite ways: the first has the earlier date but the later status and
  // equipment caption, and the legends differ only in case.
  JrnlEvent a = Ev("b");
  a.OriginDate = 10;
  a.Equipment = 1;
  a.SourceLegend = "Pompe";
  jrnl->AddEvent(r1, a);
  JrnlEvent b = Ev("a");
  b.OriginDate = 20;
  b.Equipment = 2;
  b.SourceLegend = "pompe";
  jrnl->AddEvent(r1, b);
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 1), kCompareSmaller);
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 3), kCompareSmaller);
  // The extra 0x80 bit leaves the result for column 3 as it was and does not reverse it.
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 3 | 0x80), kCompareSmaller);
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 7), kCompareGreater);
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 10), kCompareGreater);  // Boiler after Attic
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 12), kCompareEqual);    // no class folder
  EXPECT_EQ(jrnl->CompareEvents(1, 2, 9), kCompareEqual);
  // There is no event 3, and a comparison with a missing event gives equal.
  EXPECT_EQ(jrnl->CompareEvents(1, 3, 1), kCompareEqual);
}

// ---- Texts --------------------------------------------------------------------------------

using JournalText = JournalFixture;

TEST_F(JournalText, TemplatesExpandEventFields) {
  // The record is never added to the journal: the text comes from the fields as given.
  JrnlEvent ev = Ev("ON");
  ev.EventID = 42;
  ev.OriginDate = uint32_t(EncodeSecs(2023, 5, 6, 7, 8, 9));
  ev.OriginSite = "Site";
  ev.SourceLegend = "Pump";
  ev.SourceURL = "http://st/x";
  // The id is padded with zeros to ten digits, and ^R becomes a carriage return.
  EXPECT_EQ(jrnl->FormatEventText(ev, "^1 ^6^R"),
            "0000000042 " + std::string(GetLangText(2875)) + "\r");
  EXPECT_EQ(jrnl->FormatEventText(ev, "^2|^3|^4|^5|^7|^8^L^T"),
            "06/05/2023 07:08:09|Site|Pump|ON|http://st/x|Station\n\t");
  // Type 6 has no text, so its field expands to nothing.
  ev.EventType = 6;
  EXPECT_EQ(jrnl->FormatEventText(ev, "[^6]"), "[]");
  // The sample text needs no journal or event: it joins a made-up id, legend and status without
  // separators.
  EXPECT_EQ(JrnlSampleEventText("^1^4^5"), "0000054728Ress0001ON");
}

TEST_F(JournalText, ExportListsEventsNewestFirst) {
  JrnlEvent a = Ev("ON");
  a.SourceLegend = "Pump";
  a.OriginDate = uint32_t(EncodeSecs(2023, 1, 2, 3, 4, 5));
  jrnl->AddEvent(r1, a);
  JrnlEvent b = Ev("OFF");
  // One second later than the first event, so this one must come first in the export.
  b.OriginDate = a.OriginDate + 1;
  jrnl->AddEvent(r3, b);
  // Reading the property builds the text: a heading line, then one line per event with tabs
  // between the fields.
  TBuffer* blob = jrnl->ChildBLOB(kJrnlPropExport);
  ASSERT_NE(blob, nullptr);
  const std::string head = std::string(GetLangText(57829)) + "\t" +
                           std::string(GetLangText(16161)) + "\t" + std::string(GetLangText(6981)) +
                           "\t" + std::string(GetLangText(8132));
  // The second event has no legend, which shows as two tabs in a row.
  EXPECT_EQ(blob->View(), head + "\r\n02/01/2023 03:04:06\tSite SITE1\t\tOFF\r\n" +
                              "02/01/2023 03:04:05\tStation\tPump\tON\r\n");
  TBuffer none;
  // With no event for r2 the result is false and not even the heading is written.
  EXPECT_FALSE(jrnl->ExportText(none, r2, 0, 0));
  EXPECT_EQ(none.Count(), 0u);
}

TEST_F(JournalText, ExportLineShortensLongTexts) {
  JrnlEvent ev = Ev(std::string(100, 's'));
  ev.SourceLegend = std::string(80, 'l');
  ev.OriginDate = uint32_t(EncodeSecs(2023, 1, 1, 0, 0, 0));
  // Groups 0 and 31 are the lowest and highest bits of the mask: 1 + 2147483648 = 2147483649,
  // which needs an unsigned number.
  ev.Groups = Members({0, 31});
  const std::string line = JrnlExportLine(r1, ev);
  // n = (128 - (13 + 36)) / 2 = 39: 36 characters and "..." each.
  EXPECT_EQ(line, ":brix.RESS.R1|" + std::string(36, 'l') + "...|20230101000000|" +
                      std::string(36, 's') + "...|A|2147483649");
  // The literal is split because the "a" after \x01 would otherwise be read as one more hex digit.
  // The control character is dropped and the label padded to 15 characters.
  ev.OriginSite =
      "St\x01"
      "ation";
  EXPECT_EQ(JrnlSiteLabel15(ev), "Station        ");
  // Columns are held between 0 and 20.
  EXPECT_EQ(JrnlClampColumn(-4), 0);
  EXPECT_EQ(JrnlClampColumn(33), 20);
}

}  // namespace
}  // namespace jrnl_test
