// The resource-status page from outside, with curl against the station
// program: an analog point driven into alarm shows its alarm flag; the
// acknowledgement is refused by GET, without the session's token, to a
// viewer of level 1 and to an operator whose command groups do not hold
// the point's (group 0: the operator commands group 1 only); the panel's witness filter keeps or drops the point; the
// "ETAT" export lists the grid's text columns; the listed rows are copied
// into a new set only by a tokened POST.
#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <string>

#include "resources/points/analog_point.h"
#include "resources/ress_folder.h"
#include "saved_tree_edit.h"
#include "station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using namespace station_system;

class StatusSystem : public TSharedStationHttpTest<StatusSystem> {
 public:
  static constexpr std::string_view kIdentity = "STATUSTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* ress = root.FindByPath(":brix.RESS");
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (ress == nullptr || users == nullptr) return false;
      auto* level = NodCast<TNodRess>(ress->AddChild(TNodRessAnalog::StaticClass(), "Level", true));
      if (level == nullptr || level->GroupProperty() == nullptr) return false;
      // Level belongs to group 0 alone; the operator commands group 1 alone.
      level->GroupProperty()->StoreSet(AttribSetOnly(0));
      TNodUser* viewer = users->GetOrCreateUser("Viewer", 1, false);
      TNodUser* operator_ = users->GetOrCreateUser("Operator", 2, false);
      if (viewer == nullptr || operator_ == nullptr || !viewer->SetPassword("look1") ||
          !operator_->SetPassword("work2"))
        return false;
      viewer->SetBoolean(true);
      operator_->SetBoolean(true);
      auto* cmd = NodCast<TNodPropAttribSet>(operator_->PropertyNode(kUserPropGroupCmd));
      return cmd != nullptr && cmd->StoreSet(AttribSetOnly(1));
    });
  }

 protected:
  // A request in another user's cookie jar.
  static std::string CurlAs(const std::string& jar, const std::string& args) {
    const std::string file = dir_->Dir() + "/" + jar;
    return Shell("curl -s --max-time 10 -b '" + file + "' -c '" + file + "' " + args);
  }
  static std::string LogInAs(const std::string& jar, const std::string& name,
                             const std::string& password) {
    const std::string page = CurlAs(jar, "-d 'C_00010001=" + name + "&C_00010002=" + password +
                                             "&BP_12=Enable' " + Url("/System/Session-1"));
    return Match(page, "(/VSID[0-9]{10})");
  }
  // The page's text with its blanks and quotes as entities turned back.
  static std::string Plain(std::string page) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&nbsp;", " "}, {"&quot;", "\""}})
      for (size_t at = page.find(from); at != std::string::npos; at = page.find(from, at))
        page.replace(at, from.size(), to);
    return page;
  }
  static bool Flagged(const std::string& page) {
    return page.find("class=\"RessAck\"") != std::string::npos;
  }
};

TEST_F(StatusSystem, AcknowledgeFilterExportAndCopyToSet) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS-65");
  std::string page = Curl(status);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty()) << page.substr(0, 3000);
  // Into alarm: alarm management on, a high threshold of 10, forced to 50.
  const std::string p = ":brix.RESS.Level";
  Curl("-d 'VTOK=" + token + "' " +
       Url(prefix + "/brix/RESS/Level?" + p + ".WAlarm=1&" + p + ".WMax=10&" + p + ".Manual=1&" +
           p + ".ManualVal=50"));
  for (int i = 0; i < 50 && !Flagged(page); ++i) {
    Shell("sleep 0.2");
    page = Curl(status);
  }
  ASSERT_TRUE(Flagged(page)) << page.substr(0, 4000);
  // Level and the folder's own data-centre customer and share resource.
  EXPECT_NE(Plain(page).find("Tous les \xE9" "tats (3)"), std::string::npos) << "the selection's title";

  // Refused: a plain link, a POST without the token, a viewer of level 1,
  // an operator without the point's command group.
  const std::string ack = Url(prefix + "/brix/RESS-65?ItemAck=/brix/RESS/Level");
  Curl(ack);
  Curl("-d 'x=1' " + ack);
  const std::string viewer = LogInAs("viewer", "Viewer", "look1");
  ASSERT_FALSE(viewer.empty());
  std::string theirs = CurlAs("viewer", Url(viewer + "/brix/RESS-65"));
  EXPECT_FALSE(Flagged(theirs)) << "a viewer gets no acknowledge link";
  CurlAs("viewer", "-d 'VTOK=" + Token(theirs) + "' " +
                       Url(viewer + "/brix/RESS-65?ItemAck=/brix/RESS/Level"));
  const std::string operator_ = LogInAs("operator", "Operator", "work2");
  ASSERT_FALSE(operator_.empty());
  theirs = CurlAs("operator", Url(operator_ + "/brix/RESS-65"));
  EXPECT_FALSE(Flagged(theirs)) << "no command group, no acknowledge link";
  CurlAs("operator", "-d 'VTOK=" + Token(theirs) + "' " +
                         Url(operator_ + "/brix/RESS-65?ItemAck=/brix/RESS/Level"));
  EXPECT_TRUE(Flagged(Curl(status))) << "still to acknowledge";

  // The panel's witness filter: active keeps the point, inactive drops it.
  page = Curl(Url(prefix + "/brix/RESS-67?GRSFilterWitnessN=2"));
  EXPECT_EQ(page.find("Level"), std::string::npos) << page.substr(0, 4000);
  page = Curl(Url(prefix + "/brix/RESS-67?GRSFilterWitnessN=1"));
  EXPECT_TRUE(Flagged(page)) << page.substr(0, 4000);

  // The export: the text columns of the grid (legend and status).
  const std::string headers = dir_->Dir() + "/export.h";
  const std::string text =
      Curl("-D '" + headers + "' -d 'BP_25.x=1&BP_25.y=1&VTOK=" + token + "' " + status);
  const std::string head = Shell("cat '" + headers + "'");
  EXPECT_TRUE(std::regex_search(head, std::regex("ETAT.*\\.Txt"))) << head;
  const std::string header = text.substr(0, text.find("\r\n"));
  EXPECT_TRUE(header == "Legend\tStatus\t" || header == "Libell\xE9\tEtat\t") << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\nLevel\t[^\t\r]+\t\r\n"))) << text;

  // Copy into a set: nothing without the token, a set of the row with it.
  const std::string copy = Url(prefix + "/brix/RESS-65?GRSCopyToSet=Alarmed");
  Curl("-d 'x=1' " + copy);
  EXPECT_EQ(Curl(Url(prefix + "/brix/Set")).find("Alarmed"), std::string::npos);
  Curl("-d 'VTOK=" + token + "' " + copy);
  page = Curl(status);
  EXPECT_NE(Plain(page).find("Ensemble \"Alarmed\" (1)"), std::string::npos) << page.substr(0, 4000);

  // Acknowledged with the token.
  page = Curl("-d 'VTOK=" + token + "' " + ack);
  EXPECT_FALSE(Flagged(page)) << page.substr(0, 4000);
}

}  // namespace
