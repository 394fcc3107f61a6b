// The valve actuator as a point of a radio network site: pairing by the
// first free sender offset, the teach-in answer, the command bytes from its
// inputs, the status telegram, and the offsets kept unique at start.
#include <gtest/gtest.h>

#include <array>

#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "remote/core/ie_test_fixture.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"

namespace {

// Packs DB3 into the highest byte, as the decoder expects: 0x80, 0x08, 0x02, 0x80 become
// 0x80080280.
TEnOceanTelegram ValveFourBs(uint32_t sender, uint8_t db3, uint8_t db2, uint8_t db1, uint8_t db0) {
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.senderId = sender;
  t.data = (uint32_t(db3) << 24) | (uint32_t(db2) << 16) | (uint32_t(db1) << 8) | db0;
  return t;
}

class EnOceanValve : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    // The classes are registered before the fixture sets itself up, so that nodes of these types
    // can be made and later loaded from a store.
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    RegisterEnOceanValveClass();
    IEFixture::SetUp();
    site = Make<TNodRessIE_BXSNet>();
    ASSERT_NE(site, nullptr);
    Seconds(1);
  }

  // A negative offset leaves the property alone, and the point stays at the unpaired default.
  TNodRessIEEOM_SAB05* Valve(uint32_t id, int offset) {
    auto* v = Make<TNodRessIEEOM_SAB05>(site);
    v->SetSenderId(id);
    if (offset >= 0) Set(v, kEnoPropNumID, offset);
    return v;
  }

  // The answer the gateway session would send after this telegram.
  std::array<uint8_t, 5> Answer(const TEnOceanTelegram& t, TEnOceanDeviceRef*& ref) {
    TNodRessIEEOM* device = nullptr;
    // The telegram is handled before the answer is built, so pairing and decoded values are
    // already in place. An unknown sender leaves device null, and the answer stays all zero.
    site->HandleTelegram(t, device);
    ref = device != nullptr ? device->DeviceRef() : nullptr;
    std::array<uint8_t, 5> out{};
    if (ref != nullptr) ref->BuildTelegramData(EnOceanIsTeachInQuery(t), kEnOcean4bs, out);
    return out;
  }

  TNodRessIE_BXSNet* site = nullptr;
};

TEST_F(EnOceanValve, ATeachInQueryPairsTheActuatorUnderTheFirstFreeOffset) {
  Valve(0x100, 0);
  Valve(0x101, 1);
  auto* v = Valve(0x102, -1);
  Seconds(1);
  EXPECT_EQ(v->SenderOffset(), kEnOceanNoSenderOffset);
  // The expected text is in a single-byte encoding, where \xE9 is the accented e.
  EXPECT_NE(v->ValueText().find("(Non appair\xE9)"), std::string::npos);
  TEnOceanDeviceRef* ref = nullptr;
  // DB0 0x80 has bit 0x08 clear, which marks a teach-in query; the data telegrams in the other
  // tests send 0x08. The profile is in the upper bytes: 0x80 >> 2 gives 0x20, and 0x08 >> 3 gives
  // type 0x01.
  const auto answer = Answer(ValveFourBs(0x102, 0x80, 0x08, 0x02, 0x80), ref);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->SenderOffset(), 2);
  EXPECT_EQ(ref->Kind(), kIEKindBoth);
  EXPECT_TRUE(ref->Transmitting());
  EXPECT_EQ(answer, (std::array<uint8_t, 5>{0xA5, 0x80, 0x08, 0x02, 0xF0}));
  EXPECT_EQ(v->TProfile(), 0x20);
  EXPECT_EQ(v->TType(), 0x01);
}

TEST_F(EnOceanValve, CommandBytesFollowTheInputs) {
  auto* v = Valve(0x200, 0);
  Seconds(1);
  auto* sp = NodCast<TNodPropIOInAnalog>(v->PropertyNode(kEnoPropValveSetPoint));
  auto* measure = NodCast<TNodPropIOInAnalog>(v->PropertyNode(kEnoPropMeasure));
  ASSERT_NE(sp, nullptr);
  ASSERT_NE(measure, nullptr);
  SetDouble(sp, 21.0);
  SetDouble(measure, 20.0);
  TEnOceanDeviceRef* ref = nullptr;
  // 21.0 * 255 / 40 is 133.9, sent as 134. The measured 20.0 is 127.5 on that scale, counted down
  // from 255, and is sent as 127.
  EXPECT_EQ(Answer(ValveFourBs(0x200, 50, 0x10, 128, 0x08), ref), (std::array<uint8_t, 5>{0xA5, 134, 127, 0x04, 0x08}));

  // Out of range: clamped before encoding, never wrapped.
  SetDouble(sp, 45.0);
  SetDouble(measure, -5.0);
  // 45 is limited to 40 and gives 255; unlimited it would be 287, which a byte holds as 31. The
  // measured -5 is limited to 0, which is also 255 on the inverted scale.
  EXPECT_EQ(Answer(ValveFourBs(0x200, 50, 0x10, 128, 0x08), ref), (std::array<uint8_t, 5>{0xA5, 255, 255, 0x04, 0x08}));

  // A valve position: no Measure input, DB2 255.
  Set(v, kEnoPropSPKind, 0);
  EXPECT_EQ(v->PropertyNode(kEnoPropMeasure), nullptr);
  SetDouble(sp, 40);
  Set(v, kEnoPropManuPos, 2);
  auto* summer = NodCast<TNodPropIOInBoolean>(v->PropertyNode(kEnoPropSummerMode));
  ASSERT_NE(summer, nullptr);
  SetBool(summer, true);
  EXPECT_EQ(v->WatchDog(), kEnoSummerWatchDogS);
  // A position goes out as plain percent, so 40 stays 40. Bit 0x04, set in DB1 for the temperature
  // setpoints above, is now clear.
  EXPECT_EQ(Answer(ValveFourBs(0x200, 50, 0x10, 128, 0x08), ref), (std::array<uint8_t, 5>{0xA5, 40, 255, 0x11 | 0x08, 0x08}));
  SetBool(summer, false);
  EXPECT_EQ(v->WatchDog(), 600);
}

TEST_F(EnOceanValve, StatusTelegramsReportPositionBatteryWindowAndFaults) {
  auto* v = Valve(0x300, 0);
  Seconds(1);
  TNodRessIEEOM* device = nullptr;
  // DB3 120 is limited to 100 percent and DB1 255 is the top of the scale, 40.0 degrees. In DB2,
  // 0x17 holds the battery-good bit 0x10 and the three bits for sensor fault, open window and
  // valve fault.
  EXPECT_TRUE(site->HandleTelegram(ValveFourBs(0x300, 120, 0x17, 255, 0x08), device));
  EXPECT_EQ(v->Valve(), 100);
  EXPECT_FALSE(v->LowBatt());
  EXPECT_TRUE(v->TempFault());
  EXPECT_TRUE(v->WindowOpen());
  EXPECT_TRUE(v->ValveFault());
  EXPECT_DOUBLE_EQ(v->ReportedTemp(), 40.0);
  // With DB2 at 0x00 the battery-good bit is missing, which reads as a low battery.
  site->HandleTelegram(ValveFourBs(0x300, 30, 0x00, 128, 0x08), device);
  Cycle();
  EXPECT_TRUE(v->LowBatt());
  EXPECT_NE(v->ValueText().find("#Pile faible#"), std::string::npos) << v->ValueText();
}

TEST_F(EnOceanValve, TheEarlierOfTwoPointsWithOneOffsetBecomesUnpairedAtStart) {
  Valve(0x400, 5);
  Valve(0x401, 5);
  Seconds(1);
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  // The old tree is destroyed here, so site and the points made above must not be used any more.
  // The loaded ones are looked up afresh by class and sender ID.
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  auto* loaded = NodCast<TNodRessIE_BXSNet>(folder->FirstChildOfClass(TNodRessIE_BXSNet::StaticClass()));
  ASSERT_NE(loaded, nullptr);
  auto* first = NodCast<TNodRessIEEOM_SAB05>(loaded->FindDevice(0x400));
  auto* second = NodCast<TNodRessIEEOM_SAB05>(loaded->FindDevice(0x401));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first point gives way because the second still holds 5 when it starts. The second then
  // finds no clash.
  EXPECT_EQ(first->SenderOffset(), kEnOceanNoSenderOffset);
  EXPECT_EQ(second->SenderOffset(), 5);
}

}  // namespace
