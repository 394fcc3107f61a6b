/*
 * Runs zones in a node tree built by the groups fixture and checks their refresh, captions, count,
 * links and text exchange. The refresh tests set fields of a fake resource, call Second() to run
 * the once-a-second refresh and compare the result as one text. A change to a resource needs a
 * Second() before it shows, because flags and state are stored by the refresh alone. Pass() is
 * called where links must run before they carry values.
 */
#include "tree/groups/zone.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "tree/groups/groups_test_fixture.h"

namespace groups_test {
namespace {

class Zones : public GroupsFixture {
 protected:
  TNodAttribZone* NewZone(std::string_view name, TNod* parent = nullptr) {
    return NodCast<TNodAttribZone>(
        (parent != nullptr ? parent : Folder())->AddChild(TNodAttribZone::StaticClass(), name, true));
  }
  TNodFolderAttribZone* Folder() const { return TNodFolderAttribZone::Instance(); }
  // Alarm, AlarmTop, AlarmIS, AlarmOS and StatusID as one text.
  static std::string Flags(TNodAttribZone* z) {
    // Gives texts such as 1010/1: Alarm and AlarmIS set, state 1. The loop needs the four flag
    // properties to have consecutive indexes.
    std::string s;
    for (int32_t index = kZonePropAlarm; index <= kZonePropAlarmOS; ++index) {
      s += z->ChildBoolean(index) ? '1' : '0';
    }
    return s + "/" + std::to_string(z->ChildSmall(kZonePropStatusID));
  }
};

TEST_F(Zones, AlarmsOfResourcesMakeTheZoneState) {
  TNodAttribZone* zone = NewZone("Z1");
  TFakeRess* r = NewRess("R1");
  r->SetZone(zone);
  Second();
  EXPECT_EQ(Flags(zone), "0000/0");
  r->zone_alarm = true;
  Second();
  EXPECT_EQ(Flags(zone), "1010/1");
  EXPECT_EQ(zone->LabelID(), kTextZoneStates[1]);
  r->zone_alarm = false;
  Second();
  EXPECT_EQ(Flags(zone), "1000/3");  // Alarm held while in service
  // Out of service, the next refresh drops the held Alarm, and with no alarm present the state is
  // 4.
  zone->SetBoolean(false);
  Second();
  EXPECT_EQ(Flags(zone), "0000/4");
  r->zone_alarm = true;
  Second();
  EXPECT_EQ(Flags(zone), "0001/5");
  // Back in service, Alarm starts false and follows the present alarm.
  r->zone_alarm = false;
  zone->SetBoolean(true);
  Second();
  EXPECT_EQ(Flags(zone), "0000/0");
}

TEST_F(Zones, OnlyResourcesWatchingTheirZoneCount) {
  TNodAttribZone* zone = NewZone("Z1");
  TFakeRess* r = NewRess("R1");
  r->SetZone(zone);
  r->SetChildBoolean(kRessPropWZone, false);
  r->zone_alarm = true;
  r->new_event = true;
  Second();
  EXPECT_EQ(Flags(zone), "0000/0");
  // With WZone off the resource is skipped before its latch is read, so the event stays pending.
  EXPECT_EQ(r->takes, 0);
  // Any other subscriber of the zone is no resource and counts neither.
  TNod* other = root->AddChild(TNodAliasBoolean::StaticClass(), "Watcher", true);
  static_cast<TNodAliasBoolean*>(other)->Link()->SetTargetPath(zone->FullPath());
  Second();
  EXPECT_EQ(Flags(zone), "0000/0");
}

TEST_F(Zones, NewAlarmShowsAlarmTopForOneRefresh) {
  TNodAttribZone* zone = NewZone("Z1");
  TFakeRess* a = NewRess("R1");
  TFakeRess* b = NewRess("R2");
  a->SetZone(zone);
  b->SetZone(zone);
  // Both latches are set before one refresh. The scan meets R1 first, which settles AlarmTop, and
  // leaves R2's latch for the second refresh, so AlarmTop falls only at the third.
  a->new_event = true;
  b->new_event = true;
  Second();
  EXPECT_TRUE(zone->AlarmTop());
  // The second latch was not read: it shows at the next refresh.
  EXPECT_TRUE(b->new_event);
  Second();
  EXPECT_TRUE(zone->AlarmTop());
  EXPECT_FALSE(b->new_event);
  Second();
  EXPECT_FALSE(zone->AlarmTop());
}

TEST_F(Zones, SubZonesPassTheirAlarmsUp) {
  TNodAttribZone* site = NewZone("Site");
  TNodAttribZone* floor = NewZone("Floor", site);
  TFakeRess* r = NewRess("R1");
  r->SetZone(floor);
  r->zone_alarm = true;
  Second();
  EXPECT_EQ(Flags(floor), "1010/1");
  EXPECT_EQ(Flags(site), "1010/1");
  // A new alarm below counts as an alarm of the parent too.
  r->zone_alarm = false;
  r->new_event = true;
  Second();
  // The floor has a new event but no present alarm: AlarmTop is set, AlarmIS is clear and the held
  // Alarm gives state 3. The site takes the event as an alarm too, so its AlarmIS is set and its
  // state is 1.
  EXPECT_EQ(Flags(floor), "1100/3");
  EXPECT_EQ(Flags(site), "1110/1");
}

TEST_F(Zones, CaptionsFollowTheNesting) {
  TNodAttribZone* building = NewZone("B1");
  TNodAttribZone* floor = NewZone("F1", building);
  EXPECT_EQ(building->ChildText(kZonePropTitle), "B1");  // the name on create
  building->SetCaption("Building");
  floor->SetCaption("Floor");
  EXPECT_EQ(floor->GetCaption(), "Building > Floor");
  // An empty title falls back to the full path, which the floor's caption then takes over as its
  // prefix.
  building->SetCaption("");
  EXPECT_EQ(building->GetCaption(), building->FullPath());
  EXPECT_EQ(floor->PropertyCaption(kZonePropAlarm), building->FullPath() + " > Floor.Alarm");
  EXPECT_EQ(floor->ClassID(), kClassIdAttribZone);
}

TEST_F(Zones, FolderCountsItsZones) {
  EXPECT_EQ(Folder()->ZoneCount(), 0);
  TNodAttribZone* a = NewZone("A");
  NewZone("B", a);
  EXPECT_EQ(Folder()->AsLong(), 2);
  // Freeing A also frees B below it, and each release lowers the count, from 2 to 0.
  TNod::Free(a);
  EXPECT_EQ(Folder()->ZoneCount(), 0);
  EXPECT_EQ(Folder()->GetCaption(), GetLangText(kTextZones));
}

TEST_F(Zones, KeysOfAZoneAreCancelledOnRequestAndWhenItGoes) {
  TFakeZoneKeys keys;
  TServiceGuard<TZoneKeys> guard(SetZoneKeys, ZoneKeys, &keys);
  const std::vector<TNodAttribZone*>& cancelled = keys.cancelled;
  TNodAttribZone* zone = NewZone("Z1");
  TNod* trigger = root->AddChild(TNodVarBoolean::StaticClass(), "Trigger", true);
  static_cast<TNodAliasBoolean*>(zone->PropertyNode(kZonePropCancelKey))
      ->Link()
      ->SetTargetPath(trigger->FullPath());
  Pass();  // a link passes values on once it has run
  trigger->SetBoolean(true);
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0], zone);
  // Falling back to false cancels nothing, so the count stays at 1 until freeing the zone adds the
  // second entry.
  trigger->SetBoolean(false);
  EXPECT_EQ(cancelled.size(), 1u);
  TNod::Free(zone);
  EXPECT_EQ(cancelled.size(), 2u);
}

TEST_F(Zones, ServiceLinksMakeSubZonesFollowTheirParent) {
  TNodAttribZone* site = NewZone("Site");
  TNodAttribZone* floor = NewZone("Floor", site);
  TNodAttribZone* room = NewZone("Room", floor);
  TNodAttribZone::SetServiceLinks(site, false);
  EXPECT_EQ(site->Link()->Target(), nullptr);  // the folder is no zone
  EXPECT_EQ(floor->Link()->Target(), site);
  EXPECT_EQ(room->Link()->Target(), floor);
  Pass();
  site->SetBoolean(false);
  EXPECT_FALSE(floor->InService());
  EXPECT_FALSE(room->InService());
  // Empties the floor's own link along with the room's. The floor then keeps its last value,
  // false, when the site returns to service.
  TNodAttribZone::SetServiceLinks(floor, true);
  EXPECT_EQ(floor->Link()->Target(), nullptr);
  EXPECT_EQ(room->Link()->Target(), nullptr);
  site->SetBoolean(true);
  EXPECT_FALSE(floor->InService());
}

TEST_F(Zones, PathsMakeMissingZones) {
  TNodAttribZone* z = ZoneByPath(Folder(), "North.Hall.Door 1");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->PathBetween(Folder(), false), "North.Hall.Door_1");
  EXPECT_EQ(z->State(), kNodRunning);
  EXPECT_EQ(ZoneByPath(Folder(), "north.hall.DOOR_1"), z);
  EXPECT_EQ(ZoneByPath(Folder(), "North..X"), nullptr);
  EXPECT_EQ(ZoneByPath(Folder(), ""), nullptr);
  // A zone's properties are no place for zones.
  EXPECT_EQ(ZoneByPath(Folder(), "North.Link.X"), nullptr);
  EXPECT_EQ(ZoneByPath(Folder(), "North.Title"), nullptr);
  // North, Hall and Door_1. The refused paths added none, as each failed at an empty part or at a
  // child that is no zone.
  EXPECT_EQ(Folder()->ZoneCount(), 3);
}

TEST_F(Zones, TextsGoOutAndComeIn) {
  TNodAttribZone* north = ZoneByPath(Folder(), "North");
  ZoneByPath(Folder(), "North.Hall")->SetCaption("Main hall");
  ZoneByPath(Folder(), "South")->SetBoolean(false);
  TBuffer text;
  ASSERT_TRUE(ZonesToText(Folder(), nullptr, &text));
  EXPECT_EQ(text.View(),
            "True\tNorth\tNorth\t\rTrue\tMain hall\tNorth.Hall\t\rFalse\tSouth\tSouth\t\r");
  // From a zone: its own subtree, paths below it.
  ASSERT_TRUE(ZonesToText(Folder(), north, &text));
  EXPECT_EQ(text.View(), "True\tMain hall\tHall\t\r");
  // Fewer zones: those missing go.
  text.Clear();
  // The LF after the first CR lands in the second line's value field and is stripped there. North
  // is changed in place, so its pointer stays valid. East is made on the way to East.Gate, which
  // brings the count to 3.
  text.AppendStr("False\tNorth side\tNorth\t\r\nTrue\tEast\tEast.Gate\t\r");
  ASSERT_TRUE(ZonesFromText(Folder(), nullptr, &text));
  EXPECT_EQ(Folder()->FindByPath(".South"), nullptr);
  EXPECT_EQ(Folder()->FindByPath(".North.Hall"), nullptr);
  EXPECT_FALSE(north->InService());
  EXPECT_EQ(north->Title(), "North side");
  ASSERT_NE(Folder()->FindByPath(".East.Gate"), nullptr);
  EXPECT_EQ(Folder()->ZoneCount(), 3);
}

TEST_F(Zones, ImportThatAppliesNothingFreesNothing) {
  ZoneByPath(Folder(), "North");
  TBuffer text;
  // North is marked for removal when the import begins, but as no line applies, the sweep is
  // skipped and it stays.
  text.AppendStr("True\tx\t\t\rTrue\tEast\tEast\t\r");  // ends at the empty path
  EXPECT_FALSE(ZonesFromText(Folder(), nullptr, &text));
  EXPECT_NE(Folder()->FindByPath(".North"), nullptr);
  EXPECT_EQ(Folder()->FindByPath(".East"), nullptr);
  EXPECT_FALSE(ZonesFromText(Folder(), nullptr, nullptr));
  EXPECT_FALSE(ZonesToText(Folder(), nullptr, nullptr));
}

TEST_F(Zones, ZonesSurviveTheStructureFile) {
  TNodAttribZone* site = ZoneByPath(Folder(), "Site");
  TNodAttribZone* floor = ZoneByPath(Folder(), "Site.Floor");
  floor->SetCaption("First floor");
  TNodAttribZone::SetServiceLinks(site, false);
  site->SetBoolean(false);
  std::unique_ptr<TVOD> stream = Save(attrib);
  // Destroys the whole tree, so site and floor must not be used from here on. The count of 0 after
  // Build shows that a new folder has taken the old one's place.
  root.reset();
  Build();
  EXPECT_EQ(Folder()->ZoneCount(), 0);
  Load(attrib, *stream);
  // The loaded links must run before the floor takes its parent's value.
  for (int i = 0; i < 3; ++i) Pass();
  auto* loaded = NodCast<TNodAttribZone>(Folder()->FindByPath(".Site.Floor"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Title(), "First floor");
  EXPECT_EQ(Folder()->ZoneCount(), 2);
  EXPECT_EQ(loaded->Link()->Target(), loaded->Parent());
  EXPECT_FALSE(loaded->InService());  // follows its parent again
}

}  // namespace
}  // namespace groups_test
