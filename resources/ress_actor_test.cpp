// Synoptic actors bound to resources: drawn only for users who may view the
// resource, changing it only for those who may command it, values from the
// status text, the "Resource graph" picture, and the hooks reaching the
// resource from a node inside it.
#include "resources/ress_actor.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/ress_test_fixture.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using ress_test::TTestRess;

class TTestActor : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return nullptr; }
  int32_t Index() const override { return 2; }
  std::string Identity() const override { return {}; }
  uint8_t LibAlign() const override { return 0; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return 40; }
  int32_t Height() const override { return 20; }
  std::string Hint() const override { return "hint"; }
  std::string IdNameAttr(int kind) const override {
    return " id=\"" + ElementId(kind) + "\" name=\"" + ElementId(kind) + "\"";
  }
  std::string ElementId(int kind) const override { return FieldKey(uint16_t(kind), 2); }
  std::string PageURLPath(int32_t arg) const override { return "/SYN/P-" + std::to_string(arg); }
  void WriteItemButton(int, bool, const TWebStyleRec&, std::string_view,
                       std::string_view) override {}
  void EmitCopyToParent() override {}
  void HtmlItemLink(int) override {}
  void SetControlWritesModifiable(bool) override {}
  void ChangeHiddenFeatures(uint32_t, uint32_t) override {}
};

class RessActor : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    InstallDefaultActorControl();
    r = NewRess();
    ASSERT_NE(r, nullptr);
    r->GroupProperty()->StoreSet(AttribSetOnly(5));
    TNod* users = root->AddChild(TNodFolder::StaticClass(), "Users", true);
    user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), "U1", true));
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    RessFixture::TearDown();
  }
  // The request's user: level and the groups it views and commands.
  void As(uint8_t level, bool views, bool commands) {
    page.UserLevel = level;
    page.User = user;
    NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupView))
        ->StoreSet(views ? AttribSetOnly(5) : AttribSetOnly(7));
    NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupCmd))
        ->StoreSet(commands ? AttribSetOnly(5) : AttribSetOnly(7));
  }
  // The resource actor's request: the record goes to the resource.
  std::string Ask(uint8_t kind, uint8_t phase, TActCallCtx* out = nullptr) {
    page.Clear();
    TActCallCtx ctx;
    ctx.Page = serving ? &page : nullptr;
    ctx.Actor = &actor;
    ctx.Bound = r;
    ctx.ResMode = true;
    ctx.Kind = kind;
    ctx.Phase = phase;
    ctx.Key = 3;
    ctx.Editable = true;
    ctx.Interactive = true;
    r->ActorControl(ctx);
    if (out != nullptr) *out = ctx;
    return std::string(page.View());
  }

  THTMLBuffer page;
  // A request is being served (the actor hands its page to the control).
  bool serving = true;
  TTestActor actor;
  TTestRess* r = nullptr;
  TNodUser* user = nullptr;
};

TEST_F(RessActor, DrawnForViewersChangedByCommanders) {
  const struct {
    uint8_t level;
    bool views, commands;
    bool drawn, enabled;
  } cases[] = {
      {1, false, false, false, false},  // no group in common: nothing at all
      {1, true, false, true, false},    // views through its groups
      {1, true, true, true, false},     // commands only from level 2
      {2, true, true, true, true},      // commands through its groups
      {2, true, false, true, false},
      {3, false, false, true, true},    // level 3 may everything
  };
  for (const auto& c : cases) {
    As(c.level, c.views, c.commands);
    const std::string out = Ask(kCtlCheckBox, kActPhaseRender);
    const std::string what = std::to_string(c.level) + (c.views ? " views" : "") +
                             (c.commands ? " commands" : "");
    EXPECT_EQ(!out.empty(), c.drawn) << what << ": " << out;
    if (!c.drawn) continue;
    EXPECT_EQ(out.find(" disabled") == std::string::npos, c.enabled) << what << ": " << out;
    TActCallCtx ctx;
    Ask(kCtlCheckBox, kActPhasePosted, &ctx);
    EXPECT_EQ(ctx.Editable, c.enabled) << what;
  }
  // Without a request there are no rights.
  serving = false;
  TActCallCtx ctx;
  Ask(kCtlCheckBox, kActPhasePosted, &ctx);
  EXPECT_FALSE(ctx.Editable);
}

TEST_F(RessActor, StatusTextAndResourceGraph) {
  As(3, false, false);
  r->condition = false;
  EXPECT_NE(Ask(kCtlTextDisplay, kActPhaseRender).find("<span class=\"nobr\">OFF</span>"),
            std::string::npos);
  const std::string graph = Ask(kCtlResourceGraph, kActPhaseRender);
  EXPECT_NE(graph.find("350070"), std::string::npos) << graph;
  EXPECT_NE(graph.find("title=\"No&nbsp;graphic&nbsp;for&nbsp;this&nbsp;resource\""),
            std::string::npos)
      << graph;
  EXPECT_EQ(Ask(kCtlResourceGraph, kActPhaseRefresh), "");
  TActCallCtx size;
  Ask(kCtlResourceGraph, kActPhaseSizeMode, &size);
  EXPECT_EQ(size.AnswerSizeMode, 1);
  // The info icon of a node inside the resource opens the resource's page.
  TNod* title = r->PropertyNode(kRessPropTitle);
  ASSERT_NE(title, nullptr);
  page.Clear();
  TActCallCtx info;
  info.Page = &page;
  info.Actor = &actor;
  info.Bound = title;
  info.Kind = kCtlInfoIcon;
  info.Phase = kActPhaseRender;
  title->ActorControl(info);
  const std::string out(page.View());
  EXPECT_NE(out.find("/VIL0040"), std::string::npos) << out;
  EXPECT_NE(out.find(r->PropertyNode(kRessPropInfo)->WebPath()), std::string::npos) << out;
}

}  // namespace
