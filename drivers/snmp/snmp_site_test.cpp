// SNMP sites, addresses and trap sets in a resource tree: their defaults and
// clamps, and how a trap set takes the journal events of its members.
#include <gtest/gtest.h>

#include "drivers/snmp/snmp_ids.h"
#include "drivers/snmp/snmp_site.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/points_registry.h"
#include "resources/points/text_point.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/node_set.h"
#include "tree/values/pins.h"

// A site of another protocol, with an address class of its own.
class TTestOtherAddress : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TTestOtherAddress)

 protected:
  TTestOtherAddress() = default;
};
class TTestOtherSite : public TNodRessIESite {
  BRIXY_NOD_CLASS(TTestOtherSite)

 public:
  // Points under this site get an address of another class, so moving a point here shows whether
  // its SNMP address is replaced.
  const TNodClass& AddressClass() const override { return TTestOtherAddress::StaticClass(); }

 protected:
  TTestOtherSite() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestOtherAddress, TNodPropIEAddress)
BRIXY_NOD_CLASS_DEFINE(TTestOtherSite, TNodRessIESite)

namespace {

class SnmpSiteTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterNodClass(TNodRessIESiteSnmp::StaticClass());
    RegisterNodClass(TNodRessIESiteTrapSnmp::StaticClass());
    RegisterNodClass(TNodRessIEString::StaticClass());
    RessFixture::SetUp();
  }

  TNodRessString* NewText() {
    auto* text =
        NodCast<TNodRessString>(folder->CreateRessource(TNodRessString::StaticClass(), nullptr));
    Set(text, kRessPropJrnl, 1);  // its texts go to the journal
    return text;
  }
  // A new text makes one journal event of its resource.
  void Say(TNodRessString* text, std::string_view what) {
    text->InLink()->SetText(what);
    // The second gives the trap sets in the tree a chance to scan, so an event can be pending by
    // the time Say returns.
    Seconds(1);
  }
  // The first scan places the cursor and returns without taking an event. A test that makes its
  // set here starts with that behind it, and later events are picked up as they come.
  TNodRessIESiteTrapSnmp* NewTrapSet() {
    auto* set = NodCast<TNodRessIESiteTrapSnmp>(
        folder->CreateRessource(TNodRessIESiteTrapSnmp::StaticClass(), nullptr));
    Seconds(1);  // its first run places the journal cursor
    return set;
  }
};

TEST_F(SnmpSiteTest, NewSiteHasTheDefaultsAndClampsItsVersion) {
  auto* site = NodCast<TNodRessIESiteSnmp>(
      folder->CreateRessource(TNodRessIESiteSnmp::StaticClass(), nullptr));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Pooling(), 10);
  EXPECT_EQ(site->Version(), 0);
  EXPECT_EQ(site->CommunityR(), "tundra");
  EXPECT_EQ(site->CommunityW(), "harvest");
  Set(site, kSnmpSitePropVersion, 3);
  EXPECT_EQ(site->Version(), 2);
  // The points take the SNMP address; a new OID ends a walk under way.
  auto* point =
      NodCast<TNodRessIEInteger>(folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
  TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
  ASSERT_NE(address, nullptr);
  address->SetAddressText("1.3.6.1.2.1.2.2.1.2");
  // 12 lies above the range 0 to 9 and is stored as 9, which is also the table kind.
  address->SetKind(12);
  EXPECT_EQ(address->Kind(), 9);
  EXPECT_TRUE(address->IsTable());
  // Puts a walk under way at its first row. Setting a different OID next has to end it, or the
  // walk would go on from a place under the old one.
  address->SetNextOid("1.3.6.1.2.1.2.2.1.2.1");
  address->SetAddressText("1.3.6.1.2.1.2.2.1.3");
  EXPECT_EQ(address->NextOid(), "");
  TVODRecord rec;
  ASSERT_TRUE(point->PropertyNode(kIEPropAddress)->GetValue(rec));
  EXPECT_EQ(ValueAsText(rec), "1.3.6.1.2.1.2.2.1.3");
}

TEST_F(SnmpSiteTest, SiteAsksEveryPointForAnImportOncePerPeriod) {
  auto* site = NodCast<TNodRessIESiteSnmp>(
      folder->CreateRessource(TNodRessIESiteSnmp::StaticClass(), nullptr));
  auto* point =
      NodCast<TNodRessIEInteger>(folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
  site->SetPooling(3);
  // next_poll_ starts at 0, so the first second is enough for a poll. If that poll falls at uptime
  // t, the next one is due at t + 3: the check one second later finds nothing, and three seconds
  // after that, at t + 4, a new import is pending.
  Seconds(1);
  uint16_t first = 0;
  ASSERT_TRUE(point->ImportPending(first));
  ASSERT_TRUE(site->PollFlag());
  // Plays the part of the driver: the site does not lower the flag itself, so without this the
  // last check would pass on the old flag.
  site->ClearPollFlag();
  ASSERT_TRUE(point->StoreImportInt(5, first));
  // Storing under the number got from ImportPending closes the request, so an import found pending
  // later comes from a new poll.
  ASSERT_FALSE(point->ImportPending(first));
  Seconds(1);
  uint16_t number = 0;
  EXPECT_FALSE(point->ImportPending(number)) << "not before the period is over";
  Seconds(3);
  EXPECT_TRUE(point->ImportPending(number));
  EXPECT_NE(number, first);
  EXPECT_TRUE(site->PollFlag());
}

TEST_F(SnmpSiteTest, TrapSetTakesTheEventsOfItsMembersOneAtATime) {
  TNodRessString* member = NewText();
  TNodRessString* other = NewText();
  TNodRessString* second = NewText();
  TNodRessIESiteTrapSnmp* set = NewTrapSet();
  ASSERT_NE(set->SetList(), nullptr);
  set->SetList()->AddMember(member);
  set->SetList()->AddMember(second);

  Say(other, "not ours");
  EXPECT_EQ(Events(other), ".") << "a text makes a pulse event";
  EXPECT_FALSE(set->TrapPending());
  EXPECT_EQ(set->CountIndex(), 0) << "an event of another resource counts nothing";

  Say(member, "one");
  // By now the event of the first text is pending, which stops the scan, so this one stays in the
  // journal and the count stays at 1.
  Say(second, "two");
  ASSERT_TRUE(set->TrapPending());
  EXPECT_EQ(set->CountIndex(), 1) << "one event at a time";
  int32_t index = 0;
  EXPECT_EQ(set->TakeTrap(index), member);
  EXPECT_EQ(index, 1);
  Seconds(1);
  ASSERT_TRUE(set->TrapPending());
  EXPECT_EQ(set->TakeTrap(index), second);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(set->CountIndex(), 2);

  // Removing the first member renumbers the second.
  set->SetList()->RemoveMember(member);
  EXPECT_EQ(set->MemberIndex(second), 1);
}

TEST_F(SnmpSiteTest, HeldTrapSetSendsTheHeldEventsAfterwards) {
  TNodRessString* member = NewText();
  TNodRessIESiteTrapSnmp* set = NewTrapSet();
  set->SetList()->AddMember(member);
  auto* hold = NodCast<TNodPropIOInBoolean>(set->PropertyNode(kSnmpTrapPropHold));
  ASSERT_NE(hold, nullptr);
  TVODRecord on;
  MakeValueBoolean(on, true);
  hold->SetValue(on);
  // Both events are written while hold is true. The cursor does not move in that time, so neither
  // is lost.
  Say(member, "a");
  Say(member, "b");
  EXPECT_FALSE(set->TrapPending());
  TVODRecord off;
  MakeValueBoolean(off, false);
  hold->SetValue(off);
  // Once released, the set takes the two events in journal order, one per TakeTrap. They come from
  // the same member, yet each counts, so the count ends at 2.
  Seconds(1);
  int32_t index = 0;
  EXPECT_EQ(set->TakeTrap(index), member);
  Seconds(1);
  EXPECT_EQ(set->TakeTrap(index), member);
  Seconds(1);
  EXPECT_FALSE(set->TrapPending());
  EXPECT_EQ(set->CountIndex(), 2);
}

TEST_F(SnmpSiteTest, EventsBeforeTheSetStartedAreNotLost) {
  TNodRessString* member = NewText();
  Say(member, "early");
  auto* set = NodCast<TNodRessIESiteTrapSnmp>(
      folder->CreateRessource(TNodRessIESiteTrapSnmp::StaticClass(), nullptr));
  // The member joins before time moves on, because a scan that passes an event of a resource
  // outside the set does not come back to it. TakeTrap succeeds only after two scans: the first
  // places the cursor just before the oldest event, the next takes that event.
  set->SetList()->AddMember(member);
  Seconds(1);
  int32_t index = 0;
  EXPECT_EQ(set->TakeTrap(index), member) << "the oldest event since the start is included";
}

TEST_F(SnmpSiteTest, MibTextNamesEveryMemberByItsPlace) {
  TNodRessString* first = NewText();
  TNodRessString* second = NewText();
  auto* set = NodCast<TNodRessIESiteTrapSnmp>(
      folder->CreateRessource(TNodRessIESiteTrapSnmp::StaticClass(), nullptr));
  ASSERT_TRUE(set->Rename("TS1"));
  // This id and the place in the list form the end of the trap OIDs, so the second member shows up
  // as .4.2 below.
  set->SetTrapId(4);
  set->SetList()->AddMember(first);
  set->SetList()->AddMember(second);
  // 725846400 seconds are 8401 days of 86400, which is 23 years with 6 leap days, so kernel
  // seconds count from 2000-01-01.
  const std::string mib = SnmpTrapSetMib(*set, 725846400);  // 2023-01-01 00:00:00
  const std::string e = std::to_string(kSnmpEnterprise);
  // The searched text is 17 characters long: 11 up to the closing brace, 2 for CR LF and 4 for END
  // with its LF. Finding it at size minus 17 means that it closes the MIB.
  EXPECT_EQ(mib.rfind("::= {TS1 2}\r\nEND\n"), mib.size() - 17) << mib;
  for (const std::string& line :
       {std::string("VUMO-MIB DEFINITIONS ::= BEGIN\n"), std::string("TS1 MODULE-IDENTITY\n"),
        std::string("LAST-UPDATED \"202301010000Z\"\n"), std::string("::= { vumo 4 }\n"),
        "::= { private 1 " + e + " }\n\n", first->GetName().Str() + " OBJECT-TYPE\n",
        std::string("SYNTAX  OctetString (SIZE (0..255))\n"), "--1.3.6.1.4.1." + e + ".4.2\n"}) {
    EXPECT_NE(mib.find(line), std::string::npos) << line << mib;
  }
  EXPECT_EQ(mib.find("\r\n"), mib.find("::= {TS1 1}") + 11) << "only the members end in CR LF";
}

}  // namespace

namespace {

class SiteButtonsTest : public SnmpSiteTest {};

TEST_F(SiteButtonsTest, ResetStatisticsAndDeleteInvalidPointsActOnDirectChildrenOnly) {
  auto* site = NodCast<TNodRessIESiteSnmp>(
      folder->CreateRessource(TNodRessIESiteSnmp::StaticClass(), nullptr));
  auto* kept = NodCast<TNodRessIEInteger>(
      folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
  auto* gone = NodCast<TNodRessIEInteger>(
      folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
  auto* sub = folder->CreateFolder(site);
  auto* inner = NodCast<TNodRessIEInteger>(
      folder->CreateRessource(TNodRessIEInteger::StaticClass(), sub));
  Seconds(1);
  site->ExchangeDone();
  uint16_t n = 0;
  // The site's first poll has opened an import request on its points. ImportPending puts the
  // number of that request in n, and StoreImportInt answers the request under it.
  kept->ImportPending(n);
  kept->StoreImportInt(5, n);
  kept->ImportFailed();
  kept->RequestExport();
  kept->ExportDone(1);
  ASSERT_EQ(kept->ImportCount(), 1);
  site->ResetStatistics();
  EXPECT_EQ(site->CountExchange(), 0);
  EXPECT_EQ(kept->ImportCount(), 0);
  EXPECT_EQ(kept->ImportErrors(), 0);
  EXPECT_EQ(kept->ExportCount(), 1) << "export counts stay";

  TVODRecord off;
  MakeValueBoolean(off, false);
  gone->SetValue(off);
  // inner gets the same false value as gone, so only its place in a sub-folder can explain why it
  // stays.
  inner->SetValue(off);
  // The name is copied first, because gone must not be used after the delete; the check then looks
  // it up by name.
  const std::string gone_name = gone->GetName().Str();
  site->DeleteInvalidPoints();
  EXPECT_EQ(site->ChildByName(gone_name), nullptr);
  EXPECT_NE(kept->Parent(), nullptr);
  EXPECT_EQ(inner->Parent(), sub) << "points in sub-folders stay";
}

// A point made anywhere and moved under a site has the site's address at
// once, with no restart: moved alone or inside a folder, from another kind
// of site (whose address it drops), and back after a stay outside any site
// (its OID kept). A pending point takes its pending state along.
TEST_F(SnmpSiteTest, PointsMovedUnderASiteTakeItsAddressAtOnce) {
  auto* site = NodCast<TNodRessIESiteSnmp>(
      folder->CreateRessource(TNodRessIESiteSnmp::StaticClass(), nullptr));
  auto* other = NodCast<TTestOtherSite>(
      folder->CreateRessource(TTestOtherSite::StaticClass(), nullptr));
  ASSERT_NE(site, nullptr);
  ASSERT_NE(other, nullptr);
  auto* alone =
      NodCast<TNodRessIEReal>(folder->CreateRessource(TNodRessIEReal::StaticClass(), nullptr));
  // The folder starts outside any site with its point inside, so the later move is of the parent
  // and not of the point itself.
  auto* sub = folder->CreateFolder(nullptr);
  auto* inside =
      NodCast<TNodRessIEString>(folder->CreateRessource(TNodRessIEString::StaticClass(), sub));
  ASSERT_NE(alone, nullptr);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(alone->AddressProperty(), nullptr) << "no site, no address";
  EXPECT_EQ(alone->Site(), nullptr);

  ASSERT_TRUE(alone->MoveToParent(site, false, {}));
  ASSERT_TRUE(sub->MoveToParent(site, false, {}));
  for (TNodRessImportExport_* point : {static_cast<TNodRessImportExport_*>(alone),
                                       static_cast<TNodRessImportExport_*>(inside)}) {
    SCOPED_TRACE(point->GetName().Str());
    EXPECT_EQ(point->Site(), site);
    TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
    ASSERT_NE(address, nullptr);
    // The typed accessor and the generic lookup have to give the same node, or an edit through one
    // would not reach the other.
    EXPECT_EQ(point->PropertyNode(kIEPropAddress), address);
    // Its fields are there to be set: Kind and OID.
    EXPECT_NE(address->PropertyNode(kSnmpAddrPropKind), nullptr);
    EXPECT_NE(address->PropertyNode(kSnmpAddrPropOid), nullptr);
  }
  SnmpAddressOf(alone)->SetAddressText("1.3.6.1.2.1.1.3.0");

  // Out of any site and back: the OID stays.
  ASSERT_TRUE(alone->MoveToParent(folder, false, {}));
  EXPECT_EQ(alone->Site(), nullptr);
  ASSERT_TRUE(alone->MoveToParent(site, false, {}));
  ASSERT_NE(SnmpAddressOf(alone), nullptr);
  EXPECT_EQ(SnmpAddressOf(alone)->Oid(), "1.3.6.1.2.1.1.3.0");

  // Under a site of another kind the SNMP address gives way to its own.
  ASSERT_TRUE(inside->MoveToParent(other, false, {}));
  EXPECT_EQ(inside->Site(), other);
  EXPECT_EQ(SnmpAddressOf(inside), nullptr);
  EXPECT_NE(NodCast<TTestOtherAddress>(inside->AddressProperty()), nullptr);
  EXPECT_EQ(inside->AddressProperty(), inside->PropertyNode(kIEPropAddress));

  // A pending point leaves its old site in sync and makes the new one wait.
  Seconds(1);
  alone->RequestImport();
  Seconds(1);
  // These two checks make sure that a pending state exists before the move; without them the check
  // on site afterwards could pass without proving anything.
  ASSERT_TRUE(alone->Synchro());
  ASSERT_TRUE(site->Synchro());
  ASSERT_TRUE(alone->MoveToParent(other, false, {}));
  EXPECT_FALSE(site->Synchro());
  EXPECT_TRUE(other->Synchro());
}

}  // namespace
