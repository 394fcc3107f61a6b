// The agenda JSON of a list: the writer's exact forms, and the reader of
// posted periods: what it takes, what it refuses whole, and the errors it
// reports for periods and setpoints beyond the limits.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/json_reader.h"
#include "schedules/setpoints/agenda_service.h"
#include "schedules/setpoints/setpoint_json.h"
#include "schedules/setpoints/setpoint_test_fixture.h"
#include "schedules/setpoints/setpoint_test_times.h"

namespace {

using setpoint_test::SetPointFixture;
using setpoint_test::kH;
using setpoint_test::Midnight;

std::string Id(const TNod* n) {
  return std::to_string(n->NodId());
}

class SetPointJson : public SetPointFixture {
 protected:
  void SetUp() override {
    SetPointFixture::SetUp();
    AtUTC(Midnight() + 6 * kH);
    list = MakeList({17, 21.5});
  }
  TNodRessSetPointsPlannedList* list = nullptr;
};

TEST_F(SetPointJson, ResourceSummaryAndSetpointTable) {
  list->SetPointPin(2)->ChildByName("Color")->SetText("#00ff00");
  EXPECT_EQ(ResourceInfoJson(*list, true),
            "{\r\"id\":" + Id(list) + ",\r\"l\":\"" + list->GetCaption() +
                "\",\r\"t\":\"LIST\",\r\"mp\":21,\r\"ro\":true,\r"
                "\"m\":{\r\"1\":{\"v\":\"17\",\"t\":\"Consigne 1\"},\r"
                "\"2\":{\"v\":\"21.5\",\"t\":\"Consigne 2\",\"c\":\"#00ff00\"}\r}\r,\r"
                "\"vd\":true,\r\"d\":null,\r\"c\":\"#AAAAAA\"\r}");
  Set(list, kSplPropDefault, 2);
  const std::string json = ResourceInfoJson(*list, false);
  EXPECT_NE(json.find("\"ro\":false,\r"), std::string::npos);
  EXPECT_NE(json.find("\"d\":\"2\",\r"), std::string::npos);
  EXPECT_TRUE(JsonTextValid(json));
}

TEST_F(SetPointJson, PeriodsDocument) {
  TNodPeriodEvt* evt = list->PeriodEvt();
  const TRecurrenceRule weekly{kRecWeekly, 2, 0, 0, 0, 0};
  TNodPeriod* p =
      AddPeriod(list, 4, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 2}, {kH, kNoEnd, 1}}, &weekly);
  p->SetLabel("\xC9t\xE9 \"chaud\"");  // the station's 8-bit text
  p->SetCreateDate(Midnight());
  p->SetCreatorId(999999);  // names no user: no "nc"
  p->SetUpdateDate(Midnight() + kH);
  p->SetUpdaterId(999999);  // names no user: "Unknown_User"
  p->SetPriority(4);
  const auto sps = p->SortedByOffset(false);
  sps[0]->SetColor(0xFF0000);
  const std::string period =
      "{\r\"id\":" + Id(p) +
      ",\r\"t\":\"\xC3\x89t\xC3\xA9 \\\"chaud\\\"\",\r\"d\":\"\",\r"
      "\"b\":\"2026-12-15T23:00:00Z\",\r\"e\":null,\r\"p\":4,\r"
      "\"r\":{\r\"t\":\"WEEKLY\",\r\"n\":2,\r\"m\":null,\r\"s\":null,\r\"ym\":null,\r\"d\":null,\r"
      "\"ecc\":0,\r\"ec\":{}\r},\r\"mc\":20,\r"
      "\"c\":[\r{\r\"id\":" +
      Id(sps[0]) +
      ", \"o\":3600, \"v\":\"1\", \"t\":\"\", "
      "\"c\":\"#FF0000\", \"de\":\"\"},\r{\r\"id\":" +
      Id(sps[1]) +
      ", \"o\":28800, \"v\":\"2\", \"t\":\"\", \"de\":\"\", \"d\":7200}]\r,\r"
      "\"dc\":\"2026-12-15T23:00:00Z\",\r\"m\":\"2026-12-16T00:00:00Z\",\r"
      "\"nm\":\"Unknown_User\"\r}\r";
  const std::string json = PeriodsJson(*list, false);
  EXPECT_NE(json.find(",\r" + period + ",\r{\r\"id\":" + Id(evt)), std::string::npos) << json;
  EXPECT_EQ(json.substr(json.size() - 12), "}\r],\"m\":{}\r}");
  EXPECT_EQ(json.rfind("{\r\"periods\":[\r{\r\"id\":" + Id(list->DefaultPeriod()), 0), 0u);
  // A creator id below 1 is "Unknown_User"; the event period has no rule.
  EXPECT_NE(json.find("\"nc\":\"Unknown_User\""), std::string::npos);
  EXPECT_TRUE(JsonTextValid(json)) << json;
  // A period whose DateEnd is 0 writes no "e"; a period with Status 0 is
  // not written.
  p->SetDateEnd(0);
  EXPECT_EQ(PeriodsJson(*list, false).find("\"b\":\"2026-12-15T23:00:00Z\",\r\"e\""),
            std::string::npos);
  p->SetStatus(0);
  EXPECT_EQ(PeriodsJson(*list, false).find("\"id\":" + Id(p) + ","), std::string::npos);
}

TEST_F(SetPointJson, InstructionsDocument) {
  EXPECT_EQ(InstructionsJson(*list), "{\r\"instructions\":[\r\r]\r}");
  Set(list, kSplPropDefault, 2);
  const TRecurrenceRule daily{kRecDaily, 1, 1, 0, 0, 0};
  AddPeriod(list, 5, Midnight(), kNoEnd, {{8 * kH, 2 * kH, 1}}, &daily);
  list->Recompute();
  EXPECT_EQ(InstructionsJson(*list),
            "{\r\"instructions\":[\r{\"d\":\"2026-12-16T05:00:00Z\",\"v\":21.5},\r"
            "{\"d\":\"2026-12-16T07:00:00Z\",\"v\":17},\r"
            "{\"d\":\"2026-12-16T09:00:00Z\",\"v\":21.5}\r]\r}");
}

// A posted document of periods: pieces of each period object.
std::string Doc(const std::string& periods, int count) {
  return "{\"pc\":" + std::to_string(count) + ",\"p\":[" + periods + "]}";
}
std::string PeriodText(const std::string& id, const std::string& rule, const std::string& sps,
                       const std::string& title = "Cours") {
  return "{\"p.id\":" + id + ",\"p.t\":\"" + title +
         "\",\"p.d\":null,\"p.p\":3,\"p.b\":\"2026-12-15T23:00:00Z\",\"p.e\":null,"
         "\"p.ecd\":\"2026-12-15T23:00:00Z\",\"p.r\":" +
         rule + ",\"p.cc\":0,\"p.c\":[" + sps + "]}";
}
std::string SpText(const std::string& id, int offset, int index, const std::string& duration) {
  return "{\"c.id\":" + id + ",\"c.o\":" + std::to_string(offset) + ",\"c.v\":\"" +
         std::to_string(index) + "\",\"c.c\":null,\"c.t\":\"x\",\"c.de\":null,\"c.d\":" + duration +
         "}";
}
const std::string kDaily =
    "{\"r.t\":\"DAILY\",\"r.n\":1,\"r.m\":null,\"r.s\":null,\"r.ym\":null,\"r.d\":null,"
    "\"r.ecc\":0,\"r.ec\":{}}";

TEST_F(SetPointJson, AnImportReplacesThePlan) {
  Set(list, kSplPropDefault, 1);
  // The old period is known by its id: the new one may well be made in the
  // block it left.
  const int32_t old_id = AddPeriod(list, 2, Midnight(), kNoEnd, {{kH, kH, 2}})->NodId();
  ASSERT_NE(old_id, 0);
  const std::string text =
      Doc(PeriodText("0", kDaily, SpText("0", 8 * kH, 2, "7200") + "," + SpText("0", 0, 5, "null"),
                     "Cours, soir"),
          1);
  EXPECT_EQ(list->ImportJson(text), kImportAccepted);
  EXPECT_TRUE(list->ParseErrors().empty());
  // The period the text does not name went; the default stayed.
  ASSERT_EQ(list->Periods().size(), 2u);
  EXPECT_EQ(list->Periods()[0], list->DefaultPeriod());
  TNodPeriod* p = list->Periods()[1];
  EXPECT_NE(p->NodId(), old_id);
  EXPECT_EQ(list->FindByID(old_id), nullptr);
  EXPECT_EQ(p->Type(), kPerTypeImported);
  EXPECT_EQ(p->Status(), 1);
  EXPECT_EQ(p->Label(), "Cours, soir");  // a comma does not cut a text
  EXPECT_EQ(p->Priority(), 3);
  EXPECT_EQ(p->DateEnd(), kNoEnd);
  ASSERT_TRUE(p->Repeats());
  EXPECT_EQ(p->Recurrence()->Rule().Type, kRecDaily);
  ASSERT_EQ(p->Count(), 2);
  const auto sps = p->SortedByOffset(false);
  EXPECT_EQ(sps[0]->Duration(), 0);  // "c.d" null
  EXPECT_EQ(sps[1]->Duration(), 7200);
  EXPECT_EQ(sps[1]->StoredValue(), 21.5);
  // Setpoint 5 does not exist: the next periods document carries the table,
  // the one after it the empty object again.
  EXPECT_TRUE(list->MissingSetPoint());
  EXPECT_NE(PeriodsJson(*list, list->MissingSetPoint()).find("\"m\":{\r\"1\""), std::string::npos);
  EXPECT_NE(PeriodsJson(*list, list->MissingSetPoint()).find("\"m\":{}"), std::string::npos);
  // The plan was recomputed.
  AtLocal(2026, 12, 16, 8, 30);
  EXPECT_EQ(Text(list, kSplPropIndex), "2");
  // The same period again by its id, without rule: the rule goes, Type 2.
  const std::string again = Doc(PeriodText(Id(p), "null", SpText(Id(sps[1]), 9 * kH, 1, "60")), 1);
  const int32_t p_id = p->NodId();
  EXPECT_EQ(list->ImportJson(again), kImportAccepted);
  ASSERT_EQ(list->Periods().size(), 2u);
  ASSERT_EQ(list->Periods()[1]->NodId(), p_id);
  EXPECT_EQ(list->Periods()[1], p);
  EXPECT_FALSE(p->HasRecurence());
  EXPECT_EQ(p->Recurrence(), nullptr);
  EXPECT_EQ(p->Type(), kPerTypeEvent);
  // Only "pc" 0: every period but the default goes.
  EXPECT_EQ(list->ImportJson("{\"pc\":0}"), kImportAccepted);
  EXPECT_EQ(list->Periods().size(), 1u);
}

// A period the text makes is the sender's, made at the station's time; the
// same period sent again later by someone else keeps its creator and date.
TEST_F(SetPointJson, AnImportedPeriodIsTheSendersMadeNow) {
  constexpr int32_t kSender = 4242;
  const int32_t made = UTCNow();
  ASSERT_EQ(list->ImportJson(Doc(PeriodText("0", "null", ""), 1), kSender), kImportAccepted);
  ASSERT_EQ(list->Periods().size(), 2u);
  TNodPeriod* p = list->Periods()[1];
  EXPECT_EQ(p->CreatorId(), kSender);
  EXPECT_EQ(p->CreateDate(), made);
  EXPECT_NE(PeriodsJson(*list, false).find("\"dc\":\"" + FormatSecs(made, 20) + "\""),
            std::string::npos)
      << PeriodsJson(*list, false);
  EXPECT_EQ(FormatSecs(made, 20).substr(0, 4), "2026");

  AtUTC(made + kH);
  ASSERT_EQ(list->ImportJson(Doc(PeriodText(Id(p), "null", ""), 1), kSender + 1), kImportAccepted);
  ASSERT_EQ(list->Periods()[1], p);
  EXPECT_EQ(p->CreatorId(), kSender);
  EXPECT_EQ(p->CreateDate(), made);
  // Without a sender the period names none.
  ASSERT_EQ(list->ImportJson(Doc(PeriodText("0", "null", "", "Other"), 1)), kImportAccepted);
  EXPECT_EQ(list->Periods()[1]->CreatorId(), 0);
  EXPECT_EQ(list->Periods()[1]->CreateDate(), made + kH);
}

TEST_F(SetPointJson, UnreadableTextsChangeNothing) {
  TNodPeriod* keep = AddPeriod(list, 2, Midnight(), kNoEnd, {{kH, kH, 2}});
  const std::string sp = SpText("0", 0, 1, "60");
  std::string many;
  for (int k = 0; k < 23; ++k) many += (k ? "," : "") + PeriodText("0", "null", "");
  const struct {
    const char* what;
    std::string text;
  } kCases[] = {
      {"not JSON", "{\"pc\":1,\"p\":[{\"p.id\":"},
      {"no pc", "{\"p\":[]}"},
      {"pc differs from the periods", Doc(PeriodText("0", "null", sp), 2)},
      {"p is no array", "{\"pc\":1,\"p\":{}}"},
      {"a period without id", Doc("{\"p.t\":\"a\",\"p.p\":1,\"p.c\":[]}", 1)},
      {"a period without setpoint array", Doc("{\"p.id\":0,\"p.p\":1}", 1)},
      {"a setpoint without id", Doc(PeriodText("0", "null", "{\"c.o\":1}"), 1)},
      {"a priority beyond a byte", Doc("{\"p.id\":0,\"p.p\":300,\"p.c\":[]}", 1)},
      {"a rule field beyond a byte", Doc(PeriodText("0", "{\"r.t\":\"DAILY\",\"r.n\":-1}", sp), 1)},
      {"a setpoint number beyond a byte",
       Doc(PeriodText("0", "null", SpText("0", 0, 999, "1")), 1)},
      {"more periods than a list holds", Doc(many, 23)},
      {"trailing bytes", Doc(PeriodText("0", "null", sp), 1) + "x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(list->ImportJson(c.text), kImportUnreadable) << c.what;
    ASSERT_EQ(list->Periods().size(), 2u) << c.what;
    EXPECT_EQ(list->Periods()[1], keep) << c.what;
    EXPECT_EQ(keep->Count(), 1) << c.what;
  }
  // A period without priority is read, then ends the import with 1.
  EXPECT_EQ(list->ImportJson(Doc("{\"p.id\":0,\"p.c\":[]}", 1)), kImportUnreadable);
}

TEST_F(SetPointJson, PeriodsAndSetpointsBeyondTheLimitsAreReported) {
  Set(list, kSplPropNbMaxPeriods, 2);
  const std::string text = Doc(PeriodText("0", "null", "") + "," + PeriodText("77", "null", "") +
                                   "," + PeriodText("78", "null", ""),
                               3);
  EXPECT_EQ(list->ImportJson(text), kImportTooManyPeriods);
  ASSERT_EQ(list->ParseErrors().size(), 2u);
  EXPECT_EQ(list->ParseErrors()[0].Kind, 2);
  EXPECT_EQ(list->ParseErrors()[0].IdItem, 77);
  EXPECT_EQ(list->ParseErrors()[1].IdItem, 78);
  EXPECT_EQ(list->ParseErrors()[0].IdOrigin, -1);
  EXPECT_EQ(list->ParseErrors()[0].Text, list->GetCaption());
  EXPECT_EQ(list->Periods().size(), 2u);
  // 21 setpoints for a period of 20: the last one is refused.
  std::string sps;
  for (int k = 0; k < 21; ++k) sps += (k ? "," : "") + SpText("0", k * 60, 1, "60");
  EXPECT_EQ(list->ImportJson(Doc(PeriodText(Id(list->Periods()[1]), "null", sps, "Full"), 1)),
            kImportTooManySetPoints);
  ASSERT_EQ(list->ParseErrors().size(), 1u);
  EXPECT_EQ(list->ParseErrors()[0].Kind, 3);
  EXPECT_EQ(list->ParseErrors()[0].Text, "Full");
  EXPECT_EQ(list->Periods()[1]->Count(), 20);
}

TEST_F(SetPointJson, TheServicesErrorAnswers) {
  EXPECT_EQ(AgendaErrorsJson(*list), "");
  list->AddParseError(3, "Cours, \"soir\"", 12, -1);
  list->AddParseError(2, "Liste", 7, -1);
  // Sorted by kind, without blanks but the one before "idItem".
  EXPECT_EQ(AgendaErrorsJson(*list),
            "{\"code\":999,\"message\":\"Plusieurs erreurs sont survenues\",\"errors\":["
            "{\"code\":201,\"message\":\"Nombre maximum de p\xC3\xA9riodes atteint : Liste\","
            "\"idOrigin\":-1, \"idItem\":7},"
            "{\"code\":202,\"message\":\"Nombre maximum de consignes atteint : Cours, "
            "\\\"soir\\\"\",\"idOrigin\":-1, \"idItem\":12}]}");
  EXPECT_TRUE(JsonTextValid(AgendaErrorsJson(*list)));
  EXPECT_EQ(AgendaErrorJson(106),
            "{\"code\":106,\"message\":\"La ressource demand\xC3\xA9"
            "e n'existe pas\"}");
  EXPECT_EQ(AgendaErrorJson(105), "");
}

}  // namespace
