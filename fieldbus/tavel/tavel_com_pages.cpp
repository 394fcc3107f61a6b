// The M-Bus module's page: the button that adds a meter site under the
// module, and the installer's battery-backup parameter of the 524 and 525.
#include "fieldbus/tavel/tavel_com.h"
#include "fieldbus/tavel/tavel_com_texts.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionChildren = 7;
constexpr int32_t kSectionParameters = 13;
constexpr uint8_t kActionAddMeter = 25;
constexpr int kInstaller = 3;

bool MeterSection(int32_t section) {
  return section == kSectionChildren || section == kSectionParameters;
}

}  // namespace

void TNodRessTAVELMBus::HtmlToolButtons(TRessPage& page) {
  if (MeterSection(page.Section()) && page.UserLevel() >= kInstaller &&
      MeterCount() < MeterLimit()) {
    page.Html.AddTitleSubmitButton(0, Lang(kTextTavelAddMBusMeter), kActionAddMeter);
  }
  TNodRessTAVELCom::HtmlToolButtons(page);
}

void TNodRessTAVELMBus::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVELCom::HtmlPageTabs(page);
  if (HasPowerItems() && page.UserLevel() >= kInstaller) {
    page.Html.WriteTabId(kTextTavelMBusParameters, this, kSectionParameters, 0, {});
  }
}

void TNodRessTAVELMBus::HtmlPageSection(TRessPage& page) {
  TNodRessTAVELCom::HtmlPageSection(page);
  if (page.Section() != kSectionParameters || !HasPowerItems() ||
      page.UserLevel() < kInstaller) {
    return;
  }
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(300, 0);
  html.WriteSectionRowId(kTextTavelMBusSupply);
  html.WritePropRowId(kTextTavelMBusRescued, kTavelMBusPropRescuedBat);
  html.EndTable();
}

bool TNodRessTAVELMBus::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessTAVELCom::HandleFormAction(page, argument, code)) return true;
  if (code != kActionAddMeter || !MeterSection(argument)) return false;
  // The page decided whether the post is genuine while its body was there;
  // adding a meter is an installer's work, within the module's limit.
  if (!page.MayPostSetting(*this, kInstaller) || MeterCount() >= MeterLimit()) {
    return false;
  }
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
    folder->CreateByClassID(kClassIdMBusSiteTavel, this);
  }
  return false;
}
