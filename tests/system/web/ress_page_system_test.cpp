// A resource's configuration page and information page from outside, with
// curl against the station program: the status section of an analog point
// offers its thresholds, a POST sets them only with the session's token,
// argument 19 lists the inputs wired to an output, the information page
// keeps an operator's note, and the unit-code tag page still answers its
// own argument on the same node.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "saved_tree_edit.h"
#include "station_process.h"
#include "tree/values/pins.h"

namespace {

using namespace station_system;

class RessPageSystem : public TSharedStationHttpTest<RessPageSystem> {
 public:
  static constexpr std::string_view kIdentity = "RESSPAGE";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      if (folder == nullptr) return false;
      auto* meter = NodCast<TNodRessAnalog>(
          folder->AddChild(TNodRessAnalog::StaticClass(), "Meter", true));
      auto* copy = NodCast<TNodRessAnalog>(
          folder->AddChild(TNodRessAnalog::StaticClass(), "Copy", true));
      if (meter == nullptr || copy == nullptr || copy->InLink() == nullptr ||
          copy->InLink()->Link() == nullptr)
        return false;
      copy->InLink()->Link()->SetTargetPath(":brix.RESS.Meter.Output");
      return true;
    });
  }

 protected:
  // The value of the input named by the path.
  static std::string InputValue(const std::string& page, const std::string& name) {
    return Match(page, "name=\"" + std::regex_replace(name, std::regex("\\."), "\\.") +
                           "\"[^>]*value=\"([^\"]*)\"");
  }
};

TEST_F(RessPageSystem, ThresholdsAreSetOnTheStatusSectionOnlyWithTheToken) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS/Meter-10");
  std::string page = Curl(status);
  ASSERT_NE(page.find("Seuil&nbsp;maximal"), std::string::npos) << page.substr(0, 3000);
  // The tab bar of an installer: the base tabs and the points' own ones.
  for (const char* tab : {"Meter-1\"", "Meter-5\"", "Meter-7\"", "Meter-8\"", "Meter-38\"",
                          "Meter-39\""})
    EXPECT_NE(page.find(tab), std::string::npos) << tab;
  const std::string wmax = ":brix.RESS.Meter.WMax";
  EXPECT_EQ(InputValue(page, wmax), "0");
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  const std::string form = "--data-urlencode '" + wmax + "=42' --data-urlencode ':brix.RESS.Meter.WMin=5'";
  page = Curl(form + " " + status);
  EXPECT_EQ(InputValue(page, wmax), "0") << "no token, no change";
  page = Curl(form + " -d 'VTOK=" + token + "' " + status);
  EXPECT_EQ(InputValue(page, wmax), "42") << page.substr(0, 3000);
  EXPECT_EQ(InputValue(page, ":brix.RESS.Meter.WMin"), "5");
  // A field of a node outside the resource is not taken.
  page = Curl("--data-urlencode ':brix.RESS.Copy.WMax=7' -d 'VTOK=" + token + "' " + status);
  page = Curl(Url(prefix + "/brix/RESS/Copy-10"));
  EXPECT_EQ(InputValue(page, ":brix.RESS.Copy.WMax"), "0");
}

TEST_F(RessPageSystem, ArgumentNineteenListsTheInputsWiredToAnOutput) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string page =
      Curl(Url(prefix + "/brix/RESS/Meter-19?ITEM=:brix.RESS.Meter.Output"));
  EXPECT_NE(page.find("Ressources&nbsp;connect\xE9" "es&nbsp;\xE0"), std::string::npos) << page.substr(0, 3000);
  EXPECT_NE(page.find(">Copy.Copy.InLink<"), std::string::npos) << page.substr(0, 3000);
  // The diagram shows the points' pins.
  const std::string diagram = Curl(Url(prefix + "/brix/RESS/Copy-8"));
  EXPECT_NE(diagram.find("ress-diagram"), std::string::npos);
  EXPECT_NE(diagram.find("InLink"), std::string::npos);
}

TEST_F(RessPageSystem, TheInformationPageKeepsAnOperatorNote) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string notes = Url(prefix + "/brix/RESS/Meter/Info-21");
  std::string page = Curl(notes);
  ASSERT_NE(page.find("Notes&nbsp;d&#39;exploitation"), std::string::npos) << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());
  page = Curl("--data-urlencode ':brix.RESS.Meter.Info.Note=Check the pump' -d 'VTOK=" + token +
              "' " + notes);
  EXPECT_NE(page.find("Check the pump"), std::string::npos) << page.substr(0, 3000);
}

TEST_F(RessPageSystem, TheTagPageStillAnswersItsArgument) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string tag = Curl(Url(prefix + "/brix/RESS/Meter-1039?VUMEdit=15"));
  EXPECT_NE(tag.find("id=\"VUM\""), std::string::npos) << tag.substr(0, 2000);
  // And the configuration page links to it from the tag row.
  const std::string input = Curl(Url(prefix + "/brix/RESS/Meter-38"));
  EXPECT_NE(input.find("Meter-1039"), std::string::npos) << input.substr(0, 3000);
}

}  // namespace
