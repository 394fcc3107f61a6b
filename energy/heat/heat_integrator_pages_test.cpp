// The integrator's page through the HTTP dispatcher: installers get the
// period, unit and event rows and the totalisers to set, in both
// languages; a viewer gets the status only.
#include <gtest/gtest.h>

#include <string>

#include "energy/heat/degree_days.h"
#include "energy/heat/energy_heat_subsystem.h"
#include "energy/heat/heat_integrator.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_text.h"

namespace {

// Adds the user and session folders, then one integrator and one degree-day counter to the
// resource tree, so that the page tests can act on both resources. The two pointers do not own
// their nodes; the tree does.
class IETTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyHeatClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    iet = NodCast<TNodRessHVAC_IET>(folder->CreateRessource(TNodRessHVAC_IET::StaticClass(), nullptr));
    dju = NodCast<TNodRessHVAC_DJU>(folder->CreateRessource(TNodRessHVAC_DJU::StaticClass(), nullptr));
    // Runs after both resources exist, so that neither is left without an ID before the first
    // pass.
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    // The tests change the language for the whole process, so French is put back before the next
    // test runs.
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  TNodRessHVAC_IET* iet = nullptr;
  TNodRessHVAC_DJU* dju = nullptr;
};

class IETPages : public ress_test::RessPagesFixture<IETTree> {
 protected:
  // The form field of a property is named by its node's full path, so finding this attribute
  // proves that the field is on the page. Without a node the integrator's property is meant.
  std::string Name(int32_t index, TNod* node = nullptr) const {
    return "name=\"" + (node != nullptr ? node : iet)->PropertyNode(index)->FullPath() + "\"";
  }
};

// Sections 13 and 38 are the parameters and the initialisation sections.
TEST_F(IETPages, InstallersSetThePeriodTheUnitAndTheTotalisers) {
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, iet, 13), 200);
    EXPECT_TRUE(Has(Name(kIETPeriod))) << answer;
    EXPECT_TRUE(Has(Name(kIETUnit)));
    EXPECT_TRUE(Has(">kWh<"));
    EXPECT_TRUE(HasText(180301)) << "the calculation start's event row";
    ASSERT_EQ(Get(admin, iet, 38), 200);
    EXPECT_TRUE(Has(Name(kIETTotalEnergy)));
    EXPECT_TRUE(Has(Name(kIETTotalVolume)));
  }
  SetLanguage(kLangEnglish);
  // The viewer's request still answers 200, since the section merely returns before writing its
  // rows; what has to be tested is that the period field is absent.
  ASSERT_EQ(Get(viewer, iet, 13), 200);
  EXPECT_FALSE(Has(Name(kIETPeriod)));
  ASSERT_EQ(Get(viewer, iet, kRessSecStatus), 200);
  EXPECT_TRUE(Has("Flow")) << "the value text under the status: " << answer;
  // A tokened post of an installer sets the totaliser.
  Post(admin, iet, 38,
       WithToken(admin, QueryEncodeValue(iet->PropertyNode(kIETTotalVolume)->FullPath()) +
                            "=250&BP_12=1"));
  EXPECT_EQ(iet->TotalVolume(), 250);
}

TEST_F(IETPages, TheDegreeDayCounterOffersItsMethodsAndStartsAgainOnAnInstallersButton) {
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, dju, 13), 200);
    for (int32_t n : {kDJUType, kDJUMode, kDJUReference, kDJUTop, kDJUStateKind})
      EXPECT_TRUE(Has(Name(n, dju))) << n;
    EXPECT_TRUE(HasText(143001)) << "the professional method";
    EXPECT_TRUE(Has("BP_25")) << "the calculation's start button";
  }
  SetLanguage(kLangEnglish);
  // With the event level at 1 a start of the calculation is journalled, so the journal's last ID
  // shows whether the button worked.
  dju->SetChildLong(kDJUEventInitCalcul, 1);
  const int32_t before = jrnl->LastId();
  // The viewer's post carries a token of its own, so it is the user that makes the difference
  // here, not a missing token.
  Post(viewer, dju, 13, WithToken(viewer, "BP_25=1"));
  EXPECT_EQ(jrnl->LastId(), before) << "a viewer";
  Post(admin, dju, 13, WithToken(admin, "BP_25=1"));
  EXPECT_EQ(jrnl->LastId(), before + 1) << "the calculation starts again";
}

}  // namespace
