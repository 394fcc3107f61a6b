// The radio network site's pages: its status, the installer's parameters
// (the four gateways and the learning mode), the learning page and the
// device list with the radio levels.
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_grid.h"
#include "meters/enocean/enocean_ids.h"
#include "meters/enocean/enocean_learning.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_point.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kButtonWidth = 400;
// The classes of the learning page's second column.
constexpr int32_t kSecondColumn[] = {366, 369, 370, 373, 374, 375};

bool InSecondColumn(int32_t class_id) {
  for (int32_t id : kSecondColumn)
    if (id == class_id) return true;
  return false;
}
constexpr uint16_t kWaitRefreshS = 4;
// Protocol 37: display terminals that hear telegrams and hand them over.
constexpr uint8_t kProtocolDisplayTerminals = 37;
// The device list's window.
constexpr int32_t kListWindowHeight = 600;
constexpr int32_t kListWindowWidth = 1300;
constexpr std::string_view kListWindowName = "WFExplorBrixSens";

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

}  // namespace

void TNodRessIE_BXSNet::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextEnoParameters, this, kIeSecParameters, 0, {});
  if (search_mode_ != 0) page.Html.WriteTabId(kTextEnoLearning, this, kEnoSecLearning, 0, {});
}

void TNodRessIE_BXSNet::HtmlToolButtons(TRessPage& page) {
  TNodRessIESite::HtmlToolButtons(page);
  page.Html.AddTitleWindowButton(kPicEnoSensorList, kTextEnoSensorList, kListWindowHeight, kListWindowWidth,
                                 kListWindowName, this, kEnoSecSensorList);
}

bool TNodRessIE_BXSNet::SectionIsOwnPage(int32_t section) const { return section == kEnoSecSensorList; }

void TNodRessIE_BXSNet::HtmlPageSection(TRessPage& page) {
  if (page.Section() == kEnoSecSensorList) {
    SensorListPage(page);
    return;
  }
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
    default:
      return;
  }
}

void TNodRessIE_BXSNet::SensorListPage(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.Clear();
  html.SetCompact();
  if (auto_refresh_) html.RefreshSecs = kEnoListRefreshS;
  html.AddTitleSubmitButton(auto_refresh_ ? kPicEnoRefreshOn : kPicEnoRefreshOff, Lang(kTextEnoAutoRefresh),
                            kEnoCmdAutoRefresh);
  html.BeginForm(GetCaption(), IconID(), false, true, 0, kEnoSecSensorList, this);
  // Freed with the page's controls.
  auto* grid = new TNodRessEnOceanGrid(&html, this, 0);
  grid->Prepare();
  grid->Render();
}

void TNodRessIE_BXSNet::ParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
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
}

void TNodRessIE_BXSNet::LearningSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  if (!SlotHolds()) {
    html.WriteMarkup("<tr><td colspan=\"2\" class=\"enocean-waiting\">");
    html.WriteText(Lang(kTextEnoWaiting) + "...");
    // The page's spinning loader, small and in the line.
    html.WriteMarkup(
        "<span class=\"ajaxloader\" style=\"display:inline-block;position:static;margin-left:8px;"
        "width:8px;height:8px;border-width:3px;vertical-align:middle;\"></span>");
    html.WriteMarkup("</td></tr>");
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
  const std::vector<int32_t> offered = OfferedClasses();
  if (offered.empty()) return;
  // Two columns: the switches, contacts and temperature sensors first,
  // then the combined sensors, the light sensors and the actuator.
  html.WriteMarkup("<tr><td colspan=\"2\">");
  page.BeginColumns();
  bool second = false;
  for (int32_t id : offered) {
    if (!second && InSecondColumn(id)) {
      page.NextColumn();
      second = true;
    }
    html.WriteScriptImageButton(ClassButtonScript(id), EnOceanClassCaption(id), {},
                                NodClassByID(id).Descriptor().Icon, kButtonWidth);
  }
  page.EndColumns();
  html.WriteMarkup("</td></tr>");
}

bool TNodRessIE_BXSNet::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (argument == kEnoSecSensorList) {
    // The list's reloading is a viewer's choice of what is shown; nothing
    // else is taken from that window.
    if (code == kEnoCmdAutoRefresh && page.MayPostView(*this)) auto_refresh_ = !auto_refresh_;
    return false;
  }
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
