// The meter sites' pages through the HTTP dispatcher with real sessions:
// captions in French and English, "Select all" per type and option, the
// check boxes of the variables and the periods, and the contract pop-up;
// every change only on an installer's tokened post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Puts one TIC site and one PME-PMI meter into the resource tree, along with the user and session
// folders that the sessions of the page tests need.
class MeterTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // Comes before the base SetUp so that the classes are known by the time the tree is built.
    teleinfo_test::RegisterTeleinfoClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIECptEuridisTIC>(folder->CreateRessource(TNodRessIECptEuridisTIC::StaticClass(), nullptr));
    meter = NodCast<TNodRessIECptPmePmi>(folder->CreateRessource(TNodRessIECptPmePmi::StaticClass(), nullptr));
    // Gives ids to the nodes made above. Tests that make further nodes and then ask for their
    // pages call it again themselves.
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    // The language is global, so it is set back here, where it also happens after a test that
    // stopped halfway in English.
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIECptEuridisTIC* site = nullptr;
  TNodRessIECptPmePmi* meter = nullptr;
};

// Adds the page requests to the tree. The tests send a post and then look at the points themselves
// as well as at the answer.
class MeterPages : public ress_test::RessPagesFixture<MeterTree> {
 protected:
  // A post of check boxes, as the section's form sends them.
  static std::string Boxes(const std::string& fields) { return THTMLBuffer::ButtonKey(33) + "=1&" + fields; }
  // Accepts the text as it stands or in its escaped form, with each space as &nbsp; and each
  // apostrophe as &#39;, because the page may write either.
  bool Shows(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return HasText(id) || Has(text);
  }
  // Writes the two properties directly, without a post, which spares the tests the form of the
  // parameters page.
  void SetMeter(int type, int option) {
    TVODRecord rec;
    MakeValueLong(rec, type);
    site->SetProperty(kEuridisPropEKind, rec);
    MakeValueLong(rec, option);
    site->SetProperty(kEuridisPropOptTarif, rec);
  }
  // Collects the indices in ascending order, so a result can be compared with a plain list.
  std::vector<int> Points() {
    std::vector<int> out;
    for (int i = 0; i < MeterVariableCount(site->MeterTypeIndex()); ++i) {
      if (site->VariablePoint(i) != nullptr) out.push_back(i);
    }
    return out;
  }
};

TEST_F(MeterPages, EverySectionReadsInFrenchAndInEnglish) {
  // Type 1 with option 8 is what makes kTextTypeCBEMM and kTextOptHC appear on the page.
  SetMeter(1, 8);
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    // The sections asked for are 13 for the parameters, 39 for the variables, 40 for the periods
    // and 1043 for the contract pop-up.
    Get(admin, site, 13);
    for (uint32_t id : {kTextMeter, kTextMeterType, kTextTariffOption, kTextTypeCBEMM, kTextOptHC}) {
      EXPECT_TRUE(Shows(id)) << GetLangText(id);
    }
    for (uint32_t id : {kTextParameters, kTextLiveVariables}) EXPECT_TRUE(Shows(id)) << GetLangText(id);
    Get(admin, site, 39);
    for (uint32_t id : {kTextVariableList, kTextSelectAll, kTextUnselectAll}) EXPECT_TRUE(Shows(id)) << id;
    Get(admin, meter, 40);
    for (uint32_t id : {kTextPeriods, kTextPeriodHPH, kTextStoredVariables}) EXPECT_TRUE(Shows(id)) << GetLangText(id);
    Get(admin, meter, 1043);
    for (uint32_t id : {kTextChooseContract, kTextContract4}) EXPECT_TRUE(Shows(id)) << GetLangText(id);
  }
  // The PME-PMI meter shows no type row, and its option row is "Configuration".
  SetLanguage(kLangFrench);
  Get(admin, meter, 13);
  EXPECT_FALSE(Shows(kTextMeterType));
  EXPECT_TRUE(Shows(kTextConfiguration));
  // A viewer sees neither the parameters nor the variables.
  Get(viewer, site, 39);
  EXPECT_FALSE(Shows(kTextVariableList));
}

TEST_F(MeterPages, SelectAllMakesTheVariablesOfTypeAndOptionOnATokenedPost) {
  // The list made holds the exact indices expected. It stays empty for type 12, which is checked
  // by its number of points instead.
  struct Case {
    int type, option;
    std::vector<int> made;
  } cases[] = {
      {1, 8, {0, 1, 2, 4, 5, 15, 17, 18, 19, 20, 21, 22}},
      {1, 9, {0, 1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {0, 0, {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
              29, 30, 31}},
      {12, 10, {}},
  };
  const std::string all = THTMLBuffer::ButtonKey(31) + "=1";
  const std::string none = THTMLBuffer::ButtonKey(32) + "=1";
  for (const Case& c : cases) {
    SetMeter(c.type, c.option);
    // This post has a valid token, so only the viewer's missing rights can stop it; the next one
    // has the rights and lacks the token.
    Post(viewer, site, 39, WithToken(viewer, all));
    EXPECT_TRUE(Points().empty());
    Post(admin, site, 39, all);  // no token
    EXPECT_TRUE(Points().empty());
    Post(admin, site, 39, WithToken(admin, all));
    ASSERT_FALSE(Points().empty()) << answer;
    if (c.type == 12) {
      EXPECT_EQ(Points().size(), 43u);  // option 10 leaves out the 18 injection values
    } else {
      EXPECT_EQ(Points(), c.made) << c.type << "/" << c.option;
    }
    // Also clears the site for the next case, whose type and option are set on a site without
    // points.
    Post(admin, site, 39, WithToken(admin, none));
    EXPECT_TRUE(Points().empty());
  }
}

TEST_F(MeterPages, CheckBoxesMakeAndDeleteOnePoint) {
  SetMeter(1, 0);
  // Variable 3 has no point yet, so its "0" also shows that unticking an absent one does no harm.
  Post(admin, site, 39, WithToken(admin, Boxes(FieldKey(17, 0) + "=1&" + FieldKey(3, 0) + "=0")));
  EXPECT_EQ(Points(), std::vector<int>{17});
  // A variable the option does not offer is not made.
  Post(admin, site, 39, WithToken(admin, Boxes(FieldKey(4, 0) + "=1")));
  EXPECT_EQ(Points(), std::vector<int>{17});
  // Only the box that is sent counts; variables left out of a post keep their points.
  Post(admin, site, 39, WithToken(admin, Boxes(FieldKey(17, 0) + "=0")));
  EXPECT_TRUE(Points().empty());
  // With points the type and option are shown, not offered.
  Post(admin, site, 39, WithToken(admin, Boxes(FieldKey(0, 0) + "=1")));
  Get(admin, site, 13);
  EXPECT_TRUE(Shows(kTextTypeCBEMM));
  EXPECT_FALSE(Has("<select"));
}

TEST_F(MeterPages, TheContractPopUpMakesThePeriodsAndReloadsTheCaller) {
  // Periods 1 to 3 are made first so that the contract has something to replace: after contract 4
  // they are gone, and 6, 7, 9 and 10 remain.
  Post(admin, meter, 40, WithToken(admin, Boxes(FieldKey(1, 0) + "=1&" + FieldKey(2, 0) + "=1&" + FieldKey(3, 0) + "=1")));
  EXPECT_NE(meter->PeriodResource(1), nullptr);
  Post(admin, meter, 1043, WithToken(admin, THTMLBuffer::ButtonKey(34) + "=1&" + FieldKey(0, 1) + "=4"));
  EXPECT_TRUE(Has("VUMO.H.reload(parent);")) << answer;
  std::vector<int> periods;
  for (int p = 1; p <= 12; ++p) {
    if (meter->PeriodResource(p) != nullptr) periods.push_back(p);
  }
  EXPECT_EQ(periods, (std::vector<int>{6, 7, 9, 10}));
  // A viewer's post changes nothing.
  Post(viewer, meter, 1043, WithToken(viewer, THTMLBuffer::ButtonKey(34) + "=1&" + FieldKey(0, 1) + "=0"));
  // Contract 0 would have removed the folder, so its presence proves that the viewer's post was
  // ignored.
  EXPECT_NE(meter->PeriodFolder(), nullptr);
  Post(admin, meter, 1043, WithToken(admin, THTMLBuffer::ButtonKey(34) + "=1&" + FieldKey(0, 1) + "=0"));
  EXPECT_EQ(meter->PeriodFolder(), nullptr);
}

TEST_F(MeterPages, APointShowsTheMeterVariableItReads) {
  SetMeter(0, 0);
  // False means do not remove, so this call makes the point.
  site->SetVariableSelected(1, false);  // JAUNE, the tariff post: field 5
  TNodRessImportExport_* point = site->VariablePoint(1);
  ASSERT_NE(point, nullptr);
  root->AssignMissingIDs();
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Get(admin, point, 13);
    EXPECT_TRUE(Shows(kTextMeterVariable)) << GetLangText(kTextMeterVariable);
    EXPECT_TRUE(Shows(kTextLabelRow)) << GetLangText(kTextLabelRow);
    EXPECT_TRUE(Has(":&nbsp;Offset&nbsp;=&nbsp;4&nbsp;&nbsp;Octet&nbsp;=&nbsp;1") || Has(": Offset = 4  Octet = 1"))
        << answer;
    EXPECT_TRUE(Has(":&nbsp;JAUNE") || Has(": JAUNE"));
  }
}

TEST_F(MeterPages, TariffPeriodsShowTheirStatusAndTheirTags) {
  meter->SetTariffPeriod(2, false);
  TNodRessPTarifaire* hph = meter->PeriodResource(2);
  ASSERT_NE(hph, nullptr);
  root->AssignMissingIDs();
  TVODRecord tmpl;
  // Uses one energy tag and the activity tag, enough to see both kinds replaced in the status.
  MakeValueString(tmpl, "^1 (^8)");
  hph->SetProperty(kPeriodPropKeyStrEtat, tmpl);
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    Get(admin, hph, 38);
    for (uint32_t id : {kTextTagWhIn, kTextTagPower, kTextTagActivity}) EXPECT_TRUE(Shows(id)) << GetLangText(id);
    // Option 10: no produced energies among the tags.
    EXPECT_FALSE(Shows(kTextTagWhOut));
    Get(admin, hph, 10);
    // ^1 becomes 0 for a period without readings and ^8 the inactive text. The second form only
    // checks the start, so the text has a check of its own below.
    EXPECT_TRUE(Has(std::string("0 (") + std::string(GetLangText(kTextPeriodInactive)) + ")") ||
                Has("0&nbsp;(")) << GetLangText(kTextPeriodInactive);
    EXPECT_TRUE(Shows(kTextPeriodInactive));
  }
  TVODRecord rec;
  // Option 11 brings in the tags of produced energy, which were absent under option 10 for the
  // same period.
  MakeValueLong(rec, 11);
  meter->SetProperty(kEuridisPropOptTarif, rec);
  SetLanguage(kLangFrench);
  Get(admin, hph, 38);
  EXPECT_TRUE(Shows(kTextTagWhOut));
}

}  // namespace
