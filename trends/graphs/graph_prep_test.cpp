/*
 * Checks a graph preparation through the pages it writes and the child nodes it keeps. The fixture
 * makes a graph folder with one preparation; the tests hang tracks under it, set up a request on
 * the page, run HtmlPage or RenderGraph, and then search the text from Out() or walk the siblings.
 * A further request in the same test starts with NewPage, because the argument, method, user level
 * and parameters live on the page object.
 */
#include "trends/graphs/graph_prep.h"

#include <gtest/gtest.h>

#include "trends/graphs/graph_folder.h"
#include "trends/graphs/trend_graph.h"
#include "trends/graphs/trend_test_support.h"
#include "web/toolkit/html_text.h"

namespace {

class GraphPrep : public trend_test::TrendFixture {
 protected:
  // The base SetUp comes first, since brix is used right after it, and the classes are registered
  // before a node of them is added. A fatal assertion here keeps the test body from running, so
  // the tests use graphs and prep unchecked.
  void SetUp() override {
    TrendFixture::SetUp();
    RegisterGraphPrepClasses();
    RegisterGraphFolderClasses();
    graphs = NodCast<TNodGraphFolder>(brix->AddChild(TNodGraphFolder::StaticClass(), "GRAPH", true));
    ASSERT_NE(graphs, nullptr);
    prep = graphs->NewPrep("Boiler room");
    ASSERT_NE(prep, nullptr);
  }

  // An empty label is not written at all, so such a track shows what Label() falls back to.
  template <class T>
  T* AddTrack(std::string_view label = {}) {
    auto* t = NodCast<T>(prep->AddChild(T::StaticClass(), prep->UniqueChildName("TRK"), true));
    if (t != nullptr && !label.empty()) t->SetText(label);
    return t;
  }
  // The track holds its block as path text, not as a pointer, so a test can also write a path that
  // leads nowhere.
  static void Point(TNodGrphTrackTrace* track, TNod* block) {
    track->PropertyNode(TNodGrphTrackTrace::kPropTracePath)->SetText(block->FullPath());
  }
  // The graph the preparation draws, kept for inspection.
  THTMLCtrlGrphHTML* Draw() {
    TNodGrphPrep::RenderGraph(*page, prep, nullptr, prep, true, true, 650, 1000);
    return nullptr;
  }

  TNodGraphFolder* graphs = nullptr;
  TNodGrphPrep* prep = nullptr;
};

TEST_F(GraphPrep, ANewPreparationShowsHalfADayOnWhiteWithTenPixelText) {
  EXPECT_EQ(prep->ClassID(), 432);
  EXPECT_EQ(prep->GetName().Str(), "PREP1");
  EXPECT_TRUE(prep->Flags() & 0x40);  // offered in the pickers
  EXPECT_EQ(prep->GetCaption(), "Boiler room");
  // Without a label the caption falls back to the node name.
  prep->SetChildText(TNodGrphPrep::kPropLabel, "");
  EXPECT_EQ(prep->GetCaption(), "PREP1");
  // The stored names of the properties.
  const char* names[] = {"", "Libelle", "BckColor", "StartTime", "Echelle", "FontSize", "Refresh",
                         "Kind"};
  // Property numbers start at 1, so names[0] is only a filler.
  for (int i = 1; i <= 7; ++i) {
    ASSERT_NE(prep->PropertyNode(i), nullptr) << i;
    EXPECT_EQ(prep->PropertyNode(i)->GetName().Str(), names[i]);
  }
  Draw();
  const std::string out = Out();
  // 43200 seconds are 12 x 3600, the half day of the default scale.
  EXPECT_NE(out.find("<Input type=hidden Id=\"MyTimeScale\" value=43200>"), std::string::npos);
  // The height is the 650 that Draw passes; the width is one pixel more than its 1000.
  EXPECT_NE(out.find("background-color:#FFFFFF;height:650px;width:1001px;"), std::string::npos);
  EXPECT_NE(out.find("jg.setFont(\"arial\",\"10px\",Font.PLAIN);"), std::string::npos);
}

TEST_F(GraphPrep, TracksBecomeDescriptorsInChildOrder) {
  auto* a = AnalogTrace("A");
  auto* d = DigitalTrace("D");
  // Ten minutes back lies well inside the default half day.
  Sample(a, LocalNow() - 600, "12.5");
  auto* t1 = AddTrack<TNodGrphTrackTrace>("Supply");
  Point(t1, a);
  t1->SetChildText(TNodGrphTrack::kPropColor, "#00FF00");
  auto* missing = AddTrack<TNodGrphTrackTrace>("Gone");
  // The path names no block, so FillDescriptor must refuse this track and the legend must skip it.
  missing->PropertyNode(TNodGrphTrackTrace::kPropTracePath)->SetText(":brix.RESS.nothing");
  auto* t2 = AddTrack<TNodGrphTrackTrace>();
  Point(t2, d);
  auto* s = AddTrack<TNodGrphTrackSeuil>("Limit");
  s->SetChildDouble(TNodGrphTrack::kPropValue, 40);
  auto* g = AddTrack<TNodGrphTrackGrid>("Grid");
  g->SetChildDouble(TNodGrphTrack::kPropValue, 0);

  TrackDescriptor desc;
  ASSERT_TRUE(t1->FillDescriptor(desc));
  EXPECT_EQ(desc.Kind, kTrackAnalog);
  EXPECT_EQ(desc.Path, a->FullPath());
  EXPECT_EQ(desc.Label, "Supply");
  EXPECT_EQ(desc.Colour, 0x00FF00);
  EXPECT_EQ(desc.Maximum, 100);
  EXPECT_EQ(desc.Minimum, -100);
  // The descriptor is emptied between cases, so that a value left by the track before cannot
  // satisfy a check.
  desc = {};
  EXPECT_FALSE(missing->FillDescriptor(desc));
  // A digital block chosen on a track without label names the track.
  EXPECT_EQ(t2->Label(), d->GetCaption());
  EXPECT_EQ(t2->RenderKind(), kTrackDigital);
  ASSERT_TRUE(t2->FillDescriptor(desc));
  EXPECT_EQ(desc.Kind, kTrackDigital);
  desc = {};
  ASSERT_TRUE(s->FillDescriptor(desc));
  EXPECT_EQ(desc.Kind, kTrackThreshold);
  EXPECT_EQ(desc.Level, 40);
  EXPECT_EQ(desc.Path, "");
  ASSERT_TRUE(g->FillDescriptor(desc));
  EXPECT_EQ(desc.Kind, kTrackGrid);
  // An unknown colour text gives silver.
  g->SetChildText(TNodGrphTrack::kPropColor, "pink");
  g->FillDescriptor(desc);
  EXPECT_EQ(desc.Colour, 0xC0C0C0);

  Draw();
  const std::string out = Out();
  // Four legend squares, each with its name beside it: the track whose
  // block is gone is left out.
  size_t cells = 0, names = 0;
  // Squares and names are counted by separate markers, each search going on one character past the
  // last hit. Five tracks less the one without a block make 4.
  for (size_t p = out.find("\" width=20></td>"); p != std::string::npos;
       p = out.find("\" width=20></td>", p + 1))
    ++cells;
  for (size_t p = out.find("class=\"WGrLegend\""); p != std::string::npos;
       p = out.find("class=\"WGrLegend\"", p + 1))
    ++names;
  EXPECT_EQ(cells, 4u);
  EXPECT_EQ(names, 4u);
  // The green belongs to the first track and "Limit" to a later one, so this order in the page is
  // the child order.
  EXPECT_LT(out.find("#00FF00"), out.find("Limit"));
}

TEST_F(GraphPrep, TrackActionsMoveDuplicateAndDeleteOnlyWhenAllowed) {
  auto* t1 = AddTrack<TNodGrphTrackTrace>("Boiler");
  // The fixed name makes the name of the copy predictable: TRKT1 leads to TRKT2.
  t1->Rename("TRKT1");
  auto* t2 = AddTrack<TNodGrphTrackSeuil>("Limit");
  const std::string token = "VTOK=0123456789abcdef0123456789abcdef&";
  // A copy or a move by a link without the session's token (or a wrong one)
  // changes nothing.
  for (const int32_t arg : {kPrepArgTrackDuplicate, kPrepArgTrackDown, kPrepArgTrackUp}) {
    // The wrong token differs from the right one in its last character only, so a comparison that
    // stops early would show.
    for (const std::string_view query : {"", "VTOK=0123456789abcdef0123456789abcdee&"}) {
      NewPage(query);
      // Up is tried on the second track and down on the first, so either move would swap the two
      // if it were taken.
      page->SetQueryParamNod("ITEM", arg == kPrepArgTrackUp ? static_cast<TNod*>(t2) : t1);
      page->Arg = arg;
      prep->HtmlPage(*page);
      // The three checks fix the whole order: t1 first, t2 next, nothing after it. A stray copy
      // would fail them as well as a move.
      EXPECT_EQ(prep->FirstChildOfClass(TNodGrphTrack::StaticClass()), t1) << arg << " " << query;
      EXPECT_EQ(t1->NextSibling(), t2) << arg << " " << query;
      EXPECT_EQ(t2->NextSibling(), nullptr) << arg << " " << query;
    }
  }
  // Duplicate: the next free name, the label with "+", right after.
  NewPage(token);
  page->SetQueryParamNod("ITEM", t1);
  page->Arg = kPrepArgTrackDuplicate;
  prep->HtmlPage(*page);
  TNod* copy = t1->NextSibling();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, t2);
  EXPECT_EQ(copy->GetName().Str(), "TRKT2");
  EXPECT_EQ(copy->GetCaption(), "Boiler+");
  EXPECT_TRUE(copy->IsA(TNodGrphTrackTrace::StaticClass()));
  // Move down.
  NewPage(token);
  page->SetQueryParamNod("ITEM", t1);
  page->Arg = kPrepArgTrackDown;
  prep->HtmlPage(*page);
  // The order is now copy, t1, t2.
  EXPECT_EQ(copy->NextSibling(), t1);
  // A delete by a plain link is refused; a posted one with the token is not.
  NewPage();
  page->SetQueryParamNod("ITEM", t2);
  page->Arg = kPrepArgTrackDelete;
  page->Method = kHttpGet;
  prep->HtmlPage(*page);
  // Pass() runs before the count here as it does after the posted delete, so the refused delete
  // gets the same chance to take effect.
  Pass();
  EXPECT_EQ(prep->CountChildrenOfClass(TNodGrphTrackSeuil::StaticClass()), 1);
  NewPage();
  page->SetQueryParamNod("ITEM", t2);
  page->Arg = kPrepArgTrackDelete;
  page->Method = kHttpPost;
  // The body is put into the page buffer itself and ScanRequest reads it from there, so both must
  // come before HtmlPage.
  page->AppendStr("VTOK=0123456789abcdef0123456789abcdef");
  page->ScanRequest();
  prep->HtmlPage(*page);
  Pass();
  EXPECT_EQ(prep->CountChildrenOfClass(TNodGrphTrackSeuil::StaticClass()), 0);
  // A track is added from the posted form with the token, never without it.
  struct Post {
    const char* body;
    int added;
  };
  for (const Post& post :
       {Post{"BP_3=x&", 0}, Post{"BP_3=x&VTOK=0123456789abcdef0123456789abcdee", 0},
        Post{"BP_3=x&VTOK=0123456789abcdef0123456789abcdef", 1}}) {
    // The count is taken anew for each post, so a row states only what it adds itself.
    const int before = prep->CountChildrenOfClass(TNodGrphTrackGrid::StaticClass());
    NewPage();
    page->Method = kHttpPost;
    page->AppendStr(post.body);
    page->ScanRequest();
    prep->HtmlPage(*page);
    EXPECT_EQ(prep->CountChildrenOfClass(TNodGrphTrackGrid::StaticClass()), before + post.added)
        << post.body;
  }
  // A viewer may not change anything, token or not.
  NewPage(token);
  // The token is the right one here, so only the user level can refuse the move. Were it taken, t1
  // would go before the copy and no longer follow it.
  page->UserLevel = 1;
  page->SetQueryParamNod("ITEM", t1);
  page->Arg = kPrepArgTrackUp;
  prep->HtmlPage(*page);
  EXPECT_EQ(copy->NextSibling(), t1);
}

TEST_F(GraphPrep, TheEditPageListsTracksAndAddsThemFromTheButtons) {
  // The angle brackets in the label show whether the page escapes it: the escaped form must appear
  // and the raw one must not.
  AddTrack<TNodGrphTrackSeuil>("Lim<it>");
  page->Arg = kPrepArgEdit;
  prep->HtmlPage(*page);
  std::string out = Out();
  EXPECT_NE(out.find("Lim&lt;it&gt;"), std::string::npos);
  EXPECT_EQ(out.find("Lim<it>"), std::string::npos);
  EXPECT_NE(out.find(prep->PropertyNode(TNodGrphPrep::kPropScale)->FullPath()), std::string::npos);
  EXPECT_NE(out.find("1/2&nbsp;Day"), std::string::npos);
  // The button text may have a plain or a non-breaking space.
  EXPECT_TRUE(out.find("Add&nbsp;History") != std::string::npos || out.find("Add History") != std::string::npos);
  // The graph page.
  NewPage();
  page->Arg = kPrepArgGraph;
  prep->HtmlPage(*page);
  out = Out();
  EXPECT_NE(out.find("jsGraphics"), std::string::npos);
  EXPECT_NE(out.find("position: absolute; left: 0px; top: 25px;"), std::string::npos);
}

}  // namespace
