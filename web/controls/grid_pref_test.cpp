// The grid preference property: its value text both ways, the editor's post
// (refused without the right to edit), the editor's sections and page, and
// its class description.
#include "web/controls/grid_pref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/core/class_registry.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

// A catalogue of 25 columns: keys "k1".."k24", captions from a few
// dictionary texts; column 25 has no key.
class TPrefFixturePref : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TPrefFixturePref)

 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPref::Describe(d); }
  // The base handles the action first, and the set-up then runs only on create. A new property
  // therefore already holds column 18 in place 1, column 13 in place 2 and the small text flag,
  // which is the value text "S;|k18|k13|".
  void Action(int action) override {
    TNodPropGridPref::Action(action);
    if (action != kActCreate) return;
    // One more than the last column with a key, so that column 25 lies inside the catalogue but
    // can be neither saved nor offered.
    SetPrefCatalogue(25);
    // Fewer than kMaxPlaces, so that place 23 exists in the array without being in use.
    SetPrefSlots(22);
    SetPrefColumn(1, 18);
    SetPrefColumn(2, 13);
    SetSmallText(true);
  }
  std::string PrefColumnKey(int n) const override {
    if (n == 1) return "cDateOrg";
    if (n == 2) return "cCaption";
    return n >= 3 && n <= 24 ? "k" + std::to_string(n) : std::string();
  }
  // Columns 3 to 24 share one caption, so the tests tell them apart by option value and not by
  // text.
  uint32_t PrefColumnCaption(int n) const override {
    switch (n) {
      case 1: return 91259;  // "Small"
      case 2: return 91294;  // "Bold"
      default: return n >= 3 && n <= 24 ? 23449 : 0;  // "Column"
    }
  }

 protected:
  TPrefFixturePref() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPrefFixturePref, TNodPropGridPref)

class GridPrefTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    SetWebSessionStore(&store);
    pref = NodCast<TNodPropGridPref>(
        folder->AddChild(TPrefFixturePref::StaticClass(), "Pref", false));
    ASSERT_NE(pref, nullptr);
  }
  // Column numbers in place order with empty places skipped: the result shows the order of the
  // choices, not the place each one stands in.
  std::vector<int> Places() const {
    std::vector<int> places;
    for (int i = 1; i <= pref->PrefSlots(); ++i)
      if (pref->PrefColumn(i)) places.push_back(pref->PrefColumn(i));
    return places;
  }
  void TearDown() override {
    // The store is a member of the fixture and goes away with it, so the pointer to it must be
    // taken back first.
    SetWebSessionStore(nullptr);
    PageFixture::TearDown();
  }
  // The editor's form as the browser posts it: in the session, with its token.
  void Post(std::string_view body, bool can_edit, uint8_t level, uint8_t method = kHttpPost) {
    // Tests post several times on one page; without the clearing an earlier body would stand in
    // front of the new one.
    page->TBuffer::Clear();
    page->WriteMarkup(std::string(body) + "&VTOK=" + page_test::kTestToken);
    page->SessionId = 7;
    page->PostValid = true;
    page->CanEdit = can_edit;
    page->UserLevel = level;
    page->Method = method;
  }
  TNodPropGridPref* pref = nullptr;
  page_test::TTokenStore store;
};

TEST_F(GridPrefTest, DefaultsAndValueText) {
  EXPECT_EQ(pref->ValueText(), "S;|k18|k13|");
  pref->SetBoldText(true);
  pref->SetSmallText(false);
  pref->SetPrefColumn(2, 0);
  // Place 2 is now empty and place 3 filled. The text closes the gap and gives "B;|k18|cDateOrg|",
  // so reading it back would move cDateOrg to place 2.
  pref->SetPrefColumn(3, 1);
  EXPECT_EQ(pref->ValueText(), "B;|k18|cDateOrg|");
  pref->SetPrefColumn(1, 0);
  pref->SetPrefColumn(3, 0);
  EXPECT_EQ(pref->ValueText(), "B;|");
}

TEST_F(GridPrefTest, ParsingValueTexts) {
  std::string many = "|";
  // These 22 keys fill the 22 places in use. The three added next are known as well but find no
  // place and are dropped.
  for (int i = 3; i <= 24; ++i) many += "k" + std::to_string(i) + "|";
  many += "cDateOrg|cCaption|k5|";  // 25 known keys in all
  // The rows cover flags in either order, a flag without its semicolon, an unknown flag, keys in
  // another letter case (written back as the catalogue spells them), repeated keys, empty and
  // unknown keys, and a last key without its closing bar. An empty back means the text is not
  // compared.
  struct Case {
    std::string text;
    bool small, bold;
    std::vector<int> places;
    std::string back;
  } cases[] = {
      {"", false, false, {}, "|"},
      {"B;S;|unknown|", true, true, {}, "S;B;|"},
      {"s;x;|CDATEORG|cCaption|", true, false, {1, 2}, "S;|cDateOrg|cCaption|"},
      {"S;|cDateOrg|cDateOrg|", true, false, {1, 1}, "S;|cDateOrg|cDateOrg|"},
      {"|k7||nothing|k8", false, false, {7, 8}, "|k7|k8|"},
      {"S;B", true, true, {}, "S;B;|"},
      {many, false, false,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One property parses every row, so each parse must replace the whole state. The first row, an
    // empty text, already has to clear the small flag and both default columns.
    pref->ParseValueText(c.text);
    EXPECT_EQ(pref->SmallText(), c.small);
    EXPECT_EQ(pref->BoldText(), c.bold);
    EXPECT_EQ(Places(), c.places);
    if (!c.back.empty()) {
      EXPECT_EQ(pref->ValueText(), c.back);
    }
  }
}

TEST_F(GridPrefTest, ValueRecordsBothWays) {
  TVODRecord rec;
  MakeValueString(rec, "B;|k9|cCaption|");
  EXPECT_TRUE(pref->SetValue(rec));
  TVODRecord out;
  ASSERT_TRUE(pref->GetValue(out));
  EXPECT_EQ(out.ValueType, kVtString);
  EXPECT_EQ(ValueAsText(out), "B;|k9|cCaption|");
  // The number reads as the text "12", which holds no flag and no known key. Bold and both columns
  // from the record before it are cleared, not kept.
  MakeValueLong(rec, 12);  // any record is read as its text
  EXPECT_TRUE(pref->SetValue(rec));
  EXPECT_EQ(pref->ValueText(), "|");
}

TEST_F(GridPrefTest, EditorPostAppliesFieldsForAnEditor) {
  // C_0001 fields carry the two text flags and C_0002 fields the column number for a place.
  Post("C_00010001=0&C_00010002=1&C_00020001=5&C_00020002=0&C_00020003=300&C_00020023=4&"
       "C_00030001=1&BP_12=",
       true, 4);
  // The answer is false although the fields were applied, so success shows only in the fields
  // themselves.
  EXPECT_FALSE(pref->HandlePost(*page));
  EXPECT_FALSE(pref->SmallText());
  EXPECT_TRUE(pref->BoldText());
  EXPECT_EQ(pref->PrefColumn(1), 5);
  EXPECT_EQ(pref->PrefColumn(2), 0);    // "---"
  // Places are stored in eight bits: unclamped, 300 would wrap to 44, a different column number.
  EXPECT_EQ(pref->PrefColumn(3), 255);  // clamped
  EXPECT_EQ(pref->PrefColumn(23), 0);   // beyond the places in use
  // A number without a key is left out of the text.
  EXPECT_EQ(pref->ValueText(), "B;|k5|");
}

TEST_F(GridPrefTest, EditorPostRefusedWithoutTheRightToEdit) {
  // The value text covers the flags and the columns, so one comparison shows that nothing was
  // changed.
  const std::string before = pref->ValueText();
  // Each row fails exactly one condition: the page's right, the user's level against the
  // property's, or the method.
  struct Case {
    const char* what;
    bool can_edit;
    uint8_t level;
    uint8_t method;
    int8_t edit_level;
  } cases[] = {
      {"no edit right on the page", false, 4, kHttpPost, -1},
      {"user below the property's edit level", true, 2, kHttpPost, 3},
      {"a GET", true, 4, kHttpGet, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pref->SetEditLevel(c.edit_level);
    Post("C_00010002=1&C_00020001=7", c.can_edit, c.level, c.method);
    EXPECT_FALSE(pref->HandlePost(*page));
    EXPECT_EQ(pref->ValueText(), before);
  }
  // The editor then shows the choices without editors.
  pref->SetEditLevel(-1);
  page->TBuffer::Clear();
  page->CanEdit = false;
  pref->WriteEditor(*page, false);
  EXPECT_NE(Out().find("<select name=\"C_00020001\" size=\"1\" disabled=\"true\" "),
            std::string::npos)
      << Out();
}

TEST_F(GridPrefTest, EditorSections) {
  // Reduced from 22 places, so that Column 3 is the last label written.
  pref->SetPrefSlots(3);
  pref->WriteEditor(*page, false);
  const std::string out = Out();
  const size_t style = out.find(">Text&nbsp;style</Font>");
  const size_t small = out.find("<nobr>Small</nobr>");
  const size_t bold = out.find("<nobr>Bold</nobr>");
  const size_t columns = out.find(">Columns</Font>");
  ASSERT_NE(style, std::string::npos);
  EXPECT_LT(style, small);
  EXPECT_LT(small, bold);
  EXPECT_LT(bold, columns);
  // Small is ticked, bold is not (its hidden twin posts 0).
  const size_t ticked = out.find("<input type=\"checkbox\" checked id=");
  EXPECT_LT(ticked, out.find("name=\"C_00010001\" value=\"1\""));
  // A browser sends nothing for an unticked box. Without the hidden 0, switching bold off would
  // never reach HandlePost.
  EXPECT_NE(out.find("name=\"C_00010002\" checked value=\"0\""), std::string::npos);
  EXPECT_NE(out.find("<select name=\"C_00020001\" size=\"1\" style=\"\"><option value=\"0\">---"
                     "</option>\r<option value=\"1\">Small</option>\r<option value=\"2\">Bold"
                     "</option>\r"),
            std::string::npos)
      << out;
  // Place 1 holds column 18; the catalogue offers 1..24.
  EXPECT_NE(out.find("<option value=\"18\" selected>Column</option>"), std::string::npos);
  EXPECT_NE(out.find("<option value=\"24\">"), std::string::npos);
  // Column 25 is within the catalogue size but has no key, so it is not offered.
  EXPECT_EQ(out.find("<option value=\"25\">"), std::string::npos);
  EXPECT_NE(out.find("Column&nbsp;3"), std::string::npos);
  EXPECT_EQ(out.find("Column&nbsp;4"), std::string::npos);

  ClearOut();
  // Bit 1 hides the text style section; the value 1 further down sets bit 0 and hides the columns
  // instead.
  pref->SetPrefHide(2);
  pref->WriteEditor(*page, true);
  const std::string two = Out();
  EXPECT_EQ(two.find("Text&nbsp;style"), std::string::npos);
  // Places 1 and 2 share a row; place 3 stands alone.
  EXPECT_NE(two.find("</td><td align=Right>"), std::string::npos);
  const size_t row1 = two.find("C_00020001");
  const size_t row2 = two.find("C_00020002");
  EXPECT_LT(row1, row2);
  // Searching from both places finds the same closing tag, so they stand in one row.
  EXPECT_EQ(two.find("</tr>", row1), two.find("</tr>", row2));
  ClearOut();
  pref->SetPrefHide(1);
  pref->WriteEditor(*page, false);
  EXPECT_EQ(Out().find("C_0002"), std::string::npos);
}

TEST_F(GridPrefTest, EditorPageAppliesThePostThenShowsTheChoice) {
  // The page must apply the post before it writes the editor: place 1 held column 18, and the same
  // answer already has to show option 2 selected.
  Post("C_00010001=0&C_00020001=2&BP_12=", true, 4);
  page->Arg = 0;
  pref->HtmlPage(*page);
  const std::string answer = Finish();
  EXPECT_NE(answer.find("Table&nbsp;set-up"), std::string::npos);
  EXPECT_NE(answer.find("<option value=\"2\" selected>Bold</option>"), std::string::npos);
  EXPECT_FALSE(pref->SmallText());
}

TEST_F(GridPrefTest, ClassDescriptionAndRegistration) {
  const TNodDescriptor& d = TNodPropGridPref::StaticClass().Descriptor();
  EXPECT_EQ(d.ValueType, kVtString);
  EXPECT_EQ(d.ClassId, 85);
  EXPECT_EQ(d.Icon, 162420u);
  EXPECT_EQ(d.Label, 91092u);
  RegisterWebControlsClasses();
  EXPECT_EQ(&NodClassByID(85), &TNodPropGridPref::StaticClass());
  // The fixture class hands Describe on to the base, so its nodes answer 85 too, while the
  // registry holds the base class under that id.
  EXPECT_EQ(pref->ClassID(), 85);
}

}  // namespace
