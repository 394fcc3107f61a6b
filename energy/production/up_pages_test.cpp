// The unit of production's page through the HTTP dispatcher: the state
// and commands tabs, the command dialog whose OK an operator's tokened
// post applies to the plan, the acknowledgement, and the installers' tabs.
#include <gtest/gtest.h>

#include <string>

#include "energy/production/energy_production_subsystem.h"
#include "energy/production/up_sequence.h"
#include "energy/production/up_unit.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "services/codes/vum_code.h"
#include "tree/users/user.h"
#include "web/toolkit/html_text.h"

namespace {

// A tree with one unit of production in it; the user and session folders are there for the page
// fixture, whose requests come from logged-in users.
class UPTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyProductionClasses();
    // The page is read in English here; TearDown puts French back so that tests run later in the
    // same process do not inherit the change.
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    unit = NodCast<TNodRessUP>(folder->CreateRessource(TNodRessUP::StaticClass(), nullptr));
    // Runs after the last node is added, so that the unit is covered too.
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  TNodRessUP* unit = nullptr;
};

class UPPages : public ress_test::RessPagesFixture<UPTree> {
 protected:
  // Lets up to 60 seconds pass, one at a time, and returns false if the step was not reached, so a
  // stuck unit fails the test instead of hanging it.
  bool UntilStep(int step) {
    for (int i = 0; i < 60 && unit->Step() != step; ++i) Seconds(1);
    return unit->Step() == step;
  }
};

TEST_F(UPPages, TheRunDialogPlansARunOfAtLeastTheMinimum) {
  // The command buttons are drawn only from step 0 to 100, so the unit must have got there first.
  ASSERT_TRUE(UntilStep(0));
  ASSERT_EQ(Get(admin, unit, 11), 200);
  // The address sits inside a script, so it is searched for in the same escaped form the page
  // writes.
  EXPECT_TRUE(Has(JSEscapeUrl(unit->WebPath() + "-1044"))) << "the run dialog's button: " << answer;
  ASSERT_EQ(Get(admin, unit, 1044), 200);
  EXPECT_TRUE(Has(FieldKey(2, 3))) << answer;
  // The OK button, a permanent run, 60 seconds, then standby; 60 is deliberately below the
  // minimum.
  const std::string ok = "BP_1=1&" + FieldKey(2, 2) + "=True&" + FieldKey(2, 3) + "=60&" +
                         FieldKey(2, 4) + "=1";
  Post(admin, unit, 1044, ok);
  // The single entry is the plan's command in force; a second one would mean that the post had
  // been applied.
  EXPECT_EQ(unit->Plan()->Plan().FilledCount(), 1) << "no token: nothing planned";
  Post(admin, unit, 1044, WithToken(admin, ok));
  const TUPPlan& plan = unit->Plan()->Plan();
  ASSERT_EQ(plan.FilledCount(), 2);
  EXPECT_EQ(plan.Entry(0).command, kUPRun);
  EXPECT_EQ(plan.Entry(1).command, kUPStandby);
  // The posted 60 has been raised to 900.
  EXPECT_EQ(plan.Entry(1).date - plan.Entry(0).date, 900) << "the minimum run time";
}

TEST_F(UPPages, InstallersTabsAndAViewersPage) {
  ASSERT_EQ(Get(admin, unit, 13), 200);
  EXPECT_TRUE(Has(unit->PropertyNode(kUPRetryMax)->FullPath()));
  ASSERT_EQ(Get(admin, unit, 39), 200);
  EXPECT_TRUE(Has(unit->PropertyNode(kUPStatus)->FullPath()));
  ASSERT_EQ(Get(viewer, unit, 13), 200);
  // The viewer still gets a 200 answer: the section is left empty, not refused.
  EXPECT_FALSE(Has(unit->PropertyNode(kUPRetryMax)->FullPath()));
  ASSERT_EQ(Get(viewer, unit, kRessSecStatus), 200);
  EXPECT_TRUE(HasText(296001));
}

// The power unit: an installer's tokened choice gives the four power
// values its unit key (the other parts of their codes kept); anything
// else changes nothing.
TEST_F(UPPages, ThePowerUnitChoiceRewritesTheFourPowerCodes) {
  // Takes only the unit out of the property's code, so the checks do not depend on its other
  // parts.
  const auto key = [&](int32_t index) {
    return VumDecode(unit->PropertyNode(index)->UnitCode()).unit;
  };
  const int32_t powers[] = {kUPPowerWanted, kUPInstantPower, kUPPowerCapacity, kUPPowerSP};
  for (int32_t index : powers) EXPECT_EQ(key(index), 136) << "MW at first: " << index;
  ASSERT_EQ(Get(admin, unit, 13), 200);
  EXPECT_TRUE(Has(FieldKey(1, 1))) << "the unit's choice";
  EXPECT_TRUE(HasText(277501));
  const std::string kw = FieldKey(1, 1) + "=135";
  // The refused posts come first and each must leave 136 in place; the last one sends the same
  // field with a valid token, which shows that the field itself was right.
  Post(admin, unit, 13, kw);
  EXPECT_EQ(key(kUPPowerCapacity), 136) << "no token";
  Post(viewer, unit, 13, WithToken(viewer, kw));
  EXPECT_EQ(key(kUPPowerCapacity), 136) << "a viewer";
  Post(admin, unit, 13, WithToken(admin, FieldKey(1, 1) + "=200"));
  EXPECT_EQ(key(kUPPowerCapacity), 136) << "not a power unit";
  Post(admin, unit, 13, WithToken(admin, kw));
  for (int32_t index : powers) EXPECT_EQ(key(index), 135) << "kW: " << index;
  // Two values with different functions, 2 and 0, show that only the unit part of each code is
  // replaced.
  EXPECT_EQ(VumDecode(unit->PropertyNode(kUPPowerCapacity)->UnitCode()).function, 2)
      << "the parameter keeps its function";
  EXPECT_EQ(VumDecode(unit->PropertyNode(kUPInstantPower)->UnitCode()).function, 0)
      << "the measure keeps its function";
  ASSERT_EQ(Get(admin, unit, 13), 200);
  EXPECT_TRUE(Has("<option value=\"135\" selected>kW</option>")) << answer;
}

}  // namespace
