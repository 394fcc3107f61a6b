// The LAN hub's page: its release, the firmware of the hub and of its
// sensors, the connection and the channel table. Every change is a tokened
// POST asking the one access check; the installer's settings need level 3.
#include <string>

#include "fieldbus/sensors/ov_bridge.h"
#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionMain = 1;
constexpr int32_t kSectionStatus = 10;
constexpr int32_t kSectionParameters = 38;
constexpr int32_t kLabelWidth = 300;
constexpr uint32_t kPicSearch = 15990;
// Flash file kinds serve as bit positions in the selector's Kinds mask: kind 9 becomes 1 << 9 =
// 512 and kind 11 becomes 1 << 11 = 2048, so the hub's list and the sensors' list stay separate.
constexpr uint32_t kFlashKindZ7HEX = 9;
constexpr uint32_t kFlashKindZR31HEX = 11;

// Codes need to be unique within one section, not across the page: 25 is both the hub update and
// the search. HandleFormAction tells them apart by its argument, the section number.
enum : uint8_t {
  kActionHubUpdate = 25,
  kActionSensorsUpdate = 26,
  kActionScan = 25,
};

}  // namespace

// Hiding the tab does not by itself keep section 38 from being asked for, so HtmlPageSection tests
// Installer() again before it writes the settings.
void TNodRessOVBridge::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextPelmoParameters, this, kSectionParameters, 0, {});
}

void TNodRessOVBridge::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Section() != kSectionParameters || !page.Installer() || !connected_ || !page.Editable()) return;
  // The search advances in the background, so the page is refreshed every 4 seconds while it runs
  // and goes back to a still page once it stops.
  if (scan_running_) page.Html.RefreshSecs = 4;
  page.Html.AddTitleSubmitButton(kPicSearch, Lang(scan_running_ ? kTextPelmoStopSearch : kTextPelmoLaunchSearch),
                                 kActionScan);
}

void TNodRessOVBridge::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  switch (page.Section()) {
    case kSectionMain: {
      PageShown();
      // Serial 0 means that the hub has not identified itself yet, so there is no release to show.
      if (hub_serial_ != 0) {
        html.BeginFormTable(kLabelWidth, 0);
        html.WriteSectionRowId(kTextPelmoRelease);
        html.WriteTextRowId(kTextPelmoVID, SerialToText(hub_serial_));
        html.WriteTextRowId(kTextPelmoRelease, PelmoVersionText(hub_version_));
        html.EndTable();
      }
      TNodFlashDisk* store = PelmoFlashStore(Root());
      if (store == nullptr || !page.Installer()) return;
      TFlashFileSelectOptions hub;
      hub.CaptionId = kTextPelmoStart;
      hub.Caption2Id = kTextPelmoCancel;
      hub.UseCaption2 = hub_update_requested_;
      hub.Button = kActionHubUpdate;
      hub.WithButton = page.Editable() && connected_;
      hub.Kinds = 1u << kFlashKindZ7HEX;
      hub.Current = file_upd_;
      HTMLFlashFileSelect(html, store, kTextPelmoUpdateHub, kHubPropFileUpd, hub);
      // Copying the hub's options keeps the captions and the editable and connected condition the
      // same for both selectors. Whatever differs must be set again below, or the hub's value
      // shows through.
      TFlashFileSelectOptions sensors = hub;
      sensors.UseCaption2 = sensors_update_running_;
      sensors.Button = kActionSensorsUpdate;
      sensors.Kinds = 1u << kFlashKindZR31HEX;
      sensors.Current = file_upd_cpt_;
      HTMLFlashFileSelect(html, store, kTextPelmoUpdateSensors, kHubPropFileUpdCpt, sensors);
      return;
    }
    case kSectionStatus:
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteTextRowId(kTextPelmoStatus, StatusValueText());
      html.EndTable();
      return;
    case kSectionParameters:
      if (!page.Installer()) return;
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextPelmoCommunication);
      html.EndTable();
      HtmlConnexionSelect(html, kTextPelmoConnection, connexion_, TProtocolSet(1) << kProtocolTerminal,
                          TNodConnexion::StaticClass(), 0, false);
      html.BeginFormTable(kLabelWidth, 0);
      html.WriteSectionRowId(kTextPelmoPelmo);
      PelmoHtmlChannelTable(page, slots_, kHubSlots, kPelmoCurrentTypeCount);
      html.EndTable();
      return;
    default:
      return;
  }
}

// The base class gets the first chance to handle the action. The final false does not signal a
// refusal: a command that was carried out returns it too.
bool TNodRessOVBridge::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (!page.MayPostSetting(*this, 3)) return false;
  if (argument == kSectionMain && code == kActionHubUpdate) ToggleHubUpdate();
  if (argument == kSectionMain && code == kActionSensorsUpdate) ToggleSensorsUpdate();
  if (argument == kSectionParameters && code == kActionScan && connected_) ToggleScan();
  return false;
}

bool TNodRessOVBridge::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                      std::string_view value) {
  if (argument != kSectionParameters || a != 1) return false;
  if (!page.MayPostSetting(*this, 3)) return false;
  // Here b is the channel slot and the value its sensor type. The clamp has to come before the
  // cast to uint8_t: 300 would otherwise wrap to 44, whereas now it becomes
  // kPelmoCurrentTypeCount, and a negative number becomes 0.
  SetChannelSensor(b, uint8_t(std::clamp(TextToIntLoose(value), 0, int(kPelmoCurrentTypeCount))));
  return false;
}
