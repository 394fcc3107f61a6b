// The formula page: the frameset, the editor and its posts, the result by
// kind and the side panel.
#include <gtest/gtest.h>

#include <string>

#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using page_test::PageFixture;

// Sets up a formula property Calc beside a variable Number, which the expected results show to be
// 42. Render calls HtmlPage directly with a page argument; Post first puts a form body into the
// same page buffer, from which the editor reads it.
class FormulaPageTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    RegisterAllEvalFunctions();
    RegisterFormulaPropClass();
    prop = static_cast<TNodPropFormula*>(
        folder->AddChild(TNodPropFormula::StaticClass(), "Calc", true));
    prop->SetText("..Number / 4");
    SetWebSessionStore(&store);
    page->SessionId = 7;
  }
  void TearDown() override {
    // The store is a member of this fixture, so the registered pointer has to go before the test
    // object does.
    SetWebSessionStore(nullptr);
    PageFixture::TearDown();
  }
  std::string Render(int32_t arg) {
    page->Arg = arg;
    prop->HtmlPage(*page);
    return Out();
  }
  // A post of the editor carrying the token (or not).
  std::string Post(std::string_view formula, bool token) {
    page->Method = kHttpPost;
    page->PostValid = true;
    page->Clear();
    // %3A stands for the colon, so the field name decodes to the full path that ApplyPostedFormula
    // looks for. The caller passes the formula already form-encoded.
    std::string body =
        std::string(token ? "VTOK=" + std::string(page_test::kTestToken) + "&" : std::string()) +
        "%3Abrix.Folder1.Calc=" + std::string(formula) + "&BP_12=1";
    page->WriteMarkup(body);
    return Render(kFormulaPageEditor);
  }

  page_test::TTokenStore store;
  TNodPropFormula* prop = nullptr;
};

TEST_F(FormulaPageTest, FramesetOfEditorResultAndSidePanel) {
  page->SessionId = 0;  // frame addresses without session prefix
  const std::string out = Render(kFormulaPageFrameset);
  EXPECT_NE(out.find("<title>Formula &quot;:brix.Folder1.Calc&quot;</title>"), std::string::npos)
      << out;
  EXPECT_NE(
      out.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />"),
      std::string::npos);
  // Matched as one piece, which also fixes the nesting: editor and result share the inner frameset
  // and the side panel follows it. The endings -1, -2 and -3 are the page arguments.
  const std::string frames =
      "<frameset id=FrFWC cols=\"*,300\" frameborder=\"0\" framespacing=\"0\" border=\"0\">\r"
      "<frameset id=FrFMM rows=\"225,200\" frameborder=\"0\" framespacing=\"0\" border=\"0\">\r"
      "<frame name=\"FrFormulaEdit\" frameborder=\"0\" framespacing=\"0\" noresize "
      "marginheight=0 marginwidth=0 src=\"/brix/Folder1/Calc-1\" scrolling=no>\r"
      "<frame name=\"FrFormulaResult\" frameborder=\"0\" framespacing=\"0\" noresize "
      "marginheight=0 marginwidth=0 src=\"/brix/Folder1/Calc-2\" scrolling=no>\r"
      "</frameset>\r"
      "<frame name=\"FrFormulaSlide\" frameborder=\"0\" framespacing=\"0\" noresize "
      "marginheight=0 marginwidth=0 src=\"/brix/Folder1/Calc-3\" scrolling=no>\r"
      "</frameset></html>";
  EXPECT_NE(out.find(frames), std::string::npos) << out;
}

TEST_F(FormulaPageTest, EditorShowsTheTextAndTheErrorFlag) {
  std::string out = Render(kFormulaPageEditor);
  EXPECT_NE(out.find(">Formula</td>"), std::string::npos) << out;
  EXPECT_NE(out.find("<textarea id=\"FormulaText\" name=\":brix.Folder1.Calc\" cols=\"61\" "
                     "rows=\"5\" maxlength=\"255\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(">..Number / 4</textarea>"), std::string::npos);
  // The text is stored although its node does not exist; the trial run sets the error flag, which
  // changes the header. The less-than sign checks the escaping in the text area.
  prop->SetText("..Missing < 1");
  out = Render(kFormulaPageEditor);
  EXPECT_NE(out.find(">Error&nbsp;in&nbsp;formula&nbsp;!</td>"), std::string::npos);
  EXPECT_NE(out.find(">..Missing &lt; 1</textarea>"), std::string::npos);
  // Below the edit level: read-only and unnamed, so nothing posts.
  page->UserLevel = 1;
  // User level 1 must meet the view level, or HtmlPage would answer with an empty page; the edit
  // level above it then makes the editor read-only.
  prop->SetViewLevel(1);
  prop->SetEditLevel(3);
  out = Render(kFormulaPageEditor);
  EXPECT_NE(out.find("readonly>"), std::string::npos) << out;
  EXPECT_EQ(out.find("name=\":brix.Folder1.Calc\""), std::string::npos);
}

TEST_F(FormulaPageTest, PostWritesTheFormulaAndReloadsTheResult) {
  // In the form encoding + is a blank and %2B a plus sign, so this posts ..Number + 1.
  std::string out = Post("..Number+%2B+1", true);
  EXPECT_EQ(prop->AsText(), "..Number + 1");
  EXPECT_NE(out.find("parent.frames[\"FrFormulaResult\"]"), std::string::npos) << out;
  // Without the token, or below the edit level, nothing is written.
  out = Post("1", false);
  EXPECT_EQ(prop->AsText(), "..Number + 1");
  EXPECT_EQ(out.find("FrFormulaResult"), std::string::npos);
  // The next post carries the token, so only the level, 2 below 3, can refuse it.
  prop->SetEditLevel(3);
  page->UserLevel = 2;
  Post("2", true);
  EXPECT_EQ(prop->AsText(), "..Number + 1");
}

TEST_F(FormulaPageTest, ResultByKind) {
  struct TRow {
    uint8_t kind;
    std::string_view formula;
    std::string_view shown;
  };
  // With Number at 42, the comparison with 40 shows True, 42 / 4 shows 10,5 and the joined text
  // ends in 42. The last row repeats the division without a result kind and lands in the text
  // area, so the kind alone picks the form.
  const TRow rows[] = {
      {kFormulaResultBoolean, "..Number > 40", ">True</td>"},
      {kFormulaResultNumber, "..Number / 4", ">10,5</td>"},
      {kFormulaResultText, "'x<' && ..Number", "readonly>x&lt;42</textarea>"},
      {kFormulaResultNone, "..Number / 4", "readonly>10,5</textarea>"},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(std::string(r.formula));
    prop->SetResultKind(r.kind);
    prop->SetText(r.formula);
    const std::string out = Render(kFormulaPageResult);
    EXPECT_NE(out.find(">Result</td>"), std::string::npos);
    EXPECT_NE(out.find(r.shown), std::string::npos) << out;
  }
}

TEST_F(FormulaPageTest, SidePanelListsPureFunctionsAndPublicVariables) {
  number->SetPublic(true);
  const std::string out = Render(kFormulaPageSidePanel);
  EXPECT_NE(out.find(">Function</td>"), std::string::npos);
  EXPECT_NE(out.find(">Variable</td>"), std::string::npos);
  EXPECT_NE(out.find("Max(Value1;Value2~~ValueX)"), std::string::npos);
  // Max found above proves the function tree was filled, so the missing names show the filter for
  // computing functions at work.
  EXPECT_EQ(out.find("BLOBWrite"), std::string::npos);
  EXPECT_EQ(out.find("FileDelete"), std::string::npos);
  EXPECT_NE(out.find(":brix.Folder1.Number"), std::string::npos);
  EXPECT_NE(out.find("WTreeInsertOn(\"FormulaFunctions\",\"FrFormulaEdit\",\"FormulaText\")"),
            std::string::npos);
}

TEST_F(FormulaPageTest, NothingOutsideTheServedRootOrBelowTheViewLevel) {
  // folder2 does not hold the property, so HtmlPage clears the page whatever the user level.
  page->ServedRoot = folder2;
  EXPECT_EQ(Render(kFormulaPageFrameset), "");
  // The served root holds the property again, so the empty answer below comes from user level 1
  // under view level 3.
  page->ServedRoot = root.get();
  prop->SetViewLevel(3);
  page->UserLevel = 1;
  EXPECT_EQ(Render(kFormulaPageResult), "");
}

}  // namespace
