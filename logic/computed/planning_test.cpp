// The action schedule: its 36-byte records, the TAB-separated list text
// (export, import with a bad line refused whole), and the selection of the
// current action on the station's local clock.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/computed_test_fixture.h"
#include "logic/computed/planning_action.h"
#include "logic/computed/planning_list.h"
#include "tree/core/root.h"

namespace {

using computed_test::ComputedFixture;
using P = TNodRessPlanningAction;

constexpr std::string_view kHeader = "Year\tMonth\tDay\tHour\tMinute\tSecond\tLegend=Value\tIndex\r\n";

TEST(PlanningList, RecordsAreThirtySixBytesInOrder) {
  TPlanningList list;
  ASSERT_TRUE(list.Store({200, "B=2"}));
  ASSERT_TRUE(list.Store({100, "A=1"}));
  ASSERT_TRUE(list.Store({200, "B=3"}));  // same moment: replaced
  ASSERT_EQ(list.Count(), 2u);
  ASSERT_EQ(list.Bytes().Count(), 72u);
  const uint8_t* b = list.Bytes().Data();
  // Moment 100 little-endian, then the counted text.
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 5), 3), "A=1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36 + 5), 3), "B=3");
  TPlanningRecord r;
  EXPECT_EQ(list.FindAt(99), 0u);
  EXPECT_EQ(list.FindAt(150, &r), 1u);
  EXPECT_EQ(r.Text, "A=1");
  EXPECT_EQ(list.FindAt(1000, &r), 2u);
  EXPECT_FALSE(list.Item(3, r));
  EXPECT_EQ(r, TPlanningRecord{});
  EXPECT_EQ(PlanningCaption("Heating=21=eco"), "Heating");
  EXPECT_EQ(PlanningValue("Heating=21=eco"), "21");
}

// The header words in English for the time of a test.
struct EnglishTexts {
  EnglishTexts() { SetLanguage(kLangEnglish); }
  ~EnglishTexts() { SetLanguage(kLangFrench); }
};

TEST(PlanningList, ExportAndImportRoundTrip) {
  const EnglishTexts english;
  TPlanningList list;
  const std::string text = std::string(kHeader) +
                           "2026\t12\t15\t08\t00\t00\tHeating=21\t1\r\n"
                           "\t\t\t12\t\t\tHeating=17\t2\r\n"
                           "2027\t01\t01\t00\t00\t05\tA very long legend text cut here=1\t3\r\n";
  const TPlanningImport result = list.Import(text);
  ASSERT_TRUE(result.Ok()) << result.BadLine;
  EXPECT_EQ(result.Stored, 3u);
  TPlanningRecord r;
  ASSERT_TRUE(list.Item(2, r));
  EXPECT_EQ(r.Moment, uint32_t(EncodeSecs(2026, 12, 15, 12, 0, 0)));
  const std::string exported = list.ExportText();
  EXPECT_EQ(exported, std::string(kHeader) +
                          "2026\t12\t15\t08\t00\t00\tHeating=21\t1\r\n"
                          "2026\t12\t15\t12\t00\t00\tHeating=17\t2\r\n"
                          "2027\t01\t01\t00\t00\t05\tA very long legend text cut her\t3\r\n");
  // The export read back gives the same list.
  TPlanningList copy;
  ASSERT_TRUE(copy.Import(exported).Ok());
  EXPECT_EQ(copy.ExportText(), exported);
  // LF-only lines read the same.
  TPlanningList lf;
  ASSERT_TRUE(lf.Import("head\n2026\t12\t15\t08\t00\t00\tX=1\n\n").Ok());
  EXPECT_EQ(lf.Count(), 1u);
}

TEST(PlanningList, ABadLineRefusesTheWholeImport) {
  struct Case {
    const char* line;
  };
  const Case cases[] = {
      {"2026\t12\t15\t08\t00\tX=1"},        // six fields
      {"2026\t13\t15\t08\t00\t00\tX=1"},    // month 13
      {"2026\t02\t30\t08\t00\t00\tX=1"},    // 30 February
      {"2026\t12\t15\t24\t00\t00\tX=1"},    // hour 24
      {"20x6\t12\t15\t08\t00\t00\tX=1"},    // not a number
      {"1999\t12\t15\t08\t00\t00\tX=1"},    // before 2000
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    TPlanningList list;
    ASSERT_TRUE(list.Store({100, "Kept=1"}));
    const std::string text =
        std::string(kHeader) + "2026\t12\t15\t07\t00\t00\tGood=1\r\n" + k.line + "\r\n";
    const TPlanningImport result = list.Import(text);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.BadLine, 3u);
    EXPECT_EQ(result.Stored, 0u);
    EXPECT_EQ(list.Count(), 1u);  // nothing of the good line either
  }
}

class Schedule : public ComputedFixture {
 protected:
  void SetUp() override {
    ComputedFixture::SetUp();
    p = Make<P>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->ListProperty(), nullptr);
  }
  // Runs whole seconds until the local clock shows that second of the day.
  void RunTo(int hour, int minute, int second) {
    for (int guard = 0; guard < 2 * 86400; ++guard) {
      root->RefreshClock();
      const TDateRec d = root->LocalDate();
      if (d.hour == hour && d.minute == minute && d.second == second) break;
      clock.Advance(1000);
      ClockTick();
      root->RunTasks();
    }
    Cycle();
  }
  int32_t Today(int hour, int minute) {
    root->RefreshClock();
    return DayStart(root->LocalTime()) + hour * 3600 + minute * 60;
  }
  P* p = nullptr;
};

TEST_F(Schedule, SelectsTheLastActionThatHasCome) {
  Cycle();
  EXPECT_EQ(p->ActionIndex(), 0);
  EXPECT_EQ(Text(p, P::kPropCaption), "");
  ASSERT_TRUE(p->ListProperty()->List().Store({uint32_t(Today(8, 0)), "Heating=21=eco"}));
  ASSERT_TRUE(p->ListProperty()->List().Store({uint32_t(Today(12, 0)), "Heating=17"}));
  RunTo(7, 59, 59);
  EXPECT_EQ(p->ActionIndex(), 0);
  EXPECT_FALSE(p->RawWitness());
  RunTo(8, 0, 0);
  EXPECT_EQ(p->ActionIndex(), 1);
  EXPECT_TRUE(p->RawWitness());
  EXPECT_EQ(Text(p, P::kPropCaption), "Heating");
  EXPECT_EQ(Text(p, P::kPropValue), "21");
  EXPECT_EQ(p->ValueText(), "Heating");
  Seconds(2);
  EXPECT_FALSE(p->RawWitness());  // a pulse of one second
  RunTo(12, 0, 0);
  EXPECT_EQ(p->ActionIndex(), 2);
  EXPECT_EQ(p->ActionCount(), 2);
  // Clear: the list goes on the next second; the count shows the old one
  // for that second.
  SetB(p, P::kPropClear, true);
  Seconds(1);
  EXPECT_EQ(p->ListProperty()->List().Count(), 0u);
  EXPECT_EQ(p->ActionCount(), 2);
  Seconds(1);
  EXPECT_EQ(p->ActionCount(), 0);
}

TEST_F(Schedule, PropertyValueIsTheListText) {
  const std::string text = std::string(kHeader) + "2026\t12\t15\t08\t00\t00\tA=1\t1\r\n";
  SetText(p, P::kPropList, text);
  EXPECT_EQ(p->ListProperty()->List().Count(), 1u);
  TVODRecord rec;
  ASSERT_TRUE(p->ListProperty()->GetValue(rec));
  ASSERT_EQ(rec.ValueType, kVtBLOB);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.Blob->Data()), rec.Blob->Count()),
            p->ListProperty()->List().ExportText());
  // A text with a bad line changes nothing.
  SetText(p, P::kPropList, std::string(kHeader) + "x\r\n");
  EXPECT_EQ(p->ListProperty()->List().Count(), 1u);
}

}  // namespace

namespace {

TEST(ComputedTexts, EveryTextIdHasAnEntry) {
  for (uint32_t id : kComputedTextIds) EXPECT_FALSE(GetDictText(id).empty()) << id;
}

}  // namespace
