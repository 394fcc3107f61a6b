#include "web/gui/web_styles.h"

#include <gtest/gtest.h>

#include "web/toolkit/page_test_support.h"

namespace {

class WebStylesTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    RegisterWebStyleClasses();  // copies are made from the class id
    styles = brix->AddChild(TNodFolderWebStyle::StaticClass(), "Styles", true);
    style = static_cast<TNodWebStyle*>(styles->AddChild(TNodWebStyle::StaticClass(), "S1", true));
    ASSERT_EQ(StylesFolder(), styles);
  }
  void Set(int32_t n, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    style->SetProperty(n, rec);
  }
  void SetNumber(int32_t n, int32_t v) {
    TVODRecord rec;
    MakeValueLong(rec, v);
    style->SetProperty(n, rec);
  }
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
  Set(1, ".");
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
  Set(1, "");
  EXPECT_EQ(style->Style().TextColor, 0x00FF00);
  Set(1, "---");
  EXPECT_EQ(style->Style().TextColor, -1);
  EXPECT_EQ(Get(1), "---");
  SetNumber(2, 33554431);
  EXPECT_EQ(style->Style().BackColor, 0xFFFFFF);
  SetNumber(2, -5);
  EXPECT_EQ(style->Style().BackColor, -1);
  struct Case {
    int32_t n, in, stored;
  };
  for (const Case& c : {Case{7, 7, 3}, Case{8, 9, 8}, Case{9, 5, 4}, Case{10, 250, 100},
                        Case{11, -1, 0}, Case{13, 4, 4}}) {
    SetNumber(c.n, c.in);
    EXPECT_EQ(Get(c.n), std::to_string(c.stored)) << c.n;
  }
  Set(5, std::string(40, 'a'));
  EXPECT_EQ(style->Style().FontName.size(), 31u);
  EXPECT_EQ(style->GetCaption(), "S1");
  style->SetText("Legend");
  EXPECT_EQ(style->GetCaption(), "Legend");
  EXPECT_EQ(style->PropertyNode(13)->GetName().Str(), "FKindSyncro");
}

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
  text->SetText(style->FullPath());
  WriteStyleSelect(text);
  const std::string out = Out();
  EXPECT_EQ(out.find("<script>"), std::string::npos);
  EXPECT_EQ(out.find("<b>"), std::string::npos);
  EXPECT_NE(out.find(" selected>"), std::string::npos);
  EXPECT_NE(out.find("width: 150px;"), std::string::npos);
  EXPECT_NE(out.find("-No-"), std::string::npos);
}

TEST_F(WebStylesTest, NumberSelectsClampTheCurrentValue) {
  number->SetLong(42);
  WriteFontStyleSelect(number);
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

TEST_F(WebStylesTest, TargetChoiceAndStyleRow) {
  WriteTargetSelect(text);
  std::string out = Out();
  EXPECT_NE(out.find("value=\"_parent\""), std::string::npos);
  EXPECT_NE(out.find("Main&nbsp;frame"), std::string::npos);
  ClearOut();
  TVODRecord rec;
  MakeValueLong(rec, 2);
  std::string field;
  EXPECT_TRUE(PutTargetName(0, rec, field, text));
  EXPECT_EQ(field, "_blank");
  EXPECT_FALSE(PutTargetName(0, rec, field, nullptr));
  text->SetText(style->FullPath());
  WriteStyleSelectRow(7451, text);
  out = Out();
  EXPECT_NE(out.find("/brix/Styles?STYLE=:brix%2EStyles%2ES1&','WFrameStyle"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(WebStylePagesTest, ListActionsOfASessionNeedItsToken) {
  page->SessionId = 5;  // no store here: the session has no token to match
  Render(styles, 2, "ITEM=/brix/Styles/S1&VTOK=forged&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 1);
  page->UserLevel = 2;
  page->SessionId = 0;
  Render(styles, 2, "ITEM=/brix/Styles/S1&");
  EXPECT_EQ(styles->CountChildrenOfClass(TNodWebStyle::StaticClass()), 1);
}

}  // namespace
