// The unit-code tag page of a resource from outside, with curl against the
// station program: the page shows the editor of the resource's code, a POST
// of the editor's form changes the code only with the session's token, and
// the page then shows the unit picked.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "resources/points/analog_point.h"
#include "saved_tree_edit.h"
#include "services/codes/vum_code.h"
#include "station_process.h"

namespace {

using namespace station_system;

class TagPageSystem : public TSharedStationHttpTest<TagPageSystem> {
 public:
  static constexpr std::string_view kIdentity = "TAGTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      TNod* meter = folder != nullptr
                        ? folder->AddChild(TNodRessAnalog::StaticClass(), "Meter", true)
                        : nullptr;
      if (meter == nullptr) return false;
      meter->SetUnitCode(VumEncode(1, 0, 105, 10, false));  // cumulated kWh
      return true;
    });
  }

};

TEST_F(TagPageSystem, TheEditorWritesTheUnitPicked) {
  const std::string login =
      Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
  const std::string prefix = Match(login, "(/VSID[0-9]{10})");
  ASSERT_FALSE(prefix.empty()) << login;
  const std::string tag_page = Url(prefix + "/brix/RESS/Meter-1039?VUMEdit=15");

  std::string page = Curl(tag_page);
  ASSERT_NE(page.find("id=\"VUM\""), std::string::npos) << page.substr(0, 3000);
  EXPECT_NE(page.find("name=\"C_00070000\" value=\"105\""), std::string::npos);
  EXPECT_NE(page.find("nobr>kWh,"), std::string::npos);
  const std::string token = Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  ASSERT_FALSE(token.empty());
  // The form posts to the page itself.
  const std::string action = Match(page, "<form method=\"post\" action=\"([^\"]+)\"");
  EXPECT_NE(action.find("/brix/RESS/Meter-1039?"), std::string::npos) << action;

  // The quantity changed to Volume in the form as a browser posts it.
  const std::string form =
      "C_00040000=0&C_00050000=22&C_00060000=33&C_00070000=105&C_00030000=1&C_00010000=1"
      "&C_00020000=0";
  page = Curl("-d '" + form + "' " + tag_page);
  EXPECT_NE(page.find("name=\"C_00070000\" value=\"105\""), std::string::npos)
      << "no token, no change";
  page = Curl("-d '" + form + "&VTOK=" + token + "' " + tag_page);
  EXPECT_NE(page.find("name=\"C_00070000\" value=\"43\""), std::string::npos)
      << page.substr(0, 4000);
  EXPECT_NE(page.find("nobr>m\xB3,"), std::string::npos) << "cubic metre, water";

  // Then the multiple: litres are another unit name of the quantity.
  page = Curl("-d 'C_00040000=0&C_00050000=22&C_00060000=10&C_00070000=43&VTOK=" + token + "' " +
              tag_page);
  EXPECT_NE(page.find("name=\"C_00070000\" value=\"32\""), std::string::npos);
  // The code survives a new request.
  page = Curl(tag_page);
  EXPECT_NE(page.find("name=\"C_00070000\" value=\"32\""), std::string::npos);
}

}  // namespace
