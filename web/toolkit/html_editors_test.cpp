// Pop-up field editors: the inputs and the exact script calls they hand to
// the seconds, colour, coefficient and calendar scripts.

#include <gtest/gtest.h>

#include <string>

#include "tree/values/typed_props.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

// The property numbers reappear in the expected element ids: kColour gives VID_1_, kA gives VID_3.
// The order must match the name table in PropertyName.
enum : int32_t { kColour = 1, kColourText = 2, kA = 3, kB = 4, kX = 5, kDelay = 6 };

// A node with one property per editor input under test. The fixture makes it the page node, so the
// writers find their properties by number on it.
class TEditorOwner : public TNodMajor {
  BRIXY_NOD_CLASS(TEditorOwner)

 public:
  void Action(int action) override {
    TNodMajor::Action(action);
    // The base class sees each action first; the properties are declared on creation alone.
    if (action != kActCreate) return;
    // Colour and delay are numbers, the others text. That lets the tests feed the colour picker
    // from a number as well as from a string.
    DeclareProperty(kColour, TNodPropLong::StaticClass(), 0xB5, 0);
    DeclareProperty(kColourText, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(kA, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(kB, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(kX, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(kDelay, TNodPropLong::StaticClass(), 0xB5, 0);
  }
  TNodName PropertyName(int32_t index) const override {
    // The empty first entry lets the index be used directly, as property numbers start at 1. Other
    // numbers give an empty name.
    static const char* const names[] = {"", "Colour", "ColourText", "A", "B", "X", "Delay"};
    return index >= 1 && index <= 6 ? names[index] : "";
  }

 protected:
  TEditorOwner() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TEditorOwner, TNodMajor)

class EditorsTest : public PageFixture {
 protected:
  // The base SetUp has to run first, because it provides the folder and the page used here.
  void SetUp() override {
    PageFixture::SetUp();
    owner = folder->AddChild(TEditorOwner::StaticClass(), "Owner", true);
    page->PageNode = owner;
  }
  // The full path is what the writers use as input name. The property is not checked for null, so
  // n must be a declared number.
  std::string Path(int32_t n) const { return owner->PropertyNode(n)->FullPath(); }
  TNod* owner = nullptr;
};

TEST_F(EditorsTest, SecondsInputCallsTheConverterWithItsOwnId) {
  page->WriteSecondsInput(":a.Delay", "90");
  const std::string first = Out();
  // Cuts out the generated id with its trailing underscore. If id=" starts at p and the underscore
  // lies at q, the id starts at p + 4 and has q - p - 3 characters.
  const std::string id = first.substr(first.find("id=\"") + 4, first.find("_\"") - first.find("id=\"") - 3);
  // Generated ids start with a lower-case "vID", property ids with "VID_". Ids are case-sensitive,
  // so the two kinds cannot collide.
  EXPECT_EQ(id.substr(0, 3), "vID");
  EXPECT_NE(first.find("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td>"), std::string::npos);
  EXPECT_NE(first.find(" name=\":a.Delay\" value=\"90\" size=\"8\""), std::string::npos) << first;
  EXPECT_NE(first.find("></td><td>&nbsp;<img align=\"middle\" src=\"/WEB/LIB.gif-17599\" "
                       "Border=\"0\"  title=\"Seconds conversion help\" "
                       "style=\"cursor:pointer;position:relative;\" onclick=\"WFctTimeToSec(event, this," +
                       id + ",'/WEB/LIB.gif-13444','Conversion to seconds','d','h','min','s');\">"
                       "</td></tr></table>"),
            std::string::npos)
      << first;
  EXPECT_TRUE(page->Features & kFeatureTimeToSec);
  // A second editor on the page gets another id.
  page->WriteSecondsInput(":a.Other", "1");
  // The buffer was not cleared, so the second editor's text starts where the first one ended.
  const std::string second = Out().substr(first.size());
  EXPECT_EQ(second.find("id=\"" + id + "\""), std::string::npos);
  EXPECT_NE(second.find("id=\"vID"), std::string::npos);
}

TEST_F(EditorsTest, SecondsRowsShowTheEditorOrTheText) {
  owner->PropertyNode(kDelay)->SetLong(3600);
  // The read-only flag affects the two writers differently: the row still contains the input with
  // 3600, while the field shows the number as text without an input.
  page->CanEdit = false;
  page->WritePropSecondsRowId(0, kDelay);
  EXPECT_NE(Out().find("name=\"" + Path(kDelay) + "\" value=\"3600\""), std::string::npos);
  EXPECT_EQ(Out().rfind("<tr><td align=\"left\">", 0), 0u);
  ClearOut();
  page->WritePropSecondsField(0, kDelay, false);
  EXPECT_EQ(Out().find("<input"), std::string::npos);
  EXPECT_NE(Out().find("3600"), std::string::npos);
  ClearOut();
  page->WritePropSecondsRowId(0, 99);  // missing property: nothing
  EXPECT_EQ(Out(), "");
}

// A colour field: background of the colour, white text on a dark one.
TEST_F(EditorsTest, ColourFieldBackgroundAndContrast) {
  // The cases lie on both sides of the limit of 357: 3 * 128 = 384 keeps the normal text colour, 3
  // * 96 = 288 adds white. The value -1 stands for no colour.
  struct Case {
    int32_t colour;
    const char* css;
  } const cases[] = {
      {-1, ""},
      {0x808080, "background-color:#808080;"},
      {0x606060, "background-color:#606060;color:#FFFFFF;"},
  };
  for (const Case& c : cases) {
    ClearOut();
    owner->PropertyNode(kColour)->SetLong(c.colour);
    page->WriteColorPicker(kColour, "Fill", false, false, 2, false);
    const std::string out = Out();
    EXPECT_EQ(out.rfind("<td><span style=\"font-size:12px;font-weight:Bold;\"><nobr>"
                        "&nbsp;&nbsp;&nbsp;Fill&nbsp;</nobr></span></td><td>",
                        0),
              0u)
        << out;
    // No colour is shown as "---" in the input.
    const std::string value = c.colour < 0 ? "---" : ColorToText(c.colour);
    const std::string style = std::string(c.css);
    // With an empty style the whole style attribute is missing and the tag closes right after the
    // value, so the expected text differs in more than the CSS.
    EXPECT_NE(out.find("id=\"VID_1_\" name=\"" + Path(kColour) + "\" size=\"7\" value=\"" +
                       HtmlEscapeText(value) + "\"" +
                       (style.empty() ? std::string(">") : " style=\"" + style + "\">")),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("onclick=\"WColorPicker(this,VID_1_,'Choose your color',"
                       "'/WEB/LIB.gif-43532','bottom');\"></td>"),
              std::string::npos)
        << out;
  }
  // As text: "---" shows as it is, no background.
  ClearOut();
  owner->PropertyNode(kColourText)->SetText("---");
  page->WriteColorPicker(kColourText, "Fill", false, true, 0, true);
  EXPECT_NE(Out().find("value=\"---\">"), std::string::npos) << Out();
  // Missing property: not even the end of the row.
  ClearOut();
  page->WriteColorPicker(77, "Fill", false, true, 0, false);
  EXPECT_EQ(Out(), "");
  EXPECT_TRUE(page->Features & kFeatureColorPicker);
}

TEST_F(EditorsTest, ColourCellsOfANodeById) {
  TNod* prop = owner->PropertyNode(kColourText);
  // The writer searches by node id, so the property gets a known one. The number returns in the
  // element id as VID_4711_.
  prop->SetNodId(4711);
  prop->SetText("#102030");
  page->WriteColorPickerCells(4711, 1);
  // The channels of #102030 add up to 16 + 32 + 48 = 96, which is dark, so white text is expected.
  // Position 1 gives 'middle'.
  EXPECT_EQ(Out(), "<td>\r<input type=\"text\" id=\"VID_4711_\" name=\"" + Path(kColourText) +
                       "\" size=\"7\" value=\"#102030\" "
                       "style=\"background-color:#102030;color:#FFFFFF;\"></td><td>"
                       "<img align=\"middle\" src=\"/WEB/LIB.gif-17599\" Border=\"0\"  "
                       "title=\"Choose your color\" style=\"cursor:pointer;position:relative;\" "
                       "onclick=\"WColorPicker(this,VID_4711_,'Choose your color',"
                       "'/WEB/LIB.gif-43532','middle');\"></td>");
  ClearOut();
  page->WriteColorPickerCells(4712, 1);
  EXPECT_EQ(Out(), "");
}

TEST_F(EditorsTest, CoefficientsRowNeedsAllThreeProperties) {
  owner->PropertyNode(kA)->SetText("2,5");
  owner->PropertyNode(kB)->SetText("1");
  owner->PropertyNode(kX)->SetText("0|10|4|20");
  // Mode 1 and position 0 appear in the script call as 1 and 'top'.
  page->WriteCoefficientsRow(kA, kB, kX, 1, 0);
  const std::string out = Out();
  EXPECT_NE(out.find("Coefficients&nbsp;A"), std::string::npos);
  EXPECT_NE(out.find("id=\"VID_3\" name=\"" + Path(kA) + "\" value=\"2,5\" size=\"10\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<input type=hidden id=VID_5 name=\"" + Path(kX) +
                     "\" value=\"0|10|4|20\">"),
            std::string::npos);
  EXPECT_NE(out.find("title=\"Help with the coefficients calcul in f(x)=Ax+B\" "
                     "style=\"cursor:pointer;\" onclick=\"WFnctAff(this,'VID_5','VID_3','VID_4',"
                     "'/WEB/LIB.gif-26569','/WEB/LIB.gif-13444',1,'Calculation of F(x)','top');\">"),
            std::string::npos)
      << out;
  EXPECT_TRUE(page->Features & kFeatureFnctAff);
  ClearOut();
  // Property 98 does not exist. The other two do, yet no part of the row may be written.
  page->WriteCoefficientsRow(kA, 98, kX, 0, 0);
  EXPECT_EQ(Out(), "");
}

TEST_F(EditorsTest, DateInputValueAndCalendarCall) {
  // Zero is empty only on request and otherwise prints as the first day of 2000. In the last case
  // 86400 + 3661 seconds are one day, one hour, one minute and one second, giving 02/01/2000
  // 01:01:01 with the day in front.
  struct Case {
    int32_t time;
    bool empty_when_0;
    bool with_time;
    const char* size;
    const char* value;
  } const cases[] = {
      {0, true, true, "17", ""},
      {0, false, false, "9", "01/01/2000"},
      {86400 + 3661, false, true, "17", "02/01/2000 01:01:01"},
  };
  for (const Case& c : cases) {
    ClearOut();
    page->WriteDateInput("D", c.time, c.empty_when_0, c.with_time);
    // The complete output is compared, so a change in attribute order or spacing fails here too.
    EXPECT_EQ(Out(), std::string("<Div><input type=\"text\" size=\"") + c.size +
                         "\" name=\"D\" value=\"" + c.value +
                         "\" onfocus=\"WCalendar(this,13444);\" "
                         "onchange=\"WCalendarDoClose();\"></Div>");
  }
  EXPECT_TRUE(page->Features & kFeatureCalendar);
}

}  // namespace
