// The energies wanted in the multi-energy dashboard's structure editor:
// each choice adds or removes its named field in the working copy (gas
// after water, the electricity at the end), a change holds back the rest
// of the page's post, and the confirmed structure gives the dashboard its
// charts and settings. Through the resource page with real sessions: the
// block in both languages, and only an installer's tokened post changes.
#include "energy/dashboards/multi_energy_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "energy/dashboards/energy_dashboards_subsystem.h"
#include "energy/dashboards/multi_energy_dashboard.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages.h"
#include "services/codes/vum_code.h"
#include "services/records/field_editor.h"
#include "services/records/records_test_fixture.h"
#include "services/records/vca_ress_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

std::string Names(const TVCAFieldTable& t) {
  std::string out;
  for (int n = 4; n <= t.Count; ++n) out += (out.empty() ? "" : ",") + t.Field(n).Name;
  return out;
}

std::string Key(uint16_t part) { return FieldKey(part, kTDBMEKeyEnergies); }

class MultiEnergyEditor : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    RegisterEnergyDashboardsClasses();
    board = NodCast<TNodRessTDB_ME>(folder->CreateRessource(TNodRessTDB_ME::StaticClass(), nullptr));
    ASSERT_NE(board, nullptr);
    Seconds(1);
    table = NodCast<TNodVCA_TDB_ME>(board->Table());
    ASSERT_NE(table, nullptr) << "the dashboard's table offers the energies";
  }
  void SetFields(const std::vector<const char*>& names) {
    TVCAFieldTable t = table->FieldTable();
    const TVCAField model = t.Field(4);
    t.Count = 3;
    for (const char* name : names) {
      t.Field(++t.Count) = model;
      t.Field(t.Count).Name = name;
    }
    table->ApplyEditedTable(t);
    board->UpdateVCAInputs();
  }
  // The editor as a user of that level sees it; the block reads the
  // working copy.
  std::string Show(uint8_t level = 3) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = level;
    table->HtmlExtraSettings(page);
    return std::string(page.View());
  }
  // A post of the editor page (fields "a=b&c=d") as its page hands it on.
  // With the field selected in the editor (0: none).
  void Post(std::string_view fields, uint8_t level = 3, int selected = 0) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = level;
    if (selected != 0) page.SetQueryParamInt("vsVCAFieldID", selected);
    page.Method = kHttpPost;
    page.PostValid = true;
    page.WriteMarkup(fields);
    table->ApplyEditorPost(page);
  }
  std::string Working() const {
    return table->WorkingCopy() != nullptr ? Names(table->WorkingCopy()->Table) : "(none)";
  }
  std::string Render() {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = 3;
    board->RenderDashboard(page);
    return std::string(page.View());
  }

  TNodRessTDB_ME* board = nullptr;
  TNodVCA_TDB_ME* table = nullptr;
};

TEST_F(MultiEnergyEditor, EachChoiceAddsOrRemovesItsFields) {
  struct Case {
    std::vector<const char*> fields;
    uint16_t part;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      // Water after the fixed fields, gas after water (or in its place).
      {{"Gas", "Elec"}, kTDBMEKeyWater, "1", "Water,Gas,Elec"},
      {{"Water", "Elec"}, kTDBMEKeyGas, "1", "Water,Gas,Elec"},
      {{"Elec"}, kTDBMEKeyGas, "1", "Gas,Elec"},
      {{"Water", "Gas", "Elec"}, kTDBMEKeyWater, "0", "Gas,Elec"},
      {{"Water", "Gas"}, kTDBMEKeyGas, "0", "Water"},
      // Electricity at the end: one meter, or peak and off-peak hours.
      {{"Water", "Elec"}, kTDBMEKeyElec, "2", "Water,ElecOnPeak,ElecOffPeak"},
      {{"ElecOnPeak", "ElecOffPeak", "Water"}, kTDBMEKeyElec, "1", "Water,Elec"},
      {{"Gas"}, kTDBMEKeyElec, "1", "Gas,Elec"},
      {{"Water", "ElecOnPeak", "ElecOffPeak"}, kTDBMEKeyElec, "0", "Water"},
      // What the table already has changes nothing.
      {{"Water", "Elec"}, kTDBMEKeyWater, "1", "Water,Elec"},
      {{"Water", "Elec"}, kTDBMEKeyElec, "1", "Water,Elec"},
      // Only the three choices of the select.
      {{"Water", "Elec"}, kTDBMEKeyElec, "7", "Water,Elec"},
      {{"Water", "Elec"}, kTDBMEKeyElec, "-1", "Water,Elec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " on key " + std::to_string(c.part));
    table->DropWorkingCopy();
    SetFields(c.fields);
    Show();
    Post(Key(c.part) + "=" + c.value);
    EXPECT_EQ(Working(), c.after);
    EXPECT_EQ(table->ExtraPostHolds(), Working() != Names(table->FieldTable()));
  }
  // The added fields carry the energy's unit and caption; kind and
  // material stay.
  SetFields({"Gas"});
  table->DropWorkingCopy();
  Show();
  Post(Key(kTDBMEKeyWater) + "=1");
  const TVCAField& water = table->WorkingCopy()->Table.Field(4);
  EXPECT_EQ(water.Name, "Water");
  EXPECT_EQ(water.Caption, std::string(GetLangText(1873)));
  EXPECT_EQ(water.Unit, uint32_t(VumEncode(1, 0, 43, 1, false)));
  EXPECT_EQ(water.Options, 6u);
  EXPECT_EQ(water.Kind, kVCAKindDouble);
}

TEST_F(MultiEnergyEditor, PeakHoursConfirmedGiveOneChartWithTwoSeries) {
  SetFields({"Water", "Elec"});
  EXPECT_NE(Show().find("<option value=\"1\" selected>"), std::string::npos);
  Post(Key(kTDBMEKeyElec) + "=2");
  EXPECT_EQ(Names(table->FieldTable()), "Water,Elec") << "the table waits for the confirmation";
  // The editor shown again reads the choice from the working copy.
  EXPECT_NE(Show().find("<option value=\"2\" selected>"), std::string::npos);
  ASSERT_TRUE(table->ConfirmWorkingCopy());
  board->UpdateVCAInputs();
  EXPECT_EQ(Names(table->FieldTable()), "Water,ElecOnPeak,ElecOffPeak");
  EXPECT_EQ(board->Field(kTDBElec), 0);
  EXPECT_EQ(board->Field(kTDBElecOnPeak), 5);
  EXPECT_EQ(board->Field(kTDBElecOffPeak), 6);
  const std::string out = Render();
  EXPECT_NE(out.find("id=\"Graph2\""), std::string::npos);
  EXPECT_EQ(out.find("id=\"Graph3\""), std::string::npos) << "water, and electricity";
  EXPECT_NE(out.find("ColorElecOff"), std::string::npos) << "the off-peak series on the second";
}

TEST_F(MultiEnergyEditor, WaterOffTakesItsFieldAndThenItsSettings) {
  SetFields({"Water", "Gas", "Elec"});
  ASSERT_NE(board->PropertyNode(kTDBMEPropFirstColour + kTDBWater), nullptr);
  ASSERT_NE(board->PropertyNode(kTDBMEPropFirstMNV + kTDBWater), nullptr);
  Show();
  Post(Key(kTDBMEKeyWater) + "=0");
  EXPECT_EQ(Working(), "Gas,Elec");
  ASSERT_TRUE(table->ConfirmWorkingCopy());
  board->UpdateVCAInputs();
  EXPECT_EQ(board->Field(kTDBWater), 0);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstColour + kTDBWater), nullptr);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstMNV + kTDBWater), nullptr);
  EXPECT_NE(board->PropertyNode(kTDBMEPropFirstColour + kTDBGas), nullptr);
  EXPECT_EQ(board->Field(kTDBGas), 4);
}

// Once the block moved fields, the grid buttons and the panel's values of
// the same post would land on other fields: they wait, and so do the
// add, cancel and confirm actions, until the editor is shown again.
TEST_F(MultiEnergyEditor, AChangeHoldsBackTheRestOfThePost) {
  SetFields({"Water", "Gas", "Elec"});
  Show();
  // Field 5 (Gas) selected; water off moves it to field 4.
  Post(Key(kTDBMEKeyWater) + "=0&" + Key(kTDBMEKeyGas) + "=1&UP=5&" + FieldKey(0, 5) + "=Renamed",
       3, 5);
  const TVCAFieldTable& w = table->WorkingCopy()->Table;
  EXPECT_EQ(Names(w), "Gas,Elec");
  EXPECT_NE(w.Field(4).Caption, "Renamed");
  EXPECT_NE(w.Field(5).Caption, "Renamed");
  EXPECT_TRUE(table->ExtraPostHolds());
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  for (int action : {4, 6}) table->HandleFormPost(page, action, {});
  EXPECT_EQ(Names(table->WorkingCopy()->Table), "Gas,Elec") << "no field added";
  EXPECT_EQ(Names(table->FieldTable()), "Water,Gas,Elec") << "not confirmed";
  // Shown again: the same post's values now apply.
  Show();
  EXPECT_FALSE(table->ExtraPostHolds());
  Post(Key(kTDBMEKeyWater) + "=0&" + Key(kTDBMEKeyGas) + "=1&UP=5&" + FieldKey(0, 5) + "=Renamed",
       3, 5);
  EXPECT_EQ(Names(table->WorkingCopy()->Table), "Elec,Gas");
  EXPECT_EQ(table->WorkingCopy()->Table.Field(4).Caption, "Renamed");
}

// A page shown before the structure changed elsewhere posts the values it
// showed: they are compared with the working copy as it is now.
TEST_F(MultiEnergyEditor, AnOlderPageIsComparedWithTheWorkingCopy) {
  SetFields({"Water", "Gas", "Elec"});
  Show();
  table->DropWorkingCopy();
  SetFields({"Gas", "Elec"});
  Post(Key(kTDBMEKeyWater) + "=0&" + Key(kTDBMEKeyElec) + "=1&UP=5", 3, 5);
  EXPECT_FALSE(table->ExtraPostHolds()) << "nothing of the block changed";
  EXPECT_EQ(Working(), "Elec,Gas") << "so the grid's button applies";
}

TEST_F(MultiEnergyEditor, BelowTheInstallersLevelNothingShowsOrChanges) {
  SetFields({"Water", "Elec"});
  EXPECT_EQ(Show(2), "");
  Post(Key(kTDBMEKeyWater) + "=0", 2);
  EXPECT_FALSE(table->ExtraPostHolds());
  if (table->WorkingCopy() != nullptr) EXPECT_EQ(Working(), "Water,Elec");
}

// ---- The resource page --------------------------------------------------------

class EditorPagesTree : public records_test::RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    RegisterEnergyDashboardsClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

class MultiEnergyEditorPage : public session_test::DispatchFixture<EditorPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterRessPages();
    InstallVCARessPages();
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    board = NodCast<TNodRessTDB_ME>(folder->CreateRessource(TNodRessTDB_ME::StaticClass(), nullptr));
    ASSERT_NE(board, nullptr);
    SetText(board, kRessPropTitle, "Ecole");
    Seconds(1);
    table = NodCast<TNodVCA_TDB_ME>(board->Table());
    ASSERT_NE(table, nullptr);
    root->AssignMissingIDs();
    OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }
  std::string Editor() const { return board->WebPath() + "-" + std::to_string(kRessSecFlowOther); }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  static std::string AsWritten(uint32_t id) {
    THTMLBuffer page;
    page.WriteText(GetLangText(id));
    return std::string(page.View());
  }

  TNodRessTDB_ME* board = nullptr;
  TNodVCA_TDB_ME* table = nullptr;
};

TEST_F(MultiEnergyEditorPage, TheBlockInBothLanguages) {
  for (uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(int(lang));
    ASSERT_EQ(Dispatch(admin, kHttpGet, Editor(), {}, {}), 200);
    for (uint32_t id : {134396u, 1873u, 2006u, 1931u, 2285u, 414359u, 414390u})
      EXPECT_TRUE(Has(AsWritten(id))) << id << " " << GetLangText(id);
    EXPECT_TRUE(Has(AsWritten(414171)));
    // The catalogue: water and gas ticked, one electricity meter.
    EXPECT_TRUE(Has("name=\"" + Key(kTDBMEKeyWater) + "\" value=\"1\" checked"));
    EXPECT_TRUE(Has("name=\"" + Key(kTDBMEKeyGas) + "\" value=\"1\" checked"));
    EXPECT_TRUE(Has("<option value=\"1\" selected>"));
    // The block comes before the grid.
    EXPECT_LT(answer.find(Key(kTDBMEKeyWater)), answer.find("#C4D6F1"));
  }
  SetLanguage(kLangFrench);
  ASSERT_EQ(Dispatch(viewer, kHttpGet, Editor(), {}, {}), 200);
  EXPECT_FALSE(Has(Key(kTDBMEKeyWater))) << "not below the installer's level";
}

TEST_F(MultiEnergyEditorPage, OnlyAnInstallersTokenedPostChangesAndConfirms) {
  ASSERT_EQ(Names(table->FieldTable()), "Water,Gas,Elec");
  ExpectOnlyTokenedPostApplies(Editor(), Key(kTDBMEKeyWater) + "=0", [&] {
    return table->WorkingCopy() != nullptr &&
           !VCAFieldTableHas(table->WorkingCopy()->Table, "Water");
  });
  // The answer is the editor again, without water.
  EXPECT_TRUE(Has("name=\"" + Key(kTDBMEKeyWater) + "\" value=\"0\" checked"));
  // The editor's confirmation applies the working copy.
  ASSERT_EQ(SendCommand(viewer, kHttpPost, true, Editor(), Key(kTDBMEKeyWater) + "=0&BP_6=1"),
            200);
  EXPECT_EQ(Names(table->FieldTable()), "Water,Gas,Elec");
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Editor(), Key(kTDBMEKeyWater) + "=0&BP_6=1"),
            200);
  EXPECT_EQ(Names(table->FieldTable()), "Gas,Elec");
  board->UpdateVCAInputs();
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstColour + kTDBWater), nullptr);
  EXPECT_EQ(board->PropertyNode(kTDBMEPropFirstMNV + kTDBWater), nullptr);
}

}  // namespace
