// The planning editor from outside, with curl against the station program:
// a day planning's row posted as hex digits changes the programme only with
// the session's token; a time-range planning takes a weekday's ranges typed
// as "0800", and refuses a range of another period that overlaps them with
// the page's error line.
#include <gtest/gtest.h>

#include <string>

#include "saved_tree_edit.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ress.h"
#include "station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using namespace station_system;

class PlanningSystem : public TSharedStationHttpTest<PlanningSystem> {
 public:
  static constexpr std::string_view kIdentity = "PLANNING";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      TNodFolderUser* users = TNodFolderUser::Instance();
      TNodUser* viewer = users != nullptr ? users->GetOrCreateUser("Viewer", 1, false) : nullptr;
      if (folder == nullptr || viewer == nullptr || !viewer->SetPassword("look1")) return false;
      viewer->SetBoolean(true);
      auto* ranges = NodCast<TNodRessPlanning>(
          folder->AddChild(TNodRessPlanningPA::StaticClass(), "Ranges", true));
      return folder->AddChild(TNodRessPlanningQ::StaticClass(), "Day", true) != nullptr &&
             ranges != nullptr && ranges->Planning() != nullptr &&
             ranges->Planning()->AddOrRemovePeriod("Comfort=21", true);
    });
  }

 protected:
  static std::string Plain(std::string page) {
    for (size_t at = page.find("&nbsp;"); at != std::string::npos; at = page.find("&nbsp;", at))
      page.replace(at, 6, " ");
    return page;
  }
  static std::string Row(const std::string& page, const std::string& field) {
    return Match(page, "name=\"" + field + "\" id=\"" + field + "\" value=\"([0-9A-F]*)\"");
  }
  // The fields of one weekday of a time-range grid with 4 ranges: Monday
  // is 100..107.
  static std::string Weekday(int first, const std::string& start, const std::string& end) {
    std::string data = "-d 'C_0" + std::to_string(first) + "0000=" + start + "' -d 'C_0" +
                       std::to_string(first + 1) + "0000=" + end + "' ";
    for (int f = first + 2; f < first + 8; ++f)
      data += "-d 'C_0" + std::to_string(f) + "0000=--:--' ";
    return data;
  }
};

TEST_F(PlanningSystem, ARowIsTakenOnlyWithTheSessionsToken) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS/Day-10");
  std::string page = Curl(status);
  ASSERT_EQ(Row(page, "C_01040000"), std::string(96, '0')) << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  // Without the token the post changes nothing.
  page = Curl("-d 'C_01040000=0000111100' " + status);
  EXPECT_EQ(Row(page, "C_01040000"), std::string(96, '0'));
  // A GET carrying the field changes nothing either.
  Curl("'" + Url(prefix + "/brix/RESS/Day-10?C_01040000=1111") + "'");
  EXPECT_EQ(Row(Curl(status), "C_01040000"), std::string(96, '0'));

  page = Curl("-d 'C_01040000=0000111100' -d 'VTOK=" + token + "' " + status);
  EXPECT_EQ(Row(page, "C_01040000"), "0000111100" + std::string(86, '0'));

  // A user of level 1 gets no editor, and a post with his own token
  // changes nothing.
  const std::string login =
      Curl("-d 'C_00010001=Viewer&C_00010002=look1&BP_12=Enable' " + Url("/System/Session-1"));
  const std::string viewer = Match(login, "(/VSID[0-9]{10})");
  ASSERT_FALSE(viewer.empty()) << login.substr(0, 2000);
  const std::string info = Url(viewer + "/brix/RESS/Day/Info-10");
  page = Curl(info);
  EXPECT_EQ(page.find("WPC(this"), std::string::npos);
  const std::string viewer_token = Token(page);
  Curl("-d 'C_01040000=1' -d 'VTOK=" + viewer_token + "' " + info);
  Curl("-d 'C_01040000=1' -d 'VTOK=" + viewer_token + "' " + Url(viewer + "/brix/RESS/Day-10"));
  EXPECT_EQ(Row(Curl(status), "C_01040000"), "0000111100" + std::string(86, '0'));
}

TEST_F(PlanningSystem, AnOverlapWithAnotherPeriodIsRefusedOnThePage) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS/Ranges-10");
  std::string page = Plain(Curl(status));
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty()) << page.substr(0, 3000);
  const std::string tok = "-d 'VTOK=" + token + "' ";

  // The first period: Monday 08:00 to 12:00, typed as four digits.
  page = Plain(Curl(tok + Weekday(100, "0800", "1200") + status));
  EXPECT_NE(page.find("value=\"08:00\""), std::string::npos) << page.substr(0, 4000);
  EXPECT_NE(page.find("value=\"12:00\""), std::string::npos);

  // The second period, shown by its select, overlaps on Monday: refused.
  page = Plain(Curl(tok + "-d 'C_99800000=P1' " + Weekday(100, "11:00", "13:00") + status));
  EXPECT_NE(page.find("Chevauchement"), std::string::npos) << page.substr(0, 4000);
  EXPECT_EQ(page.find("value=\"11:00\""), std::string::npos);
  // The error shows once.
  page = Plain(Curl(status));
  EXPECT_EQ(page.find("Chevauchement"), std::string::npos);
  // Touching ranges are taken.
  page = Plain(Curl(tok + Weekday(100, "12:00", "13:00") + status));
  EXPECT_NE(page.find("value=\"13:00\""), std::string::npos) << page.substr(0, 4000);
}

}  // namespace
