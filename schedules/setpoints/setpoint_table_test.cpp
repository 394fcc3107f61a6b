// The setpoint table: its pins and count, the choice on its outputs with
// the witness pulse, its texts, and its operator-terminal view drawn on a
// fake terminal.
#include <gtest/gtest.h>

#include <string>

#include "resources/ress_terminal_fake.h"
#include "schedules/setpoints/setpoint_table.h"
#include "schedules/setpoints/setpoint_test_fixture.h"
#include "tree/values/variables.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

class SetPointTable : public setpoint_test::SetPointFixture {
 protected:
  // A started table with these setpoints (value, caption).
  TNodRessSetPoint* MakeTable(std::initializer_list<std::pair<double, const char*>> sps) {
    auto* t = NodCast<TNodRessSetPoint>(
        folder->CreateRessource(TNodRessSetPoint::StaticClass(), nullptr));
    if (t == nullptr) return nullptr;
    t->SetCount(int(sps.size()));
    int n = 1;
    for (const auto& [v, caption] : sps) {
      t->SetPointPin(n)->SetDouble(v);
      t->SetPointPin(n)->FirstChildOfClass(TNodVarStr127::StaticClass())->SetText(caption);
      ++n;
    }
    Pass(100);
    return t;
  }
};

TEST_F(SetPointTable, ANewTableHasTwoSetPointsAndChoosesTheFirst) {
  auto* t =
      NodCast<TNodRessSetPoint>(folder->CreateRessource(TNodRessSetPoint::StaticClass(), nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->CountIndex(), 2);
  EXPECT_EQ(t->ManualVal(), 1);
  EXPECT_NE(t->SetPointPin(2), nullptr);
  EXPECT_EQ(t->SetPointPin(3), nullptr);  // the pins above the count went on start
  EXPECT_EQ(t->SetPointCaption(1), "- -");
  EXPECT_EQ(t->Options() & 0x4C0, 0x4C0);
  EXPECT_EQ(t->PropertyName(kStpPropFirstIn + 7).View(), "In8");
  Seconds(1);
  EXPECT_EQ(t->OutIndex(), 1);
  EXPECT_EQ(t->OutCaption(), "- -");
}

TEST_F(SetPointTable, TheChoiceGoesToTheOutputsWithOnePulse) {
  auto* t = MakeTable({{17, "Eco"}, {21, "Confort"}, {12, "Hors-gel"}});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->OutValue(), 17);
  EXPECT_FALSE(t->RawWitness());
  t->ApplyEditValueText("2");
  EXPECT_EQ(t->OutIndex(), 2);
  EXPECT_EQ(t->OutValue(), 21);
  EXPECT_EQ(t->OutCaption(), "Confort");
  EXPECT_TRUE(t->RawWitness());
  Pass(100);
  EXPECT_FALSE(t->RawWitness());  // a pulse of one cycle
  t->ApplyEditValueText("2");     // the same choice again: no pulse
  EXPECT_FALSE(t->RawWitness());
  // A new value of the chosen setpoint follows on the next cycle.
  t->SetPointPin(2)->SetDouble(22.5);
  Pass(100);
  EXPECT_EQ(t->OutValue(), 22.5);
  // Choices are clamped to the setpoints there are.
  Set(t, kStpPropManualVal, 9);
  EXPECT_EQ(t->ManualVal(), 3);
  t->WriteOutputText(false, "0");
  EXPECT_EQ(t->ManualVal(), 1);
  t->WriteOutputText(true, "3");  // raw writes are not choices
  EXPECT_EQ(t->ManualVal(), 1);
}

TEST_F(SetPointTable, RemovingTheChosenPinMovesTheChoice) {
  auto* t = MakeTable({{1, "A"}, {2, "B"}, {3, "C"}});
  t->ApplyEditValueText("3");
  t->SetCount(2);
  EXPECT_EQ(t->CountIndex(), 2);
  EXPECT_EQ(t->ManualVal(), 2);
  EXPECT_EQ(t->SetPointPin(3), nullptr);
  t->SetCount(1);  // never below 2
  EXPECT_EQ(t->CountIndex(), 2);
  t->SetCount(12);  // nor above 8; new pins say "- -"
  EXPECT_EQ(t->CountIndex(), 8);
  EXPECT_EQ(t->SetPointCaption(8), "- -");
}

TEST_F(SetPointTable, AMissingPinGivesZeroAndNoCaption) {
  auto* t = MakeTable({{5, "A"}, {6, "B"}});
  t->ApplyEditValueText("2");
  t->DeleteChild(t->SetPointPin(2));
  Pass(100);
  EXPECT_EQ(t->OutValue(), 0);
  EXPECT_EQ(t->OutCaption(), "- -");
}

TEST_F(SetPointTable, TextsFollowTheKind) {
  auto* t = MakeTable({{19.5,
                        "R\xE9"
                        "duit"},
                       {1234567.125, "Confort"}});
  struct Case {
    int Kind;
    std::string Value;
    std::string Option1;
  } cases[] = {{0,
                "R\xE9"
                "duit = 19,5",
                "R\xE9"
                "duit = 19,5"},
               {1,
                "R\xE9"
                "duit",
                "R\xE9"
                "duit"},
               {2, "19,5", "19,5"}};
  for (const Case& c : cases) {
    Set(t, kStpPropKind, c.Kind);
    EXPECT_EQ(t->ValueText(), c.Value) << c.Kind;
    EXPECT_EQ(t->SetPointText(1), c.Option1) << c.Kind;
  }
  EXPECT_EQ(t->ValueText16(), "Redui: 19,500000");
  t->ApplyEditValueText("2");
  EXPECT_EQ(t->ValueText16().size(), 16u);
  EXPECT_EQ(t->ValueText16().substr(0, 6), "Confo:");
  EXPECT_EQ(t->ChoiceOptions(), "1=19,5|#2=1234567,125|");
}

TEST_F(SetPointTable, TheTerminalShowsOneFieldPerSetPointAndTakesKeys) {
  auto* t = MakeTable({{17, "Eco"},
                       {21, "Confort"},
                       {12,
                        "Un tr\xE8"
                        "s long libell\xE9"}});
  TFakeVUIDisplay display;
  TTerminalStep step;
  step.MayCommand = true;
  t->TerminalPageStep(step, display);
  ASSERT_EQ(display.Zones.size(), 3u);
  EXPECT_EQ(display.Lines[0], "zone 8 k12 10,97 140x32 img108/109 Eco = 17");
  EXPECT_EQ(display.Lines[1], "zone 9 k4 160,97 140x32 img108/109 Confort = 21");
  EXPECT_EQ(display.Zones[2].Y, 132);
  EXPECT_EQ(display.Zones[2].Caption.size(), 15u);  // cut to 15 characters
  // A key 8..15 chooses (code - 7) and asks for a redraw.
  struct Case {
    uint8_t Key;
    int Chosen;
    int16_t Step;
  } keys[] = {{10, 3, kTermStepRedraw},
              {7, 3, kTermStepWaitKey},
              {16, 3, kTermStepWaitKey},
              {9, 2, kTermStepRedraw}};
  for (const Case& c : keys) {
    step.Step = kTermStepWaitKey;
    step.Key = c.Key;
    t->TerminalPageStep(step, display);
    EXPECT_EQ(t->ManualVal(), c.Chosen) << int(c.Key);
    EXPECT_EQ(step.Step, c.Step) << int(c.Key);
  }
  EXPECT_EQ(t->OutValue(), 21);
  // An entered number chooses the same way; an empty text changes nothing.
  step.Step = kTermStepText;
  step.Text = "";
  t->TerminalPageStep(step, display);
  EXPECT_EQ(step.Step, kTermStepText);
  step.Text = "1";
  t->TerminalPageStep(step, display);
  EXPECT_EQ(t->ManualVal(), 1);
  EXPECT_EQ(step.Step, kTermStepRedraw);
  // Without the right to command, nothing is drawn.
  display.Clear();
  step.MayCommand = false;
  step.Step = kTermStepOpen;
  t->TerminalPageStep(step, display);
  EXPECT_TRUE(display.Zones.empty());
  // ... and neither a key nor a text chooses.
  step.Step = kTermStepWaitKey;
  step.Key = 9;
  t->TerminalPageStep(step, display);
  step.Step = kTermStepText;
  step.Text = "3";
  t->TerminalPageStep(step, display);
  EXPECT_EQ(t->ManualVal(), 1);
}

// A synoptic actor bound to the table: a select of the setpoints for whoever
// may view it, a posted choice only from one who may command it.
TEST_F(SetPointTable, TheActorOffersTheChoiceAndTakesItFromCommanders) {
  auto* t = MakeTable({{17, "Eco"}, {21, "Confort"}});
  THTMLBuffer page;
  TNod* param = root->AddChild(TNodFolder::StaticClass(), "Param", true);
  for (const char* name : {"P1", "P2", "Choice"})
    param->AddChild(TNodVarString::StaticClass(), name, true);
  param->ChildAt(3)->SetText("C_00030002");
  auto ask = [&](uint8_t phase, int level, std::string posted) {
    page.Clear();
    page.UserLevel = level;
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Phase = phase;
    ctx.Bound = t;
    ctx.Param = param;
    ctx.Editable = true;
    ctx.Posted = std::move(posted);
    t->ActorControl(ctx);
    return std::string(page.View());
  };
  const std::string html = ask(kActPhaseRender, 3, {});
  EXPECT_NE(html.find("name=\"C_00030002\""), std::string::npos) << html;
  EXPECT_NE(html.find("<option value=\"2\">Confort&nbsp;=&nbsp;21</option>"), std::string::npos)
      << html;
  EXPECT_EQ(ask(kActPhaseRender, 0, {}), "");  // nobody may see it
  ask(kActPhasePosted, 0, "2");
  EXPECT_EQ(t->ManualVal(), 1);
  ask(kActPhasePosted, 3, "2");
  EXPECT_EQ(t->ManualVal(), 2);
  EXPECT_EQ(t->OutValue(), 21);
}

}  // namespace
