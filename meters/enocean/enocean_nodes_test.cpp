// The enOcean radio network site and its device points in a resource tree:
// routing by sender ID, learning, the class values of the Part's examples,
// the watchdog, and a site with its points through a save and a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "remote/core/ie_test_fixture.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "tree/core/class_registry.h"

namespace {

TEnOceanTelegram FourBs(uint32_t sender, uint8_t db3, uint8_t db2, uint8_t db1, uint8_t db0) {
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.senderId = sender;
  t.data = (uint32_t(db3) << 24) | (uint32_t(db2) << 16) | (uint32_t(db1) << 8) | db0;
  t.radioLevel = 67;
  return t;
}

TEnOceanTelegram OneByte(uint8_t type, uint32_t sender, uint8_t data, uint8_t status = 0) {
  TEnOceanTelegram t;
  t.type = type;
  t.senderId = sender;
  t.data = uint32_t(data) << 24;
  t.status = status;
  t.radioLevel = 80;
  return t;
}

class EnOceanNodes : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    // Before the fixture's stand-in for class 367.
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    IEFixture::SetUp();
    site = Make<TNodRessIE_BXSNet>();
    ASSERT_NE(site, nullptr);
    Seconds(1);
  }

  template <class T>
  T* Device(uint32_t id) {
    auto* p = Make<T>(site);
    EXPECT_NE(p, nullptr);
    p->SetSenderId(id);
    return p;
  }

  // The address as the tree reads it: the value of the point's property 39.
  static std::string Address(TNod* point) {
    TNod* address = point->PropertyNode(kIEPropAddress);
    return address != nullptr ? address->AsText() : "none";
  }

  // Every node of the subtree with its flags and value, one a line.
  static std::string Dump(TNod* node) {
    std::string out = node->FullPath() + " " + std::to_string(node->Flags()) + " " + node->AsText() + "\n";
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) out += Dump(c);
    return out;
  }

  bool Hear(const TEnOceanTelegram& t, TNodRessIEEOM** device = nullptr) {
    TNodRessIEEOM* d = nullptr;
    const bool taken = site->HandleTelegram(t, d);
    if (device != nullptr) *device = d;
    return taken;
  }

  TNodRessIE_BXSNet* site = nullptr;
};

TEST_F(EnOceanNodes, TelegramsReachThePointOfTheirSenderOnlyWhenItsClassAcceptsThem) {
  auto* temp = Device<TNodRessIEEOM_SR04>(0x0A1B2C3D);
  auto* contact = Device<TNodRessIEEOM_SRW01>(0x00000042);
  const int32_t before = site->CountExchange();
  TNodRessIEEOM* device = nullptr;

  EXPECT_TRUE(Hear(FourBs(0x0A1B2C3D, 0, 0, 128, 0x08), &device));
  EXPECT_EQ(device, temp);
  EXPECT_EQ(temp->RxCount(), 1);
  EXPECT_EQ(temp->RadioLevel(), 67);
  EXPECT_EQ(contact->RxCount(), 0);

  // A 1BS telegram of the temperature sensor's sender: not its type.
  EXPECT_FALSE(Hear(OneByte(kEnOcean1bs, 0x0A1B2C3D, 0x09), &device));
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(temp->RxCount(), 1);

  // A teach-in of a known sender stores the profile and is not counted.
  EXPECT_TRUE(Hear(FourBs(0x0A1B2C3D, 0x08, 0x28, 0x02, 0x80), &device));
  EXPECT_EQ(temp->RxCount(), 1);
  EXPECT_EQ(temp->TProfile(), 0x02);
  EXPECT_EQ(temp->TType(), 0x05);
  EXPECT_EQ(temp->TManufacturer(), 0x002);

  // Each call is an exchange of the site, an unknown sender's too.
  EXPECT_FALSE(Hear(FourBs(0x77, 0, 0, 0, 0x08)));
  EXPECT_EQ(site->CountExchange(), before + 4);
  EXPECT_TRUE(site->Connected());
  EXPECT_EQ(site->DisconnectDelay(), kEnoSiteSilenceS);
}

TEST_F(EnOceanNodes, LearningKeepsTheFirstQualifyingTelegramAndTheChosenClassMakesThePoint) {
  // Mode 0: nothing is kept.
  EXPECT_FALSE(Hear(FourBs(0x01020304, 0x08, 0x28, 0x02, 0x80)));
  EXPECT_FALSE(site->SlotHolds());
  // Mode 1: a data telegram is not kept, the teach-in is.
  Set(site, kEnoPropSearchMode, 1);
  EXPECT_EQ(site->SearchMode(), 1);
  Hear(FourBs(0x01020304, 0, 0, 128, 0x08));
  EXPECT_FALSE(site->SlotHolds());
  Hear(FourBs(0x01020304, 0x08, 0x28, 0x02, 0x80));
  ASSERT_TRUE(site->SlotHolds());
  // Later unknown telegrams are dropped while the slot is full.
  Hear(FourBs(0x0BADBEEF, 0x08, 0x28, 0x02, 0x80));
  EXPECT_EQ(site->LearningSlot().senderId, 0x01020304u);

  const std::vector<int32_t> four_bs{362, 368, 363, 364, 365, 366, 369, 370, 373, 374};
  EXPECT_EQ(site->OfferedClasses(), four_bs) << "a 4BS teach-in offers the 4BS classes, temperature first";

  // Not an enOcean class: nothing is made, the slot is emptied.
  EXPECT_EQ(site->CreateLearntPoint(544), nullptr);
  EXPECT_FALSE(site->SlotHolds());

  Hear(FourBs(0x01020304, 0x08, 0x28, 0x02, 0x80));
  TNodRessIEEOM* point = site->CreateLearntPoint(362);
  ASSERT_NE(point, nullptr);
  EXPECT_FALSE(site->SlotHolds());
  EXPECT_TRUE(point->IsA(TNodRessIEEOM_SR04::StaticClass()));
  EXPECT_EQ(point->Parent(), site);
  EXPECT_EQ(Address(point), "01020304");
  EXPECT_EQ(static_cast<TNodRess*>(point)->Title(), "Capteur ID=01020304");
  EXPECT_EQ(point->TProfile(), 2) << "the kept teach-in reached the new point";
  EXPECT_EQ(point->RxCount(), 0);
  // Its data telegrams now reach it.
  EXPECT_TRUE(Hear(FourBs(0x01020304, 0, 0, 128, 0x08)));
  Cycle();
  EXPECT_DOUBLE_EQ(NodCast<TNodRessIEEOM_SR04>(point)->Temp(), 19.9);

  // Mode 2: the first telegram of any kind; a 1BS one offers the 1BS class.
  Set(site, kEnoPropSearchMode, 2);
  Hear(OneByte(kEnOcean1bs, 0x55, 0x09));
  Hear(OneByte(kEnOceanRps, 0x56, 0x30, 0x30));
  EXPECT_EQ(site->LearningSlot().senderId, 0x55u);
  EXPECT_EQ(site->OfferedClasses(), std::vector<int32_t>{361});
  Set(site, kEnoPropSearchMode, 7);
  EXPECT_EQ(site->SearchMode(), 2) << "clamped";
}

TEST_F(EnOceanNodes, ClassValuesFollowTheTelegramsForcingAndFallBacks) {
  auto* sr04 = Device<TNodRessIEEOM_SR04>(1);
  SetDoubleProp(sr04, kEnoPropOffset, -0.5);
  Hear(FourBs(1, 0, 0, 128, 0x08));
  Cycle();
  EXPECT_DOUBLE_EQ(sr04->Temp(), 19.4);
  EXPECT_EQ(sr04->ValueText(), "19,4\xB0" "C  ");

  // Forced: ManualVal shows even while unconnected.
  auto* forced = Device<TNodRessIEEOM_SR65>(2);
  Set(forced, kEnoPropTempManual, 2);
  SetDoubleProp(forced, kEnoPropTempManualVal, 17.5);
  Cycle();
  EXPECT_TRUE(forced->Unconnected());
  EXPECT_DOUBLE_EQ(forced->Temp(), 17.5);

  // Set point limits: SPMin above SPMax raises SPMax.
  auto* sp = Device<TNodRessIEEOM_SR04P>(3);
  Hear(FourBs(3, 0, 0, 128, 0x08));
  EXPECT_DOUBLE_EQ(sp->SetPoint(), -3.0);
  Hear(FourBs(3, 0, 255, 128, 0x08));
  EXPECT_DOUBLE_EQ(sp->SetPoint(), 3.0);
  SetDoubleProp(sp, kEnoPropSpMin, 5);
  EXPECT_DOUBLE_EQ(Double(sp, kEnoPropSpMax), 5);

  // Light ranges.
  auto* light = Device<TNodRessIEEOM_SR65LI>(4);
  Hear(FourBs(4, 0, 255, 0, 0x08));
  Cycle();
  EXPECT_EQ(light->Lux(), 30000);
  Hear(FourBs(4, 0, 0, 255, 0x08));
  Cycle();
  EXPECT_EQ(light->Lux(), 60000);

  // Contact hysteresis of the 4BS input.
  auto* di = Device<TNodRessIEEOM_SR65DI>(5);
  struct TStep {
    uint8_t db1;
    bool open;
  };
  for (const TStep& s : {TStep{197, true}, TStep{196, true}, TStep{195, true}, TStep{194, false}}) {
    Hear(FourBs(5, 0, 200, s.db1, 0x08));
    Cycle();
    EXPECT_EQ(di->Open(), s.open) << int(s.db1);
  }

  // CO2 with humidity: its humidity fall-back has its own pin (65).
  auto* co2 = Device<TNodRessIEEOM_SR04CO2rH>(6);
  Hear(FourBs(6, 100, 40, 0, 0x08));
  EXPECT_DOUBLE_EQ(co2->Humidity(), 50.0);
  EXPECT_EQ(co2->Co2(), 400);
  EXPECT_NE(co2->PropertyNode(kEnOceanPropRhFaultOfCo2Rh), nullptr);
  EXPECT_NE(co2->PropertyNode(kEnoPropCo2Fault), nullptr);
}

TEST_F(EnOceanNodes, RockerModesAndPulses) {
  auto* rocker = Device<TNodRessIEEOM_BrixClick>(9);
  Hear(OneByte(kEnOceanRps, 9, 0x30, 0x30));  // A, mode 0
  EXPECT_TRUE(rocker->Button(0));
  Hear(OneByte(kEnOceanRps, 9, 0x00, 0x20));  // release: nothing
  EXPECT_TRUE(rocker->Button(0));
  Seconds(3);
  EXPECT_FALSE(rocker->Button(0)) << "the pulse fell";
  EXPECT_FALSE(Events(rocker).empty()) << "the press is journaled";

  Set(rocker, kEnoPropSwitchMode, 3);
  Hear(OneByte(kEnOceanRps, 9, 0x30, 0x30));  // A
  Hear(OneByte(kEnOceanRps, 9, 0x10, 0x30));  // B
  Hear(OneByte(kEnOceanRps, 9, 0x70, 0x30));  // C
  Seconds(8);
  EXPECT_FALSE(rocker->Button(0));
  EXPECT_TRUE(rocker->Button(1));
  EXPECT_TRUE(rocker->Button(2));
  EXPECT_EQ(rocker->ValueText(), "BC");
}

TEST_F(EnOceanNodes, ThePointsWatchdogStatusAndCounters) {
  auto* p = Device<TNodRessIEEOM_SRW01>(0x10);
  Cycle();
  EXPECT_TRUE(p->Unconnected()) << "never heard: unconnected from the first cycle";
  EXPECT_TRUE(p->Fault());
  EXPECT_NE(p->ValueText().find("#D\xE9" "connect\xE9#"), std::string::npos) << p->ValueText();

  Set(p, kEnoPropWatchDog, 100);
  EXPECT_EQ(p->WatchDog(), 600);
  Set(p, kEnoPropWatchDog, 40000000);
  EXPECT_EQ(p->WatchDog(), 31536000);
  Set(p, kEnoPropWatchDog, 600);

  Hear(OneByte(kEnOcean1bs, 0x10, 0x08));
  Cycle();
  EXPECT_FALSE(p->Unconnected());
  EXPECT_FALSE(p->Fault());
  EXPECT_TRUE(p->Open());
  EXPECT_FALSE(Text(p, kEnoPropRxDate).empty());
  EXPECT_EQ(Text(p, kEnoPropRadioLevel), "80");
  Seconds(601);
  EXPECT_TRUE(p->Unconnected());

  SetText(p, kIEPropAddress, "12-34");
  EXPECT_EQ(Address(p), "00001234");
  site->ResetAllStatistics();
  EXPECT_EQ(p->RxCount(), 0);
}

TEST_F(EnOceanNodes, SiteAndPointsComeBackFromTheStructureFile) {
  Set(site, kEnoPropSearchMode, 1);
  auto* temp = Device<TNodRessIEEOM_SR04CO2rH>(0x0A1B2C3D);
  SetDoubleProp(temp, kEnoPropOffset, -0.5);
  SetDoubleProp(temp, kEnoPropTempWMax, 26);
  auto* rocker = Device<TNodRessIEEOM_BrixClick>(0x00ABCDEF);
  Set(rocker, kEnoPropSwitchMode, 2);
  auto* light = Device<TNodRessIEEOM_SR65LI>(0x1);
  Set(light, kEnoPropWatchDog, 100);
  Hear(FourBs(0x0A1B2C3D, 100, 40, 50, 0x08));
  Seconds(1);

  store.file.clear();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  const int32_t last_rx = temp->LastRxTime();
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);

  auto* loaded = NodCast<TNodRessIE_BXSNet>(folder->FirstChildOfClass(TNodRessIE_BXSNet::StaticClass()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->SearchMode(), 1);
  auto* t = NodCast<TNodRessIEEOM_SR04CO2rH>(loaded->FindDevice(0x0A1B2C3D));
  ASSERT_NE(t, nullptr);
  EXPECT_DOUBLE_EQ(Double(t, kEnoPropOffset), -0.5);
  EXPECT_DOUBLE_EQ(Double(t, kEnoPropTempWMax), 26);
  EXPECT_EQ(t->RxCount(), 1);
  EXPECT_DOUBLE_EQ(t->Temp(), 9.5) << "saved values stand until the device is heard";
  EXPECT_DOUBLE_EQ(t->Humidity(), 50);
  EXPECT_EQ(t->Co2(), 400);
  auto* r = NodCast<TNodRessIEEOM_BrixClick>(loaded->FindDevice(0x00ABCDEF));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Text(r, kEnoPropSwitchMode), "2");
  auto* l = NodCast<TNodRessIEEOM_SR65LI>(loaded->FindDevice(0x1));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->WatchDog(), 600);

  EXPECT_EQ(t->LastRxTime(), last_rx);
  EXPECT_FALSE(t->Unconnected());
  // The radio level is not kept over a restart: from the second load on,
  // every device point comes back exactly as it was saved.
  ASSERT_TRUE(root->SaveStructure());
  std::string points;
  for (TNod* c = loaded->FirstChild(); c != nullptr; c = c->NextSibling())
    if (NodCast<TNodRessIEEOM>(c) != nullptr) points += Dump(c);
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  loaded = NodCast<TNodRessIE_BXSNet>(folder->FirstChildOfClass(TNodRessIE_BXSNet::StaticClass()));
  ASSERT_NE(loaded, nullptr);
  std::string again;
  for (TNod* c = loaded->FirstChild(); c != nullptr; c = c->NextSibling())
    if (NodCast<TNodRessIEEOM>(c) != nullptr) again += Dump(c);
  EXPECT_EQ(again, points);
}

}  // namespace

namespace {

// Stands for the display terminals' driver (protocol 37) until it lands: it
// hands what its terminals hear to the site that names its connection among
// its four gateways, as the gateway sessions do.
class TFakeTerminalDriver {
 public:
  TFakeTerminalDriver(TNodFolderRessource& folder, TNod& connection) : folder_(folder), connection_(connection) {}
  TNodRessIE_BXSNet* Site() const {
    for (TNod* c = folder_.FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* site = NodCast<TNodRessIE_BXSNet>(c);
      if (site != nullptr && site->ServesConnexion(&connection_)) return site;
    }
    return nullptr;
  }
  bool Heard(const TEnOceanTelegram& t) {
    TNodRessIEEOM* device = nullptr;
    TNodRessIE_BXSNet* site = Site();
    return site != nullptr && site->HandleTelegram(t, device);
  }

 private:
  TNodFolderRessource& folder_;
  TNod& connection_;
};

TEST_F(EnOceanNodes, ATerminalOnAnyOfTheFourGatewaysHandsTheSiteItsTelegrams) {
  TNod* lines = root->AddChild(TNodFolder::StaticClass(), "Lines", true);
  std::vector<TNod*> connections;
  for (const char* name : {"C1", "C2", "C3", "C4", "C5"})
    connections.push_back(lines->AddChild(TNodConnexionTCP::StaticClass(), name, true));
  for (TNod* c : connections) ASSERT_NE(c, nullptr);
  root->AssignMissingIDs();
  site->SetConnexion(connections[0]);
  for (int i = 0; i < 3; ++i) SetText(site, kEnoPropCnx2 + i, connections[size_t(i) + 1]->FullPath());
  auto* temp = Device<TNodRessIEEOM_SR04>(0x42);
  for (size_t i = 0; i < 4; ++i) {
    TFakeTerminalDriver terminal(*folder, *connections[i]);
    EXPECT_EQ(terminal.Site(), site) << i;
    EXPECT_TRUE(terminal.Heard(FourBs(0x42, 0, 0, uint8_t(128 + i), 0x08)));
  }
  EXPECT_EQ(temp->RxCount(), 4);
  TFakeTerminalDriver stranger(*folder, *connections[4]);
  EXPECT_EQ(stranger.Site(), nullptr) << "a connection the site does not name";
}

}  // namespace
