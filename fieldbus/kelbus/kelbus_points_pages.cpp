// The display-mode output's page: its input section offers the four
// display modes of the module.
#include <string>

#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kChoiceWidth = 220;

}  // namespace

void TNodRessKelBus_AOAF::HtmlInputSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextKelBusInputParameters);
  std::string choices;
  for (int mode = 0; mode < 4; ++mode) {
    if (mode > 0) choices += "|";
    if (mode == ScreenMode()) choices += "#";
    choices += std::to_string(mode) + "=" + Lang(kTextKelBusScreenModes[mode]);
  }
  html.WritePropChoiceRow(Lang(kTextKelBusScreenMode), kKelBusAOAFPropScreenMode, choices,
                          kChoiceWidth);
}
