/*
 * Ties one row-building function to TNodRessLT, so that its command panel comes out as four rows
 * in a fixed order: mode with manual value, maximum, minimum, hysteresis. Nothing is kept here;
 * the rows are built from the property nodes of the resource passed in.
 */
#include "logic/computed/transfer_law_panel.h"

#include "logic/computed/computed_ids.h"
#include "logic/computed/transfer_law.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kPanelWidth = 10;

void TransferLawPanel(TNodRess& resource, THTMLBuffer& page) {
  using L = TNodRessLT;
  HtmlAutoManualRow(page, resource.PropertyNode(L::kPropManual),
                    resource.PropertyNode(L::kPropManualVal), kCmpTextAutoManual);
  HtmlGridLastCell(page);
  HtmlNodValueRowById(page, resource.PropertyNode(L::kPropWMax), kCmpTextMaxThreshold, true,
                      kPanelWidth);
  HtmlGridLastCell(page);
  HtmlNodValueRowById(page, resource.PropertyNode(L::kPropWMin), kCmpTextMinThreshold, true,
                      kPanelWidth);
  HtmlGridLastCell(page);
  // False makes this row display only: it gets no input field even when page.CanEdit is set.
  HtmlNodValueRowById(page, resource.PropertyNode(L::kPropWHysteresis),
                      kCmpTextThresholdsHysteresis, false, kPanelWidth);
}

}  // namespace

void RegisterTransferLawCommandPanel() {
  RegisterRessCommandPanel(TNodRessLT::StaticClass(), &TransferLawPanel);
}
