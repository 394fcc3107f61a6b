// A site-network point's pages through the HTTP dispatcher with real
// sessions: the parameters' display kind of its sprite, and the
// "Simulation" tab that forces the values the remote station reported;
// both change the point only through an editor's tokened post.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/core/ie_point.h"
#include "remote/core/vn_ids.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"
#include "synoptics/sprites/sprite_analog.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

class VNPointTree : public ress_test::RessFixture {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the tests use site and point
  // without checking them.
  void SetUp() override {
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = CreateVNSite("STATION-B", 9);
    ASSERT_NE(site, nullptr);
    point = NodCast<TNodRessIEVNet>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), site));
    ASSERT_NE(point, nullptr);
    // The address is set before the time passes, so the cycles run on a complete point.
    NodCast<TNodPropIEAddressVN>(point->AddressProperty())->SetNumber(4);
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIESiteVN* site = nullptr;
  TNodRessIEVNet* point = nullptr;
};

class VNPointPages : public ress_test::RessPagesFixture<VNPointTree> {
 protected:
  // The form field of the point's property, as the page names it; empty
  // when the page has no such field.
  std::string Field(int32_t index) const {
    // The page carries the plain path as the field's name, while a post body needs it encoded for
    // a query. The lookup is made in the last answer, so Field must follow a Get of the page that
    // has the field.
    const std::string path = point->PropertyNode(index)->FullPath();
    return Has("name=\"" + path + "\"") ? QueryEncodeValue(path) : std::string();
  }
};

TEST_F(VNPointPages, TheParametersChooseTheSpritesDisplayKind) {
  Get(admin, point, 13);
  // The rows of the display kind depend on the sprite child, so the sprite is first switched off
  // and then on.
  Set(point, kRessPropSpriteEnabled, 0);
  Get(admin, point, 13);
  EXPECT_FALSE(Has("VNKind")) << "no sprite, no choice";
  Set(point, kRessPropSpriteEnabled, 1);
  ASSERT_NE(point->SpriteChild(), nullptr);
  for (const int lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, point, 13);
    EXPECT_TRUE(HasText(kTextVNetDisplayKind) || Has("Type&nbsp;d&#39;affichage")) << answer;
    EXPECT_TRUE(HasText(kTextVNetSprite));
    const std::string kinds(GetLangText(kTextVNetKinds));
    // StrField counts its parts from 1.
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(Has(StrField(kinds, n, '|'))) << kinds;
  }
  EXPECT_TRUE(Has("value=\"200\"")) << answer;
  EXPECT_TRUE(Has("<option value=\"0\" selected>")) << "the current kind is chosen";
  // Taken while the administrator's page is still the last answer; the viewer's request below
  // replaces it.
  const std::string field = Field(kVNetPropVNKind);
  ASSERT_FALSE(field.empty()) << answer;
  Get(viewer, point, 13);
  EXPECT_FALSE(Has("VNKind")) << "below the installer's level";

  ExpectOnlyTokenedPostApplies(point->WebPath() + "-13", field + "=100&BP_12=1",
                               [&] { return point->VNKind() == 100; });
  // Kind 0 had a digital sprite. Writing 100 runs SpriteShowChanged, which replaces a child of the
  // wrong class.
  EXPECT_NE(NodCast<TNodSpriteAna>(point->SpriteChild()), nullptr) << "an analog sprite now";
}

TEST_F(VNPointPages, TheSimulationTabForcesTheReportedValues) {
  Get(admin, point, 13);
  EXPECT_TRUE(HasText(kTextVNetSimulation)) << "the administrator's tab";
  Get(viewer, point, 13);
  EXPECT_FALSE(HasText(kTextVNetSimulation));
  for (const int lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, point, kVNetSecSimulation);
    EXPECT_TRUE(HasText(kTextVNetForcing)) << answer;
    EXPECT_TRUE(Has("VNStatus"));
    EXPECT_TRUE(Has("VNCode"));
  }
  const std::string field = Field(kVNetPropVNCode);
  ASSERT_FALSE(field.empty()) << answer;
  // The posted word is longer than a code: the point keeps its first letter, so "Alarm" is stored
  // as 'A'.
  ExpectOnlyTokenedPostApplies(point->WebPath() + "-" + std::to_string(kVNetSecSimulation),
                               field + "=Alarm&BP_12=1", [&] { return point->VNCode() == 'A'; });
  // Writing the code does not itself set the witness input; a cycle of the point does, so time has
  // to pass.
  Seconds(1);
  EXPECT_TRUE(point->Witness()) << "a forced code drives the witness as a reported one";
}

}  // namespace
