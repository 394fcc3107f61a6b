// Node-bound actor controls: the gauges' cells and marks, the legend table,
// check box, push-button pulse, resource-graph kind, the default answer
// reached through TNod::ActorControl, and the positioned writers.
#include "web/controls/actor_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/core/service_guard.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_resources.h"
#include "web/toolkit/page_test_support.h"

namespace {

// A test actor: legend, alignment and sizes as set.
class TTestActor : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return nullptr; }
  int32_t Index() const override { return 7; }
  std::string Identity() const override { return identity; }
  uint8_t LibAlign() const override { return align; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return width; }
  int32_t Height() const override { return height; }
  std::string Hint() const override { return {}; }
  std::string IdNameAttr(int kind) const override {
    return " id=\"" + ElementId(kind) + "\" name=\"" + ElementId(kind) + "\"";
  }
  // The index 7 must agree with Index(): the calendar test expects element names ending in 0007
  // and script names such as POP_7.
  std::string ElementId(int kind) const override { return FieldKey(uint16_t(kind), 7); }
  std::string PageURLPath(int32_t arg) const override { return "/SYN/P-" + std::to_string(arg); }
  // Writes a plain text marker with the button's state and caption, so a test can look for it
  // without depending on real button markup. It writes through the page pointer, which SetUp has
  // to fill first.
  void WriteItemButton(int, bool enabled, const TWebStyleRec&, std::string_view,
                       std::string_view text) override {
    page->WriteMarkup(std::string("[button ") + (enabled ? "on " : "off ") + std::string(text) +
                      "]");
  }
  void EmitCopyToParent() override { page->WriteMarkup("[copy]"); }
  void HtmlItemLink(int) override {}
  void SetControlWritesModifiable(bool on) override { writes_modifiable = on; }
  // Bits are set before they are cleared, so a bit present in both arguments ends up cleared.
  void ChangeHiddenFeatures(uint32_t set, uint32_t clear) override {
    features = (features | set) & ~clear;
  }

  // The page of the call, as an actor's per-call host holds it.
  THTMLBuffer* page = nullptr;
  std::string identity;
  // Zero unless a test sets it; the legend test uses 1 to get the legend in a cell left of the
  // value.
  uint8_t align = 0;
  int32_t width = 100, height = 20;
  bool writes_modifiable = false;
  uint32_t features = 0;
};

// Resources as the test sets them: the node's resource is `resource` for
// every node, the status text and the state picture are markers.
class TFakeActorResources : public TActorResources {
 public:
  // Answers the same resource for every node, but records who was asked, so a test can check both
  // the node and the number of calls.
  TNod* ResourceOf(TNod* node) override {
    asked.push_back(node);
    return resource;
  }
  std::string StatusText(TNod*) override { return "status"; }
  // The marker appears in the render phase only, so a test that finds it knows that the call was
  // passed on with its phase and its page intact.
  void HtmlStateIcon(TNod*, TActCallCtx& ctx) override {
    if (ctx.Phase == kActPhaseRender) ctx.Page->WriteMarkup("[state]");
  }

  TNod* resource = nullptr;
  std::vector<TNod*> asked;
};

// Gives each test the installed controls, a parameter node and an actor that writes into the
// fixture's page. Context builds an editable, interactive call with these, and a test then changes
// just the fields it is about.
class ActorControlsTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first: folder2 and page, used below, are its members.
    PageFixture::SetUp();
    InstallDefaultActorControl();
    param = folder2->AddChild(TNodVarSmall::StaticClass(), "Param", true);
    actor.page = page.get();
  }
  void TearDown() override {
    // The controls are installed in global hooks. Both are emptied here so that a later test
    // starts without them.
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    PageFixture::TearDown();
  }
  // Bound may be null, as in the test for a missing bound node; the method is then still called on
  // a real node, and only the context says that nothing is bound.
  TActCallCtx Context(TNod* bound, uint8_t kind, uint8_t phase) {
    TActCallCtx ctx;
    ctx.Page = page.get();
    ctx.Actor = &actor;
    ctx.Bound = bound;
    ctx.Param = param;
    ctx.Kind = kind;
    ctx.Phase = phase;
    // Key 3 is the control's main element. The check box test switches to 4 to address the hidden
    // twin instead.
    ctx.Key = 3;
    ctx.Editable = true;
    ctx.Interactive = true;
    return ctx;
  }
  TTestActor actor;
  TNod* param = nullptr;
};

TEST_F(ActorControlsTest, HorizontalBarWithBorderAndThresholds) {
  // 100 x 20, border 2: L = 96; 25 % fills 24, the rest 72; marks at 9 and 86
  // plus the border.
  WriteGauge(*page, 100, 20, true, false, 0xFF0000, 0xFFFFFF, 0x00FF00, 90, 10, 25, false, 0, 2);
  const std::string out = Out();
  EXPECT_NE(out.find("border:2px solid #000000;"), std::string::npos) << out;
  EXPECT_NE(out.find("<td style=\"background:#00FF00;width:24;\"></td>"), std::string::npos);
  EXPECT_NE(out.find("<td style=\"background:#FFFFFF;width:72;\"></td>"), std::string::npos);
  // The marks stand at 10 % and 90 % of 96, which is 9.6 and 86.4. The fractions are dropped,
  // giving 9 and 86, and the border of 2 makes 11 and 88.
  EXPECT_NE(out.find("top:-20px;left:11px;"), std::string::npos);
  EXPECT_NE(out.find("top:-40px;left:88px;"), std::string::npos);
}

TEST_F(ActorControlsTest, VerticalTankOutOfRangeUsesTheAlarmColour) {
  // 30 x 100 tank, border 1: left, bottom, right only; L = 99.
  WriteGauge(*page, 30, 100, false, true, 0xFF0000, -1, 0x00FF00, 90, 10, 95, true, 0x000000, 1);
  const std::string out = Out();
  EXPECT_NE(out.find("border-left:1px solid #000000;; border-bottom:1px solid #000000;;"
                     "border-right:1px solid #000000;"),
            std::string::npos)
      << out;
  // A tank is open at the top, so no top border may appear, whereas the bar above has its border
  // on all four sides.
  EXPECT_EQ(out.find("border-top"), std::string::npos);
  // 95 % of 99 is 94.05, cut to 94. The cell takes the alarm colour and not the fill colour
  // because the out-of-range argument is true.
  EXPECT_NE(out.find("background:#FF0000;height:94;"), std::string::npos);
  // An empty colour of -1 means none: the cell above the fill is written without a style
  // attribute.
  EXPECT_NE(out.find("<tr><td></td></tr><tr><td style"), std::string::npos);
}

// The create call must come before the render call, since it is what puts the parameter nodes
// under param. The render then reads the values changed in between.
TEST_F(ActorControlsTest, GaugeThroughTheNodeDeclaresItsParametersAndClamps) {
  TActCallCtx create = Context(number, kCtlBar, kActPhaseCreate);
  number->ActorControl(create);
  // An assertion that stops the test, because the lines below use the children without testing
  // them for null.
  ASSERT_NE(param->ChildAt(6), nullptr);
  EXPECT_EQ(param->ChildAt(3)->AsDouble(), 100);
  EXPECT_EQ(param->ChildAt(4)->AsDouble(), 90);
  EXPECT_TRUE(actor.writes_modifiable);
  // Minimum above maximum: half fill.
  param->ChildAt(6)->SetDouble(200);
  TActCallCtx render = Context(number, kCtlBar, kActPhaseRender);
  number->ActorControl(render);
  // The maximum is still 100 while the minimum is now 200, so no percentage can be derived from
  // the range and the gauge falls back to 50 %. The fill runs along the height of 20, hence 10.
  EXPECT_NE(Out().find("height:10;"), std::string::npos) << Out();  // half of 20
  TActCallCtx colour = Context(number, kCtlBar, kActPhaseBackColor);
  actor.align = 1;
  colour.Style.BackColor = 0x123456;
  number->ActorControl(colour);
  EXPECT_EQ(colour.AnswerColor, -1);  // gauges never answer a colour
}

TEST_F(ActorControlsTest, LegendLeftOfTheValue) {
  actor.identity = "Level ^1 %";
  actor.align = 1;
  TActCallCtx ctx = Context(number, kCtlBar, kActPhaseRender);
  number->ActorControl(ctx);
  const std::string out = Out();
  // The value 42 takes the place of "^1", and the blanks of the legend become non-breaking so that
  // the text stays on one line. The gauge's own table follows in the second cell.
  EXPECT_NE(out.find("><tr><td>Level&nbsp;42&nbsp;%</td><td><table width=\"100\""),
            std::string::npos)
      << out;
  // 18 is the length of the expected closing text: 5 for the cell, 5 for the row and 8 for the
  // table. The legend table must therefore be closed last, after the gauge.
  EXPECT_EQ(out.substr(out.size() - 18), "</td></tr></table>");
}

// Posted stays empty in all three posts: the key alone decides the value. Key 4, the hidden twin,
// gives false and key 3, the box itself, gives true.
TEST_F(ActorControlsTest, CheckBoxPostsAndTheTwin) {
  TActCallCtx render = Context(flag, kCtlCheckBox, kActPhaseRender);
  flag->ActorControl(render);
  EXPECT_NE(Out().find("value=\"0\" style=\"display:none;\""), std::string::npos) << Out();
  TActCallCtx twin = Context(flag, kCtlCheckBox, kActPhasePosted);
  twin.Key = 4;
  flag->ActorControl(twin);
  EXPECT_FALSE(flag->AsBoolean());
  TActCallCtx box = Context(flag, kCtlCheckBox, kActPhasePosted);
  flag->ActorControl(box);
  EXPECT_TRUE(flag->AsBoolean());
  // Not editable: no change.
  TActCallCtx off = Context(flag, kCtlCheckBox, kActPhasePosted);
  off.Key = 4;
  // Key 4 would set the flag to false, so a flag that is still true proves that the edit flag
  // stopped the change.
  off.Editable = false;
  flag->ActorControl(off);
  EXPECT_TRUE(flag->AsBoolean());
}

TEST_F(ActorControlsTest, ResourceGraphWithoutResourceModeAndNoBoundNodeWriteNothing) {
  TActCallCtx graph = Context(number, kCtlResourceGraph, kActPhaseRender);
  number->ActorControl(graph);
  // The method runs on a real node while the context's bound node is null, so it is the context
  // that must stop the output. The single check below covers this call and the graph before it.
  TActCallCtx none = Context(nullptr, kCtlTextDisplay, kActPhaseRender);
  number->ActorControl(none);
  EXPECT_EQ(Out(), "");
}

TEST_F(ActorControlsTest, ResourceModeReachesTheResourcesService) {
  TFakeActorResources resources;
  const struct {
    bool registered;  // a resources service is registered
    bool res_mode;    // the actor asks in resource mode
    uint8_t kind;
    const char* expected;  // found in the output
    const char* absent;    // not in the output ("" for none)
  } cases[] = {
      {false, true, kCtlTextDisplay, ">42<", "status"},
      {true, false, kCtlTextDisplay, ">42<", "status"},
      {true, true, kCtlTextDisplay, ">status<", ">42<"},
      {true, true, kCtlResourceGraph, "[state]", ""},
      {false, true, kCtlResourceGraph, "", "[state]"},
      {true, false, kCtlResourceGraph, "", "[state]"},
  };
  for (const auto& c : cases) {
    // The guard lives for one pass of the loop, so each case starts from the registration it names
    // and the previous state is put back afterwards. The check after the loop relies on this.
    TServiceGuard<TActorResources> guard(SetActorResources, ActorResources,
                                         c.registered ? &resources : nullptr);
    ClearOut();
    TActCallCtx ctx = Context(number, c.kind, kActPhaseRender);
    ctx.ResMode = c.res_mode;
    number->ActorControl(ctx);
    const std::string out = Out();
    const std::string what = std::string(c.registered ? "registered" : "none") +
                             (c.res_mode ? " res" : "") + " kind " + std::to_string(c.kind);
    // An empty expected text is found in every string, so cases that expect no particular output
    // pass here and rest on the absent text.
    EXPECT_NE(out.find(c.expected), std::string::npos) << what << ": " << out;
    // An empty absent text must be skipped, because find would report it at position 0 and the
    // check would fail.
    if (*c.absent != 0) {
      EXPECT_EQ(out.find(c.absent), std::string::npos) << what << ": " << out;
    }
  }
  EXPECT_EQ(ActorResources(), nullptr);
}

TEST_F(ActorControlsTest, InfoIconOnlyForANodeInAResource) {
  TFakeActorResources resources;
  TServiceGuard<TActorResources> guard(SetActorResources, ActorResources, &resources);
  // The cast gives both list elements the same type; a bare nullptr beside a node pointer would
  // leave the loop's list type undeducible.
  for (TNod* resource : {static_cast<TNod*>(nullptr), folder}) {
    resources.resource = resource;
    resources.asked.clear();
    ClearOut();
    TActCallCtx ctx = Context(number, kCtlInfoIcon, kActPhaseRender);
    number->ActorControl(ctx);
    // The service must be asked exactly once, and about the bound node, whether or not it then
    // names a resource.
    EXPECT_EQ(resources.asked, std::vector<TNod*>{number});
    EXPECT_EQ(Out().find("/VIL0040") != std::string::npos, resource != nullptr) << Out();
  }
}

TEST_F(ActorControlsTest, RefreshAddsTheCopyScriptAndSizeModeIsOne) {
  TActCallCtx ctx = Context(number, kCtlTextDisplay, kActPhaseRefresh);
  number->ActorControl(ctx);
  EXPECT_NE(Out().find("[copy]"), std::string::npos);
  // Kind 99 lies outside the known kinds and counts as kind 0, so the call still gets a size mode
  // instead of being left unanswered.
  TActCallCtx size = Context(number, 99, kActPhaseSizeMode);
  number->ActorControl(size);
  EXPECT_EQ(size.AnswerSizeMode, 1);
}

TEST_F(ActorControlsTest, TextInputAppliesOnlyWhenEditable) {
  TActCallCtx posted = Context(text, kCtlTextInput, kActPhasePosted);
  posted.Posted = "new";
  text->ActorControl(posted);
  EXPECT_EQ(text->AsText(), "new");
  posted.Editable = false;
  posted.Posted = "other";
  text->ActorControl(posted);
  EXPECT_EQ(text->AsText(), "new");
  // Context makes the call editable again, so only resource mode can be what keeps the third text
  // from being applied.
  TActCallCtx res = Context(text, kCtlTextInput, kActPhasePosted);
  res.ResMode = true;
  res.Posted = "third";
  text->ActorControl(res);
  EXPECT_EQ(text->AsText(), "new");
}

TEST_F(ActorControlsTest, PositionedWritersEscapeWhatTheyAreGiven) {
  WriteDottedBox(*page, "<b>caption</b>");
  EXPECT_EQ(Out().find("<b>"), std::string::npos);
  ClearOut();
  // Without a URL both writers leave the page untouched, although all positions and sizes are
  // given.
  WritePositionedFrame(*page, {}, 1, 2, 3, 4, 5);
  WritePositionedPicture(*page, {}, 1, true, 2, 3, true);
  EXPECT_EQ(Out(), "");
  WritePositionedFrame(*page, "/x", 3, 10, 200, 100, 20);
  // rfind with start position 0 can match only at the beginning, so this checks that the output
  // starts with the text. The arguments run z, top, width, height, left: 3, 10, 200, 100, 20.
  EXPECT_EQ(Out().rfind("<span style=\"z-index:3;position:absolute;top:10px;left:20px;\">", 0),
            0u)
      << Out();
  ClearOut();
  WriteZoneImage(*page, 12, 30, 40, "_top", "/a\"b");
  EXPECT_NE(Out().find("coords=\"0,0,30,40\" href=\"/a&quot;b\" target=\"_top\""),
            std::string::npos)
      << Out();
  EXPECT_NE(Out().find("usemap=\"#map_12\""), std::string::npos);
  // The caret at the very end is replaced too, not just the one between two characters.
  EXPECT_EQ(CaretToCR("a^b^"), "a\rb\r");
}

TEST_F(ActorControlsTest, DateVariableAnswersWithTheCalendarControl) {
  TNod* date = folder->AddChild(TNodVarDate::StaticClass(), "Due", false);
  ASSERT_NE(date, nullptr);
  // Whatever kind the actor asks for, a date variable draws the calendar
  // input and link, named from the element key and the actor index.
  TActCallCtx render = Context(date, kCtlBar, kActPhaseRender);
  date->ActorControl(render);
  const std::string out = Out();
  EXPECT_NE(out.find("<INPUT TYPE=\"text\" id=\"C_00040007\" name=\"C_00040007\" VALUE=\"\" "
                     "SIZE=\"25\">"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("var POP_7 = new CalendarPopup('DIV_7');POP_7.showNavigationDropdowns();"
                     "POP_7.select(document.getElementById('C_00040007'),'C_00050007',"
                     "'dd/MM/yyyy'); return false;\">Calendrier</A>"),
            std::string::npos);
  EXPECT_NE(out.find("<DIV ID=\"DIV_7\""), std::string::npos);
  EXPECT_EQ(out.find("<table width="), std::string::npos);  // no gauge
  EXPECT_NE(page->Features & 8, 0u);                        // the calendar script
  // No parameters, no edit rows, nothing in the refresh page.
  ClearOut();
  // Runs the three phases on one page, so the single output check below holds for all of them. The
  // empty parameter node then shows that the create call declared nothing.
  for (uint8_t phase : {kActPhaseRefresh, kActPhaseCreate, kActPhaseEditRows}) {
    TActCallCtx ctx = Context(date, kCtlBar, phase);
    date->ActorControl(ctx);
  }
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(param->FirstChild(), nullptr);
  // A posted text is the new value, only when editable.
  TActCallCtx posted = Context(date, kCtlTextInput, kActPhasePosted);
  posted.Posted = "86400";
  date->ActorControl(posted);
  EXPECT_EQ(date->AsLong(), 86400);
  posted.Editable = false;
  // The value must stay at 86400, which proves that the edit flag is honoured by this control as
  // well.
  posted.Posted = "5";
  date->ActorControl(posted);
  EXPECT_EQ(date->AsLong(), 86400);
  // Without the web layer's control the date variable answers as any node.
  SetDateActorControl(nullptr);
  ClearOut();
  TActCallCtx plain = Context(date, kCtlTextDisplay, kActPhaseRender);
  date->ActorControl(plain);
  EXPECT_EQ(Out().find("Calendrier"), std::string::npos);
  // The value posted earlier is still in the node, so the default control shows it as plain text.
  EXPECT_NE(Out().find("86400"), std::string::npos);
}

}  // namespace

// A control writes only into the answer its call carries: called without one
// (a new control kind, a call outside a page) it writes nothing, even while
// a request is being served, and every kind draws once it has one.
TEST_F(ActorControlsTest, EveryKindWritesOnlyIntoTheAnswerOfItsCall) {
  // Param is shared by all kinds, so a later kind is created over the parameters that earlier
  // kinds left behind.
  for (uint8_t kind = 0; kind < kCtlKindCount; ++kind) {
    for (uint8_t phase : {kActPhaseRender, kActPhaseRefresh, kActPhaseEditRows}) {
      TActCallCtx create = Context(number, kind, kActPhaseCreate);
      // Declaring parameters must work without a page, as this is how a newly chosen kind is set
      // up.
      create.Page = nullptr;
      number->ActorControl(create);
      ClearOut();
      TActCallCtx ctx = Context(number, kind, phase);
      // The fixture's page still exists and is the one Out() reads, so any writing that bypassed
      // the context would show up in the check below.
      ctx.Page = nullptr;
      number->ActorControl(ctx);
      EXPECT_EQ(Out(), "") << "kind " << int(kind) << ", phase " << int(phase);
    }
    // The same kind is then drawn with its page, so that the empty output above can't come from a
    // kind that never writes.
    ClearOut();
    TActCallCtx ctx = Context(number, kind, kActPhaseRender);
    number->ActorControl(ctx);
    // An icon without pictures, a graph outside resource mode and an info
    // icon outside a resource draw nothing anyway.
    if (kind != kCtlIcon && kind != kCtlResourceGraph && kind != kCtlInfoIcon) {
      EXPECT_NE(Out(), "") << "kind " << int(kind) << " draws with its answer";
    }
  }
}
