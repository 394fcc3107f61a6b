// The actors' markup in the three layers and in the refresh page, by kind and
// property; what their posted values write.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "synoptics/actors/actor_button.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_link.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actor_text.h"
#include "tree/values/links.h"
#include "web/controls/actor_controls.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/page_test_support.h"

namespace {

// Builds a SYN_1 folder under the fixture's tree, in which the tests create actors, bind them to
// variables, and compare what they render or write. Add and Bind prepare an actor, Render and
// RefreshScript return its output as plain strings. The variables belong to the fixture, so a
// value set by one row of a table is still there for the next row of the same test.
class ActorsTest : public page_test::PageFixture {
 public:
  // These accessors and Add are public because the table lambdas take the fixture as ActorsTest&.
  // The lambdas sit in a class derived from it, and C++ does not let a derived class reach
  // protected members through a reference to its base.
  TNod* Text() const { return text; }
  TNod* Number() const { return number; }
  TNod* Flag() const { return flag; }
  THTMLBuffer* Page() const { return page.get(); }

 protected:
  void SetUp() override {
    // The base set-up must come first, since brix is used two lines further down.
    PageFixture::SetUp();
    InstallDefaultActorControl();
    syn = brix->AddChild(TNodFolder::StaticClass(), "SYN_1", true);
  }
  void TearDown() override {
    // The controls are set through free functions and not held by the fixture, so they are reset
    // here; otherwise they would stay installed for the tests that follow.
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    PageFixture::TearDown();
  }


 public:
  template <class T>
  T* Add(std::string_view name) {
    auto* actor = NodCast<T>(syn->AddChild(T::StaticClass(), name, true));
    // Renumbers all actors of the folder from 1 in child order, not just the new one. Element ids
    // end in this index: a lone actor has C_00020001 for its div, and a second one would end in
    // 0002.
    uint16_t n = 0;
    for (TNod* c = syn->FirstChild(); c != nullptr; c = c->NextSibling())
      if (auto* a = NodCast<TNodWebActeur>(c)) a->SetIndex(++n);
    return actor;
  }

 protected:
  // Points the string alias of property n (through its link) at the node.
  static void Bind(TNod* actor, int32_t n, TNod* target) {
    // Property n is the alias and its own property 1 is the link, so the target is named by its
    // full path there. Writing the path one level higher would set the alias's text instead.
    actor->PropertyNode(n)->PropertyNode(1)->SetText(target->FullPath());
  }
  std::string Render(TNodWebActeur* actor, uint8_t mode) {
    // Emptied before each render, so a negative search cannot be upset by the markup of an earlier
    // one.
    ClearOut();
    actor->RenderDiv(*page, mode, TWebStyleRec{});
    return Out();
  }
  // The onLoad script a refresh writes.
  std::string RefreshScript(TNodWebActeur* actor) {
    ClearOut();
    // The script slots are separate from the page text and have to be cleared on their own, or the
    // script of the previous actor would still be in slot 1.
    ClearScriptSlots();
    actor->RenderRefresh(*page, TWebStyleRec{});
    const TBuffer* slot = ScriptSlot(1);
    // A refresh that writes no script may leave no slot at all; this reads as an empty string,
    // which lets callers compare with "".
    return slot != nullptr ? std::string(slot->View()) : std::string();
  }

  TNod* syn = nullptr;
};

// One row of a markup table: make creates and configures the actor, mode selects the layer, each
// string in present must occur in the output and none in absent may.
struct TMarkupCase {
  const char* name;
  std::function<TNodWebActeur*(ActorsTest&)> make;
  uint8_t mode;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

TEST_F(ActorsTest, MarkupByKindAndProperty) {
  // The rows run in order on one shared text variable. The first rows that bind it expect its
  // initial a<b, so they have to stay ahead of the rows that call SetText on it.
  const TMarkupCase cases[] = {
      {"static text follows its variable, escaped",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActStatic>("T1");
         Bind(a, 14, t.Text());
         return a;
       },
       kActModeView,
       {"<div  id=\"C_00020001\" name=\"C_00020001\" data-wflash=\"F0\" data-wflashrun=\"Fx\"",
        "position:absolute;z-index:1;top:20px;left:20px;", "<font  id=\"C_00030001\"",
        ">a&lt;b</font>"},
       {"title=", "<b>"}},
      {"hint becomes an escaped title",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActStatic>("T1");
         // The hint ends up inside a double-quoted attribute, so the quotes must be escaped as
         // well as the angle brackets: a raw quote would end the title early.
         a->SetChildText(kActPropHint, "say \"<hi>\"");
         return a;
       },
       kActModeView,
       {" title=\"say &quot;&lt;hi&gt;&quot;\""},
       {"<hi>"}},
      {"input: value, size, default length, style",
       [](ActorsTest& t) {
         // Neither size nor length is set: size 30 is the member's initial value, while maxlength
         // 50 is the length a normal input gets, not the 255 that stands for length 0.
         auto* a = t.Add<TNodWebActInput>("I1");
         Bind(a, 14, t.Text());
         return a;
       },
       kActModeView,
       {"<input id=\"C_00030001\" name=\"C_00030001\" type=\"text\" size=\"30\" "
        "value=\"a&lt;b\" maxlength=\"50\""},
       {"readonly", "width:"}},
      {"disabled password input, length 0 means 255",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActInput>("I1");
         a->SetChildBoolean(kActPropEnabled, false);
         a->SetChildLong(17, kInputPassword);
         // The length has to be set after the kind, because changing the kind sets a length of its
         // own, 50 for a password. Here 0 replaces it, and MaxLength turns 0 into 255.
         a->SetChildLong(15, 0);
         return a;
       },
       kActModeView,
       {"type=\"password\"", "maxlength=\"255\" readonly"},
       {}},
      {"dark colour input gets white text",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActInput>("I1");
         a->SetChildLong(17, kInputColor);
         // 20 hexadecimal is 32 of 255 in each channel, a dark background, so white text is
         // expected. The row below uses F0, which is 240, and must not get the white.
         t.Text()->SetText("#202020");
         Bind(a, 14, t.Text());
         return a;
       },
       kActModeView,
       {"background-color:#202020;color:#FFFFFF;", "WColorPicker(this,C_00030001,"},
       {}},
      {"light colour input keeps the text colour",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActInput>("I1");
         a->SetChildLong(17, kInputColor);
         t.Text()->SetText("#F0F0F0");
         Bind(a, 14, t.Text());
         return a;
       },
       kActModeView,
       {"background-color:#F0F0F0;"},
       {"color:#FFFFFF"}},
      {"note escapes its text",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActInputNote>("N1");
         // The text tries to close the textarea and open a script. The expected string ends with
         // the one real closing tag, which shows that the tag inside the text came out escaped.
         t.Text()->SetText("x</textarea><script>");
         Bind(a, 14, t.Text());
         return a;
       },
       kActModeView,
       {"cols=\"30\" rows=\"4\" maxlength=\"50\"", "x&lt;/textarea&gt;&lt;script&gt;</textarea>"},
       {"<script>"}},
      {"hyperlink with a parameter",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActHyperLink>("H1");
         a->SetChildText(16, "/brix/SYN/SYN_2");
         // Property 19 is joined to the address of property 16 as ?ArgScript=P1. No caption is
         // given, so the link shows the node's name, H1.
         a->SetChildText(19, "P1");
         return a;
       },
       kActModeView,
       {"href=\"/brix/SYN/SYN_2?ArgScript=P1\"", "target=\"_parent\"", ">H1</font>"},
       {}},
      {"a file: hyperlink keeps its address",
       [](ActorsTest& t) {
         // A nonzero session makes the VSID check meaningful: with session 0 a missing token would
         // prove nothing. The loop sets it back to 0 before the next row.
         t.Page()->SessionId = 1234567890;
         auto* a = t.Add<TNodWebActHyperLink>("H1");
         // The surrounding blanks are expected to be gone from the href.
         a->SetChildText(16, " file://share/plan.pdf ");
         return a;
       },
       kActModeView,
       {"href=\"file://share/plan.pdf\""},
       {"VSID"}},
      {"a script address is never linked",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActHyperLink>("H1");
         // The anchor is still written, with target and style, but without any href, so the
         // caption stays visible and leads nowhere.
         a->SetChildText(16, "javascript:alert(1)");
         return a;
       },
       kActModeView,
       {"<a target=\"_parent\" style=\"\" >"},
       {"javascript"}},
      {"hyperlink in the layout layer is no link",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActHyperLink>("H1");
         // With an address set, the missing href comes from the layout layer alone; there the
         // double click and the context menu take its place.
         a->SetChildText(16, "/x");
         return a;
       },
       kActModeLayout,
       {"oncontextmenu=\"WDivInfo(", "ondblclick=\"window.open("},
       {"href=", "data-wflash"}},
      {"frame in view",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActFrame>("F1");
         a->SetChildText(14, "/brix");
         a->SetChildText(15, "Right");
         return a;
       },
       kActModeView,
       {"<IFRAME", "id=\"C_00030001\"", "name=\"Right\"", "width:200px;height:200px;"},
       {"background-color"}},
      {"frame in design shows its name",
       [](ActorsTest& t) { return t.Add<TNodWebActFrame>("F1"); },
       kActModeDesign,
       {"cursor: move;", "font-family:'Terminal';font-size:8px;", ">F1</font>",
        "<input id=\"C_00010001\" name=\"C_00010001\" type=\"hidden\">"},
       {"<IFRAME"}},
      {"disabled zone has no href but its title",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActZoneLink>("Z1");
         a->SetChildText(14, "/brix");
         a->SetChildText(kActPropHint, "Pump");
         // The address is set too, so the missing href is due to the disabling. The title must
         // survive it.
         a->SetChildBoolean(kActPropEnabled, false);
         return a;
       },
       kActModeView,
       {"coords=\"0,0,50,50\" title=\"Pump\"></map>", "usemap=\"#map_1\""},
       {"href="}},
      {"node-bound actor without node shows its caption boxed and escaped",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActNOD>("O1");
         // No node is bound, so the actor falls back to its identity text in a dotted box. The
         // text looks like a tag on purpose, to see that this path escapes as well.
         a->SetChildText(kActPropIdentity, "<b>");
         return a;
       },
       kActModeView,
       {"border-style:dotted;border-width:1px;", "&lt;b&gt;"},
       {"<b>"}},
      {"node-bound actor shows its node's value",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActNOD>("O1");
         a->SetBoundNode(t.Number());
         // The control kind decides how the bound node is drawn; this one writes the value as
         // text, the 42 the fixture's number starts with.
         a->PropertyNode(17)->SetSmall(kCtlTextDisplay);
         return a;
       },
       kActModeView,
       {"42"},
       {}},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the session set by the file: row, so that the addresses expected by later rows carry
    // no token.
    page->SessionId = 0;
    TNodWebActeur* actor = c.make(*this);
    ASSERT_NE(actor, nullptr);
    const std::string out = Render(actor, c.mode);
    for (const std::string& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    for (const std::string& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    // Removes the actor before the next row adds its own; a leftover would take index 1 and move
    // the next actor's ids away from the expected ones ending in 0001.
    TNod::Free(actor);
  }
}

TEST_F(ActorsTest, InvisibleActorIsWrittenNowhere) {
  auto* a = Add<TNodWebActStatic>("T1");
  // The actor's own boolean value is its visibility.
  a->SetBoolean(false);
  for (uint8_t mode : {kActModeView, kActModeLayout, kActModeDesign})
    EXPECT_EQ(Render(a, mode), "") << int(mode);
  EXPECT_EQ(RefreshScript(a), "");
  // RefreshScript has already shown that there is no script; this checks the body of the same
  // refresh, where a visible actor would write its span.
  EXPECT_EQ(Out(), "");
}

TEST_F(ActorsTest, FaultBeatsAlarmWithTheStyleEffects) {
  // The two states get different effects, 1 for alarm and 6 for fault, so the number after F tells
  // which one won. With both set F6 is expected, and once the fault is cleared the alarm still
  // standing gives F1.
  TNod* style = brix->AddChild(TNodWebStyle::StaticClass(), "St", true);
  style->SetChildLong(11, 1);  // FKindAlarm: flashing
  style->SetChildLong(12, 6);  // FKindFault: dotted board
  auto* a = Add<TNodWebActStatic>("T1");
  a->PropertyNode(kActPropStyle)->SetText(style->FullPath());
  a->SetChildBoolean(kActPropAlarm, true);
  a->SetChildBoolean(kActPropFault, true);
  const std::string out = Render(a, kActModeView);
  EXPECT_NE(out.find("data-wflash=\"F6\""), std::string::npos) << out;
  EXPECT_NE(out.find("border-style:dotted;border-width:2px;"), std::string::npos) << out;
  a->SetChildBoolean(kActPropFault, false);
  EXPECT_NE(Render(a, kActModeView).find("data-wflash=\"F1\""), std::string::npos);
}

TEST_F(ActorsTest, StateFlagFollowsItsLink) {
  auto* a = Add<TNodWebActStatic>("T1");
  // The state property has a link of its own. Once it points at the flag, StateFlag must give the
  // flag's current value at each call, without the actor being touched again.
  a->PropertyNode(kActPropAlarm)->PropertyNode(1)->SetText(flag->FullPath());
  flag->SetBoolean(true);
  EXPECT_TRUE(a->StateFlag(0));
  flag->SetBoolean(false);
  EXPECT_FALSE(a->StateFlag(0));
}

TEST_F(ActorsTest, RefreshLinesOfTextAndDisabledInput) {
  // Covers both things that would break a JavaScript string literal: the quotes must become \x22
  // and the CR LF pair a single \n, on which the script then splits the text into lines.
  text->SetText("say \"hi\"\r\nnext");
  auto* t = Add<TNodWebActStatic>("T1");
  Bind(t, 14, text);
  std::string script = RefreshScript(t);
  EXPECT_NE(script.find("MyNod=parent.document.getElementById(\"C_00020001\");"), std::string::npos)
      << script;
  EXPECT_NE(script.find("setAttribute(\"data-wflash\",\"F0\");"), std::string::npos);
  EXPECT_NE(script.find("\"say \\x22hi\\x22\\nnext\".split(\"\\n\")"), std::string::npos) << script;
  EXPECT_NE(Out().find("<span  id=\"C_00020001\""), std::string::npos) << Out();

  auto* enabled = Add<TNodWebActInput>("I1");
  Bind(enabled, 14, text);
  // An enabled input gets no value on refresh, because that would overwrite what the user is
  // typing. A disabled one cannot be typed in, so it follows its variable.
  EXPECT_EQ(RefreshScript(enabled).find("value="), std::string::npos);
  auto* disabled = Add<TNodWebActInput>("I2");
  Bind(disabled, 14, text);
  disabled->SetChildBoolean(kActPropEnabled, false);
  script = RefreshScript(disabled);
  EXPECT_NE(script.find("value=\"say \\x22hi\\x22\\nnext\";"), std::string::npos) << script;
}

TEST_F(ActorsTest, InputKindSetsItsLength) {
  auto* a = Add<TNodWebActInput>("I1");
  // A length other than any expected below, so the first row already shows that choosing a kind
  // replaces it.
  a->SetChildLong(15, 20);
  const struct {
    uint8_t kind;
    // The colour length 7 fits a value such as #202020. Going on from colour to normal must bring
    // 50 back and not keep the 7.
    int16_t len;
  } cases[] = {{kInputDate, 10}, {kInputColor, 7}, {kInputNormal, 50}, {kInputPassword, 50}};
  for (const auto& c : cases) {
    a->SetChildLong(17, c.kind);
    EXPECT_EQ(a->LenMax(), c.len) << int(c.kind);
  }
  // Set after the last kind, so nothing resets it: 1000 is limited to 255.
  a->SetChildLong(15, 1000);
  EXPECT_EQ(a->LenMax(), 255);
}

TEST_F(ActorsTest, PostedInputWritesItsVariableOnlyForAnEditor) {
  auto* a = Add<TNodWebActInput>("I1");
  Bind(a, 14, text);
  a->SetChildLong(15, 5);
  text->SetEditLevel(3);
  const struct {
    uint8_t level;
    bool enabled;
    uint16_t kind;
    const char* expect;
  } cases[] = {
      {2, true, kActElemContent, "a<b"},      // below the variable's edit level
      {3, false, kActElemContent, "a<b"},     // disabled input
      {3, true, kActElemDiv, "a<b"},          // another element
      {3, true, kActElemContent, "hello"},    // cut to LenMax 5
  };
  for (const auto& c : cases) {
    page->UserLevel = c.level;
    a->SetChildBoolean(kActPropEnabled, c.enabled);
    // With length 5, "hello world" is stored as "hello": the cut is made on the server, since
    // maxlength in the markup does not bind what a request posts.
    a->ApplyPostedValue(*page, c.kind, "hello world");
    EXPECT_EQ(text->AsText(), c.expect) << int(c.level) << c.enabled << c.kind;
    EXPECT_EQ(a->DisplayedText(), c.expect);
  }
}

// An input whose variable the viewer may not change is not offered as an
// edit: it is read-only, says why in its hint, and follows the variable on
// refresh like a disabled one; an editor gets the plain input.
TEST_F(ActorsTest, AnInputTheViewerMayNotWriteIsReadOnlyAndSaysWhy) {
  text->SetText("on");
  text->SetEditLevel(3);
  auto* input = Add<TNodWebActInput>("I1");
  Bind(input, 14, text);
  auto* note = Add<TNodWebActInputNote>("N1");
  Bind(note, 14, text);
  const std::string hint = "title=\"" + std::string(GetLangText(kTextActNoRightToChange)) + "\"";
  // Guards the searches below against a missing dictionary text. An empty text would give title=""
  // with 8 characters; more than 10 means a reason of at least 3 characters.
  ASSERT_GT(hint.size(), 10u);
  const struct {
    uint8_t level;
    uint8_t kind;
    // True when the level is below the variable's edit level 3. It is compared by equality in the
    // loop, so the rows also show that a permitted user gets none of the refusal marks.
    bool refused;
  } cases[] = {{2, kInputNormal, true},  {3, kInputNormal, false}, {2, kInputDate, true},
               {3, kInputDate, false},   {2, kInputDuration, true}, {4, kInputColor, false}};
  for (const auto& c : cases) {
    page->UserLevel = c.level;
    input->SetChildLong(17, c.kind);
    const std::string out = Render(input, 5);
    const std::string what = std::to_string(c.level) + "/" + std::to_string(c.kind);
    EXPECT_EQ(out.find(" readonly") != std::string::npos, c.refused) << what << out;
    EXPECT_EQ(out.find(hint) != std::string::npos, c.refused) << what << out;
    EXPECT_EQ(out.find("cursor:not-allowed") != std::string::npos, c.refused) << what;
    // No calendar or converter behind a refused value.
    if (c.refused) EXPECT_EQ(out.find("WCalendar(this"), std::string::npos) << what;
    // The date and duration kinds normally attach helper scripts to the input; these could still
    // change the displayed value of a read-only field.
    if (c.refused) EXPECT_EQ(out.find("WFctTimeToSec"), std::string::npos) << what;
    // A refused input is refreshed from the variable, while one that may be edited is left alone.
    EXPECT_EQ(RefreshScript(input).find("value=\"on\";") != std::string::npos, c.refused) << what;
    // The note does not depend on the row's kind, only on its level; it is drawn each time to show
    // that the text area applies the same refusal.
    const std::string area = Render(note, 5);
    EXPECT_EQ(area.find(hint) != std::string::npos, c.refused) << what << area;
  }
  // A disabled input stays plainly read-only, for every user.
  input->SetChildBoolean(kActPropEnabled, false);
  input->SetChildLong(17, kInputNormal);
  // Level 2 may not write the variable either, yet the hint about missing rights must be absent:
  // for a disabled input, being disabled takes precedence.
  page->UserLevel = 2;
  const std::string out = Render(input, 5);
  EXPECT_NE(out.find(" readonly"), std::string::npos);
  EXPECT_EQ(out.find(hint), std::string::npos);
}

TEST_F(ActorsTest, NodeBoundPostNeedsModifyAndTheEditLevel) {
  auto* a = Add<TNodWebActNOD>("O1");
  a->SetBoundNode(number);
  // Gives the actor a control that accepts text, so the refusals below come from the modify
  // property and the level, not from a display-only control.
  a->PropertyNode(17)->SetSmall(kCtlTextInput);
  number->SetEditLevel(3);
  const struct {
    bool modify;
    uint8_t level;
    int32_t expect;
  } cases[] = {{false, 4, 42}, {true, 2, 42}, {true, 3, 7}};
  for (const auto& c : cases) {
    a->SetChildBoolean(15, c.modify);
    page->UserLevel = c.level;
    a->ApplyPostedValue(*page, kActElemContent, "7");
    EXPECT_EQ(number->AsLong(), c.expect) << c.modify << int(c.level);
  }
}

TEST_F(ActorsTest, ItemUrlCarriesTheSessionToken) {
  auto* a = Add<TNodWebActStatic>("T1");
  // The element kind 3 and the actor's index 1 form C_00030001. The trailing & lets a caller
  // append further parameters.
  EXPECT_EQ(a->ItemURL(*page, 3), "/brix/SYN_1-7?ITEM=C_00030001&");
}

TEST_F(ActorsTest, LegendAroundTheContent) {
  auto* a = Add<TNodWebActStatic>("T1");
  // The caret marks a line break in the legend. It must become a real <br> while the <x> beside it
  // is escaped, so the break cannot be put in before the escaping.
  a->SetChildText(kActPropIdentity, "Top^<x>");
  a->SetChildLong(kActPropLibAlign, 2);
  std::string out = Render(a, kActModeView);
  EXPECT_NE(out.find("<tr><td class=\"nobr\">Top<br>&lt;x&gt;</td></tr><tr><td>"), std::string::npos)
      << out;
  // Alignment 5 draws no legend, although the identity text is still set.
  a->SetChildLong(kActPropLibAlign, 5);
  out = Render(a, kActModeView);
  EXPECT_EQ(out.find("nobr\">Top"), std::string::npos) << out;
  // A value beyond the range is read back as 5, so it ends in the same way, without a legend.
  a->SetChildLong(kActPropLibAlign, 9);
  EXPECT_EQ(a->LibAlign(), 5);
}

TEST_F(ActorsTest, SignalAndButtonMarkup) {
  const TMarkupCase cases[] = {
      {"signal shows the picture of its value",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActSignal>("S1");
         Bind(a, 14, t.Flag());
         // A true value selects picture VIL0307; a signal without a variable shows VIL0308, as the
         // next row expects. The flag stays true for the rest of the table, which does no harm
         // because no later row binds it.
         t.Flag()->SetBoolean(true);
         a->SetChildText(17, "/snd/on.wav");
         return a;
       },
       kActModeView,
       {"src=\"/VIL0307\"", "<audio  id=\"C_00040001\" name=\"C_00040001\" src=\"/snd/on.wav\"",
        "ITEM=C_00030001&"},
       {"/VIL0308", "width:"}},
      {"signal to a new window",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActSignal>("S1");
         a->SetChildText(19, "/x");
         // A target address replaces the signal's own click: the link opens a window and the ITEM
         // address that would send the click to the server must be gone.
         a->SetChildText(20, "_blank");
         return a;
       },
       kActModeView,
       {"<a href=# onClick=\"window.open('/x','URL','height=320,width=700,toolbar=No');return "
        "false;\"",
        "src=\"/VIL0308\""},
       {"ITEM="}},
      {"a frame name never runs as script",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActSignal>("S1");
         a->SetChildText(19, "/x");
         // The name contains script text. It must reach WFrameSearch as a quoted string argument;
         // written bare, it would close the call and run alert.
         a->SetChildText(20, "a);alert(1");
         return a;
       },
       kActModeView,
       {"VUMO.H.setUrl(WFrameSearch('a);alert(1'),'/x');"},
       {"setUrl(a);"}},
      {"button resets the form",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActBouton>("B1");
         a->SetChildLong(15, kButtonReset);
         a->SetChildText(17, "");
         return a;
       },
       kActModeView,
       {"<button type=\"button\" id=\"C_00030001\" name=\"C_00030001\" onClick=\"reset()\" "
        "style=\"cursor:pointer;width:200px;height:25px;overflow: hidden; padding: 1px 0.5px;\">B1"
        "</button>"},
       {"disabled"}},
      {"going up without an enclosing page does nothing",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActBouton>("B1");
         // There is no page above to go to, so the button is still drawn, but with an empty click
         // handler.
         a->SetChildLong(15, kButtonUp);
         return a;
       },
       kActModeView,
       {"onClick=\"\""},
       {}},
      {"frameless disabled button",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActBouton>("B1");
         // Frameless draws a div with a picture instead of a button element. Disabling it as well
         // must take away the click handler, which a div would otherwise run in spite of its
         // disabled attribute.
         a->SetChildBoolean(16, true);
         a->SetChildBoolean(kActPropEnabled, false);
         return a;
       },
       kActModeView,
       {"<div id=\"C_00030001\" name=\"C_00030001\" disabled  style=\"width:200px;height:25px;"
        "display: table-cell;\">",
        "src=\"/VIL0308\""},
       {"onClick"}},
  };
  for (const TMarkupCase& c : cases) {
    SCOPED_TRACE(c.name);
    TNodWebActeur* actor = c.make(*this);
    ASSERT_NE(actor, nullptr);
    const std::string out = Render(actor, c.mode);
    for (const std::string& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    for (const std::string& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    // Frees the index as in the other markup table, so each row's actor is number 1.
    TNod::Free(actor);
  }
}

TEST_F(ActorsTest, SignalClickTogglesItsVariableForAnEditor) {
  auto* a = Add<TNodWebActSignal>("S1");
  Bind(a, 14, flag);
  flag->SetEditLevel(3);
  const struct {
    uint8_t level;
    bool enabled;
    uint16_t kind;
    bool expect;
  } cases[] = {{2, true, kActElemContent, false},
               {3, false, kActElemContent, false},
               {3, true, kActElemDiv, false},
               {3, true, kActElemContent, true},
               {3, true, kActElemContent, false}};
  for (const auto& c : cases) {
    page->UserLevel = c.level;
    a->SetChildBoolean(kActPropEnabled, c.enabled);
    // The toggle happens on the server, so there is no script to return to the browser, whether
    // the click is accepted or refused.
    EXPECT_EQ(a->Clicked(*page, c.kind), "");
    EXPECT_EQ(flag->AsBoolean(), c.expect) << int(c.level) << c.enabled << c.kind;
  }
}

TEST_F(ActorsTest, ButtonClickScriptByFrame) {
  auto* a = Add<TNodWebActBouton>("B1");
  a->SetChildText(18, "/brix/SYN/SYN_2");
  // The names with an underscore map to a new window or to the script objects top, document and
  // parent. Any other name, such as Right, is looked up by WFrameSearch.
  const struct {
    const char* frame;
    const char* script;
  } cases[] = {
      {"_blank", "window.open('/brix/SYN/SYN_2','Frame','height=300,width=300,toolbar=No');"},
      {"_top", "VUMO.H.setUrl(top,'/brix/SYN/SYN_2');"},
      {"_self", "VUMO.H.setUrl(document,'/brix/SYN/SYN_2');"},
      {"_parent", "VUMO.H.setUrl(parent,'/brix/SYN/SYN_2');"},
      {"Right", "VUMO.H.setUrl(WFrameSearch('Right'),'/brix/SYN/SYN_2');"},
  };
  for (const auto& c : cases) {
    a->SetChildText(19, c.frame);
    EXPECT_EQ(a->Clicked(*page, kActElemContent), c.script) << c.frame;
  }
  // The address and frame are still set, so the empty answer is due only to the click being on the
  // div and not on the content.
  EXPECT_EQ(a->Clicked(*page, kActElemDiv), "");
}

// Each actor writes into the answer it is handed: another answer being
// written at the same time (the request in flight, here the fixture's page,
// halfway through a JSON answer) is left as it was.
TEST_F(ActorsTest, AnActorWritesOnlyIntoTheAnswerItIsHanded) {
  const struct {
    const char* name;
    std::function<TNodWebActeur*(ActorsTest&)> make;
  } kinds[] = {
      {"static text",
       [](ActorsTest& t) {
         auto* a = t.Add<TNodWebActStatic>("T1");
         Bind(a, 14, t.Text());
         return a;
       }},
      {"input", [](ActorsTest& t) { return t.Add<TNodWebActInput>("I1"); }},
      {"note", [](ActorsTest& t) { return t.Add<TNodWebActInputNote>("N1"); }},
      {"signal", [](ActorsTest& t) { return t.Add<TNodWebActSignal>("S1"); }},
      {"button", [](ActorsTest& t) { return t.Add<TNodWebActBouton>("B1"); }},
      {"zone", [](ActorsTest& t) { return t.Add<TNodWebActZoneLink>("Z1"); }},
      {"node-bound without node", [](ActorsTest& t) { return t.Add<TNodWebActNOD>("O1"); }},
  };
  // Deliberately unfinished JSON: any markup added to the wrong answer would change it, and the
  // comparison at the end of the loop is on the whole text.
  const std::string in_flight = "{\"value\":";
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    TNodWebActeur* actor = kind.make(*this);
    ASSERT_NE(actor, nullptr);
    for (uint8_t mode : {kActModeView, kActModeLayout, kActModeDesign}) {
      ClearOut();
      page->AppendStr(in_flight);
      THTMLBuffer answer;
      // A fresh answer carries its own served root and user level; what the actor may show or
      // write is judged from these and not from the fixture's page.
      answer.ServedRoot = root.get();
      answer.UserLevel = 4;
      actor->RenderDiv(answer, mode, TWebStyleRec{});
      EXPECT_NE(std::string(answer.View()).find(actor->ElementId(kActElemDiv)), std::string::npos)
          << int(mode);
      ClearScriptSlots();
      // Empties the rendered markup, so the span found next can only come from the refresh.
      answer.TBuffer::Clear();
      actor->RenderRefresh(answer, TWebStyleRec{});
      EXPECT_NE(std::string(answer.View()).find("<span"), std::string::npos);
      EXPECT_EQ(Out(), in_flight) << int(mode);
    }
    TNod::Free(actor);
  }
}

// A click and a posted value are judged by the request that carries them,
// whatever other request is in flight.
TEST_F(ActorsTest, ClicksAndPostsAreJudgedByTheirOwnRequest) {
  auto* signal = Add<TNodWebActSignal>("S1");
  Bind(signal, 14, flag);
  auto* input = Add<TNodWebActInput>("I1");
  Bind(input, 14, text);
  flag->SetEditLevel(3);
  text->SetEditLevel(3);
  const struct {
    uint8_t own_level;
    uint8_t in_flight_level;
    bool changed;
  } cases[] = {{3, 0, true}, {2, 4, false}, {4, 4, true}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.own_level) << "/" << int(c.in_flight_level));
    // Both values are reset for each row: a click toggles, so a flag left true by an accepted row
    // would come out false in the next.
    flag->SetBoolean(false);
    text->SetText("before");
    page->UserLevel = c.in_flight_level;
    THTMLBuffer own;
    own.ServedRoot = root.get();
    own.UserLevel = c.own_level;
    EXPECT_EQ(signal->Clicked(own, kActElemContent), "");
    input->ApplyPostedValue(own, kActElemContent, "after");
    EXPECT_EQ(flag->AsBoolean(), c.changed);
    EXPECT_EQ(text->AsText(), c.changed ? "after" : "before");
  }
}

// The node an actor writes is asked of the pages' access check: a node
// outside the tree the request is served from stays as it is, whatever the
// user's level.
TEST_F(ActorsTest, ClicksAndPostsWriteNoNodeOutsideTheServedRoot) {
  auto* signal = Add<TNodWebActSignal>("S1");
  Bind(signal, 14, flag);
  auto* input = Add<TNodWebActInput>("I1");
  Bind(input, 14, text);
  const struct {
    const char* name;
    TNod* served;
    // The user level is 4 in both rows, so the served root is the only difference. The flag and
    // the text lie under brix and not under Folder2.
    bool changed;
  } cases[] = {{"served from brix", brix, true}, {"served from Folder2", folder2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flag->SetBoolean(false);
    text->SetText("before");
    THTMLBuffer own;
    own.ServedRoot = c.served;
    own.UserLevel = 4;
    EXPECT_EQ(signal->Clicked(own, kActElemContent), "");
    input->ApplyPostedValue(own, kActElemContent, "after");
    EXPECT_EQ(flag->AsBoolean(), c.changed);
    EXPECT_EQ(text->AsText(), c.changed ? "after" : "before");
  }
}

}  // namespace
