// The resource folder's pages from outside, with curl against the station
// program: a sub-folder lists its analog point; a resource is created in
// the sub-folder only by a POST carrying the session's token; the point,
// driven into alarm by a tokened POST of its thresholds and forced value,
// shows an acknowledge cell in the status list, is acknowledged only with
// the token, and the list exports as a TAB-separated download.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "resources/points/analog_point.h"
#include "resources/ress_folder.h"
#include "saved_tree_edit.h"
#include "station_process.h"

namespace {

using namespace station_system;

class RessGridSystem : public TSharedStationHttpTest<RessGridSystem> {
 public:
  static constexpr std::string_view kIdentity = "RGRIDTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* ress = root.FindByPath(":brix.RESS");
      if (ress == nullptr) return false;
      TNod* sub = ress->AddChild(TNodRessFolder::StaticClass(), "Pumps", true);
      if (sub == nullptr) return false;
      sub->SetText("Pumps");
      return sub->AddChild(TNodRessAnalog::StaticClass(), "Level", true) != nullptr;
    });
  }

 protected:
  // Alarm management on, a high threshold of 10 and a forced value of 50.
  static std::string Props(const std::string& point) {
    return point + ".WAlarm=1&" + point + ".WMax=10&" + point + ".Manual=1&" + point +
           ".ManualVal=50";
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(RessGridSystem, CreateAcknowledgeAndExportNeedTheToken) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string folder_page = Url(prefix + "/brix/RESS/Pumps");
  std::string page = Curl(folder_page);
  ASSERT_NE(page.find("&nbsp;&quot;Pumps&quot;</nobr>"), std::string::npos)
      << page.substr(0, 3000);
  const std::string token = Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  ASSERT_FALSE(token.empty());
  const size_t rows = Count(page, "-35?ITEM=");
  EXPECT_EQ(rows, 1u) << "one child with its delete command";

  // Create an analog point (class 559) in the sub-folder: refused without
  // the token, done with it.
  const std::string create = Url(prefix + "/brix/RESS/Pumps-36?VODClass=559");
  page = Curl("-d 'x=1' " + create);
  EXPECT_EQ(Count(page, "-35?ITEM="), rows) << "no token, nothing created";
  page = Curl("-d 'VTOK=" + token + "' " + create);
  EXPECT_EQ(Count(page, "-35?ITEM="), rows + 1) << page.substr(0, 4000);

  // The point into alarm: alarm management on, a high threshold of 10 and
  // a forced value of 50, set by a tokened POST to its page.
  page = Curl("-d 'VTOK=" + token + "' " +
              Url(prefix + "/brix/RESS/Pumps/Level?" + Props(":brix.RESS.Pumps.Level")));
  const std::string status = Url(prefix + "/brix/RESS/Pumps-18");
  std::string list;
  for (int i = 0; i < 50; ++i) {
    list = Curl(status);
    if (list.find("class=\"RessAck\"") != std::string::npos) break;
    Shell("sleep 0.2");
  }
  ASSERT_NE(list.find("class=\"RessAck\""), std::string::npos) << list.substr(0, 4000);
  const std::string ack_path = Match(list, "ItemAck=([^\\\\&']+)");
  ASSERT_FALSE(ack_path.empty());
  const std::string ack = Url(prefix + "/brix/RESS/Pumps-18?ItemAck=" + ack_path);
  list = Curl("-d 'x=1' " + ack);
  EXPECT_NE(list.find("class=\"RessAck\""), std::string::npos) << "no token, no acknowledgement";
  list = Curl("-d 'VTOK=" + token + "' " + ack);
  EXPECT_EQ(list.find("class=\"RessAck\""), std::string::npos) << list.substr(0, 4000);

  // The export: a text download named ETAT... .Txt, TAB-separated, CR LF.
  const std::string headers = dir_->Dir() + "/export.h";
  const std::string text =
      Curl("-D '" + headers + "' -d 'BP_25.x=1&BP_25.y=1&VTOK=" + token + "' " + status);
  const std::string head = Shell("cat '" + headers + "'");
  EXPECT_NE(head.find("ETAT"), std::string::npos) << head;
  EXPECT_NE(head.find(".Txt"), std::string::npos) << head;
  const std::string header = text.substr(0, text.find("\r\n"));
  EXPECT_TRUE(header == "Legend\tStatus\tInformation" || header == "Libell\xE9\tEtat\tInformation")
      << header;
  EXPECT_NE(text.find("\tAlarm\r\n"), std::string::npos) << text;
}

TEST_F(RessGridSystem, TheMenuEntriesLeadToTheFolderPages) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  // The status entry (argument 65): the status page of every resource.
  std::string page = Curl(Url(prefix + "/brix/RESS-65"));
  EXPECT_NE(page.find("Tous&nbsp;les&nbsp;\xE9" "tats"), std::string::npos) << page.substr(0, 2000);
  // The statistics page.
  page = Curl(Url(prefix + "/brix/RESS-66"));
  EXPECT_TRUE(page.find("Histories&nbsp;(0)") != std::string::npos ||
              page.find("Traces&nbsp;(0)") != std::string::npos)
      << page.substr(0, 3000);
}

}  // namespace
