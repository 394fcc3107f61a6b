// The M-Bus site's pages through the HTTP dispatcher with real sessions:
// every caption in French and in English, the tabs an installer sees, and
// the buttons that act only on an installer's tokened post.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "meters/mbus/mbus_test_support.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

class MBusTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    mbus_test::RegisterMBusClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIESiteMBus>(folder->CreateRessource(TNodRessIESiteMBus::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIESiteMBus* site = nullptr;
};

class MBusPages : public ress_test::RessPagesFixture<MBusTree> {
 protected:
  // A caption as the page writes it: blanks as &nbsp;, quotes escaped.
  bool Shows(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return HasText(id) || Has(text);
  }
};

TEST_F(MBusPages, EverySectionReadsInFrenchAndInEnglish) {
  struct TSection {
    int32_t arg;
    std::vector<uint32_t> captions;
  };
  const TSection sections[] = {
      {10, {kTextMBusManufacturer, kTextMBusMedium, kTextMBusRelease, kTextMBusAccesses, kTextMBusIdentity,
            kTextMBusPrimaryAddress, kTextMBusStatus}},
      {13, {kTextMBusParameters, kTextMBusPrimaryAddress, kTextMBusRadioMeter, kTextMBusSecondaryAddress,
            kTextMBusTemporizing, kTextMBusReset, kTextMBusForceSecondary, kTextMBusPreparing, kTextMBusSendReset,
            kTextMBusReadingFrequency, kTextMBusConnexion}},
      {kMBusArgNewAddress, {kTextMBusChangeAddress, kTextMBusCurrentAddress, kTextMBusNewAddress}},
      {kMBusArgScanList, {kTextMBusDeviceList, kTextMBusActive, kTextMBusPrimaryAddress,
                          kTextMBusSecondaryAddress, kTextMBusManufacturer}},
  };
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    for (const TSection& s : sections) {
      Get(admin, site, s.arg);
      for (uint32_t id : s.captions) EXPECT_TRUE(Shows(id)) << GetLangText(id) << " on " << s.arg;
    }
    // The tabs of an installer.
    for (uint32_t id : {kTextMBusParameters, kTextMBusChangeAddress, kTextMBusDeviceList})
      EXPECT_TRUE(Shows(id)) << GetLangText(id);
    EXPECT_FALSE(Shows(kTextMBusRadioList)) << "the radio list is a radio meter's";
  }
  // A radio meter's parameters add its address and the key, whose editor
  // never shows it.
  site->SetKeyEncode("0011223344556677");
  TVODRecord radio;
  MakeValueBoolean(radio, true);
  site->SetProperty(kMBusPropIsRadio, radio);
  Get(admin, site, 13);
  EXPECT_TRUE(Shows(kTextMBusKey)) << answer;
  EXPECT_TRUE(Shows(kTextMBusRadioMeterAddress));
  EXPECT_TRUE(Has("type=\"password\"")) << answer;
  EXPECT_FALSE(Has("0011223344556677"));
  Get(admin, site, 10);
  EXPECT_TRUE(Shows(kTextMBusReceiver));
  // The medium in the page's language: 7 is water.
  site->SetHeader(0x2C2D, 1, 7);
  SetLanguage(kLangEnglish);
  Get(admin, site, 10);
  EXPECT_TRUE(Has("Water")) << answer;
  EXPECT_TRUE(Has("Kamstrup"));
  SetLanguage(kLangFrench);
  Get(admin, site, 10);
  EXPECT_TRUE(Has("Eau"));
}

TEST_F(MBusPages, TheRadioMetersAddressIsShownAndTypedInItsForm) {
  TVODRecord radio;
  MakeValueBoolean(radio, true);
  site->SetProperty(kMBusPropIsRadio, radio);
  const std::string field = site->PropertyNode(kMBusPropReceiverAddr)->FullPath();
  // The numeric form: 8 digits, zeros in front.
  Post(admin, site, 13, WithToken(admin, field + "=12345"));
  EXPECT_EQ(site->ReceiverAddr(), 12345);
  Get(admin, site, 13);
  EXPECT_TRUE(Has("value=\"00012345\"")) << answer;
  // The letter form of that maker's newer meters.
  site->SetRadioHeader(0x0421, 7, 150);
  site->SetHeader(kMBusLetterFormManufacturer, 128, 7);
  Post(admin, site, 13, WithToken(admin, field + "=a12bc345678"));
  EXPECT_EQ(site->ReceiverAddr(), MBusLetterTextToIdent("A12BC345678"));
  Get(admin, site, 13);
  EXPECT_TRUE(Has("value=\"A12BC345678\"")) << answer;
  // Without the token, or below the installer's level, nothing changes.
  Post(admin, site, 13, field + "=B12CD345678");
  Post(viewer, site, 13, WithToken(viewer, field + "=B12CD345678"));
  EXPECT_EQ(site->ReceiverAddrText(), "A12BC345678");
}

TEST_F(MBusPages, OnlyAnInstallersTokenedPostAsksForInitialization) {
  const std::string init = THTMLBuffer::ButtonKey(kMBusButtonInit) + "=";
  Post(viewer, site, 10, WithToken(viewer, init));
  EXPECT_FALSE(site->InitRequested());
  Post(admin, site, 10, init);  // without the token
  EXPECT_FALSE(site->InitRequested());
  Post(admin, site, 10, WithToken(admin, init));
  EXPECT_TRUE(site->InitRequested());
  // Below the installer's level the parameters and lists are not written.
  Get(viewer, site, 13);
  EXPECT_FALSE(HasText(kTextMBusReadingFrequency));
  Get(viewer, site, kMBusArgScanList);
  EXPECT_FALSE(HasText(kTextMBusActive));
}

}  // namespace
