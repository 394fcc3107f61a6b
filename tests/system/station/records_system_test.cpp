// A flow resource in the real station program: made from the resource
// folder by its class id in the saved tree, an input linked to a variable
// of the station, it records every second while the program runs; its
// table's page lists the records and exports them as CSV through curl, and
// the records are still there after the program stopped (with its save)
// and started again. A browser asking for English reads the page in English.
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <string>

#include "resources/ress_folder.h"
#include "services/records/flow_resource.h"
#include "services/records/record_table.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/values/pins.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

std::string g_table_path;  // the table's web path, "/brix/RESS/R.../VCA"

bool AddFlow(const TStationDir& dir) {
  return EditSavedTree(dir, [](TNodRoot& root) {
    TNod* brix = root.FindByPath(":brix");
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (brix == nullptr || folder == nullptr) return false;
    TNod* meter = brix->AddChild(TNodVarDouble::StaticClass(), "Meter", true);
    auto* flow = NodCast<TNodRessVCA>(folder->CreateByClassID(kClassIdRessVCA, nullptr));
    if (meter == nullptr || flow == nullptr || flow->Table() == nullptr) return false;
    meter->SetDouble(12.5);
    TNodVCA* table = flow->Table();
    table->SetChildText(kVCAPropFields, "#Temp\tDouble\tTemperature\t0\t0\t0\t\t\t\t\r");
    table->SetChildLong(kVCAPropTopPeriod, 1);  // 1 s
    table->SetChildLong(kVCAPropRecMax, 1000);
    auto* pin = NodCast<TNodPropIOIn>(flow->ChildByName("_Temp"));
    if (pin == nullptr) return false;
    pin->Link()->SetTargetPath(meter->FullPath());
    g_table_path = table->WebPath();
    return true;
  });
}

size_t CountOf(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RecordsSystem : public ::testing::Test {
 protected:
  // curl with a cookie jar, as a browser keeps its session.
  std::string Curl(const std::string& args) {
    const std::string jar = dir.Dir() + "/cookies";
    return Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
  }
  std::string Url(std::string_view path) const {
    return "'http://127.0.0.1:" + std::to_string(dir.HttpPort()) + std::string(path) + "'";
  }
  std::string Url() const { return Url(prefix + g_table_path); }
  bool LogIn() {
    const std::string page =
        Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("(/VSID[0-9]{10})"))) return false;
    prefix = m.str(1);
    return true;
  }
  // The table's page once it lists at least n records (bounded wait).
  std::string PageWithRecords(size_t n) {
    std::string page;
    for (int i = 0; i < 60; ++i) {
      page = Curl(Url());
      if (CountOf(page, "class=\"VCARow\"") >= n) break;
      std::this_thread::sleep_for(500ms);
    }
    return page;
  }

  TStationDir dir;
  std::string prefix;
};

TEST_F(RecordsSystem, FlowRecordsListsExportsAndKeepsItsRecords) {
  // Pages in the language the browser asks for.
  ASSERT_TRUE(dir.WriteConfig("Records_A", "USER.:System.AutoLanguage=1\r"));
  ASSERT_TRUE(AddFlow(dir));
  ASSERT_FALSE(g_table_path.empty());

  size_t before = 0;
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << station.Errors();
    ASSERT_TRUE(LogIn());
    const std::string page = PageWithRecords(3);
    before = CountOf(page, "class=\"VCARow\"");
    ASSERT_GE(before, 3u) << page.substr(0, 3000);
    EXPECT_NE(page.find("Temperature"), std::string::npos);
    EXPECT_NE(page.find(">12,5<"), std::string::npos);
    EXPECT_NE(page.find(">Relev\xE9s&nbsp;du&nbsp;flux<"), std::string::npos);
    const std::string english = Curl("-H 'Accept-Language: en' " + Url());
    EXPECT_NE(english.find(">Flow&nbsp;records<"), std::string::npos) << english.substr(0, 3000);
    EXPECT_NE(english.find(">Quality</th>"), std::string::npos);
    EXPECT_NE(english.find(">Normal&nbsp;value<"), std::string::npos);
    EXPECT_EQ(english.find("Qualit\xE9"), std::string::npos);
    // The title is made before the page's frame starts: in the browser's
    // language too.
    EXPECT_NE(english.find("<title>Flow&nbsp;records"), std::string::npos)
        << english.substr(0, english.find("</title>") + 8);

    // A download in English: the export's header line in the browser's
    // language.
    {
      std::smatch en_token;
      ASSERT_TRUE(std::regex_search(english, en_token, std::regex("name=\"VTOK\" value=\"([0-9A-F]+)\"")));
      const std::string en_file = dir.Dir() + "/export-en.csv";
      Curl("-H 'Accept-Language: en' -o '" + en_file + "' -d 'BP_2=1&VTOK=" + en_token.str(1) + "' " + Url());
      std::string en_csv;
      HostReadFileText(en_file, en_csv, 1 << 20);
      EXPECT_EQ(en_csv.substr(0, en_csv.find('\r')), "Date (GMT);Type;Quality;Temperature;");
    }

    // The export: a dated CSV download, newest first, one line per record.
    std::smatch token;
    ASSERT_TRUE(std::regex_search(page, token, std::regex("name=\"VTOK\" value=\"([0-9A-F]+)\"")));
    const std::string file = dir.Dir() + "/export.csv";
    const std::string headers =
        Curl("-D - -o '" + file + "' -d 'BP_2=1&VTOK=" + token.str(1) + "' " + Url());
    EXPECT_TRUE(std::regex_search(headers, std::regex("filename=\"[0-9]{4}_[0-9]{2}_[0-9]{2} .*\\.csv\"")))
        << headers;
    std::string csv;
    HostReadFileText(file, csv, 1 << 20);
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "Date (GMT);Type;Qualit\xE9;Temperature;");
    EXPECT_GE(CountOf(csv, ";12,5;\r"), 3u) << csv;
    before = CountOf(csv, "\r") - 1;
    ASSERT_EQ(station.Stop(), 0) << station.Errors();
  }
  // Stopped with a save, started again: the records are there, and more
  // come.
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  ASSERT_TRUE(LogIn());
  const std::string page = PageWithRecords(before + 2);
  EXPECT_GE(CountOf(page, "class=\"VCARow\""), before + 2) << page.substr(0, 3000);
  EXPECT_EQ(station.Errors().find("Record table"), std::string::npos) << station.Errors();
  ASSERT_EQ(station.Stop(), 0) << station.Errors();
}

}  // namespace
