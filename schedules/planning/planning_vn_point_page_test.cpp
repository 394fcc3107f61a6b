// The remote yearly planning point's pages through the HTTP dispatcher with
// real sessions: the year editor and the day types in both languages, and
// month rows that only an editor's tokened POST writes.
#include <gtest/gtest.h>

#include <string>

// Before the pages' test support, which uses it without including it.
#include "resources/ress_base.h"

#include "kernel/lib/dictionary.h"
#include "remote/core/vn_site.h"
#include "resources/pages/ress_pages_test_support.h"
#include "schedules/planning/planning_test_fixture.h"
#include "schedules/planning/planning_vn_point.h"
#include "tree/users/user.h"
#include "web/server/web_session.h"

namespace {

// A tree with user and session folders, which the page tests need for their sessions, and one
// planning point that stands in no site.
class VNPATree : public planning_test::PlanningFixture {
 protected:
  void SetUp() override {
    PlanningFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    // Set before the point is made: the point takes its year from the clock, and the tests below
    // read the planning at year 26.
    AtLocal(2026, 3, 10, 12, 0);
    point = Make<TNodRessVNPA>();
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    // The language outlives a test, and the loops below end in English.
    SetLanguage(kLangFrench);
    PlanningFixture::TearDown();
  }

  TNodRessVNPA* point = nullptr;
};

class VNPAPages : public ress_test::RessPagesFixture<VNPATree> {};

TEST_F(VNPAPages, TheYearAndTheDayTypesInBothLanguages) {
  ASSERT_NE(point->Planning(), nullptr);
  for (int lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(lang);
    Get(admin, point, 11);
    EXPECT_TRUE(HasText(102560)) << "the Days tab";
    EXPECT_TRUE(Has("C_00050000")) << "January's row of the editor";
    Get(admin, point, 38);
    EXPECT_TRUE(Has("BP_27")) << "the add button of the day types";
    // Both spellings of the space are counted, and the sum must match, so each day type is written
    // once. The label "Days" fits neither form.
    EXPECT_EQ(Count("Day&nbsp;") + Count("Day "), size_t(point->Planning()->DayTypeCount()))
        << answer;
  }
  EXPECT_EQ(std::string(GetLangText(205000)), "DORLE: Yearly planning");
}

TEST_F(VNPAPages, OnlyAnEditorsTokenedPostWritesTheYear) {
  TNodPlanningYear* year = point->Planning();
  ASSERT_NE(year, nullptr);
  // Raised before each request, so the check can't pass on the value of an earlier case: if the
  // third post is refused, the day still holds less than 3.
  int value = 0;
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) {
        // Each case asks another day type for 1 January.
        const std::string body = "C_00050000=" + std::to_string(++value);
        const std::string sent = token ? WithToken(id, body) : body;
        Dispatch(id, method, point->WebPath() + "-11", {}, sent);
      },
      [&] { return year->DayType(26, 1) == value; });
  // One pass lets Cycle see the change the post made. No reply has come yet, so it must ask for an
  // import instead of an export.
  Pass(100);
  uint16_t number = 0;
  EXPECT_TRUE(point->ImportPending(number)) << "the remote planning is read before any write";
}

TEST_F(VNPAPages, TheStatisticsTabShowsTheYearsAndTheParametersTheResourceNumber) {
  // A planning point of a site-network site.
  TNod* site = folder->CreateRessource(TNodRessIESiteVN::StaticClass(), nullptr);
  ASSERT_NE(site, nullptr);
  // Replaces the point from SetUp by one created under the site, whose address property is the
  // TNodPropIEAddressVN the parameters section needs for its row.
  point = NodCast<TNodRessVNPA>(folder->CreateRessource(TNodRessVNPA::StaticClass(), site));
  ASSERT_NE(point, nullptr);
  root->AssignMissingIDs();
  Pass(100);
  auto* address = NodCast<TNodPropIEAddressVN>(point->AddressProperty());
  ASSERT_NE(address, nullptr);
  for (int lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(lang);
    Get(admin, point, 11);
    EXPECT_TRUE(HasText(102518)) << "the statistics tab is labelled Years";
    // Years must stand in place of this label, not beside it.
    EXPECT_FALSE(HasText(423151)) << answer;
    // The row is written only for an installer, so this also relies on admin being one.
    Get(admin, point, 13);
    EXPECT_TRUE(HasText(204332)) << "VUMO-NET Site Variable";
    EXPECT_TRUE(HasText(205000)) << "the resource number's row";
    EXPECT_TRUE(Has(address->PropertyNode(kVNAddressPropAddress)->FullPath())) << answer;
  }
  int number = 10;
  // The form field is named by the property's full path, the same text the page was seen to
  // contain above.
  const std::string field = address->PropertyNode(kVNAddressPropAddress)->FullPath();
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) {
        const std::string body = field + "=" + std::to_string(++number);
        Dispatch(id, method, point->WebPath() + "-13", {}, token ? WithToken(id, body) : body);
      },
      [&] { return address->Number() == number; });
}

}  // namespace
