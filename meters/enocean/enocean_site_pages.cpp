// The radio network site's pages: its status, the installer's parameters
// (the four gateways and the learning mode), the learning page and the
// device list with the radio levels.
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_ids.h"
#include "meters/enocean/enocean_learning.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_point.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_page.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kLabelWidth = 300;
constexpr int32_t kButtonWidth = 420;
constexpr uint16_t kWaitRefreshS = 4;
// Protocol 37: display terminals that hear telegrams and hand them over.
constexpr uint8_t kProtocolDisplayTerminals = 37;
constexpr int kListDateFormat = 2;

// The class choice of the learning page: each class's button posts the
// form with the create command and the class id in a field, so the choice
// travels in a tokened post like every other button of the page.
constexpr uint8_t kEnoCmdCreatePoint = 34;
constexpr uint8_t kEnoCmdCancelLearning = 35;
constexpr std::string_view kClassField = "EnoClass";

std::string ClassButtonScript(int32_t class_id) {
  return "var Fm=this.parentNode;while(Fm.tagName!='FORM')Fm=Fm.parentNode;"
         "var Ip=document.createElement('input');Ip.type='hidden';Ip.name='" +
         THTMLBuffer::ButtonKey(kEnoCmdCreatePoint) +
         "';Fm.appendChild(Ip);var Ic=document.createElement('input');Ic.type='hidden';Ic.name='" +
         std::string(kClassField) + "';Ic.value='" + std::to_string(class_id) + "';Fm.appendChild(Ic);Fm.submit();";
}

uint32_t ClassLabel(int32_t class_id) {
  if (class_id == kClassIdEnOceanValve) return kTextEnoLabelSAB05;
  return EnOceanClassLabelText(class_id);
}

std::string ClassCaption(int32_t class_id) {
  const uint32_t label = ClassLabel(class_id);
  return label != 0 ? Lang(label) : std::to_string(class_id);
}

void WriteDeviceRow(THTMLBuffer& html, TNodRessIEEOM& point) {
  html.WriteMarkup("<tr><td>");
  html.WriteText(point.GetCaption());
  html.WriteMarkup("</td><td>");
  html.WriteText(static_cast<TNodRess&>(point).StatusValueText());
  html.WriteMarkup("</td><td style=\"font-family:courier new;font-size:14px;\">");
  html.WriteText(ClassCaption(point.DeviceClassId()));
  html.WriteMarkup("</td><td style=\"font-family:courier new;font-size:14px;\">");
  if (point.HasAddress()) html.WriteText(EnOceanAddressText(point.SenderId()));
  html.WriteMarkup("</td><td style=\"font-family:courier new;font-size:14px;\">");
  if (point.LastRxTime() != 0) html.WriteText(FormatSecsOrEmpty(UTCToLocal(point.LastRxTime()), kListDateFormat));
  html.WriteMarkup("</td><td align=\"center\" style=\"font-family:courier new;font-size:14px;\">");
  if (point.RxCount() >= 1) html.WriteText(IntToTextGrouped(point.RxCount()));
  const std::string_view colour = EnOceanRadioLevelColour(point.RadioLevel());
  if (colour.empty()) {
    html.WriteMarkup("</td><td class=\"rssi\">");
  } else {
    html.WriteMarkup("</td><td class=\"rssi\" align=\"center\" style=\"font-family:courier new;font-size:14px;background:#");
    html.WriteText(colour);
    html.WriteMarkup(";\">");
    html.WriteText(EnOceanRadioLevelText(point.RadioLevel()));
  }
  html.WriteMarkup("</td></tr>");
}

void CollectDevices(TNod* root, std::vector<TNodRessIEEOM*>& out) {
  for (TNod* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* point = NodCast<TNodRessIEEOM>(child)) {
      out.push_back(point);
    } else if (child->FirstChild() != nullptr && NodCast<TNodRess>(child) != nullptr) {
      CollectDevices(child, out);
    }
  }
}

}  // namespace

void TNodRessIE_BXSNet::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextEnoParameters, this, kIeSecParameters, 0, {});
  if (search_mode_ != 0) page.Html.WriteTabId(kTextEnoLearning, this, kEnoSecLearning, 0, {});
  page.Html.WriteTabId(kTextEnoSensorList, this, kEnoSecSensorList, 0, {});
}

void TNodRessIE_BXSNet::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kIeSecStatus:
      IeStatusSection(page, *this);
      return;
    case kIeSecParameters:
      if (page.Installer()) ParametersSection(page);
      return;
    case kEnoSecLearning:
      if (!page.Installer()) return;
      if (search_mode_ != 0)
        LearningSection(page);
      else
        ParametersSection(page);
      return;
    case kEnoSecSensorList: {
      std::vector<TNodRessIEEOM*> devices;
      CollectDevices(this, devices);
      THTMLBuffer& html = page.Html;
      html.WriteMarkup("<table class=\"enocean-devices\" width=\"100%\" border=\"1\"><tr>");
      for (uint32_t id : {kTextEnoLegend, kTextEnoValue, kTextEnoKind, kTextEnoAddressRow, kTextEnoPropRxDate,
                          kTextEnoPropRxCount, kTextEnoRSSI}) {
        html.WriteMarkup("<th>");
        html.WriteText(Lang(id));
        html.WriteMarkup("</th>");
      }
      html.WriteMarkup("</tr>");
      for (TNodRessIEEOM* point : devices) WriteDeviceRow(html, *point);
      html.WriteMarkup("</table>");
      return;
    }
    default:
      return;
  }
}

void TNodRessIE_BXSNet::ParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  const TProtocolSet gateways = (TProtocolSet(1) << kProtocolEnOcean) | (TProtocolSet(1) << kProtocolDisplayTerminals);
  TNodAlias* aliases[] = {ConnexionAlias(), cnx_[0], cnx_[1], cnx_[2]};
  for (TNodAlias* alias : aliases) {
    if (alias != nullptr)
      HtmlConnexionSelect(html, kTextEnoConnection, alias, gateways, TNodConnexion::StaticClass(), 0, false);
  }
  html.WriteSectionRowId(kTextEnoSensorBuilding);
  const std::string choices =
      EnOceanChoices({Lang(kTextEnoSearchNo), Lang(kTextEnoLearning), Lang(kTextEnoSearchAny)}, search_mode_);
  html.WritePropChoiceRow(Lang(kTextEnoSearchRow), kEnoPropSearchMode, choices, 200);
  html.EndTable();
}

void TNodRessIE_BXSNet::LearningSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  if (!SlotHolds()) {
    html.WriteMarkup("<tr><td colspan=\"2\" class=\"enocean-waiting\">");
    html.WriteText(Lang(kTextEnoWaiting) + "...");
    html.WriteMarkup("</td></tr>");
    html.EndTable();
    html.RefreshSecs = kWaitRefreshS;
    return;
  }
  html.WriteSectionRow(Lang(kTextEnoNewSensor) + ", " + Lang(kTextEnoAddressRow) + "=" +
                       EnOceanAddressText(slot_.senderId));
  TEnOceanProfile profile;
  if (EnOceanTeachInProfile(slot_, profile)) {
    html.WriteTextRow("", EnOceanProfileText(profile, Lang(kTextEnoManufacturer), Lang(kTextEnoKind)));
  }
  html.WriteButtonRow("", Lang(kTextEnoCancel), 160, kEnoCmdCancelLearning);
  html.WriteSectionRowId(kTextEnoChooseClass);
  for (int32_t id : OfferedClasses()) {
    html.BeginLabelRow("", 0);
    html.WriteScriptButton(ClassButtonScript(id), ClassCaption(id), {}, kButtonWidth);
    html.EndLabelRow();
  }
  html.EndTable();
}

bool TNodRessIE_BXSNet::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (code == kIECmdResetStats || code == kEnoActResetStats) {
    if (!IePostAllowed(page, *this)) return false;
    ResetAllStatistics();
    return false;
  }
  if (code == kEnoCmdCancelLearning || code == kEnoCmdCreatePoint) {
    // Making a point is an installer's genuine post at the site's edit
    // level; a plain link could make points on anyone's behalf.
    if (!IePostAllowed(page, *this)) return false;
    std::string value;
    if (code == kEnoCmdCreatePoint && page.Html.IsPosted(kClassField, value, 8))
      CreateLearntPoint(TextToIntLoose(value));
    else
      ClearLearningSlot();
    return false;
  }
  return TNodRessIESite::HandleFormAction(page, argument, code);
}
