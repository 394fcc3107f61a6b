// The heat resources' panels on the small-screen pages: the integrator's
// period, totals and temperatures, the degree-day counter's method, its
// settings and values.
#include "energy/heat/heat_panels.h"

#include <string>

#include "energy/heat/degree_days.h"
#include "energy/heat/heat_integrator.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextMaxTemp = 144501;
constexpr uint32_t kTextMinTemp = 144601;
constexpr int32_t kWidth = 10;

void Bold(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<b>");
  page.WriteText(text);
  page.WriteMarkup("</b>");
}

// The degree sign is a single byte, and the literal is split after it because C is also a
// hexadecimal digit and would otherwise be read as part of the escape.
std::string Celsius(uint32_t id) { return Lang(id) + " (\xB0" "C)"; }

void IntegratorPanel(TNodRess& resource, THTMLBuffer& page) {
  // The registration hands over a plain resource, so the class is checked first; another class
  // leaves the page untouched.
  auto* iet = NodCast<TNodRessHVAC_IET>(&resource);
  if (iet == nullptr) return;
  Bold(page, Lang(kHeatTextPeriod) + ": ");
  page.WriteText(Lang(iet->ChildSmall(kIETPeriod) == 0 ? kHeatTextTenSeconds : kHeatTextMinute));
  const std::string unit = " (" + iet->UnitText() + "): ";
  const double div = iet->Divisor();
  // The three energies are held in raw Wh and divided here by the integrator's own unit. They are
  // shown without decimals: 12345678 Wh in kWh is 12345.678 and reads 12346.
  for (const auto& [text, value] : {std::pair{kHeatTextTotalEnergy, iet->TotalEnergyRaw()},
                                    std::pair{kHeatTextCountEnergy, iet->CountEnergyRaw()},
                                    std::pair{kHeatTextEnergy, iet->EnergyRaw()}}) {
    HtmlGridLastCell(page);
    Bold(page, Lang(text) + unit);
    page.WriteText(FloatToTextDec(0, value / div));
  }
  // TempOut is the supply and TempIn the return, so the difference is positive while the supply is
  // the warmer: 60 and 40 give 20.
  HtmlNodValueRow(page, iet->PropertyNode(kIETTempOut), Celsius(kHeatTextSupply), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETTempIn), Celsius(kHeatTextReturn), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETDelta), Celsius(kHeatTextDelta), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETFlow), Lang(kHeatTextFlow) + " (L/h)", false, kWidth);
}

void DegreeDaysPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* dju = NodCast<TNodRessHVAC_DJU>(&resource);
  if (dju == nullptr) return;
  Bold(page, Lang(kHeatTextMode) + ": ");
  // The clamp keeps the index inside the method texts whatever number is stored; a mode of 5 would
  // show the third text.
  page.WriteText(Lang(kHeatMethodTexts[std::clamp<int>(dju->ChildSmall(kDJUMode), 0, 2)]));
  HtmlNodValueRow(page, dju->PropertyNode(kDJUOutDoorTemp), Celsius(kHeatTextOutdoor), false,
                  kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUReference), Celsius(kHeatTextThreshold), false,
                  kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUTop), kHeatTextCycleStart, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUValue), kHeatTextCurrent, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUOldValue), kHeatTextYesterday, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUTotal), kHeatTextTotaliser, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUCount), kHeatTextCounter, false, kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUMaximum), Celsius(kTextMaxTemp), false, kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUMinimum), Celsius(kTextMinTemp), false, kWidth);
}

}  // namespace

// The panel functions are local to this source, so other code reaches them through the pointers
// registered here, one for each resource class. Each panel casts to the class it is registered
// under, so the pairs must stay matched or the panel comes out empty.
void RegisterHeatCommandPanels() {
  RegisterRessCommandPanel(TNodRessHVAC_IET::StaticClass(), &IntegratorPanel);
  RegisterRessCommandPanel(TNodRessHVAC_DJU::StaticClass(), &DegreeDaysPanel);
}
