/*
 * Draws the part of a small-screen page where a setpoint is shown and changed. One drawing
 * function is registered per setpoint class, and each works from the resource's setpoint property
 * node: the logical setpoint gets its own two-choice list, the analog and text setpoints share the
 * generic value row.
 */
#include "resources/outputs/setpoint_panel.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/setpoint.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kPanelWidth = 10;

void DigitalPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* sp = NodCast<TNodRessSetPointDigital>(&resource);
  TNod* value = resource.PropertyNode(kSpPropSetPoint);
  // The cast supplies the two state texts, the node the right to set and the path, so nothing is
  // drawn unless both exist.
  if (sp == nullptr || value == nullptr) return;
  page.WriteMarkup("<b>");
  page.WriteText(std::string(GetLangText(kTextOutCategorySetPoint)) + ": ");
  page.WriteMarkup("</b>");
  if (page.CanEdit && page_access::MaySet(page, *value)) {
    page.BeginSelect(1, 0, false, {}, false, value->FullPath());
    page.WriteOption("1", sp->TrueStr(), {}, sp->SetPoint());
    page.WriteOption("0", sp->FalseStr(), {}, !sp->SetPoint());
    page.EndSelect();
  } else {
    page.WriteText(sp->SetPoint() ? sp->TrueStr() : sp->FalseStr());
  }
}

void ValuePanel(TNodRess& resource, THTMLBuffer& page) {
  HtmlNodValueRowById(page, resource.PropertyNode(kSpPropSetPoint), kTextOutCategorySetPoint, true,
                      kPanelWidth);
}

}  // namespace

void RegisterSetPointCommandPanels() {
  RegisterRessCommandPanel(TNodRessSetPointDigital::StaticClass(), &DigitalPanel);
  RegisterRessCommandPanel(TNodRessSetPointAnalog::StaticClass(), &ValuePanel);
  RegisterRessCommandPanel(TNodRessSetPointString::StaticClass(), &ValuePanel);
}
