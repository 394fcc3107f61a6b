// Remote units as resources: a caller's first exchange makes the unit in
// the unit folder, the unit's settings and points travel with the
// structure file and a reloaded unit answers the same caller, the
// identifier is one per station, and the witness follows the watch delay.
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_registry.h"
#include "services/vep/vep_unit_nodes.h"

#include <string>

#include <gtest/gtest.h>

#include "kernel/lib/number_text.h"
#include "kernel/lib/vod.h"
#include "resources/ress_test_fixture.h"
#include "services/vep/vdc_nodes.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_test_support.h"
#include "tree/core/node_stream.h"
#include "tree/values/pins.h"

namespace {

using vep_test::BirthArg;
using vep_test::kCommandable;
using vep_test::kVid;
using vep_test::Record;

class VepUnitNodes : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVdcNodeClasses();
    RegisterVepUnitNodeClasses();
    RegisterVepPointNodeClasses();
    RegisterSchedulesPlanningClasses();
    RessFixture::SetUp();
    AddServer();
  }

  void AddServer() {
    server = NodCast<TNodVDC_Server>(brix->AddChild(TNodVDC_Server::StaticClass(), "VDCServer", true));
    ASSERT_NE(server, nullptr);
    server->SetBoolean(true);
    Pass(200);
    ASSERT_TRUE(server->Ready());
  }

  bool Post(const std::string& body, std::string* reply = nullptr) {
    TBuffer out;
    const bool sent = server->Server().Serve(body, uint32_t(UptimeSecs()), UTCNow(), out);
    if (reply != nullptr) *reply = std::string(out.View());
    return sent;
  }
  static std::string Vid(uint32_t vid, std::string_view data = "SoftName=Unit\tIdentity=Boiler room\t") {
    return Record("ID1", "VID", "20261227120000|", BirthArg(vid), data);
  }
  static std::string Ptpar(std::string_view name, uint32_t code,
                           std::string_view lines = "Label\r\r\r\r0\r0\t\t\t-30|50|1|C\t\r") {
    return Record("P", "PTPAR", "", std::string(name) + "|" + std::to_string(code) + "|S1", lines);
  }
  static std::string Ptval(std::string_view name, std::string_view key, std::string_view line,
                           std::string_view stamp = "S1") {
    return Record("V", "PTVAL", "",
                  std::string(name) + "|" + std::string(stamp) + "|" + std::string(key), line);
  }
  // The point node of that name below the unit; nil when none.
  static TNodRessPTS* PointNode(TNod* unit, std::string_view name) {
    for (TNod* n = unit->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (n->GetName().View() == name) return NodCast<TNodRessPTS>(n);
    }
    return nullptr;
  }

  static TVODRecord Value(TNod* node) {
    TVODRecord rec;
    if (node != nullptr) node->GetValue(rec);
    return rec;
  }

  TNodRessVEPUTL* Unit(uint32_t vid) {
    TNodRessVEPFolder* folder = TNodRessVEPFolder::Station();
    return folder == nullptr ? nullptr : folder->FindUnit(vid);
  }

  TNodVDC_Server* server = nullptr;
};

TEST_F(VepUnitNodes, ACallersFirstExchangeMakesTheUnitInTheUnitFolder) {
  EXPECT_EQ(TNodRessVEPFolder::Station(), nullptr);
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Temp", 2)));
  TNodRessVEPFolder* units = TNodRessVEPFolder::Station();
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->Parent(), folder);
  EXPECT_EQ(units->Value(), "Dossier d'UTL VEP");
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Parent(), units);
  EXPECT_EQ(&unit->Unit(), server->Server().FindUnit(kVid));
  EXPECT_EQ(units->UnitCount(), 1u);
  EXPECT_TRUE(unit->MadeByCaller());
  ASSERT_EQ(unit->Unit().Points().size(), 1u);
  Seconds(1);
  // The unit named itself; the resource follows.
  EXPECT_EQ(unit->Title(), "Boiler room");
  EXPECT_EQ(Text(unit, kUtlPropVID), SerialToText(kVid));
  EXPECT_EQ(Text(unit, kUtlPropCountExchange), "1");
  EXPECT_EQ(Text(unit, kUtlPropSoftName), "Unit");
  EXPECT_EQ(Text(unit, kUtlPropDateExchange).size(), 14u);
  EXPECT_EQ(unit->ValueText(), "Connect\xE9");
  // A second exchange finds the same resource.
  ASSERT_TRUE(Post(Vid(kVid)));
  EXPECT_EQ(units->UnitCount(), 1u);
  EXPECT_EQ(Text(unit, kUtlPropCountExchange), "2");
  // Listed on the server's page as made by a caller, and removed from there.
  ASSERT_EQ(server->Server().UnitsMadeByCallers().size(), 1u);
  EXPECT_TRUE(server->Server().RemoveUnit(kVid));
  EXPECT_EQ(Unit(kVid), nullptr);
  EXPECT_EQ(units->UnitCount(), 0u);
}

TEST_F(VepUnitNodes, TheUnitAndItsSettingsComeBackFromTheStructureFile) {
  ASSERT_TRUE(Post(Vid(kVid)));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  Set(unit, kUtlPropWDDelay, 3600);
  SetText(unit, kUtlPropGFileName, "Offer.bin");
  SetText(unit, kRessPropTitle, "Pump house");
  EXPECT_EQ(unit->Unit().Title(), "Pump house");

  // The resource folder's contents go to the structure file; its standard
  // nodes (the folder itself, the server) are made again at start.
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(folder->WriteRecords(stream, true));
  root->SetSaving(false);
  const std::string saved(stream.View());
  root.reset();
  EXPECT_EQ(TNodRessVEPFolder::Station(), nullptr);

  Build();
  TVOD in(0, 1 << 20);
  in.AppendStr(saved);
  root->SetLoading(true);
  ASSERT_TRUE(folder->LoadFromStream(in));
  root->SetLoading(false);
  Seconds(1);
  AddServer();
  TNodRessVEPUTL* loaded = Unit(kVid);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Unit().WatchDelay(), 3600u);
  EXPECT_EQ(loaded->Unit().Offer.Name(), "Offer.bin");
  EXPECT_EQ(loaded->Title(), "Pump house");
  EXPECT_EQ(loaded->Unit().Title(), "Pump house");
  // The same caller reaches the reloaded unit; no second one is made.
  ASSERT_TRUE(Post(Vid(kVid, "SoftName=Unit\t")));
  EXPECT_EQ(server->Server().FindUnit(kVid), &loaded->Unit());
  EXPECT_EQ(TNodRessVEPFolder::Station()->UnitCount(), 1u);
  EXPECT_EQ(loaded->Unit().CountExchange(), 1u);
}

TEST_F(VepUnitNodes, AnIdentifierBelongsToOneUnitAndOnlyInsideTheUnitFolder) {
  ASSERT_TRUE(Post(Vid(kVid)));
  ASSERT_TRUE(Post(Vid(kVid + 1)));
  TNodRessVEPUTL* second = Unit(kVid + 1);
  ASSERT_NE(second, nullptr);
  struct Case {
    std::string text;
    std::string after;
  } cases[] = {
      {SerialToText(kVid), SerialToText(kVid + 1)},      // held by the first
      {SerialToText(kVid + 7), SerialToText(kVid + 7)},  // free
      {"0", SerialToText(0)},                            // none: always taken
  };
  for (const Case& c : cases) {
    SetText(second, kUtlPropVID, c.text);
    EXPECT_EQ(Text(second, kUtlPropVID), c.after) << c.text;
  }
  EXPECT_EQ(server->Server().FindUnit(kVid + 1), nullptr);
  // Outside a unit folder no identifier is taken.
  auto* loose = NodCast<TNodRessVEPUTL>(folder->AddChild(TNodRessVEPUTL::StaticClass(),
                                                                "Loose", true));
  ASSERT_NE(loose, nullptr);
  SetText(loose, kUtlPropVID, SerialToText(kVid + 9));
  EXPECT_EQ(loose->VID(), 0u);
}

// A unit resource found outside the station's unit folder (pasted, loaded
// from an older structure file) goes into it at its first cycle: the folder
// is made when there is none, and a unit of a second folder moves too,
// renamed when the name is taken. There it may take an identifier.
TEST_F(VepUnitNodes, AUnitOutsideTheUnitFolderGoesIntoItAtStart) {
  ASSERT_EQ(TNodRessVEPFolder::Station(), nullptr);
  auto* loose = NodCast<TNodRessVEPUTL>(folder->AddChild(TNodRessVEPUTL::StaticClass(),
                                                         "Boiler", true));
  ASSERT_NE(loose, nullptr);
  Seconds(2);
  TNodRessVEPFolder* station = TNodRessVEPFolder::Station();
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(loose->Parent(), station);
  SetText(loose, kUtlPropVID, SerialToText(kVid + 9));
  EXPECT_EQ(loose->VID(), kVid + 9);

  auto* other = NodCast<TNodRessVEPFolder>(
      folder->AddChild(TNodRessVEPFolder::StaticClass(), "Other", true));
  ASSERT_NE(other, nullptr);
  auto* second = NodCast<TNodRessVEPUTL>(other->AddChild(TNodRessVEPUTL::StaticClass(),
                                                         "Boiler", true));
  ASSERT_NE(second, nullptr);
  Seconds(2);
  EXPECT_EQ(TNodRessVEPFolder::Station(), station);
  EXPECT_EQ(second->Parent(), station);
  EXPECT_NE(second->GetName().View(), "Boiler");
  EXPECT_EQ(loose->GetName().View(), "Boiler");
  EXPECT_EQ(station->UnitCount(), 2u);
}

TEST_F(VepUnitNodes, TheWitnessRisesWhenTheUnitStaysSilentPastItsDelay) {
  ASSERT_TRUE(Post(Vid(kVid)));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  struct Case {
    int32_t delay;
    int silent;
    bool witness;
  } cases[] = {{60, 30, false}, {60, 61, true}, {0, 61, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Post(Vid(kVid)));
    Set(unit, kUtlPropWDDelay, c.delay);
    Seconds(c.silent);
    EXPECT_EQ(unit->Witness(), c.witness) << c.delay << " " << c.silent;
    EXPECT_EQ(unit->ValueText(), c.witness ? "D\xE9" "connect\xE9" : "Connect\xE9");
  }
  // Clamped to a week.
  Set(unit, kUtlPropWDDelay, 999999);
  EXPECT_EQ(Text(unit, kUtlPropWDDelay), "604800");
}

// Switched off, the unit takes no record: the final reply has no current
// unit to speak for.
TEST_F(VepUnitNodes, AnInactiveUnitTakesNoRecord) {
  ASSERT_TRUE(Post(Vid(kVid)));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  unit->SetBoolean(false);
  Seconds(1);
  std::string reply;
  Post(Vid(kVid) + Ptpar("Temp", 2), &reply);
  EXPECT_EQ(reply.rfind("\r<VEP CMD=\"VID\" ID=\"ID1\" ST=\"2|", 0), 0u) << reply;
  EXPECT_EQ(reply.find("PTPAR"), std::string::npos) << reply;
  EXPECT_TRUE(unit->Unit().Points().empty());
  unit->SetBoolean(true);
  Seconds(1);
  Post(Vid(kVid), &reply);
  EXPECT_EQ(reply.rfind("\r<VEP CMD=\"VID\" ID=\"ID1\" ST=\"1|", 0), 0u) << reply;
}

TEST_F(VepUnitNodes, EachPointIsANodeOfItsKindShowingTheUnitsValues) {
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Temp", 2) + Ptpar("Relay", 1 | kCommandable, "Pump\r\r\r\r0\r") +
                   Ptval("Temp", "", "0\t12,34\t\r") + Ptval("Relay", "", "0\t1\t")));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  Seconds(1);
  struct Case {
    std::string name;
    int32_t class_id;
    std::string title;
    int32_t prop;
    std::string value;
    std::string value_text;
  } cases[] = {
      {"Temp", 705, "Label", 41, "12,3", "12,3"},
      {"Temp", 705, "Label", 44, "50", "12,3"},
      {"Relay", 704, "Pump", 41, "True", "ON"},
      {"Relay", 704, "Pump", 44, "OFF", "ON"},
  };
  for (const Case& c : cases) {
    TNodRessPTS* node = PointNode(unit, c.name);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->ClassID(), c.class_id) << c.name;
    EXPECT_EQ(node->Title(), c.title) << c.name;
    EXPECT_TRUE(node->Value()) << c.name;
    EXPECT_EQ(Text(node, c.prop), c.value) << c.name << " " << c.prop;
    EXPECT_EQ(node->ValueText(), c.value_text) << c.name;
  }
  EXPECT_EQ(Text(PointNode(unit, "Relay"), kPtsPropPTInfo),
            std::to_string(1 | kCommandable) + "|S1|0|False|");
  // A PTPAR of another kind replaces the node under the same name.
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Temp", 1, "Now digital\r")));
  Seconds(1);
  ASSERT_NE(PointNode(unit, "Temp"), nullptr);
  EXPECT_EQ(PointNode(unit, "Temp")->ClassID(), 704);
  // A rebuild invalidates every point: their nodes read false until the
  // unit describes them again.
  unit->Unit().RebuildAsked = true;
  ASSERT_TRUE(Post(Vid(kVid)));
  Seconds(1);
  EXPECT_FALSE(PointNode(unit, "Relay")->Value());
  // A user deletes a node: the unit forgets the point.
  TNod::Free(PointNode(unit, "Relay"));
  EXPECT_EQ(unit->Unit().FindPoint("Relay"), nullptr);
}

// The kinds' values are output pins and their values to send input pins
// (switched on with the command) that other blocks may wire; what a pin
// receives is kept within the point's range and shown back on the pin.
TEST_F(VepUnitNodes, TheKindsValuesArePinsAndTheValuesToSendInputPins) {
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Temp", 2) + Ptpar("Heating", 4 | kCommandable, "Room\r") +
                   Ptpar("Plan", 3 | kCommandable, "Day\r")));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  Seconds(1);
  struct Case {
    std::string name;
    int32_t prop;
    const TNodClass& cls;
    int16_t position;
    bool enabled;
  } cases[] = {
      {"Temp", 41, TNodPropIOOutVirtualAnalog::StaticClass(), 9, true},
      {"Temp", 42, TNodPropIOOutVirtualString::StaticClass(), 11, true},
      {"Temp", 43, TNodPropIOInAnalog::StaticClass(), 9, false},  // not commandable
      {"Heating", 48, TNodPropIOOutVirtualAnalog::StaticClass(), 28, true},
      {"Heating", 55, TNodPropIOOutVirtualInteger::StaticClass(), 30, true},
      {"Heating", 51, TNodPropIOInAnalog::StaticClass(), 6, true},
      {"Heating", 53, TNodPropIOInAnalog::StaticClass(), 21, true},
      {"Plan", 41, TNodPropIOOutVirtualInteger::StaticClass(), 8, true},
      {"Plan", 45, TNodPropIOInInteger::StaticClass(), 9, false},  // made off
  };
  for (const Case& c : cases) {
    TNodRessPTS* node = PointNode(unit, c.name);
    ASSERT_NE(node, nullptr) << c.name;
    auto* pin = NodCast<TNodPropIO>(node->PropertyNode(c.prop));
    ASSERT_NE(pin, nullptr) << c.name << " " << c.prop;
    EXPECT_TRUE(pin->IsA(c.cls)) << c.name << " " << c.prop;
    EXPECT_EQ(pin->Position(), c.position) << c.name << " " << c.prop;
    EXPECT_EQ(pin->Enabled(), c.enabled) << c.name << " " << c.prop;
  }
  // The pin shows the point's default, and what it receives is clamped.
  TNodRessPTS* zone = PointNode(unit, "Heating");
  TNod* comfort = zone->PropertyNode(51);
  EXPECT_EQ(ValueAsDouble(Value(comfort)), 21);
  TVODRecord rec;
  MakeValueDouble(rec, 35);
  comfort->SetValue(rec);
  EXPECT_EQ(zone->Point()->Number(51), 28);
  EXPECT_EQ(ValueAsDouble(Value(comfort)), 28);
  MakeValueDouble(rec, 0);
  zone->SetProperty(53, rec);
  EXPECT_EQ(zone->Point()->Number(53), 0.1);
  EXPECT_EQ(ValueAsDouble(Value(zone->PropertyNode(53))), 0.1);
}

TEST_F(VepUnitNodes, ACommandPreparedOnThePointNodeLeavesWithTheNextReply) {
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Relay", 1 | kCommandable, "Pump\r\r\r\r0\r") +
                   Ptval("Relay", "", "0\t0\t")));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  Seconds(1);
  TNodRessPTS* relay = PointNode(unit, "Relay");
  ASSERT_NE(relay, nullptr);
  Set(relay, 43, 1);
  EXPECT_EQ(Text(relay, kPtsPropCmdPh), "1");
  TVODRecord on;
  MakeValueBoolean(on, true);
  relay->PropertyNode(kPtsPropCmdSend)->SetValue(on);
  EXPECT_EQ(Text(relay, kPtsPropCmdPh), "2");
  const std::string key = relay->Point()->CmdKey();
  std::string reply;
  ASSERT_TRUE(Post(Vid(kVid) + Ptval("Relay", "", "0\t0\t"), &reply));
  EXPECT_NE(reply.find("ARG=\"" + key + "|\""), std::string::npos) << reply;
  EXPECT_EQ(Text(relay, kPtsPropCmdPh), "3");
  ASSERT_TRUE(Post(Vid(kVid) + Ptval("Relay", key, "0\t1\t")));
  EXPECT_EQ(Text(relay, kPtsPropCmdPh), "4");
  EXPECT_EQ(Text(relay, 41), "True");
}

TEST_F(VepUnitNodes, PointsComeBackFromTheStructureFileWithTheirStamp) {
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Temp", 2) + Ptpar("Relay", 1 | kCommandable, "Pump\r\r\r\r0\r") +
                   Ptpar("Plan", 3 | kCommandable, "Plan\r\r\r\r0\r0\t\t\tEco|Confort|Nuit\r") +
                   Ptval("Temp", "", "0\t12,34\t\r")));
  Seconds(1);
  TNodRessPTS* temp = PointNode(Unit(kVid), "Temp");
  ASSERT_NE(temp, nullptr);
  SetText(temp, 47, "degC");
  Set(temp, kPtsPropParLocal, 1);
  // A planning's day to send is kept by its planning node.
  const std::string day = std::string(40, '2') + std::string(56, '1');
  TNodRessPTS* plan = PointNode(Unit(kVid), "Plan");
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->DayNode(), nullptr);
  plan->Point()->SetProp(kPtsPropDayCmd, day);
  plan->PutDayInNode();

  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(folder->WriteRecords(stream, true));
  root->SetSaving(false);
  const std::string saved(stream.View());
  root.reset();
  Build();
  TVOD in(0, 1 << 20);
  in.AppendStr(saved);
  root->SetLoading(true);
  ASSERT_TRUE(folder->LoadFromStream(in));
  root->SetLoading(false);
  Seconds(1);
  AddServer();

  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Unit().Points().size(), 3u);
  EXPECT_EQ(unit->Unit().FindPoint("Plan")->Prop(kPtsPropDayCmd), day);
  ASSERT_NE(PointNode(unit, "Plan")->DayNode(), nullptr);
  EXPECT_EQ(PointNode(unit, "Plan")->DayNode()->GetPeriodText(1), "Confort");
  TSharedPoint* point = unit->Unit().FindPoint("Temp");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Kind().ClassId, 705);
  EXPECT_EQ(point->Prop(47), "degC");
  EXPECT_EQ(point->Number(41), 12.3);
  EXPECT_TRUE(point->ParLocal());
  EXPECT_TRUE(unit->Unit().FindPoint("Relay")->Commandable());
  EXPECT_EQ(PointNode(unit, "Relay")->Title(), "Pump");
  // The stamp came back: the unit's values are taken without a new
  // description.
  std::string reply;
  ASSERT_TRUE(Post(Vid(kVid) + Ptval("Relay", "", "0\t1\t"), &reply));
  EXPECT_NE(reply.find("CMD=\"PTVAL\" ID=\"V\" ST=\"1|"), std::string::npos) << reply;
  EXPECT_EQ(unit->Unit().FindPoint("Relay")->Number(41), 1);
}

// A point named like one of the unit's own properties gets a node under the
// first free "<name>_1", "<name>_2", ... that shows the point's name (or the
// unit's label), stays bound to the point through later exchanges and a
// reload, and sends its commands under the point's own name.
TEST_F(VepUnitNodes, APointNamedLikeAUnitPropertyGetsTheFirstFreeName) {
  ASSERT_TRUE(Post(Vid(kVid)));
  TNodRessVEPUTL* unit = Unit(kVid);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->PropertyNode(kRessPropTitle)->GetName().View(), "Title");
  ASSERT_EQ(unit->PropertyNode(kRessPropClassNo)->GetName().View(), "Class");
  // "Zone_1" is published before "Zone": the latter's first free name is
  // "Zone_2".
  ASSERT_NE(unit->ChildByName("Zone"), nullptr);
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Title", 2, "Flow\r\r\r\r0\r") + Ptpar("Class", 2, "\r") +
                   Ptpar("Zone_1", 1, "Pump\r\r\r\r0\r") +
                   Ptpar("Zone", 1 | kCommandable, "\r\r\r\r0\r") +
                   Ptval("Title", "", "0\t4,5\t\r") + Ptval("Class", "", "0\t8\t\r") +
                   Ptval("Zone_1", "", "0\t1\t") + Ptval("Zone", "", "0\t0\t")));
  Seconds(1);
  struct Case {
    std::string point;
    std::string node;
    std::string bound;  // `_PointName`
    std::string caption;
    int32_t class_id;
    std::string value;  // property 41
  } const cases[] = {
      {"Title", "Title_1", "Title", "Flow", 705, "4,5"},
      {"Class", "Class_1", "Class", "Class", 705, "8"},
      {"Zone_1", "Zone_1", "", "Pump", 704, "True"},
      {"Zone", "Zone_2", "Zone", "Zone", 704, "False"},
  };
  const auto check = [&](TNodRessVEPUTL* u, const char* when) {
    ASSERT_EQ(u->Unit().Points().size(), std::size(cases)) << when;
    int32_t nodes = 0;
    for (TNod* n = u->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessPTS>(n) != nullptr) ++nodes;
    }
    EXPECT_EQ(nodes, int32_t(std::size(cases))) << when;
    // The unit's own properties are untouched.
    EXPECT_EQ(u->PropertyNode(kRessPropTitle)->GetName().View(), "Title") << when;
    for (const Case& c : cases) {
      TNodRessPTS* node = PointNode(u, c.node);
      ASSERT_NE(node, nullptr) << when << " " << c.point;
      EXPECT_EQ(node->ClassID(), c.class_id) << when << " " << c.point;
      EXPECT_EQ(node->Point(), u->Unit().FindPoint(c.point)) << when << " " << c.point;
      EXPECT_EQ(node->PointName(), c.point) << when;
      EXPECT_EQ(Text(node, kPtsPropPointName), c.bound) << when << " " << c.point;
      EXPECT_EQ(node->GetCaption(), c.caption) << when << " " << c.point;
      EXPECT_EQ(Text(node, 41), c.value) << when << " " << c.point;
    }
  };
  check(unit, "first exchange");
  // Later exchanges find the same nodes: none is made twice.
  ASSERT_TRUE(Post(Vid(kVid) + Ptpar("Zone", 1 | kCommandable, "\r\r\r\r0\r") +
                   Ptval("Zone", "", "0\t0\t")));
  Seconds(1);
  check(unit, "second exchange");

  // The node's command leaves under the point's own name.
  TNodRessPTS* zone = PointNode(unit, "Zone_2");
  Set(zone, 43, 1);
  TVODRecord on;
  MakeValueBoolean(on, true);
  zone->PropertyNode(kPtsPropCmdSend)->SetValue(on);
  EXPECT_EQ(Text(zone, kPtsPropCmdPh), "2");
  const std::string key = zone->Point()->CmdKey();
  ASSERT_FALSE(key.empty());
  std::string reply;
  ASSERT_TRUE(Post(Vid(kVid) + Record("VZ1", "PTVAL", "", "Zone_1|S1|", "0\t1\t") +
                       Record("VZ", "PTVAL", "", "Zone|S1|", "0\t0\t"),
                   &reply));
  const size_t own = reply.find("ID=\"VZ\"");
  ASSERT_NE(own, std::string::npos) << reply;
  EXPECT_NE(reply.find("ARG=\"" + key + "|\"", own), std::string::npos) << reply;
  EXPECT_EQ(reply.find(key), reply.find(key, own)) << reply;
  EXPECT_EQ(Text(zone, kPtsPropCmdPh), "3");
  ASSERT_TRUE(Post(Vid(kVid) + Record("VZ", "PTVAL", "", "Zone|S1|" + key, "0\t1\t")));
  EXPECT_EQ(Text(zone, kPtsPropCmdPh), "4");
  ASSERT_TRUE(Post(Vid(kVid) + Ptval("Zone", "", "0\t0\t")));
  Seconds(1);

  // The structure file keeps every node bound to its point.
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(folder->WriteRecords(stream, true));
  root->SetSaving(false);
  const std::string saved(stream.View());
  root.reset();
  Build();
  TVOD in(0, 1 << 20);
  in.AppendStr(saved);
  root->SetLoading(true);
  ASSERT_TRUE(folder->LoadFromStream(in));
  root->SetLoading(false);
  Seconds(1);
  AddServer();
  TNodRessVEPUTL* loaded = Unit(kVid);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Unit().FindPoint("Title_1"), nullptr);
  EXPECT_EQ(loaded->Unit().FindPoint("Zone_2"), nullptr);
  check(loaded, "reloaded");
  // The stamps came back with the points: the unit's values are taken
  // without a new description, and reach the same nodes.
  ASSERT_TRUE(Post(Vid(kVid) + Ptval("Title", "", "0\t7\t\r") + Ptval("Zone", "", "0\t1\t"), &reply));
  EXPECT_EQ(reply.find("ST=\"10|"), std::string::npos) << reply;
  Seconds(1);
  EXPECT_EQ(Text(PointNode(loaded, "Title_1"), 41), "7");
  EXPECT_EQ(Text(PointNode(loaded, "Zone_2"), 41), "True");
  int32_t nodes = 0;
  for (TNod* n = loaded->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (NodCast<TNodRessPTS>(n) != nullptr) ++nodes;
  }
  EXPECT_EQ(nodes, int32_t(std::size(cases)));
  // A node of the unit cannot be bound to a point that another shows.
  EXPECT_FALSE(PointNode(loaded, "Title_1")->BindPoint("Zone"));
  EXPECT_EQ(PointNode(loaded, "Title_1")->PointName(), "Title");
}

}  // namespace
