#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_pages_fixture.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"

namespace {

class KelBusSitePagesTest : public kelbus_test::KelBusPagesFixture {
 protected:
  static constexpr int32_t kMainView = 1;
};

// The site's main view: for an installer the wink switch and the module's
// release, in both languages; a viewer sees neither. Ticking the switch on
// the editor's tokened post, and only then, has the module's next request
// wink it.
TEST_F(KelBusSitePagesTest, TheMainViewWinksTheModuleOnAnInstallersPost) {
  TKelBusIdentity id = KelBusIdentityOf(1, 601);
  id.Bytes[TKelBusIdentity::kVersion] = 0x12;
  TNodRessKelBusSite* site = KelBusSiteFactory(*bus, id);
  ASSERT_NE(site, nullptr);
  root->AssignMissingIDs();
  TNod* wink = site->PropertyNode(kKelBusSitePropWink);
  ASSERT_NE(wink, nullptr);
  const std::string path = site->WebPath() + "-" + std::to_string(kMainView);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, path, {}, {}), 200);
    EXPECT_TRUE(HasText(kTextKelBusWink)) << int(lang);
    EXPECT_TRUE(HasText(kTextKelBusRelease)) << int(lang);
    EXPECT_TRUE(Has(wink->FullPath())) << int(lang);
    EXPECT_TRUE(Has("00601-00000")) << int(lang);
    EXPECT_TRUE(Has("1.2.0")) << int(lang);
  }
  SetLanguage(kLangFrench);
  ASSERT_EQ(Dispatch(viewer, kHttpGet, path, {}, {}), 200);
  EXPECT_FALSE(HasText(kTextKelBusWink)) << "below the installer's level";

  // Connected, the site's requests go on; the wink request goes first.
  site->MarkExchange(0);
  const auto next_command = [&]() -> int {
    std::string request;
    site->TakeRequest(request);
    for (int i = 0; i < 4 && request.empty(); ++i) {
      Seconds(1);
      site->TakeRequest(request);
    }
    return request.empty() ? -1 : static_cast<uint8_t>(request[0]);
  };
  const std::string field = wink->FullPath() + "=1";
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t session, uint8_t method, bool token) {
        const std::string body = token ? WithToken(session, field) : field;
        if (method == kHttpGet) {
          Dispatch(session, kHttpGet, path, body, {});
        } else {
          Dispatch(session, kHttpPost, path, {}, body);
        }
      },
      [&] { return wink->AsBoolean(); });
  EXPECT_EQ(next_command(), kKelBusWinkOn);
  Dispatch(admin, kHttpPost, path, {}, WithToken(admin, wink->FullPath() + "=0"));
  EXPECT_FALSE(wink->AsBoolean());
  EXPECT_EQ(next_command(), kKelBusWinkOff);
}

}  // namespace
