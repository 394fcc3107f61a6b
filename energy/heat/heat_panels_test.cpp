// The heat resources' small-screen panels: what each shows of its
// resource, in the resource's unit.
#include "energy/heat/heat_panels.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/heat/degree_days.h"
#include "energy/heat/energy_heat_subsystem.h"
#include "energy/heat/heat_integrator.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Draws a resource's panel through the general panel entry, so the tests cover the registration as
// well as the panel. The language is set to English because the captions are looked up as English
// text, and is put back to French afterwards.
class HeatPanels : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyHeatClasses();
    SetLanguage(kLangEnglish);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  static std::string Panel(TNodRess& r) {
    THTMLBuffer page;
    page.UserLevel = 2;
    HtmlRessCommandPanel(r, page);
    std::string out(page.View());
    // Turns each six-character non-breaking space into a plain one, so that captions can be
    // searched as they are read.
    for (size_t at = 0; (at = out.find("&nbsp;", at)) != std::string::npos;) out.replace(at, 6, " ");
    return out;
  }
};

TEST_F(HeatPanels, TheIntegratorsPeriodTotalsAndTemperatures) {
  auto* iet = NodCast<TNodRessHVAC_IET>(folder->CreateRessource(TNodRessHVAC_IET::StaticClass(), nullptr));
  ASSERT_NE(iet, nullptr);
  iet->SetChildLong(kIETUnit, 1);
  // Setting the raw total directly avoids having to run any integration step. 12345678 Wh divided
  // by 1000 rounds to the 12346 expected below.
  iet->SetChildDouble(kIETTotalEnergyRaw, 12345678);
  const std::string out = Panel(*iet);
  EXPECT_NE(out.find("Energy totaliser (kWh): "), std::string::npos) << out;
  EXPECT_NE(out.find("12346"), std::string::npos) << "kWh without decimals";
  EXPECT_NE(out.find("Supply temperature"), std::string::npos);
  EXPECT_NE(out.find("Flow (L/h)"), std::string::npos);
}

// Only the method is set, so the 08:00 looked for comes from the values of a freshly created
// counter.
TEST_F(HeatPanels, TheDegreeDayCountersMethodAndValues) {
  auto* dju = NodCast<TNodRessHVAC_DJU>(folder->CreateRessource(TNodRessHVAC_DJU::StaticClass(), nullptr));
  ASSERT_NE(dju, nullptr);
  dju->SetChildLong(kDJUMode, kDJUProfessional);
  const std::string out = Panel(*dju);
  EXPECT_NE(out.find("Professional"), std::string::npos) << out;
  EXPECT_NE(out.find("Cycle start time"), std::string::npos);
  EXPECT_NE(out.find("Yesterday"), std::string::npos);
  EXPECT_NE(out.find("08:00"), std::string::npos);
}

}  // namespace
