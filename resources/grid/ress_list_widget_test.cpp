// The resource-list widget bound to the resource folder: it declares its
// parameters once, lists for a logged-in viewer the resources of the groups
// both the widget and the viewer share, acknowledges a click only where the
// request may command the resource, and asks for size mode 2.
#include "resources/grid/ress_list_widget.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using ress_test::TTestRess;

// Stands in for the actor that holds the widget. Its node is null, so the widget is not taken for
// one of the status classes and the calls reach the list's own phases.
class TWidgetHost : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return nullptr; }
  int32_t Index() const override { return 1; }
  std::string Identity() const override { return {}; }
  uint8_t LibAlign() const override { return 0; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return 400; }
  int32_t Height() const override { return 200; }
  std::string Hint() const override { return {}; }
  std::string IdNameAttr(int) const override { return {}; }
  std::string ElementId(int kind) const override { return "W" + std::to_string(kind); }
  std::string PageURLPath(int32_t arg) const override { return "/SYN/P-" + std::to_string(arg); }
  void WriteItemButton(int, bool, const TWebStyleRec&, std::string_view, std::string_view) override {}
  void EmitCopyToParent() override { ++copies; }
  // Writes a recognisable class name in place of a real link, so that a test can find in the
  // output which kind of item the grid asked for.
  void HtmlItemLink(int kind) override {
    if (page != nullptr) page->WriteMarkup("<a class=\"item" + std::to_string(kind) + "\">");
  }
  void SetControlWritesModifiable(bool) override {}
  void ChangeHiddenFeatures(uint32_t, uint32_t) override {}
  // The page of the call, as an actor's per-call host holds it.
  THTMLBuffer* page = nullptr;
  // Counts the copies to the parent, which leave no trace in the page text.
  int copies = 0;
};

// Sets up two resources that differ in title and group: "Seen" in group 5 and "Other" in group 6.
// The viewer holds both groups and the widget shows only 5, so a missing "Other" can only come
// from the widget's setting.
class RessListWidget : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    // The host must write into the same page the call context carries, or its link markup would be
    // missing from what Ask returns.
    host.page = &page;
    page.ServedRoot = root.get();
    params = root->AddChild(TNodPropLong::StaticClass(), "Params", true);
    for (const char* title : {"Seen", "Other"}) {
      TTestRess* r = NewRess();
      SetText(r, kRessPropTitle, title);
      Set(r, kRessPropWAlarm, 1);
      r->condition = true;
      r->GroupProperty()->StoreSet(AttribSetOnly(title[0] == 'S' ? 5 : 6));
      (title[0] == 'S' ? seen : other) = r;
    }
    Seconds(2);
    TNod* users = root->AddChild(TNodFolder::StaticClass(), "Users", true);
    user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), "U1", true));
    TAttribSet both = AttribSetOnly(5);
    AttribSetInclude(both, 6, true);
    NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupView))->StoreSet(both);
    NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupCmd))->StoreSet(both);
    // Creation has to run before the settings below, which use the declared nodes without a null
    // test.
    Ask(kActPhaseCreate);
    // The widget shows group 5 only.
    NodCast<TNodPropAttribSet>(params->PropertyNode(6))->StoreSet(AttribSetOnly(5));
    // With 20 lines both resources would fit on one page, so paging cannot be what hides one of
    // them.
    params->PropertyNode(1)->SetText("20");
  }
  void TearDown() override {
    // Undoes the language set in SetUp, so that it does not carry over to later tests.
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  // Runs one phase through the public entry point and returns only what that call wrote, as the
  // page is cleared first. Answers given in the context instead of the page are read through the
  // out pointer.
  std::string Ask(uint8_t phase, bool editable = true, TActCallCtx* out = nullptr) {
    page.Clear();
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Actor = &host;
    ctx.Param = params;
    ctx.Bound = folder;
    ctx.Phase = phase;
    ctx.Editable = editable;
    RessListWidgetControl(*folder, ctx);
    if (out != nullptr) *out = ctx;
    return std::string(page.View());
  }

  THTMLBuffer page;
  TWidgetHost host;
  TNod* params = nullptr;
  TTestRess* seen = nullptr;
  TTestRess* other = nullptr;
  TNodUser* user = nullptr;
};

TEST_F(RessListWidget, DeclaresItsParametersOnce) {
  for (int32_t n = 1; n <= 9; ++n) EXPECT_NE(params->PropertyNode(n), nullptr) << n;
  TNod* rows = params->PropertyNode(1);
  Ask(kActPhaseCreate);
  // The same pointer shows that the second create kept the node and did not replace it.
  EXPECT_EQ(params->PropertyNode(1), rows);
  TActCallCtx ctx;
  Ask(kActPhaseSizeMode, true, &ctx);
  EXPECT_EQ(ctx.AnswerSizeMode, 2);
}

TEST_F(RessListWidget, ListsTheSharedGroupsForALoggedInViewer) {
  // Asked before the page has a user; the same request lists resources once one is set.
  EXPECT_EQ(Ask(kActPhaseRender), "") << "no user, no list";
  page.User = user;
  page.UserLevel = 2;
  const std::string out = Ask(kActPhaseRender);
  EXPECT_NE(out.find("Seen"), std::string::npos) << out;
  EXPECT_EQ(out.find("Other"), std::string::npos);
  EXPECT_NE(out.find("class=\"item1\""), std::string::npos) << "the acknowledge link";
  Ask(kActPhaseRefresh);
  // The count is 1 although the widget was also rendered before: only the refresh asks for a copy.
  EXPECT_EQ(host.copies, 1);
}

// The two refused clicks come first, each with one right missing, because a successful click would
// leave the resource acknowledged and hide a wrong acceptance.
TEST_F(RessListWidget, AClickAcknowledgesOnlyWithTheRights) {
  page.QueryText = NormalizeQueryText("NOD=" + seen->FullPath());
  page.User = user;
  page.UserLevel = 1;  // below commanding
  Ask(kActPhaseClick);
  EXPECT_FALSE(seen->WAck());
  page.UserLevel = 2;
  Ask(kActPhaseClick, false);  // the request allows no command
  EXPECT_FALSE(seen->WAck());
  Ask(kActPhaseClick);
  EXPECT_TRUE(seen->WAck());
}

}  // namespace
