// The time-range parser (the Part's cases), the refusal of a range that
// overlaps another period, and the evaluation on the injected clock.
#include <gtest/gtest.h>

#include <string>

#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_plages.h"
#include "schedules/planning/planning_test_fixture.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using planning_test::PlanningFixture;

// The stored text is what the ranges give when written back, so dropped slots appear as zeros.
struct TParseCase {
  const char* text;
  int count;
  const char* stored;
};

TEST(PlgParser, RangesAreCheckedAsTheyAreWritten) {
  static constexpr TParseCase kCases[] = {
      {"08:00;24:00", 1, "08:00;23:59"},
      {"08:00;24", 1, "08:00;23:59"},
      {"08:00;99:99", 1, "08:00;08:01"},
      {"10:00;12:00|08:00;09:00", 2, "10:00;12:00|00:00;00:00"},
      {"08:00;11:00|10:00;12:00", 2, "08:00;09:59|10:00;12:00"},
      {"08:00;09:00|00:00;00:00|10:00;11:00", 3, "08:00;09:00|00:00;00:00|00:00;00:00"},
      {"", 2, "00:00;00:00|00:00;00:00"},
      {"12:00;08:00", 1, "00:00;00:00"},
      {"ab:cd;10:00", 1, "00:00;00:00"},
      {"23:59;24:00", 1, "00:00;00:00"},
      {"7:05;7:10|", 2, "07:05;07:10|00:00;00:00"},
      // A later range without end still cuts the one before it.
      {"00:02;24:0|02:00", 2, "00:02;01:59|02:00;02:01"},
      {"08:00;09:00|09:30;10:00|11:00;12:00|13:00;14:00|15:00;16:00", 4,
       "08:00;09:00|09:30;10:00|11:00;12:00|13:00;14:00"},
  };
  // No overlap check is passed in, so the error must stay empty however bad the text is.
  for (const TParseCase& c : kCases) {
    std::string error;
    const TPlgRanges r = PlgParseRanges(c.text, c.count, nullptr, error);
    EXPECT_EQ(PlgRangesText(r, c.count), c.stored) << c.text;
    EXPECT_TRUE(error.empty());
  }
  // The cut end lies one second before the next start.
  std::string error;
  // Looks at the number because the text hides it: 35999 and 35940 both print as "09:59".
  const TPlgRanges cut = PlgParseRanges("08:00;11:00|10:00;12:00", 2, nullptr, error);
  EXPECT_EQ(cut[0].End, 10 * 3600 - 1);
  EXPECT_EQ(PlgRangeTime("23:59"), 23 * 3600 + 59 * 60);
  EXPECT_EQ(PlgRangeTime("99:99"), -1);
  EXPECT_EQ(PlgRangeTime("24:30"), 23 * 3600 + 30 * 60);  // hours clamped
  EXPECT_EQ(PlgRangeTime("8:5"), 8 * 3600 + 5 * 60);
}

// A time-range resource with two periods; p1 comes first and therefore has the value 1, p2 the
// value 2.
class PlagesFixture : public PlanningFixture {
 protected:
  void SetUp() override {
    PlanningFixture::SetUp();
    r = Make<TNodRessPlanningPA>();
    p = NodCast<TNodPlanningPlages>(r->Planning());
    // Stops the set-up before a null planning is used.
    ASSERT_NE(p, nullptr);
    // The planning already has the period it creates for itself, so this one becomes the second,
    // at index 1.
    p->AddOrRemovePeriod("Comfort=21", true);
    p1 = p->Period(0);
    p2 = p->Period(1);
  }
  TNodRessPlanning* r = nullptr;
  TNodPlanningPlages* p = nullptr;
  TNodPlanningPeriod* p1 = nullptr;
  TNodPlanningPeriod* p2 = nullptr;
};

TEST_F(PlagesFixture, AnOverlapWithAnotherPeriodIsRefusedWithItsText) {
  EXPECT_EQ(p->PeriodCount(), 2);
  EXPECT_EQ(p->PlgCount(), 4);
  p->DayRanges(p1, 1)->SetText("08:00;12:00");
  EXPECT_EQ(p->DayRanges(p1, 1)->AsText(), "08:00;12:00|00:00;00:00|00:00;00:00|00:00;00:00");
  // 11:00-13:00 runs into the first period's 08:00-12:00 and is refused; 14:00-15:00 is kept, and
  // in the second slot, not moved up.
  p->DayRanges(p2, 1)->SetText("11:00;13:00|14:00;15:00");
  EXPECT_EQ(p->DayRanges(p2, 1)->AsText(), "00:00;00:00|14:00;15:00|00:00;00:00|00:00;00:00");
  EXPECT_EQ(p->LastOverlapError(), p1->AsText());
  // The planning keeps a refusal until it is cleared, so the next check would otherwise see this
  // one.
  p->ClearLastOverlapError();
  // Another weekday does not overlap.
  p->DayRanges(p2, 2)->SetText("11:00;13:00");
  EXPECT_TRUE(p->LastOverlapError().empty());
  // Ranges that touch do not overlap.
  p->DayRanges(p2, 1)->SetText("12:00;13:00");
  EXPECT_EQ(p->DayRanges(p2, 1)->Ranges()[0].Start, 12 * 3600);
  EXPECT_TRUE(p->LastOverlapError().empty());
}

// Tries both ways a refusal can arise: a direct write while some request is current, and a write
// made by HandlePost for the page that posted it.
TEST_F(PlagesFixture, AnOverlapGoesToTheSessionThatPostedItAndNowhereElse) {
  grid_test::TMemorySessionStore store;
  SetWebSessionStore(&store);
  p->DayRanges(p1, 1)->SetText("08:00;12:00");
  const std::string err_key = p->PageId() + "_Err";
  // A request being served does not receive a refusal it did not post: the
  // planning keeps it.
  THTMLBuffer other;
  other.SessionId = 1;
  SetCurrentPageBuffer(&other);
  // Written directly, not through HandlePost, so the current page's session must stay without an
  // error.
  p->DayRanges(p2, 1)->SetText("11:00;13:00");
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(store.vars.count(grid_test::TMemorySessionStore::Key(err_key)), 0u);
  EXPECT_EQ(p->LastOverlapError(), p1->AsText());
  // Monday's ranges of the second period posted from the page: the refusal
  // is that session's; the one kept for another reader stays.
  p->SetLastOverlapError("kept");
  THTMLBuffer page;
  page.SessionId = 1;
  page.Method = kHttpPost;
  // The period field is needed: without it the ranges would go to the first period, which is the
  // default, and nothing would overlap.
  std::string body = FieldKey(9980, 10) + "=" + std::string(p2->GetName().View()) + "&" +
                     FieldKey(100, 10) + "=11:00&" + FieldKey(101, 10) + "=13:00&";
  // Fills up Monday's eight fields. HandlePost writes a weekday only when its last field, here
  // 107, arrives with all the others collected.
  for (uint16_t code = 102; code <= 107; ++code) body += FieldKey(code, 10) + "=--:--&";
  page.AppendStr(body);
  page.ScanRequest();
  p->HandlePost(page, 10);
  EXPECT_EQ(page.GetSessVarStr(err_key, ""), p1->AsText());
  // Shows that HandlePost put the earlier refusal back after handing over its own.
  EXPECT_EQ(p->LastOverlapError(), "kept");
  // The store is a local object, so it is taken out of use before it goes out of scope.
  SetWebSessionStore(nullptr);
}

TEST_F(PlagesFixture, TheValueIsThePeriodInForce) {
  // "24:00" is stored as 23:59, which is why the case at 23:59 expects 0 and the one at 23:58
  // expects 1.
  p->DayRanges(p1, 2)->SetText("08:00;24:00");  // Tuesday
  p->DayRanges(p2, 3)->SetText("00:00;06:00");  // Wednesday
  struct TCase {
    int d, h, mi, expected;
  };
  // 15 December 2026 is a Tuesday. The cases lie on both sides of each limit: a start belongs to
  // its range and an end does not.
  static constexpr TCase kCases[] = {{15, 7, 59, 0}, {15, 8, 0, 1},  {15, 23, 58, 1},
                                     {15, 23, 59, 0}, {16, 0, 0, 2}, {16, 6, 0, 0}};
  for (const TCase& c : kCases) {
    AtLocal(2026, 12, c.d, c.h, c.mi);
    EXPECT_EQ(p->Value(), c.expected) << c.d << " " << c.h << ":" << c.mi;
  }
  // The last case left the value at 0, so the caption is the default one and the value text is
  // empty.
  EXPECT_EQ(Text(r, kPlrPropCaption), "OFF");
  EXPECT_EQ(Text(r, kPlrPropValue), "");
  // An hour into Wednesday's range the text "Comfort=21" is split into its caption and its value.
  AtLocal(2026, 12, 16, 1, 0);
  EXPECT_EQ(Text(r, kPlrPropCaption), "Comfort");
  EXPECT_EQ(Text(r, kPlrPropValue), "21");
  EXPECT_TRUE(p2->Activity());
  EXPECT_FALSE(p1->Activity());
}

}  // namespace
