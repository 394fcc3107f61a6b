/*
 * Checks web styles at three levels: the values a style node stores, the markup the select and row
 * writers produce, and the pages served for editing. Each level has a fixture that builds a styles
 * folder holding one style, S1. The first two set values on the node directly and read what was
 * written into the fixture's page. The last posts form bodies through HttpDispatch under a real
 * session, then compares both the stored record and the returned page. Setting a value, rendering,
 * then reading the output is the usual order, and tests that write repeatedly clear the output
 * between writes.
 */
#include "web/gui/web_styles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <regex>
#include <string>

#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/page_test_support.h"

namespace {

class WebStylesTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    RegisterWebStyleClasses();  // copies are made from the class id
    // The folder hangs under brix, which is why the base set-up runs first and why the paths
    // expected below start with /brix/Styles.
    styles = brix->AddChild(TNodFolderWebStyle::StaticClass(), "Styles", true);
    style = static_cast<TNodWebStyle*>(styles->AddChild(TNodWebStyle::StaticClass(), "S1", true));
    // The last styles folder made is the current one, and the style select and link tests depend
    // on it being this one. A fatal failure here skips the test body.
    ASSERT_EQ(StylesFolder(), styles);
  }
  void Set(int32_t n, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    // The setter's result is dropped, so a refused value shows up only as an unchanged field.
    style->SetProperty(n, rec);
  }
  void SetNumber(int32_t n, int32_t v) {
    TVODRecord rec;
    MakeValueLong(rec, v);
    style->SetProperty(n, rec);
  }
  // Reads back through the property as text: a colour comes out as #RRGGBB or ---, a number as
  // decimal digits.
  std::string Get(int32_t n) {
    TVODRecord rec;
    style->GetProperty(n, rec);
    return ValueAsText(rec);
  }
  TNod* styles = nullptr;
  TNodWebStyle* style = nullptr;
};

TEST_F(WebStylesTest, SettersClampAndKeep) {
  Set(1, "#00ff00");
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
  EXPECT_EQ(Get(1), "#00FF00");
  // A dot or an empty text is no colour, so the field's own value serves as the default and the
  // green stays. Only the explicit --- clears it to -1.
  Set(1, ".");
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
  Set(1, "");
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
  Set(1, "---");
  EXPECT_EQ(style->Style().TextColor, -1);
  EXPECT_EQ(Get(1), "---");
  // 33554431 is 0x1FFFFFF, one bit wider than a 24-bit colour, so it is clamped to 0xFFFFFF; -5 is
  // clamped up to -1 in the same way.
  SetNumber(2, 33554431);
  EXPECT_EQ(style->Style().BackColor, 0xFFFFFF);
  SetNumber(2, -5);
  EXPECT_EQ(style->Style().BackColor, -1);
  struct Case {
    int32_t n, in, stored;
  };
  // Each case is property number, value set, value expected back. Property 10 given 250 stops at
  // 100 and property 11 given -1 rises to 0, while 13 keeps 4 because it is already in range.
  for (const Case& c : {Case{7, 7, 3}, Case{8, 9, 8}, Case{9, 5, 4}, Case{10, 250, 100},
                        Case{11, -1, 0}, Case{13, 4, 4}}) {
    SetNumber(c.n, c.in);
    EXPECT_EQ(Get(c.n), std::to_string(c.stored)) << c.n;
  }
  // Font names are cut to 31 characters, so 40 letters lose the last nine.
  Set(5, std::string(40, 'a'));
  EXPECT_EQ(style->Style().FontName.size(), 31u);
  EXPECT_EQ(style->GetCaption(), "S1");
  style->SetText("Legend");
  EXPECT_EQ(style->GetCaption(), "Legend");
  EXPECT_EQ(style->PropertyNode(13)->GetName().Str(), "FKindSyncro");
}

// The style sets only properties 2, 5 and 7, so text colour, font size and opacity must come
// through from the base. With no style the result is the base alone: out still holds Verdana from
// the first merge and must go back to Arial.
TEST_F(WebStylesTest, MergePutsSetValuesOverTheBase) {
  TWebStyleRec base;
  base.TextColor = 0x123456;
  base.FontName = "Arial";
  base.FontSize = 10;
  base.Opacity = 20;
  Set(2, "#000001");
  Set(5, "Verdana");
  SetNumber(7, 1);
  TWebStyleRec out;
  MergeWebStyle(style, base, out);
  EXPECT_EQ(out.TextColor, 0x123456);
  EXPECT_EQ(out.BackColor, 1);
  EXPECT_EQ(out.FontName, "Verdana");
  EXPECT_EQ(out.FontSize, 10);
  EXPECT_EQ(out.FontStyle, 1);
  EXPECT_EQ(out.Opacity, 20);
  MergeWebStyle(nullptr, base, out);
  EXPECT_EQ(out.FontName, "Arial");
}

TEST_F(WebStylesTest, StyleSelectKeepsOutsideTextOutOfTheMarkup) {
  Set(5, "x\"><script>");
  style->SetText("<b>legend</b>");
  // The select marks an option by comparing paths, so the text node has to hold the style's full
  // path for " selected" to appear.
  text->SetText(style->FullPath());
  WriteStyleSelect(*page, text);
  const std::string out = Out();
  EXPECT_EQ(out.find("<script>"), std::string::npos);
  EXPECT_EQ(out.find("<b>"), std::string::npos);
  EXPECT_NE(out.find(" selected>"), std::string::npos);
  EXPECT_NE(out.find("width: 150px;"), std::string::npos);
  EXPECT_NE(out.find("-No-"), std::string::npos);
}

TEST_F(WebStylesTest, NumberSelectsClampTheCurrentValue) {
  // 42 lies past the last choice and is clamped to 3. The missing value 4 shows that the choices
  // end there.
  number->SetLong(42);
  WriteFontStyleSelect(*page, number);
  const std::string out = Out();
  EXPECT_NE(out.find("<option value=\"3\" selected>"), std::string::npos);
  EXPECT_EQ(out.find("value=\"4\""), std::string::npos);
  EXPECT_EQ(TargetName(2), "_blank");
  EXPECT_EQ(TargetName(5), "");
}

}  // namespace

namespace {

class WebStylePagesTest : public WebStylesTest {
 protected:
  // The query must be in place before rendering, because the folder page takes its ITEM from it;
  // the page is ended before the output is read.
  std::string Render(TNod* node, int32_t arg, std::string_view query) {
    page->QueryText = std::string(query);
    page->RenderNodPage(node, arg);
    page->EndPage();
    return Out();
  }
};

TEST_F(WebStylePagesTest, FolderPageListsAndEditsStyles) {
  // Without STYLE and outside 1..5: the two frames, the first style edited.
  std::string out = Render(styles, 0, "");
  EXPECT_NE(out.find("<frame name=\"WStyleList\" src=\"/brix/Styles-1\""), std::string::npos);
  EXPECT_NE(out.find("<frame name=\"WStyleEdite\" src=\"/brix/Styles/S1\""), std::string::npos);
  // Duplicating twice gives two names; each answer is the list.
  out = Render(styles, 5, "ITEM=/brix/Styles/S1&");
  EXPECT_NE(out.find(">Example</td>"), std::string::npos);
  Render(styles, 5, "ITEM=/brix/Styles/S1&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 3);
  // Children count from 1: S1 is first and the two copies follow at 2 and 3. Moving S1 down
  // therefore puts it at 2, and deleting it leaves the two copies.
  TNod* second = styles->ChildAt(2);
  TNod* third = styles->ChildAt(3);
  EXPECT_NE(second->DisplayName(), third->DisplayName());
  EXPECT_EQ(second->DisplayName().rfind("Style_", 0), 0u);
  // Moving down, then deleting.
  Render(styles, 4, "ITEM=/brix/Styles/S1&");
  EXPECT_EQ(styles->ChildAt(2), style);
  Render(styles, 2, "ITEM=/brix/Styles/S1&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 2);
}

TEST_F(WebStylePagesTest, EditorShowsTheFields) {
  Set(5, "Georgia");
  const std::string out = Render(style, 0, "");
  EXPECT_NE(out.find("value=\"Georgia\""), std::string::npos);
  EXPECT_NE(out.find("<option value=\"Trebuchet MS\">Trebuchet MS</option>"), std::string::npos);
  EXPECT_NE(out.find(":brix.Styles.S1.FKindSyncro"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(WebStylesTest, RowsGoIntoThePageTheyAreHandedNotTheRequestInFlight) {
  text->SetText(style->FullPath());
  THTMLBuffer in_flight;
  // Makes another buffer the current page, so a writer that used the global instead of its
  // argument would leave bytes in in_flight.
  SetCurrentPageBuffer(&in_flight);
  struct Case {
    const char* what;
    std::function<void(THTMLBuffer&)> write;
    const char* expected;
  };
  const Case cases[] = {
      {"style row", [&](THTMLBuffer& p) { WriteStyleSelectRow(p, 7451, text); }, "WFrameStyle"},
      {"font style", [&](THTMLBuffer& p) { WriteFontStyleSelectRow(p, 7451, number); }, "Italic"},
      {"position", [&](THTMLBuffer& p) { WritePositionSelectRow(p, 7451, number, true); },
       "In&nbsp;the&nbsp;Center"},
      {"target", [&](THTMLBuffer& p) { WriteTargetSelect(p, text); }, "_parent"},
      {"styles button", [&](THTMLBuffer& p) { WriteStylesWindowButton(p, style); }, "STYLE="},
  };
  for (const Case& c : cases) {
    ClearOut();
    c.write(*page);
    EXPECT_NE(Out().find(c.expected), std::string::npos) << c.what;
    EXPECT_EQ(in_flight.Count(), 0u) << c.what;
  }
  // in_flight is a local, so the current page must point back to the fixture's page before the
  // test returns. The loop uses EXPECT, which lets a failed case still reach this line.
  SetCurrentPageBuffer(page.get());
}

TEST_F(WebStylesTest, TargetChoiceAndStyleRow) {
  WriteTargetSelect(*page, text);
  std::string out = Out();
  EXPECT_NE(out.find("value=\"_parent\""), std::string::npos);
  EXPECT_NE(out.find("Main&nbsp;frame"), std::string::npos);
  ClearOut();
  TVODRecord rec;
  MakeValueLong(rec, 2);
  std::string field;
  EXPECT_TRUE(PutTargetName(0, rec, field, text));
  EXPECT_EQ(field, "_blank");
  // Without a node there is no setter to store through, so the call reports false.
  EXPECT_FALSE(PutTargetName(0, rec, field, nullptr));
  text->SetText(style->FullPath());
  WriteStyleSelectRow(*page, 7451, text);
  out = Out();
  // The style's path travels in the query with its dots written as %2E, and the link opens in the
  // window WFrameStyle.
  EXPECT_NE(out.find("/brix/Styles?STYLE=:brix%2EStyles%2ES1&','WFrameStyle"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(WebStylePagesTest, ListActionsOfASessionNeedItsToken) {
  // Argument 2 deletes, as the folder test shows for session 0. Here a session with a forged token
  // is refused first; then session 0 returns but with user level 2, below the folder's level of 3,
  // and S1 must survive again.
  page->SessionId = 5;  // no store here: the session has no token to match
  Render(styles, 2, "ITEM=/brix/Styles/S1&VTOK=forged&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 1);
  page->UserLevel = 2;
  page->SessionId = 0;
  Render(styles, 2, "ITEM=/brix/Styles/S1&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 1);
}

}  // namespace

namespace {

// The style editor served by the dispatcher to a real session.
class WebStyleEditorSessionTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterWebStyleClasses();
    styles = root->AddChild(TNodFolderWebStyle::StaticClass(), "Styles", true);
    style = static_cast<TNodWebStyle*>(styles->AddChild(TNodWebStyle::StaticClass(), "S1", true));
    session = folder->CreateSession(Admin())->Id();
  }
  int16_t Send(uint8_t method, std::string_view body) {
    auto page = Request("/Styles/S1", {}, method);
    page->AppendBytes(body.data(), uint32_t(body.size()));
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = session;
    const int16_t status = HttpDispatch(*page, context).Status;
    // The dispatcher answers into the same buffer that carried the request body, so the view now
    // holds the response.
    answer = std::string(page->View());
    return status;
  }
  static std::string Encode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: isalnum needs a non-negative value, and c >> 4 must stay within
    // 0..15 to index kHex. For example, '#' is 0x23 and becomes %23.
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '.' || c == '_') {
        out += char(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }
  std::string Field(int n, std::string_view value) {
    // The input's name is the property node's full path. The closing & lets several fields be
    // joined and VTOK be added last.
    return Encode(style->PropertyNode(n)->FullPath()) + "=" + Encode(value) + "&";
  }
  // The value of the colour input of property n.
  std::string PickerValue(int n) {
    // The underscore after the number keeps property 1 from matching VID_13_. The id must come
    // before the value within one tag, and (none) tells a missing input from an unset colour,
    // which reads ---.
    const std::regex re("<input[^>]*id=\"VID_" + std::to_string(n) +
                        "_\"[^>]*value=\"([^\"]*)\"[^>]*>");
    std::smatch m;
    return std::regex_search(answer, m, re) ? m[1].str() : "(none)";
  }

  TNod* styles = nullptr;
  TNodWebStyle* style = nullptr;
  uint32_t session = 0;
  std::string answer;
};

TEST_F(WebStyleEditorSessionTest, ColoursUseThePickerAndPostedTextsStayColours) {
  ASSERT_EQ(Send(kHttpGet, {}), 200);
  for (int n = 1; n <= 4; ++n) {
    const std::string id = "VID_" + std::to_string(n) + "_";
    EXPECT_NE(answer.find("WColorPicker(this," + id + ","), std::string::npos) << n;
    EXPECT_EQ(PickerValue(n), "---") << n;
  }
  EXPECT_NE(answer.find("name=\":Styles.S1.ShadowColor\""), std::string::npos);

  // A hostile text is read as the hexadecimal digits found, clamped.
  const std::string hostile = "#12';}</style><script>alert(1)</script>";
  const std::string body = Field(1, "#00ff00") + Field(2, "---") + Field(3, "#606060") +
                           Field(4, hostile) + "VTOK=" + folder->SessionToken(session);
  ASSERT_EQ(Send(kHttpPost, body), 200);
  // A reference to the node's own record, so it shows what the post stored.
  const TWebStyleRec& s = style->Style();
  EXPECT_EQ(s.TextColor, 0x00FF00);
  EXPECT_EQ(s.BackColor, -1);
  EXPECT_EQ(s.FrameColor, 0x606060);
  // Only the range is checked, not the exact number read from the text; the page must then show it
  // as a plain colour.
  EXPECT_GE(s.ShadowColor, -1);
  EXPECT_LE(s.ShadowColor, 0xFFFFFF);
  EXPECT_EQ(answer.find("<script>alert"), std::string::npos);
  EXPECT_EQ(answer.find("';}"), std::string::npos);
  const std::regex colour("#[0-9A-F]{6}|---");
  for (int n : {1, 3, 4}) EXPECT_TRUE(std::regex_match(PickerValue(n), colour)) << PickerValue(n);
  EXPECT_EQ(PickerValue(1), "#00FF00");
  EXPECT_EQ(PickerValue(2), "---");
  // The field shows its colour; a dark one gets the contrast text colour.
  const std::regex dark("id=\"VID_3_\"[^>]*style=\"[^\"]*background-color:#606060;[^\"]*color:");
  EXPECT_TRUE(std::regex_search(answer, dark));
  const std::regex none("id=\"VID_2_\"[^>]*style=\"[^\"]*background");
  EXPECT_FALSE(std::regex_search(answer, none));

  // Without the session's token nothing is taken.
  ASSERT_EQ(Send(kHttpPost, Field(1, "#0000FF") + "VTOK=forged"), 200);
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
}

}  // namespace
