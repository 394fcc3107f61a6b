// An analog setpoint set from a browser's form with curl against the
// station program: the value is limited, kept with the previous one, and
// signed with the identity of the user who posted it; a post without the
// session's token changes nothing.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/setpoint.h"
#include "resources/ress_ids.h"
#include "saved_tree_edit.h"
#include "station_process.h"

namespace {

using namespace station_system;

class SetPointSystem : public TSharedStationHttpTest<SetPointSystem> {
 public:
  static constexpr std::string_view kIdentity = "SETPOINT";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      if (folder == nullptr) return false;
      auto* sp = NodCast<TNodRessSetPointAnalog>(
          folder->AddChild(TNodRessSetPointAnalog::StaticClass(), "Heating", true));
      if (sp == nullptr) return false;
      TVODRecord rec;
      MakeValueDouble(rec, 15);
      sp->SetProperty(kSpPropMinLimit, rec);
      MakeValueDouble(rec, 20);
      sp->SetProperty(kSpPropMaxLimit, rec);
      MakeValueString(rec, "by ^1: ^3 > ^2");
      sp->SetProperty(kSpPropKeyStrEtat, rec);
      // Without its sprite the status cell shows the status text, whose
      // signature the test reads.
      MakeValueBoolean(rec, false);
      sp->SetProperty(kRessPropSpriteEnabled, rec);
      return true;
    });
  }

 protected:
  static std::string InputValue(const std::string& page, const std::string& name) {
    return Match(page, "name=\"" + std::regex_replace(name, std::regex("\\."), "\\.") +
                           "\"[^>]*value=\"([^\"]*)\"");
  }
};

TEST_F(SetPointSystem, APostedSetpointIsLimitedAndSignedByItsUser) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS/Heating-10");
  std::string page = Curl(status);
  const std::string field = ":brix.RESS.Heating.SetPoint";
  // The limits set beforehand already brought it up to their minimum.
  ASSERT_EQ(InputValue(page, field), "15") << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  const std::string form = "--data-urlencode '" + field + "=21,5'";
  page = Curl(form + " " + status);
  EXPECT_EQ(InputValue(page, field), "15") << "no token, no change";

  page = Curl(form + " -d 'VTOK=" + token + "' " + status);
  EXPECT_EQ(InputValue(page, field), "20") << page.substr(0, 3000);
  EXPECT_NE(page.find("by&nbsp;Admin:&nbsp;15,0&nbsp;&gt;&nbsp;20,0"), std::string::npos)
      << page.substr(0, 4000);
}

}  // namespace
