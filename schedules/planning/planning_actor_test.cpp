// A planning resource as a synoptic actor: its parameters declared once,
// the editor drawn under the actor's own number, and nothing for a user who
// may not view the resource.
#include <gtest/gtest.h>

#include <string>

#include "schedules/planning/planning_test_fixture.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

using planning_test::PlanningFixture;

class TActor : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return nullptr; }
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
};

TEST_F(PlanningFixture, ThePlanningEditorAsAnActor) {
  THTMLBuffer page;
  SetCurrentPageBuffer(&page);
  TActor actor;
  TNod* param = root->AddChild(TNodFolder::StaticClass(), "Param", true);
  auto ask = [&](TNodRess* r, uint8_t phase, int level) {
    page.Clear();
    page.UserLevel = level;
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Phase = phase;
    ctx.Actor = &actor;
    ctx.Bound = r;
    ctx.Param = param;
    ctx.Editable = true;
    r->ActorControl(ctx);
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
  // A yearly planning declares the week-end and day-type parameters too.
  TNod* yearly_param = root->AddChild(TNodFolder::StaticClass(), "Param2", true);
  param = yearly_param;
  ask(Make<TNodRessPlanningA>(), kActPhaseCreate, 3);
  EXPECT_NE(yearly_param->ChildByName("CVSD"), nullptr);
  EXPECT_NE(yearly_param->ChildByName("ViewDayKind"), nullptr);
  SetCurrentPageBuffer(nullptr);
}

}  // namespace
