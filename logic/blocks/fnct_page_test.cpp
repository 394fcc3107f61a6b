// The block page: the diagram shows the pins and the values computed at the
// request; the add and remove buttons; the inversion toggle and its guards.
#include <gtest/gtest.h>

#include <string>

#include "logic/blocks/blocks_registry.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_conv.h"
#include "logic/blocks/fnct_formula.h"
#include "logic/blocks/fnct_timing.h"
#include "logic/formula/formula_prop.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_test_support.h"

namespace {

class FnctPage : public page_test::PageFixture {
 protected:
  void SetUp() override {
    RegisterLogicBlocksClasses();
    PageFixture::SetUp();
    add = NodCast<TNodFnctDynIO>(
        folder->AddChild(TNodFnctArithmeticPlus::StaticClass(), "F0001", true));
    ASSERT_NE(add, nullptr);
    add->InputByIndex(1)->SetDouble(2);
    add->InputByIndex(2)->SetDouble(3);
  }
  // The block's page for a request with the posted body (none: a GET).
  std::string Page(TNod* block, std::string_view body = {}) {
    page->Clear();
    if (!body.empty()) {
      page->Method = kHttpPost;
      page->AppendStr(body);
      page->ScanRequest();
    }
    page->PageNode = block;
    page->FormNode = block;
    block->HtmlPage(*page);
    return Finish();
  }
  TNodFnctDynIO* add = nullptr;
};

TEST_F(FnctPage, DiagramShowsPinsAndTheValuesComputedForTheRequest) {
  // The block never ran in a resource: the page computes it.
  EXPECT_EQ(add->ChildDouble(TNodFnctArithmetic::kPropOut), 0);
  const std::string html = Page(add);
  EXPECT_NE(html.find("F0001:&nbsp;Function&nbsp;Addition"), std::string::npos);
  for (const char* pin : {">In1<", ">In2<", ">Out<"}) {
    EXPECT_NE(html.find(pin), std::string::npos) << pin;
  }
  EXPECT_NE(html.find("<i>5</i>"), std::string::npos);
  EXPECT_NE(html.find("name=\"" + add->InputByIndex(1)->FullPath() + "\" value=\"2\""),
            std::string::npos);
  // Inputs carry the inversion toggle; InCount is no parameter row.
  EXPECT_NE(html.find("fnct-inv"), std::string::npos);
  EXPECT_EQ(html.find(">InCount<"), std::string::npos);
  // The add button of the addition; remove is off at the minimum.
  EXPECT_NE(html.find("name=\"BP_25\""), std::string::npos);
  EXPECT_EQ(html.find("name=\"BP_26\""), std::string::npos);
}

TEST_F(FnctPage, NoDiagramBelowLevelThree) {
  page->UserLevel = 2;
  const std::string html = Page(add);
  EXPECT_EQ(html.find("fnct-diagram"), std::string::npos);
  EXPECT_NE(html.find("F0001:&nbsp;Function&nbsp;Addition"), std::string::npos);
}

TEST_F(FnctPage, AddAndRemoveButtonsKeepToTheLimits) {
  Page(add, "BP_25.x=1&BP_25.y=1");
  EXPECT_EQ(add->DynCount(), 3);
  for (int i = 0; i < 10; ++i) Page(add, "BP_25.x=1&BP_25.y=1");
  EXPECT_EQ(add->DynCount(), 8);
  for (int i = 0; i < 10; ++i) Page(add, "BP_26.x=1&BP_26.y=1");
  EXPECT_EQ(add->DynCount(), 2);
  // Below level 3 the buttons change nothing.
  page->UserLevel = 2;
  Page(add, "BP_25.x=1&BP_25.y=1");
  EXPECT_EQ(add->DynCount(), 2);
}

TEST_F(FnctPage, InversionNeedsAPostedRequestWithTheSessionToken) {
  auto* in1 = NodCast<TNodPropIOIn>(add->InputByIndex(1));
  TNod* inversion = in1->Link()->PropertyNode(1);
  ASSERT_NE(inversion, nullptr);
  // A plain link (GET) changes nothing.
  page->QueryText = "INV=" + inversion->FullPath();
  Page(add);
  EXPECT_FALSE(in1->Link()->Not());
}

TEST_F(FnctPage, APlainLinkFreesNoBlock) {
  TNod* other = folder->AddChild(TNodFnctArithmeticMul::StaticClass(), "F0003", true);
  page->Arg = 8;
  page->QueryText = "ITEM=" + other->FullPath();
  Page(add);
  EXPECT_EQ(folder->ChildByName("F0003"), other);
}

TEST_F(FnctPage, SynchronisedGeneratorEditors) {
  auto* sync = NodCast<TNodFnctGPulseSync>(
      folder->AddChild(TNodFnctGPulseSync::StaticClass(), "F0002", true));
  sync->SetChildSmall(TNodFnctGPulseSync::kPropTopUnit, 1);
  std::string html = Page(sync);
  EXPECT_NE(html.find("500&nbsp;Ms"), std::string::npos);
  EXPECT_NE(html.find(">Second</option>"), std::string::npos);
  sync->SetChildSmall(TNodFnctGPulseSync::kPropTopUnit, 4);
  html = Page(sync);
  EXPECT_NE(html.find("at&nbsp;midnight"), std::string::npos);
  // The captions are dictionary texts: in French the units read in French.
  SetLanguage(kLangFrench);
  html = Page(sync);
  SetLanguage(kLangEnglish);
  for (const char* unit : {">Non</option>", ">Seconde</option>", ">Heure</option>",
                           ">Jour</option>", ">Mois</option>", ">Ann\xe9" "e</option>"}) {
    EXPECT_NE(html.find(unit), std::string::npos) << unit;
  }
  EXPECT_NE(html.find("\xe0&nbsp;minuit"), std::string::npos);
}

TEST_F(FnctPage, FlowToVolumeUnitsReadInTheLanguage) {
  TNod* conv = folder->AddChild(TNodFnctConvDebVol::StaticClass(), "F0004", true);
  std::string html = Page(conv);
  for (const char* unit :
       {">per&nbsp;second</option>", ">per&nbsp;minute</option>", ">per&nbsp;hour</option>"})
    EXPECT_NE(html.find(unit), std::string::npos) << unit;
  SetLanguage(kLangFrench);
  html = Page(conv);
  SetLanguage(kLangEnglish);
  for (const char* unit : {">par&nbsp;seconde</option>", ">par&nbsp;minute</option>",
                           ">par&nbsp;heure</option>"})
    EXPECT_NE(html.find(unit), std::string::npos) << unit;
}

TEST_F(FnctPage, FormulaBlocksShowTheirFormulaAndResult) {
  struct Case {
    int32_t class_id;
    const char* formula;
    const char* title;   // the formula's title
    const char* result;  // the markup of the result
  };
  const Case cases[] = {
      {585, "1<2", ">Formula<", ">True</td>"},
      {586, "1/4", ">Formula<", ">0,25</td>"},
      {587, "\"a\"&&\"<b>\"", ">Formula<", "readonly>a&lt;b&gt;</textarea>"},
      // A formula that fails: the title says so and the result is the default.
      {586, "...Missing", ">Error&nbsp;in&nbsp;formula&nbsp;!<", ">0</td>"},
  };
  int n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto* block = NodCast<TNodFnctFormula>(
        folder->AddChild(NodClassByID(c.class_id), "F00" + std::to_string(n++), true));
    ASSERT_NE(block, nullptr);
    block->Formula()->SetText(c.formula);
    // The block evaluates once per local second: the next one.
    clock.Advance(1000);
    ClockTick();
    const std::string html = Page(block);
    EXPECT_NE(html.find(c.title), std::string::npos);
    EXPECT_NE(html.find(c.result), std::string::npos);
    EXPECT_NE(html.find(">Result<"), std::string::npos);
    EXPECT_NE(html.find("border:1px solid #FAD278"), std::string::npos);
    // "Error" is an output row like "Out", although declared disabled.
    EXPECT_NE(html.find("<b>Error</b>"), std::string::npos);
    EXPECT_NE(html.find("<b>Out</b>"), std::string::npos);
  }
}

TEST_F(FnctPage, FormulaBlockTitleBarOpensTheEditorWithoutCancelAndEnable) {
  auto* block = NodCast<TNodFnctFormula>(
      folder->AddChild(NodClassByID(586), "F0020", true));
  ASSERT_NE(block, nullptr);
  const std::string html = Page(block);
  EXPECT_NE(html.find("F0020:&nbsp;Function&nbsp;Analog&nbsp;formula"), std::string::npos);
  EXPECT_NE(html.find("title=\"Edit&nbsp;the&nbsp;Formula...\""), std::string::npos);
  EXPECT_NE(html.find("window.open(&#39;/brix/Folder1/F0020/Formula&#39;,&#39;WFFormula&#39;,"
                      "&#39;width=800,height=300,resizable=no"),
            std::string::npos);
  EXPECT_NE(html.find(LibFileURL(block->Formula()->IconID())), std::string::npos);
  EXPECT_EQ(html.find(LibFileURL(13538)), std::string::npos);  // "Cancel"
  EXPECT_EQ(html.find(LibFileURL(13444)), std::string::npos);  // "Enable"
  // The other blocks keep them.
  const std::string other = Page(add);
  EXPECT_NE(other.find(LibFileURL(13538)), std::string::npos);
  EXPECT_NE(other.find(LibFileURL(13444)), std::string::npos);
}

}  // namespace
