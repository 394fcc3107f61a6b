// The flow meter's page through the HTTP dispatcher: its parameters and
// confirmation sections read in the session's language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/flow_meter.h"
#include "resources/pages/ress_pages_test_support.h"

namespace {

class FlowPagesTree : public blocks_test::BlocksFixture {
 protected:
  void SetUp() override {
    BlocksFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    meter = NodCast<TNodRessFlow>(folder->CreateRessource(TNodRessFlow::StaticClass(), nullptr));
    root->AssignMissingIDs();
  }
  TNodRessFlow* meter = nullptr;
};

using FlowMeterPages = ress_test::RessPagesFixture<FlowPagesTree>;

TEST_F(FlowMeterPages, CaptionsFollowTheLanguage) {
  ASSERT_NE(meter, nullptr);
  struct TLang {
    int lang;
    std::vector<std::string> texts;
  };
  const TLang langs[] = {
      {kLangFrench,
       {"P\xe9riode&nbsp;de&nbsp;calcul", ">15&nbsp;Secondes<", ">1/4&nbsp;Heure<", ">Minuit<",
        "Unit\xe9&nbsp;de&nbsp;temps", ">Heure<", "Valeurs&nbsp;limites,&nbsp;Minimum",
        "Nombre&nbsp;d&#39;entiers"}},
      {kLangEnglish,
       {"Calculation&nbsp;period", ">15&nbsp;Seconds<", ">1/4&nbsp;Hour<", ">Midnight<",
        "Time&nbsp;unit", ">Hour<", "Limit&nbsp;values,&nbsp;Minimum",
        "Number&nbsp;of&nbsp;integers"}},
  };
  for (const TLang& l : langs) {
    SCOPED_TRACE(l.lang);
    SetLanguage(l.lang);
    ASSERT_EQ(Get(admin, meter, 13), 200);
    for (const std::string& t : l.texts) EXPECT_TRUE(Has(t)) << t << "\n" << answer.substr(0, 4000);
  }
  SetLanguage(kLangFrench);
}

// The initialisation asks in a compact window of its own; its Yes, a
// tokened POST, restarts the measure and reloads the opener.
TEST_F(FlowMeterPages, InitialisationIsConfirmedInItsOwnWindow) {
  ASSERT_NE(meter, nullptr);
  SetLanguage(kLangFrench);
  ASSERT_EQ(Get(admin, meter, 38), 200);
  EXPECT_TRUE(Has("Initialiser&nbsp;le&nbsp;calcul&nbsp;?")) << answer.substr(0, 4000);
  EXPECT_TRUE(Has(">Oui<") || Has("\"Oui\"")) << answer.substr(0, 4000);
  EXPECT_TRUE(Has("WThisWinDoClose();"));
  EXPECT_FALSE(Has(meter->WebPath() + "-13")) << "no tab bar";
  SetLanguage(kLangEnglish);
  ASSERT_EQ(Get(admin, meter, 38), 200);
  EXPECT_TRUE(Has("Reset&nbsp;the&nbsp;calculation&nbsp;?")) << answer.substr(0, 4000);
  // Yes without the token changes nothing; with it the page reloads its
  // opener.
  ASSERT_EQ(Post(admin, meter, 38, "BP_1=Yes"), 200);
  EXPECT_FALSE(Has("VUMO.H.reload(parent);"));
  ASSERT_EQ(Post(admin, meter, 38, WithToken(admin, "BP_1=Yes")), 200);
  EXPECT_TRUE(Has("VUMO.H.reload(parent);")) << answer.substr(0, 4000);
  SetLanguage(kLangFrench);
}

}  // namespace
