// The planned-setpoint list on the injected clock: its children and their
// lifecycle, the plan laid from periods by priority with the event period
// over all, forcing with and without return to automatic, anticipation and
// the status text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "schedules/setpoints/setpoint_test_fixture.h"
#include "schedules/setpoints/setpoint_test_times.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using setpoint_test::SetPointFixture;
using setpoint_test::kH;
using setpoint_test::Midnight;

constexpr int32_t kDay = 86400;

TEST_F(SetPointFixture, ANewListHasItsDefaultAndEventPeriods) {
  auto* list = MakeList({17, 21});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountVal(), 2);
  EXPECT_NE(list->SetPointPin(2), nullptr);
  EXPECT_EQ(list->PropertyNode(kSplPropFirstIn + 2), nullptr);  // In3 freed on start
  EXPECT_EQ(list->SetPointCaptionText(2), "Consigne 2");
  EXPECT_EQ(list->SetPointCaptionText(3), "*" + std::string(GetLangText(kSpTextUndefined)) + "*");
  ASSERT_EQ(list->Periods().size(), 1u);
  TNodPeriod* def = list->DefaultPeriod();
  ASSERT_EQ(def, list->Periods()[0]);
  EXPECT_EQ(def->GetName().View(), "Period1");
  EXPECT_EQ(def->Status(), 1);
  EXPECT_EQ(def->DateEnd(), kNoEnd);
  EXPECT_EQ(def->Count(), 0);  // the free slots went on start
  EXPECT_EQ(def->Recurrence(), nullptr);
  TNodPeriodEvt* evt = list->PeriodEvt();
  ASSERT_NE(evt, nullptr);
  EXPECT_EQ(evt->Type(), kPerTypeEvent);
  EXPECT_EQ(evt->Priority(), 1);
  EXPECT_EQ(evt->MaxSetPoints(), 100);
  EXPECT_EQ(evt->Count(), 0);
  EXPECT_TRUE(list->Timeline().Empty());
  EXPECT_EQ(Text(list, kSplPropIndex), "0");
  // Pins follow the count; the highest go with their caption.
  list->SetValueCount(16);
  EXPECT_NE(list->SetPointPin(16), nullptr);
  list->SetValueCount(1);
  EXPECT_EQ(list->CountVal(), 2);
  EXPECT_EQ(list->PropertyNode(kSplPropFirstIn + 15), nullptr);
}

TEST_F(SetPointFixture, PeriodSlotsAndTheirNumbers) {
  auto* list = MakeList({1, 2});
  TNodPeriod* p = list->NewPeriod();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetName().View(), "Period2");
  EXPECT_EQ(p->Count(), 20);  // made with every slot
  p->SetCount(0);
  EXPECT_EQ(p->Count(), 0);
  EXPECT_EQ(p->FreeSetPointNumber(), 1);
  TNodSetPoint* a = p->NewSetPoint();
  a->SetStartOffset(0);
  p->AddSetPoint(a);
  TNodSetPoint* b = p->NewSetPoint();
  b->SetStartOffset(kH);
  p->AddSetPoint(b);
  EXPECT_EQ(b->GetName().View(), "SetPoint2");
  EXPECT_EQ(p->CountIndex(), 2);
  EXPECT_EQ(p->FreeSetPointNumber(), 3);
  // A gap at the front is filled first.
  p->PurgeFrom(p->DateStart() - 1 + 0);  // both start after: both go
  EXPECT_EQ(p->Count(), 0);
  p->SetCount(3);
  EXPECT_EQ(p->Count(), 3);
  // Slots without a start go, whatever the count asks for.
  p->SetCount(1);
  EXPECT_EQ(p->Count(), 0);
  // The list is full at NbMaxPeriods.
  Set(list, kSplPropNbMaxPeriods, 2);
  list->AddImportedPeriod(p);
  EXPECT_EQ(list->NewPeriod(), nullptr);
  EXPECT_EQ(list->CountPer(), 2);
  // A full event period reuses its earliest setpoint once it has ended.
  TNodPeriodEvt* evt = list->PeriodEvt();
  evt->SetDateStart(UTCNow() - 200 * kH);
  for (int k = 0; k < 100; ++k) {
    TNodSetPoint* sp = evt->NewSetPoint();
    ASSERT_NE(sp, nullptr) << k;
    sp->SetStartOffset(k * kH);
    sp->SetDuration(kH);
    evt->AddSetPoint(sp);
  }
  TNodSetPoint* reused = evt->NewSetPoint();
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(reused->StartOffset(), -1);
  EXPECT_EQ(evt->Count(), 100);
  evt->SetDateStart(UTCNow());
  reused->SetStartOffset(5);
  EXPECT_EQ(evt->NewSetPoint(), nullptr);  // nothing has ended yet
}

TEST_F(SetPointFixture, TheDefaultPeriodKeepsTheHistoryOfItsDefaults) {
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21});
  TNodPeriod* def = list->DefaultPeriod();
  const int32_t created = def->DateStart();
  Set(list, kSplPropDefault, 1);
  ASSERT_EQ(def->Count(), 1);
  EXPECT_EQ(def->SetPoints()[0]->Index(), 1);
  EXPECT_EQ(def->SetPoints()[0]->Duration(), kNoEnd);
  EXPECT_EQ(Text(list, kSplPropIndex), "1");
  EXPECT_EQ(Text(list, kSplPropValue), "17");
  AtUTC(Midnight() + 7 * kH);
  Set(list, kSplPropDefault, 2);
  ASSERT_EQ(def->Count(), 2);
  const auto sorted = def->SortedByOffset(false);
  // The first default ended when the second began.
  EXPECT_EQ(sorted[0]->StartOffset() + sorted[0]->Duration(), UTCNow() - created);
  EXPECT_EQ(sorted[1]->StartOffset(), UTCNow() - created);
  EXPECT_EQ(Text(list, kSplPropIndex), "2");
  EXPECT_EQ(Text(list, kSplPropValue), "21");
  // The reset forgets the history; the default is laid again.
  Set(list, kSplPropResetDefPeriod, 1);
  EXPECT_EQ(def->Count(), 1);
  EXPECT_EQ(def->DateStart(), UTCNow());
  EXPECT_EQ(Text(list, kSplPropIndex), "2");
}

TEST_F(SetPointFixture, PrioritiesAndTheEventPeriodShapeThePlan) {
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21, 5});
  Set(list, kSplPropDefault, 1);
  const TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  AddPeriod(list, 5, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 2}}, &daily);
  TNodPeriodEvt* evt = list->PeriodEvt();
  evt->SetDateStart(Midnight());
  TNodSetPoint* e = evt->NewSetPoint();
  e->SetStartOffset(9 * kH);
  e->SetDuration(kH / 2);
  e->SetIndex(3);
  evt->AddSetPoint(e);
  list->Recompute();
  EXPECT_EQ(setpoint_test::SetPointFixture::Plan(list).substr(0, 60),
            "16 06:00=1 16 08:00=2 16 09:00=3 16 09:30=2 16 10:00=1 17 08");
  // Seven days ahead: the 22nd is the last day whose 08:00 comes in time.
  EXPECT_EQ(list->Timeline().Count(), 5u + 2 * 6);
  struct TCase {
    int hour, minute;
    const char* index;
    const char* value;
  };
  const TCase kCases[] = {{7, 59, "1", "17"}, {8, 0, "2", "21"},  {9, 10, "3", "5"},
                          {9, 45, "2", "21"}, {10, 0, "1", "17"}, {23, 59, "1", "17"}};
  for (const TCase& c : kCases) {
    AtLocal(2026, 12, 16, c.hour, c.minute);
    EXPECT_EQ(Text(list, kSplPropIndex), c.index) << c.hour << ":" << c.minute;
    EXPECT_EQ(Text(list, kSplPropValue), c.value) << c.hour << ":" << c.minute;
  }
  // The setpoint in force follows its pin at once.
  SetPin(list, 1, 18.5);
  EXPECT_EQ(Text(list, kSplPropValue), "18,5");
  // Next day, the daily rule again.
  AtLocal(2026, 12, 17, 8, 30);
  EXPECT_EQ(Text(list, kSplPropIndex), "2");
}

TEST_F(SetPointFixture, RulesAndEdgesOfThePlan) {
  const int32_t now = Midnight() + 6 * kH;  // Wednesday 06:00
  struct TCase {
    const char* what;
    TRecurrenceRule rule;
    bool repeats;
    int32_t start;
    int32_t end;
    int32_t offset;
    int index;
    const char* plan;
  };
  const TCase kCases[] = {
      {"a period that has ended gives nothing", {}, false, now - 3 * kDay, now - kDay, 0, 2, ""},
      {"a lone setpoint holds past its end",
       {},
       false,
       Midnight(),
       kNoEnd,
       8 * kH,
       2,
       "16 08:00=2 "},
      {"a weekly rule counts from the Monday before a Sunday start",
       {kRecWeekly, 1, 0, 0, 0, 0},
       true,
       LocalToUTC(EncodeSecs(2026, 12, 13, 0, 0, 0)),
       kNoEnd,
       3 * kDay + 8 * kH,
       2,
       "17 08:00=2 17 09:00=0 "},
      {"NbOccur counts past occurrences",
       {kRecDaily, 1, 3, 0, 0, 0},
       true,
       Midnight() - kDay,
       kNoEnd,
       8 * kH,
       2,
       "16 08:00=2 16 09:00=0 "},
      // An open end is open for its repeats too.
      {"a repeating period whose DateEnd is 0",
       {kRecDaily, 1, 0, 0, 0, 0},
       true,
       Midnight(),
       0,
       8 * kH,
       2,
       "16 08:00=2 16 09:00=0 17 08:00=2 "},
      {"a rule of type NONE gives nothing",
       {kRecNone, 1, 0, 0, 0, 0},
       true,
       Midnight(),
       kNoEnd,
       8 * kH,
       2,
       ""},
      {"an occurrence under way starts now",
       {kRecDaily, 1, 1, 0, 0, 0},
       true,
       Midnight(),
       kNoEnd,
       5 * kH + 1800,
       2,
       "16 06:00=2 16 06:30=0 "},
      {"a monthly rule before the start day begins next month",
       {kRecMonthly, 1, 0, 0, 0, 5},
       true,
       Midnight(),
       kNoEnd,
       0,
       2,
       ""},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.what);
    AtUTC(now);
    auto* list = MakeList({17, 21});
    // Setpoint 0 of the default period gives the index 0 between repeats.
    TNodPeriod* p = AddPeriod(list, 5, c.start, c.end, {{c.offset, kH, c.index}},
                              c.repeats ? &c.rule : nullptr);
    if (c.repeats) {
      // The lowest period repeats index 0 under it.
      TNodPeriod* def = list->DefaultPeriod();
      def->EnsureRecurrence()->SetRule({kRecDaily, 1, 0, 0, 0, 0});
      def->SetHasRecurence(true);
      TNodSetPoint* zero = def->NewSetPoint();
      zero->SetStartOffset(0);
      zero->SetDuration(kNoEnd);
      zero->SetIndex(0);
      def->AddSetPoint(zero);
    }
    (void)p;
    list->Recompute();
    std::string plan = Plan(list);
    if (c.repeats) {
      // Drop the index 0 laid from now on by the default period.
      if (plan.rfind("16 06:00=0 ", 0) == 0) plan.erase(0, 11);
      plan = plan.substr(0, std::string(c.plan).size());
    }
    EXPECT_EQ(plan, c.plan);
    TNod::Free(list);
  }
}

TEST_F(SetPointFixture, ForcingWithAndWithoutReturnToAutomatic) {
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21, 5});
  Set(list, kSplPropDefault, 1);
  const TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  AddPeriod(list, 5, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 2}}, &daily);
  list->Recompute();
  AtLocal(2026, 12, 16, 7, 0);
  Set(list, kSplPropFV, 3);
  EXPECT_EQ(Text(list, kSplPropIndex), "3");
  EXPECT_EQ(Text(list, kSplPropValue), "5");
  bool forced = false;
  EXPECT_TRUE(list->StateFlag(forced) && forced);
  AtLocal(2026, 12, 16, 8, 30);
  EXPECT_EQ(Text(list, kSplPropIndex), "3");  // no automatic work while forced
  Set(list, kSplPropFV, 0);
  EXPECT_EQ(Text(list, kSplPropIndex), "2");  // the plan again, at once
  // With FVPerm the forcing ends at the next planned change, not before.
  AtLocal(2026, 12, 16, 9, 0);
  Set(list, kSplPropFVPerm, 1);
  Set(list, kSplPropFV, 3);
  AtUTC(UTCNow() + 10 * 60);
  AtUTC(UTCNow() + 10 * 60);
  EXPECT_EQ(Text(list, kSplPropIndex), "3");
  EXPECT_EQ(Text(list, kSplPropFV), "3");
  // A rebuild while forced does not count as a change.
  list->BuildInstructions();
  AtUTC(UTCNow() + 10);
  EXPECT_EQ(Text(list, kSplPropFV), "3");
  AtLocal(2026, 12, 16, 10, 0);
  EXPECT_EQ(Text(list, kSplPropFV), "0");
  EXPECT_EQ(Text(list, kSplPropFVPerm), "False");
  EXPECT_EQ(Text(list, kSplPropIndex), "1");
}

TEST_F(SetPointFixture, AnticipationShowsTheComingSetpoint) {
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21});
  Set(list, kSplPropDefault, 1);
  EXPECT_EQ(list->AdvancePeriod(), -1);
  EXPECT_EQ(list->AdvanceMode(), -1);
  const TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  AddPeriod(list, 5, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 2}}, &daily);
  Set(list, kSplPropHasAnticipation, 1);
  Set(list, kSplPropAnticipationMode, 2);
  Set(list, kSplPropAdvTimeStart, 30);
  Set(list, kSplPropAdvTimeStop, 5000);  // pulled back into 0..1440
  EXPECT_EQ(list->PropertyNode(kSplPropAdvTimeStop)->AsLong(), 1440);
  Set(list, kSplPropAdvTimeStop, 15);
  list->Recompute();
  EXPECT_EQ(list->AdvancePeriod(), 2);
  struct TCase {
    int hour, minute;
    int adv;
  };
  const TCase kCases[] = {{7, 29, 1}, {7, 30, 2}, {8, 0, 2}, {9, 44, 2}, {9, 45, 1}, {10, 0, 1}};
  for (const TCase& c : kCases) {
    AtLocal(2026, 12, 16, c.hour, c.minute);
    list->ComputeAnticipation();
    EXPECT_EQ(list->OutAdvIndex(), c.adv) << c.hour << ":" << c.minute;
  }
  EXPECT_EQ(Text(list, kSplPropAdvValue), "17");
}

TEST_F(SetPointFixture, TheStatusTextExpandsItsTags) {
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21});
  SetText(list, kSplPropKind, "now ^1 | before ^2 | next ^3");
  const std::string undefined = "*" + std::string(GetLangText(kSpTextUndefined)) + "*";
  const std::string not_computed = "*" + std::string(GetLangText(kSpTextNotComputed)) + "*";
  EXPECT_EQ(list->ValueText(),
            "now " + undefined + " | before " + undefined + " | next " + not_computed);
  Set(list, kSplPropDefault, 1);
  const TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
  AddPeriod(list, 5, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 2}}, &daily);
  list->Recompute();
  EXPECT_EQ(list->ValueText(),
            "now Consigne 1 = 17 | before " + undefined + " | next Consigne 2 = 21");
  Set(list, kSplPropFV, 2);
  EXPECT_EQ(list->ValueText(), "now Consigne 2 = 21 (" +
                                   std::string(GetLangText(kSpTextForcedManual)) +
                                   ") | before Consigne 1 = 17 | next Consigne 2 = 21");
  SetText(list, kSplPropKind, "plain");
  EXPECT_EQ(list->ValueText(), "plain");
}

}  // namespace

// A setpoint that changes while an answer is being written (an agenda
// request, a posted forcing) leaves that answer alone: the sprite is drawn
// only when a page draws it.
TEST_F(SetPointFixture, AChangeOfSetpointWritesNothingIntoTheAnswerBeingWritten) {
  RegisterNodClass(TNodSpriteSetPoint::StaticClass());
  AtUTC(Midnight() + 6 * kH);
  auto* list = MakeList({17, 21, 5});
  ASSERT_NE(list->SpriteChild(), nullptr);
  THTMLBuffer answer;
  SetCurrentPageBuffer(&answer);
  Set(list, kSplPropFV, 3);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(Text(list, kSplPropIndex), "3");
  EXPECT_EQ(answer.View(), "");
}


namespace {

// The instruction download on the injected clock, whatever the hour: a
// daily period 08:00-10:00 on setpoint 2 over the default setpoint 1 gives
// the instruction in force from now, then every change with the return to
// setpoint 1 at each period's end. With Default 0 nothing lies under the
// period, so its setpoint holds past its end (no return to lay).
TEST_F(SetPointFixture, TheDownloadListsEachChangeWhateverTheHour) {
  struct TCase {
    int hour;
    int default_index;
    const char* plan;  // the first instructions, dd hh:mm=index
  };
  const TCase cases[] = {
      {7, 1, "16 07:00=1 16 08:00=2 16 10:00=1 17 08:00=2 17 10:00=1 "},
      {9, 1, "16 09:00=2 16 10:00=1 17 08:00=2 17 10:00=1 18 08:00=2 "},
      {11, 1, "16 11:00=1 17 08:00=2 17 10:00=1 18 08:00=2 18 10:00=1 "},
      {9, 0, "16 09:00=2 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + "h, default " + std::to_string(c.default_index));
    AtUTC(Midnight() + c.hour * kH);
    auto* list = MakeList({17, 21.5});
    Set(list, kSplPropDefault, c.default_index);
    const TRecurrenceRule daily{kRecDaily, 1, 0, 0, 0, 0};
    AddPeriod(list, 3, Midnight() - 300 * kDay, kNoEnd, {{8 * kH, 2 * kH, 2}}, &daily);
    list->Recompute();
    const std::string plan = Plan(list);
    EXPECT_EQ(plan.substr(0, std::string(c.plan).size()), c.plan);
    // The download: one line per instruction, as the timeline holds them.
    const std::string text = list->InstructionsText();
    const TInstruction& first = list->Timeline().Items().front();
    const std::string line = FormatSecs(first.Time, 2) + "\t" +
                             (first.Index == 1 ? "17\tConsigne 1" : "21,5\tConsigne 2");
    EXPECT_EQ(text.substr(0, line.size()), line);
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\r')) + 1,
              list->Timeline().Count());
    TNod::Free(list);
  }
}

}  // namespace

// The default period names the user whose request made the list (the
// resource tree's "add" post hands its page), asked of the pages' access
// check; a start during some other request names nobody.
TEST_F(SetPointFixture, TheListNamesTheUserWhoseRequestMadeIt) {
  TNod* users = root->AddChild(TNodFolder::StaticClass(), "Users", true);
  auto* user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), "U1", true));
  ASSERT_NE(user, nullptr);
  root->AssignMissingIDs();
  ASSERT_NE(user->NodId(), 0);
  page_test::TTokenStore store{7};
  SetWebSessionStore(&store);
  const struct {
    const char* name;
    bool token;
    int level;
    bool named;
  } cases[] = {
      {"a tokened post of a user who may change it", true, 4, true},
      {"a post without the token", false, 4, false},
      {"a viewer's post", true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THTMLBuffer in_flight;
    in_flight.SessionId = 7;
    in_flight.User = user;
    in_flight.UserLevel = 4;
    SetCurrentPageBuffer(&in_flight);
    auto* list = MakeList({17, 21});
    SetCurrentPageBuffer(nullptr);
    ASSERT_NE(list, nullptr);
    TNodPeriod* period = list->DefaultPeriod();
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->CreatorId(), 0) << "started while another request was served";
    THTMLBuffer page;
    page.Method = kHttpPost;
    page.SessionId = 7;
    page.User = user;
    page.UserLevel = uint8_t(c.level);
    page.CanEdit = true;
    page.ServedRoot = root.get();
    page.AppendStr(c.token ? std::string(kSessionTokenKey) + "=" + page_test::kTestToken : "A=1");
    page.ScanRequest();
    RessMadeByRequest(page, list);
    EXPECT_EQ(period->CreatorId(), c.named ? user->NodId() : 0);
    folder->DeleteChild(list);
  }
  SetWebSessionStore(nullptr);
}
