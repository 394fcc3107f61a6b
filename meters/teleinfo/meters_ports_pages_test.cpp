// The pages of the Euridis bus site, the tele-information client site and
// the meter-reading module through the HTTP dispatcher with real sessions:
// captions in French and English, and every change (select all, the check
// boxes, a meter added, the monitor emptied) only on an installer's
// tokened post.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/meter_reading_module.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "meters/teleinfo/tic_client_site.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

class PortsTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    teleinfo_test::RegisterTeleinfoClasses();
    RegisterFieldbusTavelClasses();
    RegisterNodClass(TNodRessTAVEL515::StaticClass());
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    bus = NodCast<TNodRessIESiteEuridisBUS>(folder->CreateRessource(TNodRessIESiteEuridisBUS::StaticClass(), nullptr));
    client = NodCast<TNodRessIESiteEuridisTeleInfo>(
        folder->CreateRessource(TNodRessIESiteEuridisTeleInfo::StaticClass(), nullptr));
    module = NodCast<TNodRessTAVEL515>(folder->CreateRessource(TNodRessTAVEL515::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIESiteEuridisBUS* bus = nullptr;
  TNodRessIESiteEuridisTeleInfo* client = nullptr;
  TNodRessTAVEL515* module = nullptr;
};

class PortsPages : public ress_test::RessPagesFixture<PortsTree> {
 protected:
  static std::string Boxes(const std::string& fields) { return THTMLBuffer::ButtonKey(33) + "=1&" + fields; }
  static std::string Button(int n) { return THTMLBuffer::ButtonKey(n) + "=1"; }
  int BusPoints() const {
    int n = 0;
    for (int i = 0; i < EuridisBusVariableCount(bus->BusType()); ++i) n += bus->VariablePoint(i) != nullptr;
    return n;
  }
};

TEST_F(PortsPages, EverySectionReadsInFrenchAndInEnglish) {
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Get(admin, bus, 13);
    for (uint32_t id : {kTextCommunication, kTextMeterType, kTextAddressRow, kTextEuridisConnexion, kTextTypeCBE,
                        kTextParameters, kTextVariablesTab}) {
      EXPECT_TRUE(HasText(id)) << GetLangText(id);
    }
    Get(admin, bus, 39);
    EXPECT_TRUE(HasText(kTextVariableList));
    Get(admin, client, 13);
    for (uint32_t id : {kTextMeterType, kTextTypeCJE, kTextConnexion}) EXPECT_TRUE(HasText(id)) << GetLangText(id);
    Get(admin, module, 13);
    for (uint32_t id : {kTextTavelProtocolRow, kTextTavelModeEuridis, kTextTavelModeTic, kTextTicMonitor}) {
      EXPECT_TRUE(HasText(id)) << GetLangText(id);
    }
  }
  // A viewer sees neither the parameters nor the variables.
  Get(viewer, bus, 39);
  EXPECT_FALSE(HasText(kTextVariableList));
  Get(viewer, module, 39);
  EXPECT_FALSE(Has("<textarea"));
}

TEST_F(PortsPages, VariablesChangeOnlyOnAnInstallersTokenedPost) {
  const std::string all = Button(31);
  Post(viewer, bus, 39, WithToken(viewer, all));
  Post(admin, bus, 39, all);  // no token
  EXPECT_EQ(BusPoints(), 0);
  Post(admin, bus, 39, WithToken(admin, all));
  EXPECT_EQ(BusPoints(), 18);
  Post(admin, bus, 39, WithToken(admin, Button(32)));
  EXPECT_EQ(BusPoints(), 0);
  Post(admin, bus, 39, WithToken(admin, Boxes(FieldKey(12, 0) + "=1&" + FieldKey(3, 0) + "=0")));
  EXPECT_NE(bus->VariablePoint(12), nullptr);
  EXPECT_EQ(BusPoints(), 1);
  // Its point's page gives the label and the bytes.
  Get(admin, bus->VariablePoint(12), 10);
  EXPECT_TRUE(Has("Offset:") && Has("Octet:")) << answer;

  Post(viewer, client, 39, WithToken(viewer, Boxes(FieldKey(2, 0) + "=1")));
  EXPECT_EQ(client->VariablePoint(2), nullptr);
  Post(admin, client, 39, WithToken(admin, Boxes(FieldKey(2, 0) + "=1")));
  EXPECT_NE(client->VariablePoint(2), nullptr);
  // The type is shown, no longer chosen, once a point exists.
  Get(admin, client, 13);
  EXPECT_FALSE(Has("EKind"));
}

TEST_F(PortsPages, TheModulesMeterAndMonitorActionsAskForAnInstaller) {
  module->DecodeData(std::string("\x0A\x00\x0D\x01\x00<b>'x", 10));
  ASSERT_EQ(module->Monitor(), "<b>'x");
  Get(admin, module, 39);
  // The meter's bytes are text of the text area, never markup.
  EXPECT_TRUE(Has("&lt;b&gt;")) << answer;
  EXPECT_FALSE(Has("<b>'x"));
  Post(viewer, module, 39, WithToken(viewer, Button(27)));
  Post(admin, module, 39, Button(27));  // no token
  EXPECT_EQ(module->Monitor(), "<b>'x");
  Post(admin, module, 39, WithToken(admin, Button(27)));
  EXPECT_EQ(module->Monitor(), "");
  // A meter is added only in the Euridis mode.
  Post(admin, module, 13, WithToken(admin, Button(25)));
  EXPECT_EQ(module->EuridisMeterCount(), 0);
  TVODRecord rec;
  MakeValueLong(rec, TNodRessTAVEL515::kModeEuridis);
  module->SetProperty(kTavel515PropType, rec);
  Post(viewer, module, 13, WithToken(viewer, Button(25)));
  EXPECT_EQ(module->EuridisMeterCount(), 0);
  Post(admin, module, 13, WithToken(admin, Button(25)));
  EXPECT_EQ(module->EuridisMeterCount(), 1);
}

}  // namespace
