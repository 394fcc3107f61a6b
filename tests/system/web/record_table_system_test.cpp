// A resource's record table on its configuration page, with curl against the
// station program: the structure downloads as a text file, an uploaded
// structure replaces it only with the session's token, a file that is no
// structure leaves it as it was, and the field report lists the fields. The
// tag row of an analog point shows its unit with the code's parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "saved_tree_edit.h"
#include "services/codes/vum_code.h"
#include "services/records/flow_resource.h"
#include "station_process.h"

namespace {

using namespace station_system;

class RecordTableSystem : public TSharedStationHttpTest<RecordTableSystem> {
 public:
  static constexpr std::string_view kIdentity = "VCATEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      if (folder == nullptr) return false;
      TNod* meter = folder->AddChild(TNodRessAnalog::StaticClass(), "Meter", true);
      TNod* flow = folder->AddChild(TNodRessVCA::StaticClass(), "Flow", true);
      if (meter == nullptr || flow == nullptr) return false;
      // Cumulated kWh of electricity.
      meter->PropertyNode(kAnaPropValue)->SetUnitCode(VumEncode(1, 0, 105, 10, false));
      return true;
    });
  }

 protected:
  static std::string Page(const std::string& prefix, std::string_view path) {
    return Curl(Url(prefix + std::string(path)));
  }
};

TEST_F(RecordTableSystem, StructureDownloadUploadAndFieldReport) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());

  // The structure page offers the import frame; the download is the text.
  std::string page = Page(prefix, "/brix/RESS/Flow-14");
  ASSERT_NE(page.find("Flow-29"), std::string::npos) << page.substr(0, 4000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());
  const std::string original = Page(prefix, "/brix/RESS/Flow-28");
  ASSERT_EQ(original.rfind("LABEL\tKIND\t", 0), 0u) << original.substr(0, 300);
  EXPECT_EQ(original.find("#Temp"), std::string::npos);

  // The frame's form posts the file to its own section, which then sends
  // the window back to the structure.
  const std::string form = Page(prefix, "/brix/RESS/Flow-29");
  EXPECT_NE(form.find("name=\"UpLoad\""), std::string::npos) << form.substr(0, 2000);
  EXPECT_NE(form.find("/brix/RESS/Flow-29"), std::string::npos);

  const std::string file = dir_->Dir() + "/structure.txt";
  std::ofstream(file, std::ios::binary)
      << original << "#Temp\tDouble\tBoiler temperature\t0\t0\t0\t\t\t\t\r"
      << "#Burner\tBoolean\tBurner on\t0\t0\t0\t\t\t\t\r";
  const std::string upload = "-L -F 'UpLoad=@" + file + ";filename=structure.txt' -F 'BP_4=Import' ";
  Curl(upload + Url(prefix + "/brix/RESS/Flow-29"));
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28"), original) << "no token, no change";

  Curl(upload + "-F 'VTOK=" + token + "' " + Url(prefix + "/brix/RESS/Flow-29"));
  page = Page(prefix, "/brix/RESS/Flow-14");
  EXPECT_NE(page.find("(2&nbsp;"), std::string::npos) << "two channels now";
  std::string now = Page(prefix, "/brix/RESS/Flow-28");
  EXPECT_NE(now.find("#Temp\tDouble\tBoiler temperature"), std::string::npos) << now;
  EXPECT_NE(now.find("#Burner\tBoolean"), std::string::npos);

  // A file that holds no structure is refused; the fields stay.
  const std::string junk = dir_->Dir() + "/junk.txt";
  std::ofstream(junk, std::ios::binary) << "this is not a structure\r\n";
  Curl("-F 'UpLoad=@" + junk + ";filename=junk.txt' -F 'BP_4=Import' -F 'VTOK=" + token + "' " +
       Url(prefix + "/brix/RESS/Flow-29"));
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28"), now);

  // The field report: one row per field, numbered from 004.
  page = Page(prefix, "/brix/RESS/Flow-15");
  EXPECT_NE(page.find(">004<"), std::string::npos) << page.substr(0, 6000);
  EXPECT_NE(page.find(">005<"), std::string::npos);
  EXPECT_NE(page.find("Boiler&nbsp;temperature"), std::string::npos);
  EXPECT_NE(page.find("Double"), std::string::npos);

  // "Clear the structure" goes back to the class's fields and the page stays.
  page = Curl("-d 'BP_2=Clear&VTOK=" + token + "' " + Url(prefix + "/brix/RESS/Flow-14"));
  EXPECT_NE(page.find("Flow-29"), std::string::npos) << page.substr(0, 3000);
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28").find("#Temp"), std::string::npos);
}

// The structure editor works on a copy: the table changes only when the
// changes are saved, and the editor then hands back to the structure.
TEST_F(RecordTableSystem, TheEditorChangesTheStructureOnlyWhenSaved) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string editor = Url(prefix + "/brix/RESS/Flow-16");
  std::string page = Page(prefix, "/brix/RESS/Flow-14");
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());
  const std::string file = dir_->Dir() + "/editor.txt";
  std::ofstream(file, std::ios::binary) << "#Flow\tDouble\tWater flow\t0\t0\t0\t\t\t\t\r";
  Curl("-F 'UpLoad=@" + file + ";filename=editor.txt' -F 'VTOK=" + token + "' " +
       Url(prefix + "/brix/RESS/Flow-29"));
  const std::string saved = Page(prefix, "/brix/RESS/Flow-28");
  ASSERT_NE(saved.find("#Flow\tDouble\tWater flow"), std::string::npos) << saved;

  // The grid and the panel of the first field.
  page = Curl(editor);
  EXPECT_NE(page.find("Water&nbsp;flow"), std::string::npos) << page.substr(0, 5000);
  EXPECT_NE(page.find("name=\"C_00000005\""), std::string::npos) << "the caption's input";

  // A new caption and a duplicate go to the copy only.
  Curl("-d 'C_00000005=Flow+in&VTOK=" + token + "' " + editor);
  page = Curl("-d 'DUPLIQUER=4&VTOK=" + token + "' " + editor);
  EXPECT_NE(page.find("Flow&nbsp;in"), std::string::npos);
  EXPECT_NE(page.find(">005<"), std::string::npos) << "the copy is field 5";
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28"), saved);
  // Without the token nothing is saved.
  Curl("-d 'BP_6=Save' " + editor);
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28"), saved);

  page = Curl("-d 'BP_6=Save&VTOK=" + token + "' " + editor);
  EXPECT_NE(page.find("Flow-14"), std::string::npos) << "back to the structure";
  const std::string now = Page(prefix, "/brix/RESS/Flow-28");
  EXPECT_NE(now.find("#Flow\tDouble\tFlow in"), std::string::npos) << now;
  EXPECT_NE(now.find("#F001\tDouble\tFlow in"), std::string::npos) << now;
  // The editor opens again afterwards.
  EXPECT_NE(Curl(editor).find("name=\"C_00000005\""), std::string::npos);
}

// The periodic records are set on the structure section: a period of two
// hours brings the rows of the clock and its offset.
TEST_F(RecordTableSystem, ThePeriodOfRecordsIsChosenOnTheStructureSection) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  std::string page = Page(prefix, "/brix/RESS/Flow-14");
  const std::string period = Match(page, "<select name=\"([^\"]*TopPeriod)\"");
  ASSERT_FALSE(period.empty()) << page.substr(0, 4000);
  EXPECT_EQ(page.find("TopOffset"), std::string::npos);
  page = Curl("-d '" + period + "=14&VTOK=" + Token(page) + "' " +
              Url(prefix + "/brix/RESS/Flow-14"));
  EXPECT_NE(page.find("value=\"14\" selected"), std::string::npos) << page.substr(0, 4000);
  EXPECT_NE(page.find("TopGMT"), std::string::npos);
  EXPECT_NE(page.find("TopOffset"), std::string::npos);
}

// A model's fields replace the structure; the little window then sends its
// opener to the field report.
TEST_F(RecordTableSystem, AModelChosenGivesItsFields) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string model = Url(prefix + "/brix/RESS/Flow-1038");
  std::string page = Curl(model);
  ASSERT_NE(page.find("name=\"C_00000001\""), std::string::npos) << page.substr(0, 4000);
  EXPECT_NE(page.find("<option value=\"16\">"), std::string::npos);
  EXPECT_EQ(page.find("<option value=\"5\">"), std::string::npos) << "no class has number 5";
  const std::string token = Token(page);
  const std::string before = Page(prefix, "/brix/RESS/Flow-28");
  Curl("-d 'C_00000001=16' " + model);
  EXPECT_EQ(Page(prefix, "/brix/RESS/Flow-28"), before) << "no token, no model";
  page = Curl("-d 'C_00000001=16&VTOK=" + token + "' " + model);
  EXPECT_NE(page.find("Flow-15"), std::string::npos) << page.substr(0, 2000);
  const std::string after = Page(prefix, "/brix/RESS/Flow-28");
  EXPECT_NE(after, before);
  EXPECT_GT(std::count(after.begin(), after.end(), '#'), 4) << after;
}

TEST_F(RecordTableSystem, TheTagRowShowsTheUnitAndItsParts) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string page = Page(prefix, "/brix/RESS/Meter-38");
  const size_t row = page.find("VUMNodID");
  ASSERT_NE(row, std::string::npos) << page.substr(0, 4000);
  const std::string before = page.substr(row > 3000 ? row - 3000 : 0, 3000);
  // The unit's symbol, then its name, material, kind and function (in the
  // station's language, French).
  const size_t unit = before.find("<nobr>kWh</nobr>");
  ASSERT_NE(unit, std::string::npos) << before;
  size_t at = unit;
  for (const char* part : {"Kilowatt-heure", "Electricit", "Cumul", "Mesure"}) {
    const size_t found = before.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << before.substr(unit);
    at = found;
  }
}

}  // namespace
