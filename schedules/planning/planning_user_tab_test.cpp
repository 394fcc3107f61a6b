// A user's weekly diffusion planning on the user page, through the HTTP
// dispatcher with real sessions: the planning tab draws the planning's
// editor with its choices named after the user's arguments (and no link to
// the bare node), the planning's own address leads to that tab, and the
// editor's fields change the planning only by an editor's tokened post.
#include "schedules/planning/planning_user_tab.h"

#include <gtest/gtest.h>

#include <string>

#include "schedules/planning/planning.h"
#include "schedules/planning/planning_registry.h"
#include "tree/users/user.h"
#include "web/pages/page_registry.h"
#include "web/pages/user_pages.h"
#include "web/pages/user_planning_page.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

// The planning classes are known before the fixture makes its users: a
// user declares DiffPlanning only then.
struct TPlanningClassesFirst {
  TPlanningClassesFirst() { RegisterSchedulesPlanningClasses(); }
};

class UserPlanningTab : public TPlanningClassesFirst,
                        public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterUserPages();
    RegisterUserPlanningPages();
    OpenSessions(NewUser("Viewer", kUserLevelUser, "pw0"));
    bob = NewUser("Bob", kUserLevelUser, "pw1");
    ASSERT_NE(bob, nullptr);
    SetLong(kUserPropDiffType, 1);
    SetLong(kUserPropDiffCount, 2);
    bob->DiffArg(1)->SetText("Day team");
    bob->DiffArg(2)->SetText("Night team");
    planning = NodCast<TNodPlanningWeek>(bob->PropertyNode(kUserPropDiffPlanning));
    ASSERT_NE(planning, nullptr);
    root->AssignMissingIDs();
  }
  void TearDown() override {
    SetUserPlanningPage(nullptr);
    RegisterNodePage(TNodPlanningWeek::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  void SetLong(int32_t prop, int32_t value) {
    TNod* n = bob->PropertyNode(prop);
    ASSERT_NE(n, nullptr) << prop;
    n->SetLong(value);
  }
  std::string TabPath() const {
    return bob->WebPath() + "-" + std::to_string(kUserPageArgPlanning);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }

  TNodUser* bob = nullptr;
  TNodPlanningWeek* planning = nullptr;
};

TEST_F(UserPlanningTab, TheTabDrawsTheEditorWithTheArgumentsAsChoices) {
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(), {}, {}), 200);
  EXPECT_TRUE(Has("class=\"WPlanning\"")) << answer;
  // No way out to the bare node view.
  EXPECT_FALSE(Has("/DiffPlanning\"")) << answer;
  ASSERT_EQ(planning->PeriodCount(), 3);
  EXPECT_EQ(planning->GetPeriodText(0), "...");
  EXPECT_EQ(planning->GetPeriodText(1), "Day team");
  EXPECT_EQ(planning->GetPeriodText(2), "Night team");
  EXPECT_TRUE(Has(HtmlEscapeText("Night team"))) << answer;
  // The cells' pictures by addresses the server answers (with their kind).
  EXPECT_TRUE(Has("/WEB/LIB.gif-73121")) << answer;
  EXPECT_TRUE(Has("/WEB/LIB.gif-73185"));
  EXPECT_FALSE(Has("/WEB/LIB-73121"));
  // One argument fewer: its choice goes; drawing again changes nothing more.
  SetLong(kUserPropDiffCount, 1);
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(), {}, {}), 200);
  EXPECT_EQ(planning->PeriodCount(), 2);
  EXPECT_EQ(planning->GetPeriodText(1), "Day team");
}

TEST_F(UserPlanningTab, ThePlanningsOwnAddressLeadsToTheTab) {
  ASSERT_EQ(Dispatch(admin, kHttpGet, planning->WebPath(), {}, {}), 200);
  EXPECT_TRUE(Has("VUMO.H.setUrl(")) << answer;
  EXPECT_TRUE(Has(TabPath() + "\"")) << answer;
  EXPECT_FALSE(Has("class=\"WPlanning\""));
}

TEST_F(UserPlanningTab, TheEditorsFieldsChangeThePlanningOnlyByATokenedPost) {
  // Row 1 of editor 0, the first four quarter-hours on choice 2.
  const std::string fields = FieldKey(104, 0) + "=2222";
  TNodPropPlanningDay* day = planning->DayAt(2 * 86400);
  ASSERT_NE(day, nullptr);
  ExpectOnlyTokenedPostApplies(TabPath(), fields, [&] { return day->Slot(1) == 2; });
  EXPECT_EQ(day->Slot(4), 2);
  EXPECT_EQ(day->Slot(5), 0);
}

}  // namespace
