// Meter sites under a TAVEL M-Bus module: bound to the module's line when
// made, counted by the module and kept within its limit; the module's line
// settings carry the battery backup and its replies the line status.
#include "meters/mbus/mbus_site_tavel.h"

#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_com.h"
#include "links/core/connexion.h"
#include "links/core/links_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/tavel/tavel_com_texts.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "links/serial/net_com.h"
#include "kernel/lib/dictionary.h"
#include "meters/mbus/mbus_test_support.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

class MBusTavelTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    mbus_test::RegisterMBusClasses();
    RegisterNodClass(TNodRessIESiteMBusTavel::StaticClass());
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterLinksSerialClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
  }
  // A module of that class id, as the interface module's place makes it.
  TNodRessTAVELMBus* Module(int32_t class_id, const char* name) {
    auto* m = NodCast<TNodRessTAVELMBus>(
        folder->GetOrCreateChild(NodClassByID(class_id), folder, name));
    Pass(100);
    return m;
  }
  TNod* AddMeter(TNodRessTAVELMBus* module) {
    return folder->GetOrCreateChild(TNodRessIESiteMBusTavel::StaticClass(), module,
                                    module->UniqueChildName("MBUS"));
  }
  static std::string Sub(TNodRessTAVELMBus* m, size_t budget) {
    std::string sub;
    m->BuildData(sub, budget);
    return sub;
  }
};

TEST_F(MBusTavelTest, MetersAreBoundToTheModulesLineAndKeptWithinItsLimit) {
  TNodRessTAVELMBus* m524 = Module(212, "TAVEL01");
  TNodRessTAVELMBus* m528 = Module(216, "TAVEL02");
  ASSERT_TRUE(m524 && m528);
  ASSERT_NE(m524->Port(), nullptr);
  TNodConnexion* line = m524->Port()->Connection();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Record().ProtocolNumber, TNodRessTAVELMBus::kProtocolMBus);
  EXPECT_TRUE(line->AutoStart());
  auto* meter = NodCast<TNodRessIESiteMBusTavel>(AddMeter(m524));
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->ClassID(), 695);
  EXPECT_EQ(meter->Connexion(), line);
  // A 524 takes 5 meters and frees a sixth within a second; a 528 takes
  // 30 although its label says 5.
  for (int i = 0; i < 5; ++i) AddMeter(m524);
  for (int i = 0; i < 6; ++i) AddMeter(m528);
  Seconds(2);
  EXPECT_EQ(m524->CountChildrenOfClass(TNodRessIESiteMBusTavel::StaticClass()), 5);
  EXPECT_EQ(m524->Count(), 5);
  EXPECT_EQ(m528->CountChildrenOfClass(TNodRessIESiteMBusTavel::StaticClass()), 6);
  EXPECT_EQ(m528->Count(), 6);
  EXPECT_EQ(m528->CountOk(), 0);  // none read yet
}

TEST_F(MBusTavelTest, BatteryBackupInTheSettingsAndLineStatusFromTheReplies) {
  TNodRessTAVELMBus* m524 = Module(212, "TAVEL01");
  TNodRessTAVELMBus* m528 = Module(216, "TAVEL02");
  ASSERT_TRUE(m524 && m528);
  // The settings: 2400 baud (4), even parity and 8 bits (5), then the
  // battery byte.
  EXPECT_EQ(Sub(m524, 100), std::string("\x06\x08\x05\x04\x05\x00", 6));
  TVODRecord on;
  MakeValueBoolean(on, true);
  ASSERT_TRUE(m524->SetProperty(kTavelMBusPropRescuedBat, on));
  // With a budget of 5 no settings go this time; they go at the next, the
  // sequence bit turned from the last one sent.
  EXPECT_EQ(Sub(m524, 5), "");
  EXPECT_EQ(Sub(m524, 8), "");  // the settings fit, not with their battery byte
  EXPECT_EQ(Sub(m524, 100), std::string("\x06\x08\x01\x04\x05\x01", 6));
  // Line status of a reply's byte 3: 0x98 is 7 on a 528, 1 and power on a
  // 524.
  const std::string reply("\x04\x00\x14\x98", 4);
  ASSERT_TRUE(m528->DecodeData(reply));
  EXPECT_EQ(m528->BusError(), 7);
  ASSERT_TRUE(m524->DecodeData(std::string("\x04\x00\x14\x9C", 4)));
  EXPECT_EQ(m524->BusError(), 1);
  EXPECT_TRUE(m524->Power());
  // The 528 has no battery backup: its settings carry 0.
  EXPECT_EQ(m528->PropertyNode(kTavelMBusPropRescuedBat), nullptr);
}

// A 524 replaced by a 528 at its place: the new model's node takes the
// module's name, its line settings and its meter sites, still bound to
// the module's line.
TEST_F(MBusTavelTest, AModuleReplacedByItsNewerModelKeepsItsMeters) {
  auto* bus = NodCast<TNodRessKelBusFolder>(
      folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
  ASSERT_NE(bus, nullptr);
  auto* stack = NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, KelBusIdentityOf(52, 0x2000)));
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(stack->EnsureModule(1, 20, true));
  Pass(100);
  auto* old = NodCast<TNodRessTAVELMBus>(stack->Place(1));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->ClassID(), 212);
  auto* meter = NodCast<TNodRessIESiteMBusTavel>(AddMeter(old));
  ASSERT_NE(meter, nullptr);
  const std::string meter_name = meter->GetName().Str();
  meter->SetPrimAddress(7);
  auto* line = NodCast<TNodNetCom>(old->Port()->PortNet());
  ASSERT_NE(line, nullptr);
  line->SetChildText(kComPropFormat, "-|9600|E|8|1");
  const std::string format = line->FormatText();
  Seconds(1);

  ASSERT_TRUE(stack->EnsureModule(1, 23, true));
  Seconds(1);
  auto* fresh = NodCast<TNodRessTAVELMBus>(stack->Place(1));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->ClassID(), 216);
  EXPECT_EQ(fresh->GetName().Str(), "TAVEL01");
  EXPECT_EQ(stack->CountChildrenOfClass(TNodRessTAVELMBus::StaticClass()), 1);
  ASSERT_NE(fresh->Port(), nullptr);
  auto* fresh_line = NodCast<TNodNetCom>(fresh->Port()->PortNet());
  ASSERT_NE(fresh_line, nullptr);
  EXPECT_EQ(fresh_line->FormatText(), format);
  auto* moved = NodCast<TNodRessIESiteMBusTavel>(fresh->ChildByName(meter_name));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->PrimAddress(), 7);
  EXPECT_EQ(moved->Connexion(), fresh->Port()->Connection());
  EXPECT_EQ(fresh->Count(), 1);
}

class MBusTavelTree : public MBusTavelTest {
 protected:
  void SetUp() override {
    MBusTavelTest::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    m524 = Module(212, "TAVEL01");
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    MBusTavelTest::TearDown();
  }

  TNodRessTAVELMBus* m524 = nullptr;
};

class MBusTavelPages : public ress_test::RessPagesFixture<MBusTavelTree> {};

// The add button and the battery-backup parameter, in both languages; a
// meter is added only by an installer's tokened post, within the limit.
TEST_F(MBusTavelPages, AnInstallerAddsMetersAndSetsTheBatteryBackup) {
  ASSERT_NE(m524, nullptr);
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Get(admin, m524, 7);
    EXPECT_TRUE(HasText(kTextTavelAddMBusMeter)) << answer;
    EXPECT_TRUE(HasText(kTextTavelMBusParameters));
    Get(admin, m524, 13);
    EXPECT_TRUE(HasText(kTextTavelMBusSupply)) << answer;
    EXPECT_TRUE(HasText(kTextTavelMBusRescued));
  }
  Get(viewer, m524, 7);
  EXPECT_FALSE(HasText(kTextTavelAddMBusMeter));
  Get(viewer, m524, 13);
  EXPECT_FALSE(HasText(kTextTavelMBusRescued));

  const std::string add = THTMLBuffer::ButtonKey(25) + "=";
  Post(viewer, m524, 7, WithToken(viewer, add));
  Post(admin, m524, 7, add);  // without the token
  EXPECT_EQ(m524->MeterCount(), 0);
  for (int i = 0; i < 7; ++i) Post(admin, m524, 7, WithToken(admin, add));
  EXPECT_EQ(m524->MeterCount(), 5);  // the 524's limit
  Get(admin, m524, 7);
  EXPECT_FALSE(HasText(kTextTavelAddMBusMeter));
}

}  // namespace
