// The sector's page: the status, forcing and level rows with "Send" on its
// main status section, its ballasts on "Ballasts", its lighting parameters
// on "Parameters" (level 3 and more).
//
// "Send" acts on a genuine post of a user who may change the sector (the
// resource page's token answer and the node's edit level): the set point
// an operator typed in the same form is taken by the page's fields first,
// then its level goes out.
#include <string>

#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_dali_grids.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "meters/dali/dali_sector.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionStatus = 10;
constexpr int32_t kSectionBallasts = 11;
constexpr int32_t kSectionParameters = 13;
constexpr int kButtonSend = 25;
constexpr int kParametersLevel = 3;
constexpr int32_t kLabelWidth = 300;

std::string FadeChoices(uint8_t current) {
  static constexpr uint32_t kTexts[kDaliFadeChoices] = {
      kTextDaliFadeNone, kTextDaliFadeVeryFast, kTextDaliFadeFast,
      kTextDaliFadeMedium, kTextDaliFadeSlow, kTextDaliFadeVerySlow};
  std::string choice;
  for (uint8_t i = 0; i < kDaliFadeChoices; ++i) {
    choice += (i == current ? "#" : "") + std::to_string(i) + "=" + Lang(kTexts[i]) + "|";
  }
  return choice;
}

}  // namespace

void TNodRessSecteurDali::HtmlPageTabs(TRessPage& page) {
  TNodDaliSectorBase::HtmlPageTabs(page);
  page.Html.WriteTabId(kTextDaliBallasts, this, kSectionBallasts, 0, {});
  if (page.UserLevel() >= kParametersLevel) {
    page.Html.WriteTabId(kTextDaliParameters, this, kSectionParameters, 0, {});
  }
}

void TNodRessSecteurDali::HtmlPageSection(TRessPage& page) {
  TNodDaliSectorBase::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool editable = page.Editable();
  switch (page.Section()) {
    case kSectionStatus:
      page.StatusRow(*this, true);
      page.ForcingRowAnalog(PropertyNode(kDaliSectorPropManual),
                            PropertyNode(kDaliSectorPropManualVal), "%");
      html.WritePropRowId(kTextDaliLevelRow, kDaliSectorPropSetPoint);
      if (editable) html.WriteButtonRow(Lang(kTextDaliSendSetPoint), Lang(kTextDaliSend), 100, kButtonSend);
      return;
    case kSectionBallasts: {
      THTMLGridDaliBallastList grid(&html, Module(), this, false, false);
      grid.Prepare();
      grid.Render();
      return;
    }
    case kSectionParameters: {
      if (page.UserLevel() < kParametersLevel) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.BeginFieldsRowId(kTextDaliMinLevelRow, 0);
      html.WritePropField("", kDaliSectorPropMinLevel, editable, false);
      html.WritePropFieldId(kTextDaliMaximum, kDaliSectorPropMaxLevel, editable, true);
      html.WriteChoiceRow(Lang(kTextDaliFadeRow), FadeChoices(static_cast<uint8_t>(fade_)),
                          PropertyNode(kDaliSectorPropFadeTime), 200);
      html.WritePropRowId(kTextDaliPowerOnRow, kDaliSectorPropPwOnLevel);
      html.WritePropRowId(kTextDaliFailureRow, kDaliSectorPropDefLevel);
      TNodRessTAVELDali* m = Module();
      if (m != nullptr && m->SectorCount() > 16) {
        html.WritePropRowId(kTextDaliSyncRow, kDaliSectorPropSyncSector);
      } else {
        html.BeginLabelRow(Lang(kTextDaliSyncRow), 0);
        html.WriteCheckBox({}, {}, false, sync_sector_);
        html.EndLabelRow();
      }
      html.EndTable();
      return;
    }
    default:
      return;
  }
}

bool TNodRessSecteurDali::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodDaliSectorBase::HandleFormAction(page, argument, code)) return true;
  // The resource page's answer on the post (taken before the body is read)
  // and the sector's own edit level: sending a level is an operator's
  // command, not an installer's.
  if (argument == kSectionStatus && code == kButtonSend && page.MayPostSetting(*this, 0)) {
    RequestLevel();
  }
  return false;
}
