// The graph actors: the joker list, their defaults, and what they ask of the
// trend drawing installed by the trends subsystem.
#include "synoptics/actors/actor_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actors_registry.h"
#include "web/toolkit/html_buffer.h"

namespace {

using namespace ress_test;

// Records the calls of the actors.
struct TFakeServices : TGraphActorServices {
  static std::string B(bool b) { return b ? "1" : "0"; }
  void HtmlGraph5(THTMLBuffer& answer, std::string_view trace_path, std::string_view prep_filter,
                  uint8_t follow, bool read_only, bool navigation_hidden,
                  bool legend_hidden) override {
    pages.push_back(&answer);
    // The digits after the last bar are follow, read_only, navigation_hidden and legend_hidden, in
    // that order. "2100" therefore means follow 2, read only, with navigation and legend both
    // shown.
    calls += "G5(" + std::string(trace_path) + "|" + std::string(prep_filter) + "|" +
             std::to_string(follow) + B(read_only) + B(navigation_hidden) + B(legend_hidden) + ")";
  }
  bool IsPreparation(const TNod* node) const override {
    // The fake decides by name prefix alone: "PREP1" counts as a preparation and "OTHER" does not.
    // A test folder meant to be refused must not start with "PREP".
    return node != nullptr && node->GetName().Str().rfind("PREP", 0) == 0;
  }
  void HtmlPreparationGraph(THTMLBuffer& answer, TNod* owner, TNodWebActeur& actor, TNod* prep,
                            bool footer, bool header, int32_t height, int32_t width) override {
    pages.push_back(&answer);
    // The three digits are owner == &actor, footer and header, in the order of the parameters. The
    // size is written height first.
    calls += "P(" + prep->GetName().Str() + "," + B(owner == &actor) + B(footer) +
             B(header) + "," + std::to_string(height) + "x" + std::to_string(width) + ")";
  }
  // Calls are appended without a separator, so a test that renders more than once must clear this
  // text between checks. Clearing it leaves pages as it is.
  std::string calls;
  // The answer each call was handed.
  std::vector<const THTMLBuffer*> pages;
};

class GraphActors : public RessFixture {
 protected:
  // The base fixture runs first because the tree this code hangs SYN_1 in comes from it, and the
  // actor classes are registered before a test adds an actor.
  void SetUp() override {
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    RegisterSynopticActorClasses();
    SetGraphActorServices(&services);
    syn = brix->AddChild(TNodFolder::StaticClass(), "SYN_1", true);
    page.ServedRoot = root.get();
    page.PageNode = syn;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.Clear();
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture, so it is removed before the
    // fixture is destroyed; otherwise the actors of a later test would call a dead object.
    SetGraphActorServices(nullptr);
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  // Adds the actor below SYN_1, the node the page is set to, and casts it to its class.
  template <class T>
  T* Actor(std::string_view name) {
    return NodCast<T>(syn->AddChild(T::StaticClass(), name, true));
  }

  TFakeServices services;
  TNod* syn = nullptr;
  THTMLBuffer page;
};

// Properties 20 to 24 map to fields 1 to 5 of the joker text, so writing 22 fills field 3 and
// leaves the other four empty: ",,T2,,".
TEST_F(GraphActors, JokersLiveInOneTextOfFiveFields) {
  auto* a = Actor<TNodWebActGrph>("G1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ClassID(), 537);
  EXPECT_EQ(a->Width(), 600);
  EXPECT_EQ(a->Height(), 400);
  EXPECT_TRUE(a->ChildBoolean(TNodWebActGrph::kPropOGRPH));
  EXPECT_EQ(a->PropertyNode(20)->GetName().Str(), "JURL1");
  a->SetChildText(22, "T2");
  EXPECT_EQ(a->Jokers(), ",,T2,,");
  EXPECT_EQ(a->ChildText(22), "T2");
  EXPECT_EQ(a->ChildText(21), "");
  // The comma separates the fields, so it is dropped from a written joker. Kept, "A,B" would split
  // into two fields and make six.
  a->SetChildText(24, "A,B");
  EXPECT_EQ(a->Jokers(), ",,T2,,AB");
  EXPECT_EQ(a->ChildText(24), "AB");
}

TEST_F(GraphActors, TheGraphActorShowsTheHtml5GraphOfATraceOrOfTheFilteredGraphs) {
  auto* a = Actor<TNodWebActGrph>("G1");
  a->SetChildText(TNodWebActGrph::kPropGRPPS, "Boil*");
  // Filter and trace are both set, yet one of them reaches the drawing: Kind false passes the
  // filter and Kind true passes the trace, with the other left empty.
  a->SetChildText(TNodWebActGrph::kPropMOTRA, ":brix.RESS.R.T1");
  a->SetChildLong(TNodWebActGrph::kPropGRFF, 2);
  TWebStyleRec style;
  a->RenderContent(page, kActModeView, style);
  EXPECT_EQ(services.calls, "G5(|Boil*|2100)");
  EXPECT_EQ(page.Arg, 1);
  services.calls.clear();
  a->SetChildBoolean(TNodWebActGrph::kPropKind, true);
  a->SetChildBoolean(TNodWebActGrph::kPropGRHL, true);
  a->RenderContent(page, kActModeView, style);
  // Hiding the legend through GRHL changes the last digit alone, from 2100 to 2101.
  EXPECT_EQ(services.calls, "G5(:brix.RESS.R.T1||2101)");
  // Both graphs are drawn into the answer the actor was handed.
  EXPECT_EQ(services.pages, (std::vector<const THTMLBuffer*>{&page, &page}));
  // The follow-up is clamped to 0..2.
  a->SetChildLong(TNodWebActGrph::kPropGRFF, 9);
  EXPECT_EQ(a->ChildLong(TNodWebActGrph::kPropGRFF), 2);
}

TEST_F(GraphActors, TheHtmlGraphActorDrawsItsPreparationOnly) {
  auto* a = Actor<TNodWebActGraphHtml>("H1");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ClassID(), 508);
  EXPECT_TRUE(a->ChildBoolean(TNodWebActGraphHtml::kPropHeader));
  EXPECT_TRUE(a->ChildBoolean(TNodWebActGraphHtml::kPropFooter));
  TWebStyleRec style;
  a->RenderContent(page, kActModeView, style);
  EXPECT_EQ(services.calls, "");  // no preparation named
  brix->AddChild(TNodFolder::StaticClass(), "OTHER", true);
  a->PropertyNode(TNodWebActGraphHtml::kPropPrepa)->SetText(":brix.OTHER");
  a->RenderContent(page, kActModeView, style);
  EXPECT_EQ(services.calls, "");  // not a preparation
  brix->AddChild(TNodFolder::StaticClass(), "PREP1", true);
  a->PropertyNode(TNodWebActGraphHtml::kPropPrepa)->SetText(":brix.PREP1");
  a->SetChildBoolean(TNodWebActGraphHtml::kPropHeader, false);
  // The arguments are width, then height, so the recorded call below reads 200x300. Its digits 110
  // mean owner is the actor, footer on, header off.
  a->SetSize(300, 200);
  a->RenderContent(page, kActModeView, style);
  EXPECT_EQ(services.calls, "P(PREP1,110,200x300)");
  // A single entry shows that the two earlier renderings stopped before the drawing call.
  EXPECT_EQ(services.pages, (std::vector<const THTMLBuffer*>{&page}));
  // Without the services nothing is drawn.
  SetGraphActorServices(nullptr);
  services.calls.clear();
  a->RenderContent(page, kActModeView, style);
  EXPECT_EQ(services.calls, "");
}

}  // namespace
