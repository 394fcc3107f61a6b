// The page editor: placements posted by the browser, actors made by a drop
// (class ids, nodes, templates), the design layer's moves, the grid's
// actions and who may do any of it.
#include "synoptics/editor/synoptic_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actors_registry.h"
#include "synoptics/editor/actor_placement.h"
#include "synoptics/pages/synoptic_folder.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

class SynopticEditorTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallDefaultActorControl();
    RegisterSynopticActorClasses();
    RegisterNodClass(TNodSynoptique::StaticClass());
    SetSynopticPageEditor(&SynopticEditor());
    folder_syn = NodCast<TNodFolderSynoptique>(
        brix->AddChild(TNodFolderSynoptique::StaticClass(), "SYN", true));
    syn = NodCast<TNodSynoptique>(folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true));
  }
  void TearDown() override {
    SetSynopticPageEditor(nullptr);
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    PageFixture::TearDown();
  }
  std::string Ask(TNod* node, int32_t arg, std::string_view query = {},
                  std::string_view body = {}) {
    page->Clear();
    page->TBuffer::Clear();
    page->QueryText = std::string(query);
    page->Arg = arg;
    page->PageNode = page->FormNode = node;
    page->Method = body.empty() ? kHttpGet : kHttpPost;
    if (!body.empty()) {
      page->AppendStr(body);
      page->PostValid = true;
    }
    node->HtmlPage(*page);
    page->PostValid = false;
    return Finish();
  }
  TNodWebActeur* Actor(std::string_view name) {
    return NodCast<TNodWebActeur>(syn->ChildByName(name));
  }
  static TActorPlacement Place(const TNodWebActeur* a) { return ActorPlacement(*a); }

  TNodFolderSynoptique* folder_syn = nullptr;
  TNodSynoptique* syn = nullptr;
};

bool operator==(const TActorPlacement& a, const TActorPlacement& b) {
  return a.Top == b.Top && a.Left == b.Left && a.Height == b.Height && a.Width == b.Width;
}

TEST(ActorPlacement, PostedTextsAreReadLooselyAndClamped) {
  const struct {
    const char* text;
    bool ok;
    TActorPlacement want;
  } cases[] = {{"120.80.30.30", true, {120, 80, 30, 30}},
               {"5000.-5000.10.10", true, {4096, -4096, 10, 10}},
               {"12.x.y", true, {12, 0, 0, 0}},
               {"7.8.9.10.541", true, {7, 8, 9, 10}},
               {"", false, {}}};
  for (const auto& c : cases) {
    TActorPlacement p;
    EXPECT_EQ(ParseActorPlacement(c.text, p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(p == c.want) << c.text << ": " << p.Top << " " << p.Left;
    }
  }
}

TEST(ActorPlacement, ANewActorTouchesItsTemplate) {
  // Template 50 x 20 at left 100, top 40.
  const TActorPlacement tmpl{40, 100, 20, 50};
  const struct {
    int32_t left, top, want_left, want_top;
  } cases[] = {{130, 45, 100, 60}, {160, 45, 150, 40}, {20, 45, 50, 40}, {105, 30, 100, 20}};
  for (const auto& c : cases) {
    TActorPlacement p{c.top, c.left, 30, 30};
    PlaceBesideTemplate(tmpl, p);
    EXPECT_EQ(p.Left, c.want_left) << c.left << "," << c.top;
    EXPECT_EQ(p.Top, c.want_top) << c.left << "," << c.top;
    EXPECT_EQ(p.Width, 50);
    EXPECT_EQ(p.Height, 20);
  }
}

TEST_F(SynopticEditorTest, AClassDroppedOnTheLayoutLayerMakesAnActorThere) {
  const std::string out = Ask(syn, 3, {}, "BP_13=120.80.30.30.541");
  TNodWebActeur* made = Actor("ACT_1");
  ASSERT_NE(made, nullptr) << out;
  EXPECT_EQ(made->ClassID(), kClassIdActRess);
  EXPECT_TRUE(Place(made) == (TActorPlacement{120, 80, 30, 30}));
  // The layer is written again with the new actor in it.
  EXPECT_NE(out.find("id=\"C_00020001\""), std::string::npos) << out;
  EXPECT_EQ(page->GetSessVarInt("ActLastVODClass", 0), 0);  // no session here
  // A second drop takes the next free name.
  Ask(syn, 3, {}, "BP_13=10.10.30.30.531");
  ASSERT_NE(Actor("ACT_2"), nullptr);
  EXPECT_EQ(Actor("ACT_2")->ClassID(), kClassIdActStatic);
}

TEST_F(SynopticEditorTest, ANodeDroppedIsBoundByANodeActor) {
  Ask(syn, 3, {}, "BP_13=40.50.30.30." + number->FullPath());
  auto* made = NodCast<TNodWebActNOD>(Actor("ACT_1"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->BoundNode(), number);
  EXPECT_EQ(made->Identity(), number->GetCaption());
  EXPECT_TRUE(Place(made) == (TActorPlacement{40, 50, 30, 30}));
}

TEST_F(SynopticEditorTest, DropsThatNameNothingMakeNothing) {
  for (std::string_view body : {"BP_13=1.2.30.30.999999", "BP_13=1.2.30.30.525",
                                "BP_13=1.2.30.30.:brix.Missing", "BP_13=1.2.30.30.",
                                "BP_13=1.2.30.30.2"}) {
    Ask(syn, 3, {}, body);
    EXPECT_EQ(syn->FirstChildOfClass(TNodWebActeur::StaticClass()), nullptr) << body;
  }
}

TEST_F(SynopticEditorTest, OnlyEditorsOfThePageChangeIt) {
  // A viewer gets the viewing page and makes nothing.
  page->UserLevel = 2;
  page->CanEdit = false;
  std::string out = Ask(syn, 3, {}, "BP_13=120.80.30.30.541");
  EXPECT_EQ(Actor("ACT_1"), nullptr);
  EXPECT_EQ(out.find("BP_13"), std::string::npos) << out;
  // Level 3 below the page's edit level: nothing either.
  page->UserLevel = 3;
  syn->SetEditLevel(4);
  Ask(syn, 3, {}, "BP_13=120.80.30.30.541");
  EXPECT_EQ(Actor("ACT_1"), nullptr);
  syn->SetEditLevel(0);
  page->CanEdit = true;
  Ask(syn, 3, {}, "BP_13=120.80.30.30.541");
  EXPECT_NE(Actor("ACT_1"), nullptr);
}

TEST_F(SynopticEditorTest, TheDesignLayerMovesAndSizesActors) {
  Ask(syn, 3, {}, "BP_13=1.1.30.30.531");
  Ask(syn, 3, {}, "BP_13=2.2.30.30.531");
  const std::string out =
      Ask(syn, 4, {}, "C_00010001=5000.-5000.10.10&C_00010002=&C_00010009=1.1.1.1&BP_12=");
  EXPECT_TRUE(Place(Actor("ACT_1")) == (TActorPlacement{4096, -4096, 10, 10}));
  // An empty value and an index of no actor change nothing.
  EXPECT_TRUE(Place(Actor("ACT_2")) == (TActorPlacement{2, 2, 30, 30}));
  // Validate answers with the main frame.
  EXPECT_NE(out.find("SYN_1-3"), std::string::npos) << out;
  // The design layer's own page: its script and the hidden inputs.
  const std::string design = Ask(syn, 4);
  EXPECT_NE(design.find("LIB.js-152896"), std::string::npos);
  EXPECT_NE(design.find("id=\"C_00010002\""), std::string::npos);
}

TEST_F(SynopticEditorTest, GridActionsNeedTheTokenAndDeletingAPost) {
  Ask(syn, 3, {}, "BP_13=0.0.30.30.531");
  Ask(syn, 3, {}, "BP_13=50.50.30.30.531");
  const std::string item = "ITEM=" + Actor("ACT_1")->WebPath();
  // Duplicated 20 pixels down and right.
  Ask(syn, 12, item);
  TNodWebActeur* copy = Actor("ACT_3");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(Place(copy) == (TActorPlacement{20, 20, 30, 30}));
  // A plain link never deletes, nor a post without a session (no token to
  // carry); a post of the session with its token does.
  Ask(syn, 11, item);
  EXPECT_NE(Actor("ACT_1"), nullptr);
  Ask(syn, 11, item, "x=1");
  EXPECT_NE(Actor("ACT_1"), nullptr);
  page_test::TTokenStore store;
  SetWebSessionStore(&store);
  page->SessionId = 7;
  Ask(syn, 11, item, "x=1&VTOK=" + std::string(page_test::kTestToken));
  EXPECT_EQ(Actor("ACT_1"), nullptr);
  SetWebSessionStore(nullptr);
  // In a session, a link without the session's token does nothing.
  page->SessionId = 1234567890;
  Ask(syn, 10, "ITEM=" + Actor("ACT_2")->WebPath());
  EXPECT_EQ(syn->FirstChildOfClass(TNodWebActeur::StaticClass()), Actor("ACT_2"));
  Ask(syn, 12, "ITEM=" + Actor("ACT_2")->WebPath());
  EXPECT_EQ(Actor("ACT_4"), nullptr);
}

TEST_F(SynopticEditorTest, FramesetMainFrameAndPanel) {
  std::string out = Ask(syn, 1);
  EXPECT_NE(out.find("<frameset id=FrSWC cols=\"*,400\""), std::string::npos) << out;
  EXPECT_NE(out.find("name=\"WSynMain\""), std::string::npos);
  EXPECT_NE(out.find("SYN_1-8\" scrolling=no>"), std::string::npos) << out;
  out = Ask(syn, 2);
  EXPECT_NE(out.find("class=\"WDDDropNewAct\" style=\"z-index:0;position:absolute;top:0;left:0;"
                     "width:800px;height:500px;"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("name=\"BP_13\""), std::string::npos);
  EXPECT_NE(out.find("SYN_1-3"), std::string::npos);
  // The panel: the class tree drags class ids (never the base's 525), and
  // the board sizes list 1920x1080 once although another page has it.
  auto* other = NodCast<TNodSynoptique>(folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_2", true));
  other->SetChildLong(kSynPropWorkWidth, 1920);
  other->SetChildLong(kSynPropWorkHeight, 1080);
  out = Ask(syn, 8);
  EXPECT_NE(out.find("\t\t541"), std::string::npos);
  EXPECT_EQ(out.find("\t\t525"), std::string::npos);
  size_t count = 0;
  for (size_t at = out.find(">1920x1080<"); at != std::string::npos; at = out.find(">1920x1080<", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << out;
  EXPECT_NE(out.find(">800x500<"), std::string::npos);
}

}  // namespace
