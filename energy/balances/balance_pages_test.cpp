// The balance's page through the HTTP dispatcher with real sessions: the
// installers' tabs, the columns' kinds set by a tokened post of an
// installer only, the period shown on "Status" chosen by any viewer, and
// the last table drawn under it.
#include <gtest/gtest.h>

#include <string>

#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/energy_balances_subsystem.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_text.h"

namespace {

// Builds the tree the page tests run on: user and session folders for real logins, and one balance
// with its default settings.
class BilanTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    // The balance's classes are registered before CreateRessource is asked for one.
    RegisterEnergyBalancesClasses();
    // The tests compare English captions such as "Column 02", so the language is fixed before the
    // nodes are made.
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    bilan = NodCast<TNodRessBilan>(folder->CreateRessource(TNodRessBilan::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    // The language is global, so it is put back for the tests that run after this one.
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessBilan* bilan = nullptr;
};

class BilanPages : public ress_test::RessPagesFixture<BilanTree> {
 protected:
  // Gives a property's path encoded for use as a field name in a post body.
  std::string Field(int32_t index) const {
    return QueryEncodeValue(bilan->PropertyNode(index)->FullPath());
  }
};

// Checks the installer's sections in both languages, then that a viewer gets neither the tabs nor
// the content.
TEST_F(BilanPages, InstallersGetTheSettingsTabsInBothLanguages) {
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, bilan, kBilanSecParameters), 200);
    // 177701, the day start, is written only while a period is on, so this also shows that a new
    // balance has one on by default.
    for (uint32_t id : {179101u, 23489u, 177001u, 178601u, 177701u}) EXPECT_TRUE(HasText(id)) << id;
    ASSERT_EQ(Get(admin, bilan, kBilanSecTable), 200);
    EXPECT_EQ(Count("name=\"" + bilan->PropertyNode(kBilanPropKindFirst)->FullPath() + "\""), 1u);
  }
  SetLanguage(kLangEnglish);
  ASSERT_EQ(Get(admin, bilan, kBilanSecTable), 200);
  // Each column's drop-down lists the average once, so the count equals the number of columns.
  EXPECT_EQ(Count(">Input&nbsp;average<"), size_t(kBilanColumns)) << answer;
  SetLanguage(kLangEnglish);
  ASSERT_EQ(Get(viewer, bilan, kRessSecStatus), 200);
  EXPECT_FALSE(HasText(177001)) << "no settings tab for a viewer";
  // Asking for the section directly still answers 200, but the level test in HtmlPageSection
  // leaves the settings out.
  ASSERT_EQ(Get(viewer, bilan, kBilanSecParameters), 200);
  EXPECT_FALSE(HasText(177001));
}

// The refused posts come before the accepted one, so a column still without a pin proves each
// refusal.
TEST_F(BilanPages, OnlyAnInstallersTokenedPostSetsAColumnsKind) {
  // The second kind property belongs to column 2, and 86 is the absolute input.
  const std::string body = Field(kBilanPropKindFirst + 1) + "=86&BP_12=1";
  Post(viewer, bilan, kBilanSecTable, WithToken(viewer, body));
  EXPECT_EQ(bilan->ColumnPin(2), nullptr) << "viewer";
  Post(admin, bilan, kBilanSecTable, body);
  EXPECT_EQ(bilan->ColumnPin(2), nullptr) << "no token";
  Post(admin, bilan, kBilanSecTable, WithToken(admin, body));
  ASSERT_NE(bilan->ColumnPin(2), nullptr);
  // Comparing the addresses checks that the pin has exactly this class and not merely a related
  // one.
  EXPECT_EQ(&bilan->ColumnPin(2)->Class(), &TNodPropIOInBilanAbsolute::StaticClass());
  // The column is offered on "Columns" with its settings.
  bilan->SetChildLong(kBilanPropConfig, 2);
  ASSERT_EQ(Get(admin, bilan, kBilanSecColumns), 200);
  EXPECT_TRUE(Has("Column&nbsp;02")) << answer;
  EXPECT_TRUE(Has(bilan->ColumnPin(2)->PropertyNode(kBilanPinLibelle)->FullPath()));
}

// Follows the day table from the "Status" choice to its own page and its CSV form, then clears the
// choice.
TEST_F(BilanPages, AViewerChoosesThePeriodShownAndSeesItsLastTable) {
  // Gives the first column an input, then lets time run so that the day table exists when the page
  // is read.
  Set(bilan, kBilanPropKindFirst, kBilanInputAbsolute);
  Seconds(3);
  ASSERT_EQ(Get(viewer, bilan, kRessSecStatus), 200);
  const std::string day = bilan->Engine().LastCaption(kBilanDay);
  ASSERT_FALSE(day.empty());
  EXPECT_TRUE(Has(HtmlEscapeText(day))) << answer;
  // The day table under the choice, as a grid: its first row's time stamp.
  TNodBilan* last_node = bilan->LastTableNode(kBilanDay);
  ASSERT_NE(last_node, nullptr);
  const TBilanTable* last = &last_node->Table();
  ASSERT_NE(last, nullptr);
  // The time of the first shown row appears in the grid, so finding it shows the table was drawn
  // and not just named in the drop-down.
  const std::string first_row = FormatSecs(last->RowTime(last->FirstShownRow()), 1);
  EXPECT_TRUE(Has(HtmlEscapeText(first_row))) << first_row << answer;
  EXPECT_EQ(bilan->ValueText(), day);
  // The table's own page opens from there, and gives its text forms.
  TNodBilan* table = bilan->LastTableNode(kBilanDay);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(Has(JSEscapeUrl(table->WebPath() + "-1"))) << answer;
  ASSERT_EQ(Get(viewer, table, 1), 200);
  EXPECT_TRUE(Has("class=\"bilan\""));
  EXPECT_TRUE(HasText(303893));
  ASSERT_EQ(Post(viewer, table, 1, WithToken(viewer, "BP_26=1")), 200);
  // The title line begins with a separator because the cell above the row times is empty.
  EXPECT_EQ(answer.substr(0, 1), ";") << "the CSV form, its titles first: " << answer;
  // 0 is the "---" choice, sent with the field key WriteStatusSection gives its select.
  const std::string none = FieldKey(1, 1) + "=0";
  Post(viewer, bilan, kRessSecStatus, none);
  // The state is still 1, the day, which no post in this test has chosen: it is the starting
  // value.
  EXPECT_EQ(bilan->State(), 1) << "no token";
  Post(viewer, bilan, kRessSecStatus, WithToken(viewer, none));
  // With the choice cleared, the value text is empty and the grid must be gone from the page as
  // well.
  EXPECT_EQ(bilan->State(), 0);
  EXPECT_EQ(bilan->ValueText(), "");
  ASSERT_EQ(Get(viewer, bilan, kRessSecStatus), 200);
  EXPECT_FALSE(Has(HtmlEscapeText(first_row))) << "no table shown";
}

// The archive: the chosen period's tables as a grid with its view cell;
// the delete cell only for installers.
TEST_F(BilanPages, TheArchiveListsThePeriodsTablesWithDeleteForInstallers) {
  Set(bilan, kBilanPropKindFirst, kBilanInputAbsolute);
  Seconds(3);
  TNodBilan* table = bilan->LastTableNode(kBilanDay);
  ASSERT_NE(table, nullptr);
  // Value 1 stands for period 0, the day, in the "Archives" field.
  const std::string day = FieldKey(2, 1) + "=1";
  // Both users post their own choice first, since choosing the period is open to viewers.
  for (uint32_t who : {viewer, admin}) {
    Post(who, bilan, kRessSecExtra1, WithToken(who, day));
    ASSERT_EQ(Get(who, bilan, kRessSecExtra1), 200);
    table->Table().SetName(table->GetName().Str());
    EXPECT_TRUE(Has(table->Table().DisplayName())) << answer;
    EXPECT_TRUE(Has(JSEscapeUrl(table->WebPath() + "-1"))) << "the view cell";
    // One comparison covers both cases: the delete cell must be there for the administrator and
    // absent for the viewer.
    EXPECT_EQ(Has("KillConf"), who == admin) << "the delete cell, for installers only";
  }
}

}  // namespace
