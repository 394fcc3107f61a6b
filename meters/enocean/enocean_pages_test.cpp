// The radio network site's and the device points' pages through the HTTP
// dispatcher with real sessions: every caption in French and in English,
// the learning page's offer, and a point made only by an installer's
// tokened post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "meters/enocean/enocean_valve.h"
#include "remote/core/ie_point_analog.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

TEnOceanTelegram TeachIn(uint32_t sender) {
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.senderId = sender;
  t.data = 0x08280280;  // A5-02-05, manufacturer 0x002
  return t;
}

class EnOceanTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    RegisterEnOceanValveClass();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIE_BXSNet>(folder->CreateRessource(TNodRessIE_BXSNet::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIE_BXSNet* site = nullptr;
};

class EnOceanPages : public ress_test::RessPagesFixture<EnOceanTree> {
 protected:
  // A caption as the page writes it: escaped, blanks as they are or as
  // &nbsp;.
  bool Shows(uint32_t id) const {
    std::string spaced, plain;
    for (char c : GetLangText(id)) {
      const std::string e = c == '\'' ? "&#39;" : c == '&' ? "&amp;" : std::string(1, c);
      spaced += c == ' ' ? std::string("&nbsp;") : e;
      plain += e;
    }
    return HasText(id) || Has(spaced) || Has(plain);
  }
  void Learn(int mode) {
    TVODRecord rec;
    MakeValueLong(rec, mode);
    site->SetProperty(kEnoPropSearchMode, rec);
  }
  template <class T>
  T* Device(uint32_t id) {
    auto* p = NodCast<T>(folder->CreateRessource(T::StaticClass(), site));
    p->SetSenderId(id);
    root->AssignMissingIDs();
    return p;
  }
};

TEST_F(EnOceanPages, EverySectionReadsInFrenchAndInEnglish) {
  auto* temp = Device<TNodRessIEEOM_SR04P>(0x01020304);
  auto* valve = Device<TNodRessIEEOM_SAB05>(0x0A0B0C0D);
  TNodRessIEEOM* device = nullptr;
  Pass(100);
  struct TPage {
    TNod* node;
    int32_t arg;
    std::vector<uint32_t> captions;
  };
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Learn(1);
    site->ClearLearningSlot();
    const TPage waiting{site, kEnoSecLearning, {kTextEnoWaiting}};
    Get(admin, waiting.node, waiting.arg);
    for (uint32_t id : waiting.captions) EXPECT_TRUE(Shows(id)) << GetLangText(id) << "\n" << answer;
    site->HandleTelegram(TeachIn(0x77777777), device);
    site->HandleTelegram(TeachIn(0x01020304), device);  // a known sender's
    const TPage pages[] = {
        {site, kIESecParameters, {kTextEnoConnection, kTextEnoSensorBuilding, kTextEnoSearchRow, kTextEnoLearning}},
        {site, kEnoSecLearning, {kTextEnoNewSensor, kTextEnoChooseClass, kTextEnoCancel, kTextEnoManufacturer,
                                 kTextEnoKind, kTextEnoLabelSR04, kTextEnoLabelSR04P, kTextEnoLabelSAB05}},
        {site, kEnoSecSensorList, {kTextEnoLegend, kTextEnoValue, kTextEnoKind, kTextEnoAddressRow, kTextEnoRSSI,
                                   kTextEnoLabelSR04P, kTextEnoLabelSAB05}},
        {temp, kIESecStatus, {kTextEnoRadioReception, kTextEnoReceptionLevel, kTextEnoTemperature,
                              kTextEnoSensor, kTextEnoAddressRow}},
        {temp, kIESecParameters, {kTextEnoWatchDogRow, kTextEnoProbeOffset, kTextEnoOperationValue,
                                  kTextEnoMinThreshold, kTextEnoMaxThreshold, kTextEnoHysteresis,
                                  kTextEnoSetPointTitle, kTextEnoMaxValue, kTextEnoMinValue}},
        {valve, kIESecStatus, {kTextEnoValvePosition}},
        {valve, kIESecParameters, {kTextEnoSetPointTitle, kTextEnoSetPointKind, kTextEnoOnLowBattery}},
    };
    for (const TPage& page : pages) {
      Get(admin, page.node, page.arg);
      for (uint32_t id : page.captions)
        EXPECT_TRUE(Shows(id)) << GetLangText(id) << " on " << page.node->GetName().Str() << "-" << page.arg;
    }
    // The profile text: the labels in the page's language, the names fixed.
    Get(admin, site, kEnoSecLearning);
    EXPECT_TRUE(Has("Thermokon")) << answer;
    EXPECT_TRUE(Has("Temperature&nbsp;Sensor") || Has("Temperature Sensor")) << answer;
  }
}

TEST_F(EnOceanPages, OnlyAnInstallersTokenedPostMakesAPointFromTheLearningSlot) {
  Learn(1);
  TNodRessIEEOM* device = nullptr;
  site->HandleTelegram(TeachIn(0x0A1B2C3D), device);
  ASSERT_TRUE(site->SlotHolds());
  const std::string create = THTMLBuffer::ButtonKey(34) + "=&EnoClass=362";
  Post(viewer, site, kEnoSecLearning, WithToken(viewer, create));
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "a viewer";
  Post(admin, site, kEnoSecLearning, create);
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "without the token";
  Get(admin, site, kEnoSecLearning + 0);
  EXPECT_TRUE(site->SlotHolds());
  // The page of a plain GET carrying the class id makes nothing either.
  Dispatch(admin, kHttpGet, site->WebPath() + "-" + std::to_string(kEnoSecLearning), "VODClass=362&EnoClass=362&" + create, {});
  EXPECT_EQ(site->FindDevice(0x0A1B2C3D), nullptr) << "a GET";
  Post(admin, site, kEnoSecLearning, WithToken(admin, create));
  TNodRessIEEOM* made = site->FindDevice(0x0A1B2C3D);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsA(TNodRessIEEOM_SR04::StaticClass()));
  EXPECT_FALSE(site->SlotHolds());
  // A class id that names no device class makes nothing and empties the slot.
  site->HandleTelegram(TeachIn(0x00000099), device);
  Post(admin, site, kEnoSecLearning, WithToken(admin, THTMLBuffer::ButtonKey(34) + "=&EnoClass=544"));
  EXPECT_EQ(site->FindDevice(0x00000099), nullptr);
  EXPECT_FALSE(site->SlotHolds());
  // Cancel empties the slot.
  site->HandleTelegram(TeachIn(0x00000098), device);
  Post(admin, site, kEnoSecLearning, WithToken(admin, THTMLBuffer::ButtonKey(35) + "="));
  EXPECT_FALSE(site->SlotHolds());
}

TEST_F(EnOceanPages, AnInstallerTypesADevicesAddressOnItsPage) {
  auto* temp = Device<TNodRessIEEOM_SR04>(0);
  TNod* address = temp->PropertyNode(kIEPropAddress);
  ASSERT_NE(address, nullptr);
  Get(admin, temp, kIESecStatus);
  EXPECT_TRUE(Has("name=\"" + address->FullPath() + "\"")) << answer;
  const std::string field = address->FullPath() + "=0a1b2c3d";
  Post(viewer, temp, kIESecStatus, WithToken(viewer, field));
  EXPECT_EQ(temp->SenderId(), 0u);
  Post(admin, temp, kIESecStatus, WithToken(admin, field));
  EXPECT_EQ(temp->SenderId(), 0x0A1B2C3Du);
  EXPECT_EQ(address->AsText(), "0A1B2C3D");
}

}  // namespace
