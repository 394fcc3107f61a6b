// The heat resources' sprites: the lines their settings choose, the
// integrator's counter in meter digits in its own unit.
#include "energy/heat/heat_sprites.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/heat/degree_days.h"
#include "energy/heat/energy_heat_subsystem.h"
#include "energy/heat/heat_integrator.h"
#include "resources/ress_test_fixture.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Every test gets its own degree-day resource and integrator, created in the fixture's folder; the
// sprites are then taken from these resources rather than built by hand.
class HeatSprites : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    // The heat classes are registered before the folder is asked to create two of them.
    RegisterEnergyHeatClasses();
    dju = NodCast<TNodRessHVAC_DJU>(folder->CreateRessource(TNodRessHVAC_DJU::StaticClass(), nullptr));
    iet = NodCast<TNodRessHVAC_IET>(folder->CreateRessource(TNodRessHVAC_IET::StaticClass(), nullptr));
    Seconds(1);
  }
  // Each call draws into a buffer of its own, so the text searched afterwards holds one drawing
  // and nothing of the one before.
  template <class Draw>
  static std::string Drawn(Draw draw) {
    THTMLBuffer page;
    page.UserLevel = 2;
    draw(page);
    return std::string(page.View());
  }

  TNodRessHVAC_DJU* dju = nullptr;
  TNodRessHVAC_IET* iet = nullptr;
};

TEST_F(HeatSprites, TheDegreeDaySpriteShowsTheLinesItsSettingsChoose) {
  auto* sprite = NodCast<TNodSpriteHVACDJU>(dju->SpriteChild());
  ASSERT_NE(sprite, nullptr);
  const auto draw = [&] {
    return Drawn([&](THTMLBuffer& p) { sprite->Refresh(p, -3.25, 12.5, 8, 1234); });
  };
  std::string out = draw();
  // -3.25 is expected with one decimal and a decimal comma, the half rounded away from zero.
  EXPECT_NE(out.find("-3,3"), std::string::npos) << out;
  EXPECT_NE(out.find("12,5"), std::string::npos);
  EXPECT_NE(out.find("1234"), std::string::npos);
  EXPECT_EQ(out.find("8,0"), std::string::npos) << "yesterday is off by default";
  // Properties 2 to 5 are the four line switches; with all of them off the table must still be
  // closed.
  for (int32_t n = 2; n <= 5; ++n) sprite->SetChildBoolean(n, false);
  out = draw();
  EXPECT_EQ(out.find("<img"), std::string::npos) << "an empty row: " << out;
  EXPECT_NE(out.find("</table>"), std::string::npos);
}

TEST_F(HeatSprites, TheIntegratorsCounterInMeterDigitsInItsOwnUnit) {
  auto* sprite = NodCast<TNodSpriteHVACIET>(iet->SpriteChild());
  ASSERT_NE(sprite, nullptr);
  sprite->SetChildLong(2, 2);        // the energy counter
  sprite->SetChildBoolean(3, true);  // in meter digits
  sprite->SetChildLong(11, 1);       // kWh
  sprite->SetChildText(4, "#00FF00");
  // The counter is the last argument, 123400; the total before it is all nines, so the digits 0 to
  // 4 looked for below cannot come from the total.
  const std::string out =
      Drawn([&](THTMLBuffer& p) { sprite->Refresh(p, 20, 36000, 60, 40, 500, 999999, 123400); });
  // Five cells white on black, the decimal in the sprite's colours.
  size_t white = 0;
  // The search resumes one character after each match, so each cell is counted once.
  for (size_t at = out.find("background-color:#000000;color:#FFFFFF;"); at != std::string::npos;
       at = out.find("background-color:#000000;color:#FFFFFF;", at + 1))
    ++white;
  EXPECT_EQ(white, 5u) << out;
  EXPECT_NE(out.find("#00FF00"), std::string::npos);
  for (const char* digit : {">0<", ">1<", ">2<", ">3<", ">4<"})
    EXPECT_NE(out.find(digit), std::string::npos) << digit;
  EXPECT_NE(out.find("kWh"), std::string::npos);
  EXPECT_NE(out.find("36000&nbsp;L/h"), std::string::npos) << "the flow line: " << out;
}

}  // namespace
