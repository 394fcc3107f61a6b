// The transfer law on a synoptic page: the actor's parameters declared once
// from the law's colours and steps, the curve drawn as a graph or as the
// table in the actor's fields, the graph's size and steps kept within
// bounds and stored back, and the posted values reaching the table or graph
// edit only from a tokened post of a user who may command the law.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/computed_test_fixture.h"
#include "logic/computed/transfer_law.h"
#include "resources/pages/ress_page_hooks.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using computed_test::ComputedFixture;
using L = TNodRessLT;

class TActor : public TActorControlHost {
 public:
  explicit TActor(TNod* node, int32_t index = 7) : node_(node), index_(index) {}
  TNod* ActorNode() const override { return node_; }
  int32_t Index() const override { return index_; }
  std::string Identity() const override { return {}; }
  uint8_t LibAlign() const override { return 0; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return 600; }
  int32_t Height() const override { return 200; }
  std::string Hint() const override { return {}; }
  std::string IdNameAttr(int) const override { return {}; }
  std::string ElementId(int) const override { return {}; }
  std::string PageURLPath(int32_t arg) const override { return "/brix/SYN/S-" + std::to_string(arg); }
  void WriteItemButton(int, bool, const TWebStyleRec&, std::string_view,
                       std::string_view) override {}
  void EmitCopyToParent() override {}
  void HtmlItemLink(int) override {}
  void SetControlWritesModifiable(bool) override {}
  void ChangeHiddenFeatures(uint32_t, uint32_t) override {}

 private:
  TNod* node_;
  int32_t index_;
};

// The draggable curve control of the trend graphs, as the page asks for it.
struct TCurveSpy : TRessCurveGraphs {
  void WriteCurve(THTMLBuffer& page, TNod&, const TRessGraphCurve& curve,
                  std::span<const TRessGraphPoint> points) override {
    element = std::string(curve.Element);
    column = curve.Column;
    editable = curve.Editable;
    width = curve.Width;
    height = curve.Height;
    colour = std::string(curve.Colour);
    flags.clear();
    for (const TRessGraphPoint& p : points) flags.push_back(p.Flags);
    page.WriteMarkup("<table id=\"" + element + "\"></table>");
  }
  std::string element, colour;
  int16_t column = 0;
  bool editable = false;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> flags;
};

class TransferLawActor : public ComputedFixture {
 protected:
  void SetUp() override {
    ComputedFixture::SetUp();
    law = Make<L>();
    ASSERT_NE(law, nullptr);
    actor_node = root->AddChild(TNodFolder::StaticClass(), "Actor", true);
    actor_node->DeclareNamedChild(15, TNodPropBoolean::StaticClass(), 0xB7, "Modify");
    param = actor_node->AddChild(TNodFolder::StaticClass(), "Param", true);
    actor = std::make_unique<TActor>(actor_node);
    // The parameter page goes the common way (the representation select,
    // then the law's rows).
    InstallDefaultActorControl();
    SetWebSessionStore(&tokens);
    Ask(kActPhaseCreate);
  }
  void TearDown() override {
    SetRessCurveGraphs(nullptr);
    SetWebSessionStore(nullptr);
    ComputedFixture::TearDown();
  }
  // One request of the actor (kind "Resource graph", bound to the law); the
  // page written.
  std::string Ask(uint8_t phase, int level = 3, bool modify = true, uint16_t key = 3,
                  std::string posted = {}, TNod* params = nullptr, TActor* by = nullptr) {
    page.Clear();
    ClearScriptSlots();
    page.UserLevel = level;
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Phase = phase;
    ctx.Key = key;
    ctx.Actor = by != nullptr ? by : actor.get();
    ctx.Bound = law;
    ctx.ResMode = true;
    ctx.Kind = kCtlResourceGraph;
    ctx.Param = params != nullptr ? params : param;
    ctx.Editable = modify;
    ctx.Interactive = true;
    ctx.Posted = std::move(posted);
    law->ActorControl(ctx);
    last_size_mode = ctx.AnswerSizeMode;
    return std::string(page.View());
  }
  // A value posted to the actor's field, with or without the session's
  // token; whether the curve changed.
  bool Post(uint16_t key, const std::string& value, bool token, int level = 3,
            bool modify = true, TNod* params = nullptr, TActor* by = nullptr) {
    const std::string before = law->ChildText(L::kPropCurve);
    page.Clear();
    page.Method = kHttpPost;
    page.SessionId = 7;
    page.AppendStr(FieldKey(key, 7) + "=" + value);
    if (token) page.AppendStr(std::string("&VTOK=") + page_test::kTestToken);
    page.UserLevel = level;
    TActCallCtx ctx;
    ctx.Page = &page;
    ctx.Phase = kActPhasePosted;
    ctx.Key = key;
    ctx.Actor = by != nullptr ? by : actor.get();
    ctx.Bound = law;
    ctx.ResMode = true;
    ctx.Kind = kCtlResourceGraph;
    ctx.Param = params != nullptr ? params : param;
    ctx.Editable = modify;
    ctx.Posted = value;
    law->ActorControl(ctx);
    page.Method = kHttpGet;
    page.SessionId = 0;
    Cycle();
    return law->ChildText(L::kPropCurve) != before;
  }
  static std::string OnLoad() {
    TBuffer* s = ScriptSlot(1);
    return s != nullptr ? std::string(s->View()) : std::string();
  }
  std::string P(int32_t n) { return param->PropertyNode(n)->AsText(); }
  void SetP(int32_t n, const std::string& v) { param->PropertyNode(n)->SetText(v); }

  L* law = nullptr;
  TNod* actor_node = nullptr;
  TNod* param = nullptr;
  std::unique_ptr<TActor> actor;
  THTMLBuffer page;
  page_test::TTokenStore tokens;
  uint8_t last_size_mode = 0;
};

TEST_F(TransferLawActor, ParametersTakeTheLawsColoursAndStepsOnce) {
  SetText(law, L::kPropColorCurve, "#123456");
  // (The actor's parameter node names them: see the browser suite.)
  struct Case {
    int32_t n;
    const char* name;
    std::string value;
  };
  // Declared in SetUp, before the law's colour changed.
  const Case cases[] = {
      {L::kActBackColor, "BackColor", "#FFFFFF"}, {L::kActFrameColor, "FrameColor", "#CCCCCC"},
      {L::kActColorCurve, "ColorCurve", "#FF0000"}, {L::kActColorGridX, "ColorGridX", "#00FF00"},
      {L::kActColorLevel, "ColorLevel", "#666666"}, {L::kActGraphWidth, "GraphWidth", "600"},
      {L::kActGraphHeight, "GraphHeight", "200"}, {L::kActStepX, "StepX", "5"},
      {L::kActStepY, "StepY", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNod* p = param->PropertyNode(c.n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AsText(), c.value);
  }
  EXPECT_FALSE(param->PropertyNode(L::kActReduced)->AsBoolean());
  EXPECT_FALSE(param->PropertyNode(L::kActTransparent)->AsBoolean());
  // Declared again (a new display kind): what is set stays.
  SetP(L::kActGraphWidth, "450");
  Ask(kActPhaseCreate);
  EXPECT_EQ(P(L::kActGraphWidth), "450");
  EXPECT_EQ(P(L::kActColorCurve), "#FF0000");
  // The size mode the actor asks for.
  Ask(kActPhaseSizeMode);
  EXPECT_EQ(last_size_mode, 2);
}

TEST_F(TransferLawActor, GraphOrTableInTheActorsFields) {
  TCurveSpy spy;
  SetRessCurveGraphs(&spy);
  SetP(L::kActColorCurve, "#0000FF");
  SetText(law, L::kPropColorGridY, "#00AAAA");
  SetP(L::kActColorGridY, "");  // empty: the law's own
  std::string html = Ask(kActPhaseRender);
  EXPECT_NE(html.find("id=\"LTGraph_7\""), std::string::npos) << html;
  EXPECT_NE(html.find("stroke=\"#00AAAA\""), std::string::npos) << "the law's Y grid colour";
  EXPECT_NE(html.find("background-color:#FFFFFF"), std::string::npos);
  EXPECT_EQ(spy.element, "LTCurve_7");
  EXPECT_EQ(spy.column, 7);  // the moved points post as the actor's fields
  EXPECT_EQ(spy.colour, "#0000FF");
  EXPECT_TRUE(spy.editable);
  EXPECT_EQ(spy.flags, (std::vector<uint8_t>{5, 5}));  // the end points move up and down
  // A point let go posts the actor's fields to the page's view layer.
  EXPECT_NE(OnLoad().find("/brix/SYN/S-5"), std::string::npos) << OnLoad();
  // Without Modify, or for a user who may not command the law: fixed.
  Ask(kActPhaseRender, 3, false);
  EXPECT_FALSE(spy.editable);
  EXPECT_EQ(spy.flags, (std::vector<uint8_t>{1, 1}));
  // A user who may not view the law sees nothing.
  EXPECT_EQ(Ask(kActPhaseRender, 1), "");

  SetP(L::kActReduced, "1");
  SetP(L::kActTransparent, "1");
  SetP(L::kActFrameColor, "#ABCDEF");
  html = Ask(kActPhaseRender);
  EXPECT_NE(html.find("id=\"LTCoordinates_7\""), std::string::npos) << html;
  EXPECT_NE(html.find("border:1px solid #ABCDEF"), std::string::npos);
  EXPECT_EQ(html.find("background-color"), std::string::npos) << "transparent";
  const std::string x10 = "name=\"" + FieldKey(10 * 256 + 2 + 3, 7) + "\"";
  EXPECT_NE(html.find(x10), std::string::npos) << html;
  EXPECT_EQ(Ask(kActPhaseRender, 3, false).find(x10), std::string::npos) << "not modifiable";
}

TEST_F(TransferLawActor, GraphSizeAndStepsAreKeptInBoundsAndStored) {
  TCurveSpy spy;
  SetRessCurveGraphs(&spy);
  // The curve: x from 0 to 40, y from -5 to 15 (span 20).
  SetText(law, L::kPropCurve, "0;-5|||||||||40;15");
  struct Case {
    const char* width;
    const char* height;
    const char* step_x;
    const char* step_y;
    int32_t drawn_width, drawn_height;
    const char* kept_width;
    const char* kept_step_x;
    const char* kept_step_y;
  };
  const Case cases[] = {
      // Sizes below 1 take 600 x 200 and keep them.
      {"0", "-5", "5", "5", 600, 200, "600", "5", "5"},
      // A step finer than 6 px over the width, or wider than the span.
      {"600", "200", "0,01", "1000", 600, 200, "600", "0,4", "20"},
      {"120", "100", "0,01", "0,01", 120, 100, "120", "2", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " " + c.step_x);
    SetP(L::kActGraphWidth, c.width);
    SetP(L::kActGraphHeight, c.height);
    SetP(L::kActStepX, c.step_x);
    SetP(L::kActStepY, c.step_y);
    Ask(kActPhaseRender);
    EXPECT_EQ(spy.width, c.drawn_width);
    EXPECT_EQ(spy.height, c.drawn_height);
    EXPECT_EQ(P(L::kActGraphWidth), c.kept_width);
    EXPECT_EQ(P(L::kActStepX), c.kept_step_x);
    EXPECT_EQ(P(L::kActStepY), c.kept_step_y);
  }
  EXPECT_EQ(P(L::kActGraphHeight), "100");
}

TEST_F(TransferLawActor, PostsReachTheTableOrGraphEditOnlyWithRightAndToken) {
  // The graph: point 10 (field 13) moved to y 5.
  EXPECT_FALSE(Post(13, "30|5", false)) << "no token";
  EXPECT_FALSE(Post(13, "30|5", true, 3, false)) << "actor not modifiable";
  EXPECT_FALSE(Post(13, "30|5", true, 1)) << "user may not command the law";
  EXPECT_TRUE(Post(13, "30|5", true));
  EXPECT_EQ(law->ChildText(L::kPropCurve), "-10;-10|||||||||30;5");
  // Reduced: the table's fields; point 5 switched on, then its y typed.
  SetP(L::kActReduced, "1");
  EXPECT_FALSE(Post(5 * 256 + 1 + 3, "1", false));
  EXPECT_TRUE(Post(5 * 256 + 1 + 3, "1", true));
  EXPECT_TRUE(Post(5 * 256 + 3 + 3, "0", true));
  EXPECT_EQ(law->ChildText(L::kPropCurve), "-10;-10||||10;0|||||30;5");
  // A graph field posted to the table is no table field.
  EXPECT_FALSE(Post(13, "30|10", true));
}

// Two actors of one law on one page post in one form: the table's fields
// that still hold what it drew do not undo the point just dragged on the
// graph, and a graph point not moved keeps its decimals.
TEST_F(TransferLawActor, FieldsPostedAsDrawnChangeNothing) {
  TNod* table_node = root->AddChild(TNodFolder::StaticClass(), "Table", true);
  TNod* table_param = table_node->AddChild(TNodFolder::StaticClass(), "Param", true);
  root->AssignMissingIDs();
  ASSERT_NE(table_node->NodId(), actor_node->NodId());
  TActor table(table_node, 8);
  Ask(kActPhaseCreate, 3, true, 3, {}, table_param, &table);
  table_param->PropertyNode(L::kActReduced)->SetText("1");
  SetText(law, L::kPropCurve, "-10;-10|0;1,23456||||||||30;20");
  Ask(kActPhaseRender);
  Ask(kActPhaseRender, 3, true, 3, {}, table_param, &table);
  // The form: the graph's points (point 2 not moved), then the table's.
  EXPECT_FALSE(Post(4 + 1, "0|1.23", true));
  EXPECT_TRUE(Post(3 + 10, "30|12.5", true));
  EXPECT_FALSE(Post(10 * 256 + 3 + 3, "20", true, 3, true, table_param, &table));
  EXPECT_FALSE(Post(10 * 256 + 5 + 3, "0", true, 3, true, table_param, &table));
  EXPECT_EQ(law->ChildText(L::kPropCurve), "-10;-10|0;1,23456||||||||30;12,5");
  // A value the user typed is taken.
  EXPECT_TRUE(Post(10 * 256 + 3 + 3, "15", true, 3, true, table_param, &table));
  EXPECT_EQ(law->ChildText(L::kPropCurve), "-10;-10|0;1,23456||||||||30;15");
}

TEST_F(TransferLawActor, ParameterPageFollowsTheRepresentation) {
  page.CanEdit = true;
  // Labels are written with non-breaking spaces.
  const auto has = [](const std::string& html, uint32_t text) {
    std::string label;
    for (char c : GetLangText(text)) label += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return html.find(label) != std::string::npos;
  };
  std::string html = Ask(kActPhaseEditRows);
  EXPECT_TRUE(has(html, kCmpTextModifiable)) << html;
  EXPECT_NE(html.find(actor_node->PropertyNode(15)->FullPath()), std::string::npos);
  EXPECT_TRUE(has(html, kCmpTextRepresentation));
  EXPECT_NE(html.find("<option value=\"1\""), std::string::npos);
  // Graphic: the size, steps and colours; no border colour.
  for (uint32_t text : {kCmpTextGraphWidth, kCmpTextGraphStepX, kCmpTextCurveColour,
                        kCmpTextGridXColour, kCmpTextBackgroundColour, kCmpTextTransparent})
    EXPECT_TRUE(has(html, text)) << text;
  EXPECT_FALSE(has(html, kCmpTextBorderColour));
  SetP(L::kActReduced, "1");
  html = Ask(kActPhaseEditRows);
  EXPECT_FALSE(has(html, kCmpTextGraphWidth));
  for (uint32_t text : {kCmpTextBackgroundColour, kCmpTextTransparent, kCmpTextBorderColour})
    EXPECT_TRUE(has(html, text)) << text;
}

}  // namespace
