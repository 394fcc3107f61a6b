// The SMA site and device pages through the HTTP dispatcher with real
// sessions: the parameter grid (a list for a parameter with options, a
// field otherwise, the modified mark), values posted from it within the
// device's limits and only by an installer with the token, and the site's
// password, never written into the page.
#include <gtest/gtest.h>

#include <string>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_device.h"
#include "drivers/sma/sma_ids.h"
#include "drivers/sma/sma_site.h"
#include "kernel/lib/dictionary.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

class SmaTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessIEReal::StaticClass());
    RegisterNodClass(TNodRessIEString::StaticClass());
    RegisterNodClass(TNodPropIEAddressSMA::StaticClass());
    RegisterNodClass(TNodRessIESiteSMA::StaticClass());
    RegisterNodClass(TNodRessSMA_Device::StaticClass());
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIESiteSMA>(
        folder->CreateRessource(TNodRessIESiteSMA::StaticClass(), nullptr));
    site->SetPassword("hidden-pw");
    device = NodCast<TNodRessSMA_Device>(
        folder->CreateRessource(TNodRessSMA_Device::StaticClass(), site));
    device->SetDeviceKey("WR21TL06:1");
    device->LoadDefinitionText(
        "[DEVICE]\nID|WR21TL06\n[PARAMETER]\nVmax|Analog\nCountry|String\nSerial|String|R\n");
    SmaAddressOf(Param("PAR001"))->SetLimits("0", "100");
    SmaAddressOf(Param("PAR002"))->SetOptions("DE|FR|IT");
    SmaAddressOf(Param("PAR002"))->SetValueToWrite("FR");
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  TNodRessImportExport_* Param(const char* name) const {
    return NodCast<TNodRessImportExport_>(device->ParamFolder()->ChildByName(name));
  }

  TNodRessIESiteSMA* site = nullptr;
  TNodRessSMA_Device* device = nullptr;
};

using SmaPages = ress_test::RessPagesFixture<SmaTree>;

TEST_F(SmaPages, TheParameterGridOffersTheDevicesChoicesAndMarksModifiedValues) {
  Get(admin, device, kSmaSecDevice);
  EXPECT_TRUE(HasText(kTextSmaDeviceParams)) << answer;
  // Country: a list of its options with the value to write chosen.
  const size_t list = answer.find("name=\"SMAV002\"");
  ASSERT_NE(list, std::string::npos) << answer;
  const std::string select = answer.substr(list, answer.find("</select>", list) - list);
  EXPECT_NE(select.find("value=\"IT\""), std::string::npos) << select;
  EXPECT_NE(select.find("selected"), std::string::npos);
  EXPECT_TRUE(HasText(kTextSmaWaitingWrite));
  // Vmax: a text field; Serial (read-only): no field.
  EXPECT_TRUE(Has("name=\"SMAV001\""));
  EXPECT_FALSE(Has("name=\"SMAV003\""));
  // A viewer sees the values but no editors and no buttons.
  Get(viewer, device, kSmaSecDevice);
  EXPECT_FALSE(Has("name=\"SMAV001\""));
  EXPECT_FALSE(HasText(kTextSmaWriteParams));
}

TEST_F(SmaPages, PostedValuesAreLimitedAndTakenFromInstallersWithTheToken) {
  const std::string body = THTMLBuffer::ButtonKey(kSmaCmdValue) + "=&SMAV001=150";
  TNodPropIEAddressSMA* vmax = SmaAddressOf(Param("PAR001"));
  Post(viewer, device, kSmaSecDevice, WithToken(viewer, body));
  EXPECT_EQ(vmax->ValueToWrite(), "");
  Post(admin, device, kSmaSecDevice, body);  // without the token
  EXPECT_EQ(vmax->ValueToWrite(), "");
  Post(admin, device, kSmaSecDevice, WithToken(admin, body));
  EXPECT_EQ(vmax->ValueToWrite(), "100");
  Post(admin, device, kSmaSecDevice,
       WithToken(admin, THTMLBuffer::ButtonKey(kSmaCmdValue) + "=&SMAV001=12.5"));
  EXPECT_EQ(vmax->ValueToWrite(), "12,5");
}

TEST_F(SmaPages, APointsPageShowsItsOriginalLabel) {
  TNodRessImportExport_* vmax = Param("PAR001");
  Get(admin, vmax, kSmaSecStatus);
  EXPECT_TRUE(HasText(kTextSmaOriginalLabel)) << answer;
  const std::string field =
      "name=\"" + SmaAddressOf(vmax)->PropertyNode(kSmaAddrPropLibOri)->FullPath() + "\"";
  const size_t at = answer.find(field);
  ASSERT_NE(at, std::string::npos) << answer;
  EXPECT_NE(answer.find("value=\"Vmax\"", at), std::string::npos);
}

TEST_F(SmaPages, TheSitesPasswordIsNeverWrittenIntoThePage) {
  Get(admin, site, kSmaSecParameters);
  EXPECT_TRUE(HasText(kTextSmaInterval)) << answer;
  EXPECT_TRUE(Has(site->PropertyNode(kSmaSitePropPsw)->FullPath()));
  EXPECT_FALSE(Has("hidden-pw"));
  // The installer's buttons: the device list, and the site's own two.
  Get(admin, site, kSmaSecStatus);
  for (uint32_t id : {kTextSmaBuildDevices, kTextIEDeleteInvalid, kTextIEResetStats})
    EXPECT_TRUE(HasText(id)) << id;
  Get(viewer, site, kSmaSecStatus);
  for (uint32_t id : {kTextSmaBuildDevices, kTextIEDeleteInvalid, kTextIEResetStats})
    EXPECT_FALSE(HasText(id)) << id;
}

}  // namespace
