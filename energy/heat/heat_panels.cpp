// The heat resources' panels on the small-screen pages: the integrator's
// period, totals and temperatures, the degree-day counter's method, its
// settings and values.
#include "energy/heat/heat_panels.h"

#include <string>

#include "energy/heat/degree_days.h"
#include "energy/heat/heat_integrator.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextPeriod = 251401;
constexpr uint32_t kTextTenSeconds = 384613;
constexpr uint32_t kTextMinute = 1060;
constexpr uint32_t kTextTotalEnergy = 180401;
constexpr uint32_t kTextCountEnergy = 180601;
constexpr uint32_t kTextEnergy = 248141;
constexpr uint32_t kTextSupply = 180101;
constexpr uint32_t kTextReturn = 180201;
constexpr uint32_t kTextDelta = 92399;
constexpr uint32_t kTextFlow = 248688;
constexpr uint32_t kTextMode = 92830;
constexpr uint32_t kMethodTexts[] = {107737, 415616, 143001};
constexpr uint32_t kTextOutdoor = 143901;
constexpr uint32_t kTextThreshold = 14010;
constexpr uint32_t kTextCycleStart = 143501;
constexpr uint32_t kTextCurrent = 144001;
constexpr uint32_t kTextYesterday = 144101;
constexpr uint32_t kTextTotaliser = 143201;
constexpr uint32_t kTextCounter = 143801;
constexpr uint32_t kTextMaxTemp = 144501;
constexpr uint32_t kTextMinTemp = 144601;
constexpr int32_t kWidth = 10;

void Bold(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<b>");
  page.WriteText(text);
  page.WriteMarkup("</b>");
}

std::string Celsius(uint32_t id) { return Lang(id) + " (\xB0" "C)"; }

void IntegratorPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* iet = NodCast<TNodRessHVAC_IET>(&resource);
  if (iet == nullptr) return;
  Bold(page, Lang(kTextPeriod) + ": ");
  page.WriteText(Lang(iet->ChildSmall(kIETPeriod) == 0 ? kTextTenSeconds : kTextMinute));
  const std::string unit = " (" + iet->UnitText() + "): ";
  const double div = iet->Divisor();
  for (const auto& [text, value] : {std::pair{kTextTotalEnergy, iet->TotalEnergyRaw()},
                                    std::pair{kTextCountEnergy, iet->CountEnergyRaw()},
                                    std::pair{kTextEnergy, iet->EnergyRaw()}}) {
    HtmlGridLastCell(page);
    Bold(page, Lang(text) + unit);
    page.WriteText(FloatToTextDec(0, value / div));
  }
  HtmlNodValueRow(page, iet->PropertyNode(kIETTempOut), Celsius(kTextSupply), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETTempIn), Celsius(kTextReturn), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETDelta), Celsius(kTextDelta), false, kWidth);
  HtmlNodValueRow(page, iet->PropertyNode(kIETFlow), Lang(kTextFlow) + " (L/h)", false, kWidth);
}

void DegreeDaysPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* dju = NodCast<TNodRessHVAC_DJU>(&resource);
  if (dju == nullptr) return;
  Bold(page, Lang(kTextMode) + ": ");
  page.WriteText(Lang(kMethodTexts[std::clamp<int>(dju->ChildSmall(kDJUMode), 0, 2)]));
  HtmlNodValueRow(page, dju->PropertyNode(kDJUOutDoorTemp), Celsius(kTextOutdoor), false, kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUReference), Celsius(kTextThreshold), false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUTop), kTextCycleStart, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUValue), kTextCurrent, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUOldValue), kTextYesterday, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUTotal), kTextTotaliser, false, kWidth);
  HtmlNodValueRowById(page, dju->PropertyNode(kDJUCount), kTextCounter, false, kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUMaximum), Celsius(kTextMaxTemp), false, kWidth);
  HtmlNodValueRow(page, dju->PropertyNode(kDJUMinimum), Celsius(kTextMinTemp), false, kWidth);
}

}  // namespace

void RegisterHeatCommandPanels() {
  RegisterRessCommandPanel(TNodRessHVAC_IET::StaticClass(), &IntegratorPanel);
  RegisterRessCommandPanel(TNodRessHVAC_DJU::StaticClass(), &DegreeDaysPanel);
}
