// Energy nodes on the manual clock: the channel table, records in both
// modes, phase statuses, the switch between Variables and Resources, the
// presets under a delta-wired sensor and under the meter, ranges, the old
// channel names and the record table's flow class.
#include "fieldbus/energy/energy_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "fieldbus/energy/energy_host.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/energy/import_measure.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_record_table.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

// A measuring device whose answers the test sets.
class TTestEnergyDevice : public ress_test::TTestRess, public TEnergyNodeHost {
  BRIXY_NOD_CLASS(TTestEnergyDevice)

 public:
  // The node asks its parent these questions, so a test changes the fields below to play a
  // delta-wired sensor, a meter or a device with a known range.
  int EnergyRangeColumn(const TNodRessNEM&) const override { return column; }
  bool EnergyDeltaWiring() const override { return delta; }
  bool EnergyIsMeter() const override { return meter; }
  void EnergyLabelsChanged() override { ++labels; }
  void EnergyPresetsChanged() override { ++presets; }

  int column = -1;
  bool delta = false;
  bool meter = false;
  // Both counters just record that the node called back, so a test can check the notification
  // apart from its effect.
  int labels = 0;
  int presets = 0;

 protected:
  TTestEnergyDevice() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestEnergyDevice, ress_test::TTestRess)

// A record table that keeps what the node asked of it.
class TTestRecordTable : public TRessRecordTable {
  BRIXY_NOD_CLASS(TTestRecordTable)

 public:
  // The class id 991 must match the number under which SetUp registers this class.
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBLOB, 991, kIconRess, 0); }
  // The pointer is kept for inspection and not owned.
  void Link(TNodRess* resource, bool) override { owner = resource; }
  void ResetTransfer() override {}
  void ResetCounters() override {}
  // The default of 1 is a table in order. The record table test sets 3 to make the node report a
  // fault.
  uint8_t StepTableError() override { return error; }
  bool StepRecording(bool, bool) override {
    ++steps;
    return false;
  }
  // Property 3 is how the node hands over its flow class. It is caught here, and the other
  // properties go on to the real table.
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (index == 3) {
      flow_class = ValueAsLong(rec);
      return true;
    }
    return TRessRecordTable::SetProperty(index, rec);
  }

  TNodRess* owner = nullptr;
  int32_t flow_class = 0;
  uint8_t error = 1;
  int steps = 0;

 protected:
  TTestRecordTable() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestRecordTable, TRessRecordTable)

class EnergyNodeTest : public ress_test::RessFixture {
 protected:
  // The classes have to be registered before a test creates its first node, and the fixture must
  // be up before that.
  void SetUp() override {
    RessFixture::SetUp();
    RegisterFieldbusEnergyClasses();
    RegisterNodClassAs(992, TTestEnergyDevice::StaticClass());
    RegisterNodClassAs(991, TTestRecordTable::StaticClass());
  }
  void TearDown() override {
    // Just one test fills this slot, but emptying it here keeps the test table from being picked
    // up by the tests that follow.
    UnregisterRessClass(TRessClassSlot::RecordTable);
    RessFixture::TearDown();
  }

  TTestEnergyDevice* Device() {
    auto* device = NodCast<TTestEnergyDevice>(
        folder->CreateRessource(TTestEnergyDevice::StaticClass(), nullptr));
    EXPECT_NE(device, nullptr);
    return device;
  }
  // A device given as parent becomes the node's host; without one the node has no device to ask
  // for ranges or wiring.
  TNodRessNEM* Node(const TNodClass& cls, TNod* parent = nullptr) {
    auto* node = NodCast<TNodRessNEM>(folder->CreateRessource(cls, parent));
    EXPECT_NE(node, nullptr);
    node->SetBoolean(true);
    return node;
  }
  static double Get(TNod* node, int32_t index) {
    TVODRecord rec;
    EXPECT_TRUE(node->GetProperty(index, rec)) << index;
    return ValueAsDouble(rec);
  }
  // The names of the node's children that stand for channels, in order.
  static std::vector<std::string> ChannelChildren(TNodRessNEM* node) {
    // A child counts when its name belongs to a channel that applies to this node, so other
    // children such as settings are left out. The order is that of the tree, which several tests
    // check.
    std::vector<std::string> names;
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
      for (int n = 0; n < kEnergyChannelCount; ++n) {
        if (node->Applies(n) && c->GetName().View() == EnergyChannel(n).Name) {
          names.emplace_back(c->GetName().Str());
          break;
        }
      }
    }
    return names;
  }
  // The phase number is added to almost all phase values, so a mixed-up phase shows: active energy
  // ends in 678, 679 and 680. The totals are deliberately not the sums; the phases add up to
  // 37037037 but the total says 30000000, so a total computed from phases would fail.
  static TEnergyRecord Record() {
    TEnergyRecord r;
    r.Frequency = 50.016;
    r.TotalCurrent = 30.5;
    r.TotalEnergy = {30000000, 3000, 31000000};
    r.TotalPower = {6900.444, 300, 7000};
    for (int p = 0; p < 3; ++p) {
      TEnergyPhaseBlock& b = r.Phases[size_t(p)];
      b.ActiveEnergy = 12345678 + p;
      b.ReactiveEnergy = 1000 + p;
      b.ApparentEnergy = 12400000 + p;
      b.Voltage = 230.456 + p;
      b.Current = 12.345 + p;
      b.ActivePower = 2300.004 + p;
      b.ReactivePower = 100 + p;
      b.ApparentPower = 2333.333 + p;
      b.CosPhi = 0.98765;
    }
    return r;
  }
};

// Ten single-phase and thirty-five three-phase channels make 45 for 44 rows, because Frequency in
// row 43 serves both kinds of node.
TEST_F(EnergyNodeTest, TheChannelTableHoldsItsFortyFourRows) {
  int single = 0;
  int three = 0;
  int delta = 0;
  for (int n = 0; n < kEnergyChannelCount; ++n) {
    const TEnergyChannel& c = EnergyChannel(n);
    if (c.AppliesTo & kEnergySingle) ++single;
    if (c.AppliesTo & kEnergyThree) ++three;
    if (c.PosDelta != 0) ++delta;
    // The kind of a channel selects its measurement class, whose id is 384 plus the kind. This
    // fails when the leaf table and the kinds get out of step.
    EXPECT_EQ(ImportClassOfKind(c.Kind).Descriptor().ClassId, 384 + c.Kind) << n;
  }
  EXPECT_EQ(single, 10);
  EXPECT_EQ(three, 35);
  EXPECT_EQ(delta, 10);
  EXPECT_EQ(EnergyChannel(43).Name, "Frequency");
  EXPECT_EQ(EnergyChannel(34).Property, 68);
  EXPECT_EQ(EnergyChannelCaption(2), "Energie Active L2");
  EXPECT_EQ(EnergyChannelCaption(14), "Energie Apparente Totale");
  // The texts are Latin-1 bytes, where E9 is an e with an acute accent.
  EXPECT_EQ(EnergyChannelCaption(30), "Intensit\xE9");
}

TEST_F(EnergyNodeTest, VariablesModePublishesEnergiesAsTheyComeAndRoundsTheRest) {
  auto* node = Node(TNodRessNEM::StaticClass());
  // A new node has its ten applicable channels marked: 0, 5, 10 and so on to 35, then 39 and 43.
  EXPECT_EQ(node->Profile(), std::string("10000100001000010000100001000010000100010001"));
  ASSERT_EQ(ChannelChildren(node).size(), 10u);
  ASSERT_NE(NodCast<TNodPropIOOutVirtualAnalog>(node->ChildByName("Current")), nullptr);
  // The second argument picks the phase a single-phase node reads, here phase 2, hence 12345678 +
  // 1 below.
  node->TakeRecord(Record(), 2);
  EXPECT_DOUBLE_EQ(Get(node, 41), 12345679);  // phase 2's active energy, unrounded
  EXPECT_DOUBLE_EQ(Get(node, 45), 13.35);     // 13.345 A
  EXPECT_DOUBLE_EQ(Get(node, 44), 231.46);
  EXPECT_DOUBLE_EQ(Get(node, 49), 0.99);
  EXPECT_DOUBLE_EQ(Get(node, 40), 50.02);
  // The pin shows the property.
  TVODRecord rec;
  ASSERT_TRUE(node->ChildByName("Current")->GetValue(rec));
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 13.35);

  auto* tri = Node(TNodRessNEMTri::StaticClass());
  ASSERT_EQ(ChannelChildren(tri).size(), 35u);
  // A three-phase node spreads the whole record over its channels, with the totals taken from the
  // record's own total fields.
  tri->TakeRecord(Record(), 1);
  EXPECT_DOUBLE_EQ(Get(tri, 69), 30000000);
  EXPECT_DOUBLE_EQ(Get(tri, 72), 6900.44);
  EXPECT_DOUBLE_EQ(Get(tri, 63), 14.35);  // L3 current
  EXPECT_DOUBLE_EQ(Get(tri, 68), 30.5);
}

TEST_F(EnergyNodeTest, PhaseStatusFromTheRecordFlags) {
  struct Case {
    uint16_t flags;  // phase 1's bits 4..6
    uint8_t status;
    bool fault;
  };
  // When several bits are set, a voltage fault wins over an absent current, and that over a
  // reversed CT: 0x50 gives the voltage fault, 0x30 the absent current. An absent current is a
  // status but not a fault.
  const Case cases[] = {
      {0x00, kPhaseOk, false},
      {0x50, kPhaseVoltageFault, true},  // CT reversed and voltage fault
      {0x20, kPhaseCurrentAbsent, false},
      {0x10, kPhaseCtReversed, true},
      {0x30, kPhaseCurrentAbsent, false},
  };
  auto* node = Node(TNodRessNEM::StaticClass());
  for (const Case& c : cases) {
    TEnergyRecord r = Record();
    r.Status = c.flags;
    node->TakeRecord(r, 1);
    Seconds(2);
    EXPECT_EQ(node->PhaseStatus(1), c.status) << c.flags;
    EXPECT_EQ(node->Fault(), c.fault) << c.flags;
    // The literal is split because f and a are hexadecimal digits, and the escape would otherwise
    // swallow them.
    EXPECT_EQ(node->ValueText(), c.fault ? "D\xE9" "faut" : "Normal") << c.flags;
  }
  // A single-phase node reads the flags of its own phase.
  TEnergyRecord r = Record();
  // The flags of phase 2 lie four bits above those of phase 1: absent current is 0x20 for phase 1
  // and 0x200 for phase 2.
  r.Status = 0x200;  // phase 2: current absent
  node->TakeRecord(r, 2);
  // The node takes phase 2 of the record but files it as its own phase 1, the one status it has.
  EXPECT_EQ(node->PhaseStatus(1), kPhaseCurrentAbsent);
  EXPECT_EQ(GetLangText(PhaseStatusTextId(kPhaseCurrentAbsent)), "Intensit\xE9 absente");
  EXPECT_EQ(GetLangText(PhaseStatusTextId(kPhaseVoltageFault)), "D\xE9" "faut tension");
}

TEST_F(EnergyNodeTest, SwitchingToResourcesMakesOneMeasurementPerChannelInOrder) {
  auto* node = Node(TNodRessNEMTri::StaticClass());
  Set(node, kNemPropViewMode, 1);
  const std::vector<std::string> names = ChannelChildren(node);
  ASSERT_EQ(names.size(), 35u);
  EXPECT_EQ(names.front(), "Active_Energy_1");
  // The total follows its three phases, so it stands at index 3 in the energy group.
  EXPECT_EQ(names[3], "Active_Energy");
  EXPECT_EQ(names.back(), "Frequency");
  auto* total = NodCast<TNodRessImportMCEA>(node->ChildByName("Active_Energy"));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->Title(), "Energie Active Totale");
  EXPECT_EQ(NodCast<TNodPropIOOutVirtualAnalog>(node->PropertyNode(41)), nullptr)
      << "no pin is left";

  // Records reach the measurements raw; they scale and round them.
  total->SetBoolean(true);
  node->TakeRecord(Record(), 1);
  // The raw input is checked, not the published value: Index and Measure hold the record's number
  // as it came, 12.345 and not 12.35.
  EXPECT_DOUBLE_EQ(total->Index(), 30000000);
  auto* current = NodCast<TNodRessImportMICourant>(node->ChildByName("Current_1"));
  ASSERT_NE(current, nullptr);
  EXPECT_DOUBLE_EQ(current->Measure(), 12.345);

  Set(node, kNemPropViewMode, 0);
  // Names are the same in both modes, so the class id is what tells a pin from a measurement.
  EXPECT_EQ(node->ChildByName("Active_Energy_1")->ClassID(),
            TNodPropIOOutVirtualAnalog::StaticClass().Descriptor().ClassId);
  EXPECT_EQ(ChannelChildren(node).size(), 35u);
  EXPECT_EQ(NodCast<TNodRessImportMesure>(node->ChildByName("Frequency")), nullptr);
}

TEST_F(EnergyNodeTest, TogglesAndSelections) {
  auto* node = Node(TNodRessNEM::StaticClass());
  Set(node, kNemPropViewMode, 1);
  // True removes the channel and false brings it back. Both the child and its mark in the profile
  // must follow.
  node->ToggleChannel(30, true);
  EXPECT_EQ(node->ChildByName("Current"), nullptr);
  EXPECT_EQ(node->Profile()[30], '0');
  node->ToggleChannel(30, false);
  const std::vector<std::string> names = ChannelChildren(node);
  ASSERT_EQ(names.size(), 10u);
  // Channel 30 is the seventh of the ten, after 0, 5, 10, 15, 20 and 25, so it belongs at index 6.
  // A child merely appended would come last.
  EXPECT_EQ(names[6], "Current") << "reordered";
  node->UnselectAll();
  EXPECT_TRUE(ChannelChildren(node).empty());
  EXPECT_EQ(node->Profile(), std::string(44, '0'));
  node->SelectAll();
  EXPECT_EQ(ChannelChildren(node).size(), 10u);
}

TEST_F(EnergyNodeTest, DeltaWiringOffersTenChannelsAndSpreadsTheTotalPreset) {
  TTestEnergyDevice* sensor = Device();
  sensor->delta = true;
  auto* node = Node(TNodRessNEMTri::StaticClass(), sensor);
  EXPECT_EQ(ChannelChildren(node).size(), 10u);
  auto* pin = NodCast<TNodPropIO>(node->ChildByName("Voltage_3"));
  ASSERT_NE(pin, nullptr);
  // Slots 4 and 7 start with a value other than zero, so the zeros found later must have been
  // written by the confirmation.
  for (int k : {4, 7}) node->Preset(k).Value = 55;
  // The digits after the comma are dropped and not rounded: "1000,7" gives 1000.
  node->EnterPreset(1, "1000,7");
  node->ConfirmPreset(1);
  EXPECT_DOUBLE_EQ(node->Preset(1).Value, 1000);
  EXPECT_DOUBLE_EQ(node->Preset(4).Value, 0);
  EXPECT_DOUBLE_EQ(node->Preset(7).Value, 0);
  // Slots 1, 4 and 7 are the active energy of the three phases. The total goes to the first, zero
  // to the others, and all three must be sent for the sum to come out right.
  for (int k : {1, 4, 7}) EXPECT_EQ(node->Preset(k).Pending, 1) << k;
  EXPECT_EQ(node->Preset(2).Pending, 0);
  EXPECT_TRUE(node->PresetsPendingForSensor());
  // Taking the presets clears the pending marks, so they are not sent twice.
  node->PresetsTaken();
  EXPECT_EQ(node->Preset(4).Pending, 0);
  // Entries are clamped.
  node->EnterPreset(2, "9e12");
  EXPECT_DOUBLE_EQ(node->Preset(2).Value, 1.8e11);
  EXPECT_EQ(EnergyNodeFlowClass(*node), kFlowClassDelta);
}

TEST_F(EnergyNodeTest, UnderTheMeterPresetsUseTheGroupSlotsAndTitlesAreLabels) {
  TTestEnergyDevice* meter = Device();
  meter->meter = true;
  auto* node = Node(TNodRessNEM::StaticClass(), meter);
  // Position 2 moves the three slots of the node up by three, so entry 1 lands in slot 1 + 3 = 4
  // and slot 1 stays untouched.
  node->SetPosition(2);
  node->EnterPreset(1, "-12,9");
  node->ConfirmPreset(1);
  EXPECT_DOUBLE_EQ(node->Preset(4).Value, -12);
  EXPECT_EQ(node->Preset(4).Pending, 1);
  EXPECT_EQ(node->Preset(1).Pending, 0);
  EXPECT_EQ(meter->presets, 1);
  SetText(node, kRessPropTitle, "A label of twenty-five c");
  // Under a meter the title is a device label and is cut to twenty characters.
  EXPECT_EQ(node->Title(), "A label of twenty-fi");
  EXPECT_TRUE(node->LabelChanged());
  EXPECT_GE(meter->labels, 1);
}

TEST_F(EnergyNodeTest, RangesOfInstantValuesFollowTheDevice) {
  TTestEnergyDevice* meter = Device();
  meter->column = 5;  // meter loop of 90 A
  auto* node = Node(TNodRessNEMTri::StaticClass(), meter);
  Set(node, kNemPropViewMode, 1);
  // A missing measurement yields a pair of -1, which matches no expected range, so the other
  // checks still run.
  auto range = [&](const char* name) {
    auto* mi = NodCast<TNodRessImportMI>(node->ChildByName(name));
    EXPECT_NE(mi, nullptr) << name;
    return mi != nullptr ? std::make_pair(mi->RangeMin(), mi->RangeMax()) : std::make_pair(-1.0, -1.0);
  };
  EXPECT_EQ(range("Current_2"), std::make_pair(0.0, 90.0));
  // Totals get three times the range of a phase, 3 * 90 A here and 3 * 18600 for the powers below.
  // Frequency and voltage keep theirs.
  EXPECT_EQ(range("Current"), std::make_pair(0.0, 270.0));
  EXPECT_EQ(range("Active_Power_1"), std::make_pair(0.0, 18600.0));
  EXPECT_EQ(range("Apparent_Power"), std::make_pair(0.0, 55800.0));
  EXPECT_EQ(range("Frequency"), std::make_pair(49.0, 51.0));
  EXPECT_EQ(range("Voltage_1"), std::make_pair(0.0, 265.0));
  // Without a known device: no range.
  auto* plain = Node(TNodRessNEM::StaticClass());
  Set(plain, kNemPropViewMode, 1);
  auto* current = NodCast<TNodRessImportMI>(plain->ChildByName("Current"));
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->RangeMax(), 0);
  double lo = 0;
  double hi = 0;
  EXPECT_TRUE(EnergyChannelRange(33, 3, lo, hi));
  EXPECT_EQ(hi, 2000);
  // Channel 4 is an energy total, and a counter has no range.
  EXPECT_FALSE(EnergyChannelRange(4, 3, lo, hi));
}

TEST_F(EnergyNodeTest, ReadCountersInBothModes) {
  auto* node = Node(TNodRessNEMTri::StaticClass());
  node->TakeRecord(Record(), 1);
  std::array<TNemPreset, kNemPresetSlots> counters{};
  node->ReadCounters(1, counters);
  EXPECT_DOUBLE_EQ(counters[0].Value, 12345678);
  // The array counts from zero, so slot 6, phase 2 with energy 3, is element 5.
  EXPECT_DOUBLE_EQ(counters[5].Value, 12400001);  // L2 apparent
  EXPECT_EQ(counters[8].Pending, 1);
  Set(node, kNemPropViewMode, 1);
  // The switch replaced the pins with new measurements, which need a record of their own before
  // they can be read.
  node->TakeRecord(Record(), 1);
  node->ToggleChannel(3, true);  // no L3 active energy child
  // Emptied so that nothing left from the first reading can pass the checks.
  counters = {};
  node->ReadCounters(1, counters);
  EXPECT_DOUBLE_EQ(counters[3].Value, 12345679);
  // L3 active energy is slot 7, element 6. Without its child the slot is not filled, and Pending
  // stays 0.
  EXPECT_EQ(counters[6].Pending, 0);

  auto* single = Node(TNodRessNEM::StaticClass());
  // A single-phase node on phase 3 fills the group of that phase, elements 6 to 8, and leaves the
  // first group alone.
  single->TakeRecord(Record(), 3);
  counters = {};
  single->ReadCounters(3, counters);
  EXPECT_DOUBLE_EQ(counters[6].Value, 12345680);
  EXPECT_EQ(counters[0].Pending, 0);
}

TEST_F(EnergyNodeTest, OldChannelNamesAreConvertedIgnoringCase) {
  struct Case {
    const char* old_name;
    const char* current;
  };
  // The suffix _L2 becomes _2, while _Total and a bare unit both give the name without a suffix.
  const Case cases[] = {
      {"Wh_L2", "Active_Energy_2"}, {"wh_l2", "Active_Energy_2"}, {"WH_TOTAL", "Active_Energy"},
      {"Hz", "Frequency"},          {"hz", "Frequency"},          {"cosphi_l3", "Cos_Phi_3"},
      {"VA", "Apparent_Power"},     {"A_Total", "Current"},
  };
  for (const Case& c : cases) {
    std::string current;
    EXPECT_TRUE(TNodRessNEM::RenameOldChannel(c.old_name, current)) << c.old_name;
    EXPECT_EQ(current, c.current) << c.old_name;
  }
  // On failure the output must keep its content, so the caller may pass the current name in.
  std::string untouched = "kept";
  EXPECT_FALSE(TNodRessNEM::RenameOldChannel("Wh_L4", untouched));
  EXPECT_FALSE(TNodRessNEM::RenameOldChannel("Active_Energy", untouched));
  EXPECT_EQ(untouched, "kept");
}

TEST_F(EnergyNodeTest, RecordTableGetsTheFlowClassAndReadsChannelsByName) {
  // The class must be in its slot before the table is enabled, since enabling creates the child
  // from it.
  ASSERT_TRUE(RegisterRessClass(TRessClassSlot::RecordTable, TTestRecordTable::StaticClass()));
  auto* node = Node(TNodRessNEMTri::StaticClass());
  Set(node, kRessPropVCAEnabled, 1);
  auto* table = NodCast<TTestRecordTable>(node->VCAChild());
  ASSERT_NE(table, nullptr);
  // A new node reports a voltage fault until its first record.
  Seconds(2);
  EXPECT_TRUE(node->Fault());
  node->TakeRecord(Record(), 1);
  Seconds(2);
  EXPECT_EQ(table->flow_class, kFlowClassStar);
  EXPECT_GE(table->steps, 1);
  EXPECT_FALSE(node->Fault());
  TVODRecord rec;
  // Returns 0 for a channel it found, ignoring case, and 2 for an unknown name. The value is the
  // rounded one: 2301.004 reads as 2301.
  EXPECT_EQ(node->DeclareVCAInput("active_power_2", rec), 0);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 2301);
  EXPECT_EQ(node->DeclareVCAInput("Active_Energy", rec), 0);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 30000000);
  EXPECT_EQ(node->DeclareVCAInput("Active_Energy_9", rec), 2);
  // A table in trouble is a fault.
  table->error = 3;
  Seconds(2);
  EXPECT_TRUE(node->Fault());
  EXPECT_NE(node->ValueText().find("DataSize= "), std::string::npos);

  auto* single = Node(TNodRessNEM::StaticClass());
  Set(single, kRessPropVCAEnabled, 1);
  Seconds(2);
  ASSERT_NE(NodCast<TTestRecordTable>(single->VCAChild()), nullptr);
  EXPECT_EQ(NodCast<TTestRecordTable>(single->VCAChild())->flow_class, kFlowClassSingle);
}

}  // namespace
