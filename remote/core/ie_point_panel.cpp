/*
 * Draws the forcing controls of digital and number points, and the thresholds of the latter, into
 * a page buffer. The two drawing functions are registered by point class; each casts the resource
 * it is handed and adds a row per direction the point serves. Values come from the point while
 * drawing, so no state is kept between pages.
 */
#include "remote/core/ie_point_panel.h"

#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/remote_ids.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kPanelWidth = 10;

// Rows of one panel, the grid's last-cell separator between two.
class TPanelRows {
 public:
  explicit TPanelRows(THTMLBuffer& page) : page_(page) {}
  // Call it once per row: the separator goes out before each row but the first, so an import-only
  // panel doesn't open with one.
  THTMLBuffer& Next() {
    if (written_) HtmlGridLastCell(page_);
    written_ = true;
    return page_;
  }

 private:
  THTMLBuffer& page_;
  bool written_ = false;
};

void DigitalPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* p = NodCast<TNodRessIEDigital>(&resource);
  if (p == nullptr) return;
  TPanelRows rows(page);
  // The row's forced state 1 reads its second text: the point forces 1 to
  // true and 2 to false.
  if (p->Exports()) {
    HtmlForcedModeRow(rows.Next(), p->PropertyNode(kIEPropInManual), p->FalseStr(), p->TrueStr(),
                      kTextIEExport);
  }
  if (p->Imports()) {
    HtmlForcedModeRow(rows.Next(), p->PropertyNode(kIEPropOutManual), p->FalseStr(),
                      p->TrueStr(), kTextIEImport);
  }
}

void AnalogPanel(TNodRess& resource, THTMLBuffer& page) {
  auto* p = NodCast<TNodRessIEAnalog_>(&resource);
  if (p == nullptr) return;
  TPanelRows rows(page);
  if (p->Exports()) {
    // The manual value's node goes along with the forcing so that the row can offer both.
    HtmlAutoManualRow(rows.Next(), p->PropertyNode(kIEPropInManual),
                      p->PropertyNode(kIEAnaPropInMVal), kTextIEExport);
  }
  if (p->Imports()) {
    HtmlAutoManualRow(rows.Next(), p->PropertyNode(kIEPropOutManual),
                      p->PropertyNode(kIEAnaPropOutMVal), kTextIEImport);
  }
  HtmlNodValueRowById(rows.Next(), p->PropertyNode(kIEAnaPropWMax), kTextIEMaxThreshold, true,
                      kPanelWidth);
  HtmlNodValueRowById(rows.Next(), p->PropertyNode(kIEAnaPropWMin), kTextIEMinThreshold, true,
                      kPanelWidth);
  // The false makes this row display only, unlike the two limits above.
  HtmlNodValueRowById(rows.Next(), p->PropertyNode(kIEAnaPropWHysteresis),
                      kTextIEThresholdHyst, false, kPanelWidth);
}

}  // namespace

void RegisterIEPointCommandPanels() {
  RegisterRessCommandPanel(TNodRessIEDigital::StaticClass(), &DigitalPanel);
  RegisterRessCommandPanel(TNodRessIEAnalog_::StaticClass(), &AnalogPanel);
}
