// A planning resource as a synoptic actor: its parameters declared once,
// the editor drawn under the actor's own number, and nothing for a user who
// may not view the resource.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning_ids.h"
#include "schedules/planning/planning_test_fixture.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

using planning_test::PlanningFixture;

class TActor : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return node; }
  int32_t Index() const override { return 7; }
  std::string Identity() const override { return {}; }
  uint8_t LibAlign() const override { return 0; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return 400; }
  int32_t Height() const override { return 200; }
  std::string Hint() const override { return {}; }
  std::string IdNameAttr(int) const override { return {}; }
  std::string ElementId(int) const override { return {}; }
  std::string PageURLPath(int32_t) const override { return {}; }
  void WriteItemButton(int, bool, const TWebStyleRec&, std::string_view,
                       std::string_view) override {}
  void EmitCopyToParent() override {}
  void HtmlItemLink(int) override {}
  void SetControlWritesModifiable(bool) override {}
  void ChangeHiddenFeatures(uint32_t, uint32_t) override {}
  TNod* node = nullptr;
};

TEST_F(PlanningFixture, ThePlanningEditorAsAnActor) {
  THTMLBuffer page;
  TActor actor;
  TNod* param = root->AddChild(TNodFolder::StaticClass(), "Param", true);
  bool editable = true;
  uint8_t state = 0;
  auto ask = [&](TNodRess* r, uint8_t phase, int level) {
    page.Clear();
    page.UserLevel = level;
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Phase = phase;
    ctx.Actor = &actor;
    ctx.Bound = r;
    ctx.Param = param;
    ctx.Editable = editable;
    ctx.ActorState = state;
    r->ActorControl(ctx);
    state = ctx.ActorState;
    return std::string(page.View());
  };
  auto* week = Make<TNodRessPlanningH>();
  ask(week, kActPhaseCreate, 3);
  ASSERT_NE(param->ChildByName("VFM"), nullptr);
  EXPECT_TRUE(param->ChildByName("Valid")->AsBoolean());
  EXPECT_EQ(param->ChildByName("CVSD"), nullptr);  // yearly plannings only
  const std::string html = ask(week, kActPhaseRender, 3);
  // Monday's row field under the actor's number 7, not the page's 0.
  EXPECT_NE(html.find("C_01040007"), std::string::npos);
  EXPECT_EQ(html.find("C_01040000"), std::string::npos);
  EXPECT_EQ(ask(week, kActPhaseRender, 0), "");
  // The parameter rows: the validate button for a modifiable actor only.
  auto label = [](uint32_t id) {
    std::string out;
    for (char c : GetLangText(id)) out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return out;
  };
  std::string rows = ask(week, kActPhaseEditRows, 3);
  const size_t valid = rows.find(label(kPlnTextValidateButton));
  EXPECT_NE(valid, std::string::npos) << rows;
  EXPECT_LT(valid, rows.find(label(kPlnTextShowForcing))) << rows;
  // A resource actor's "Modifiable" row comes with the parameters, before
  // the validate button; other actors write their own.
  EXPECT_EQ(rows.find(label(kTextActModifiable)), std::string::npos) << rows;
  actor.node = root->AddChild(TNodWebActRess::StaticClass(), "ACT_7", true);
  ASSERT_NE(actor.node, nullptr);
  rows = ask(week, kActPhaseEditRows, 3);
  const size_t modifiable = rows.find(label(kTextActModifiable));
  EXPECT_NE(modifiable, std::string::npos) << rows;
  EXPECT_LT(modifiable, rows.find(label(kPlnTextValidateButton))) << rows;
  actor.node = nullptr;
  editable = false;
  rows = ask(week, kActPhaseEditRows, 3);
  EXPECT_EQ(rows.find(label(kPlnTextValidateButton)), std::string::npos) << rows;
  EXPECT_NE(rows.find(label(kPlnTextShowForcing)), std::string::npos) << rows;
  editable = true;
  // Reduced (state 1 or 2; a Reduce call answers 2): no row fields nor row
  // scripts, and an "All" button that posts the brush for the whole week.
  ask(week, kActPhaseReduce, 3);
  EXPECT_EQ(state, 2);
  const std::string reduced = ask(week, kActPhaseRender, 3);
  EXPECT_EQ(reduced.find("C_01040007"), std::string::npos);
  EXPECT_EQ(reduced.find("WDA("), std::string::npos);
  EXPECT_NE(reduced.find("name=\"C_99970007\""), std::string::npos) << reduced;
  EXPECT_NE(html.find("WDA("), std::string::npos);
  EXPECT_EQ(html.find("C_99970007"), std::string::npos);
  page.Clear();
  page.AppendStr("C_99990007=2&C_99970007=All");
  TActCallCtx post;
  post.Page = &page;
  post.Phase = kActPhasePosted;
  post.Actor = &actor;
  post.Bound = week;
  post.Param = param;
  post.Editable = true;
  page.UserLevel = 3;
  week->ActorControl(post);
  auto* planning = NodCast<TNodPlanningWeek>(week->Planning());
  ASSERT_NE(planning, nullptr);
  for (int d = 1; d <= 7; ++d)
    for (int slot : {1, 48, 96}) EXPECT_EQ(planning->Profile(d)->Slot(slot), 2) << d << " " << slot;
  state = 0;
  // A yearly planning declares the week-end and day-type parameters too.
  TNod* yearly_param = root->AddChild(TNodFolder::StaticClass(), "Param2", true);
  param = yearly_param;
  ask(Make<TNodRessPlanningA>(), kActPhaseCreate, 3);
  EXPECT_NE(yearly_param->ChildByName("CVSD"), nullptr);
  EXPECT_NE(yearly_param->ChildByName("ViewDayKind"), nullptr);
}

}  // namespace
