// The import's "Subscription" page and the VOP site's offered log-in,
// through the HTTP dispatcher with real sessions: both grids in French and
// English with the remote texts escaped, nothing for a viewer, and a log-in
// adopted only from an installer's tokened post, its password never shown.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/core/tele_site.h"
#include "remote/core/tele_site_ids.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_import_texts.h"
#include "remote/vop/vop_message.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/root.h"
#include "tree/users/user_folder.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"

namespace {

// A started station tree with one VOP import and the user and session folders, the base on which
// the page fixture below adds its HTTP requests.
class ImportTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    import = NodCast<TNodVOPImport>(root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    root->AssignMissingIDs();
    Pass(10);
  }
  // Hands the description straight to the import as user level 4, with no log-in or HTTP request
  // of its own. What the pages then show is thus checked apart from how the push arrived.
  uint8_t Push(const std::string& text) {
    TBuffer blob;
    blob.SetStr(text);
    TVODRecord rec;
    MakeValueBLOB(rec, &blob);
    TVOPPushFrom from;
    from.UserLevel = 4;
    const uint8_t status = import->ReceivePush(from, rec);
    Seconds(1);
    return status;
  }
  TNodVOPImport* import = nullptr;
};

class VOPImportPages : public ress_test::RessPagesFixture<ImportTree> {};

TEST_F(VOPImportPages, TheSubscriptionPageListsTheSitesAndTheirPointsInBothLanguages) {
  // The site's name and the point's caption both hold markup characters, so the page is right only
  // if it shows them escaped and the raw <S&B> is nowhere in the answer.
  ASSERT_EQ(Push("<S&B>\t\t2C\t0\tFalse\t\r"
                 "20260301100000\t:Plant.Level\t<Level>\tV4.R.\t42\r"),
            kVOPOk);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, import, 0);
    for (const uint32_t id : {kTextVOPSubscription, kTextVOPSiteList, kTextVOPSubscriptionList,
                              kTextVOPConnectionCol, kTextVOPTransaction})
      EXPECT_TRUE(HasText(id)) << id << " " << int(lang) << answer;
    EXPECT_TRUE(Has("&lt;S&amp;B&gt;")) << answer;
    EXPECT_FALSE(Has("<S&B>"));
    Get(admin, import, 1);
    for (const uint32_t id : {kTextVOPLegend, kTextVOPImportedValue, kTextVOPExportedValue,
                              kTextVOPAddress})
      EXPECT_TRUE(HasText(id)) << id << " " << int(lang);
    EXPECT_TRUE(Has(":Plant.Level"));
    EXPECT_TRUE(Has("&lt;Level&gt;"));
    // The angle brackets tie the match to the whole text of an element; 42 inside a longer number,
    // such as an id, does not count.
    EXPECT_TRUE(Has(">42<")) << answer;
  }
  SetLanguage(kLangFrench);
  // The viewer's page is searched for the escaped name, the form in which the installer's page
  // showed it; the raw form would be missing in any case.
  Get(viewer, import, 0);
  EXPECT_FALSE(Has("&lt;S&amp;B&gt;"));
  EXPECT_FALSE(HasText(kTextVOPSiteList));
}

TEST_F(VOPImportPages, AnOfferedLogInIsAdoptedOnlyByAnInstallersTokenedPost) {
  ASSERT_EQ(Push("STATION-B\tboss:Pw-7734\t2C\t0\tFalse\t\r"), kVOPOk);
  TNodRessIESiteTeleVOPImport* site = TNodVOPImport::FindSiteByCaption("STATION-B");
  ASSERT_NE(site, nullptr);
  constexpr int32_t kParameters = 13;
  Get(admin, site, kParameters);
  EXPECT_TRUE(HasText(kTextTeleOfferedLogin)) << answer;
  EXPECT_TRUE(Has("boss"));
  EXPECT_FALSE(Has("Pw-7734"));
  // The button is there because the push offered a log-in that the site had not yet taken.
  const std::string button = THTMLBuffer::ButtonKey(kTeleCmdAdoptLogin);
  EXPECT_TRUE(Has(button)) << answer;
  // The request goes to the site's path with the tab number after a dash, and the lambda tells
  // whether the post took effect.
  ExpectOnlyTokenedPostApplies(site->WebPath() + "-" + std::to_string(kParameters), button + "=1",
                               [&] { return site->Login() == "boss"; });
  // The password adopted is the pushed one, although neither page asked for here has shown it.
  // Adoption also ends the offer, so its text must be gone from the page.
  EXPECT_EQ(site->PSW(), "Pw-7734");
  Get(admin, site, kParameters);
  EXPECT_FALSE(HasText(kTextTeleOfferedLogin));
  EXPECT_FALSE(Has("Pw-7734"));
}

}  // namespace
