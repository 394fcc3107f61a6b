// A setpoint list or table whose value changes while a JSON answer is being
// written (an agenda import changes the setpoint inside the answer's
// writer), or while no request is served at all (a period starts on the
// clock), writes into no answer: the JSON answer is byte for byte what its
// writer wrote, and the sprite shows the new value, byte for byte, the next
// time a page draws it into its own answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "schedules/setpoints/setpoint_json.h"
#include "schedules/setpoints/setpoint_table.h"
#include "schedules/setpoints/setpoint_test_fixture.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "tree/core/class_registry.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"

namespace {

using setpoint_test::SetPointFixture;

class SetPointAnswer : public SetPointFixture {
 public:
  void SetUp() override {
    SetPointFixture::SetUp();
    RegisterNodClass(TNodSpriteSetPoint::StaticClass());
    AtUTC(LocalToUTC(EncodeSecs(2026, 12, 16, 6, 0, 0)));
  }
  TNodRessSetPointsPlannedList* List() {
    auto* list = MakeList({17, 21, 5});
    EXPECT_NE(list, nullptr);
    return list;
  }
  TNodRessSetPoint* Table() {
    auto* t = NodCast<TNodRessSetPoint>(
        folder->CreateRessource(TNodRessSetPoint::StaticClass(), nullptr));
    EXPECT_NE(t, nullptr);
    t->SetCount(2);
    t->SetPointPin(1)->SetDouble(17);
    t->SetPointPin(1)->FirstChildOfClass(TNodVarStr127::StaticClass())->SetText("Eco");
    t->SetPointPin(2)->SetDouble(21);
    t->SetPointPin(2)->FirstChildOfClass(TNodVarStr127::StaticClass())->SetText("Confort");
    Pass(100);
    return t;
  }
  void Run(int64_t ms) { Pass(ms); }
  // The sprite as a page draws it, into an answer of its own.
  static std::string Drawn(TNodRess& r) {
    THTMLBuffer page;
    r.UpdateSprite(page);
    return std::string(page.View());
  }
};

// The strip of a setpoint sprite in its default settings: the text alone.
std::string Strip(std::string_view shown) {
  return "<table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;border:0px;\">"
         "<tr><td style=\"height:25px;padding-left:3px;padding-right:3px;\"><span "
         "style=\"font-size:12px;padding-left:3px;padding-right:3px;color:#000000;font-weight:"
         "bold;border:0px;\">" +
         std::string(shown) + "</span></td></tr></table>";
}

struct TChangeCase {
  const char* Name;
  // Makes the resource, changes its value, and answers the JSON document its
  // page would answer (the agenda's for a list).
  std::function<TNodRess*(SetPointAnswer&)> Make;
  std::function<void(SetPointAnswer&, TNodRess&)> Change;
  std::function<std::string(TNodRess&)> Json;
  std::string Before;
  std::string After;
};

TEST_F(SetPointAnswer, AChangeWritesIntoNoAnswerAndShowsOnTheNextDrawing) {
  const std::vector<TChangeCase> cases = {
      {"planned list forced to its third setpoint",
       [](SetPointAnswer& f) -> TNodRess* { return f.List(); },
       [](SetPointAnswer&, TNodRess& r) { Set(&r, kSplPropFV, 3); },
       [](TNodRess& r) {
         return ResourceInfoJson(*NodCast<TNodRessSetPointsPlannedList>(&r), false);
       },
       Strip(""), Strip("Consigne&nbsp;3")},
      {"table choosing its second setpoint",
       [](SetPointAnswer& f) -> TNodRess* { return f.Table(); },
       [](SetPointAnswer& f, TNodRess& r) {
         NodCast<TNodRessSetPoint>(&r)->ApplyEditValueText("2");
         f.Run(100);
       },
       [](TNodRess& r) { return "{\"value\":\"" + r.ValueText() + "\"}"; }, Strip("Eco"),
       Strip("Confort")},
  };
  for (const TChangeCase& c : cases) {
    for (const bool during_answer : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) +
                   (during_answer ? ", during a JSON answer" : ", no request"));
      TNodRess* r = c.Make(*this);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->SpriteChild(), nullptr);
      EXPECT_EQ(Drawn(*r), c.Before);
      THTMLBuffer answer;
      std::string json;
      if (during_answer) {
        // The dispatcher's record of the request in flight, as in service.
        SetCurrentPageBuffer(&answer);
        json = c.Json(*r);
        ASSERT_GT(json.size(), 2u);
        answer.AppendStr(std::string_view(json).substr(0, json.size() / 2));
      }
      c.Change(*this, *r);
      if (during_answer) {
        answer.AppendStr(std::string_view(json).substr(json.size() / 2));
        SetCurrentPageBuffer(nullptr);
      }
      EXPECT_EQ(answer.View(), json);
      EXPECT_EQ(Drawn(*r), c.After);
      folder->DeleteChild(r);
    }
  }
}

}  // namespace
