// The meter-reading module's pages: the protocol choice and, in the
// tele-information mode, the button that opens the monitor window; in the
// Euridis mode, "Ajouter un compteur EURIDIS". The monitor window shows the
// bytes received as text, exports them as a download and empties them.
//
// The meter's bytes are outside text: the text area escapes them, the
// window's script takes the module's name escaped for a script string, and
// the download's name keeps only plain characters.
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_reading_module.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/text_download.h"

namespace {

constexpr int32_t kSectionChildren = 7;
constexpr int32_t kSectionConfiguration = 13;
constexpr int32_t kSectionMonitor = 39;
// Each code is given to its button and compared again in HandleFormAction when the post comes
// back, so writer and handler must go on sharing the constant. The page tests post the numbers 25
// and 27 directly.
constexpr uint8_t kActionAddMeter = 25;
constexpr uint8_t kActionExportMonitor = 26;
constexpr uint8_t kActionClearMonitor = 27;
constexpr int kInstaller = 3;
constexpr uint32_t kTextConfigurationTab = 220839;  // "Configuration"
// The pictures of the links' monitor buttons.
constexpr uint32_t kPictureExport = 20470;
constexpr uint32_t kPictureClear = 13896;

}  // namespace

// The level test here only hides the tab. HtmlPageSection tests the level again, since a section
// can be asked for without its tab.
void TNodRessTAVEL515::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVEL::HtmlPageTabs(page);
  if (page.UserLevel() >= kInstaller) {
    page.Html.WriteTabId(kTextConfigurationTab, this, kSectionConfiguration, 0, {});
  }
}

void TNodRessTAVEL515::HtmlToolButtons(TRessPage& page) {
  const int32_t section = page.Section();
  // With 99 meters the button is still offered, with 100 it is gone. HandleFormAction repeats the
  // mode and count tests, because both may have changed since the page was drawn.
  if (type_ == kModeEuridis && (section == kSectionChildren || section == kSectionConfiguration) &&
      page.UserLevel() >= kInstaller && EuridisMeterCount() < kEuridisMeterMax) {
    page.Html.AddTitleSubmitButton(0, Lang(kTextAddEuridisMeter), kActionAddMeter);
  }
  TNodRessTAVEL::HtmlToolButtons(page);
}

bool TNodRessTAVEL515::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class sees every post first, and a true from it ends the handling here.
  if (TNodRessTAVEL::HandleFormAction(page, argument, code)) return true;
  if (code != kActionAddMeter && code != kActionExportMonitor && code != kActionClearMonitor) return false;
  // This guards all three actions. It must stay ahead of them: the page tests post as a viewer and
  // without a token, and expect no change.
  if (!page.MayPostSetting(*this, kInstaller)) return false;
  if (code == kActionAddMeter) {
    if (type_ != kModeEuridis || EuridisMeterCount() >= kEuridisMeterMax) return false;
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
      folder->CreateByClassID(kClassIdEuridisBusSite, this);
    }
  } else if (code == kActionExportMonitor) {
    // Only marks the export. The text itself is written by HtmlPageSection when the monitor
    // section is next drawn.
    download_requested_ = true;
  } else {
    ClearMonitor();
  }
  return false;
}

void TNodRessTAVEL515::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  if (page.Section() == kSectionMonitor) {
    // Comes before the download flag is looked at, so a viewer's request neither gets the bytes
    // nor uses up a waiting export.
    if (page.UserLevel() < kInstaller) return;
    if (download_requested_) {
      // Lowered before writing, so one export gives one download and the next request draws the
      // window again.
      download_requested_ = false;
      WriteTextDownload(html, MonitorFileName(), false, "Txt", monitor_);
      return;
    }
    html.Clear();
    html.SetCompact();
    html.AddTitleSubmitButton(kPictureExport, Lang(kTextExportMonitor), kActionExportMonitor);
    html.AddTitleSubmitButton(kPictureClear, Lang(kTextClearMonitor), kActionClearMonitor);
    html.BeginForm(Lang(kTextTicMonitor) + " " + GetCaption(), 0, false, false, 0, kSectionMonitor, this);
    html.WriteMarkup("<textarea cols=\"50\" rows=\"40\" Style=\"background-color:transparent\" readonly>");
    // Without the escape, a received "</textarea>" would end the text area and the bytes after it
    // would be read as markup.
    html.WriteMarkup(HtmlTextAreaEscape(monitor_));
    html.WriteMarkup("</textarea>");
    html.EndPage();
    return;
  }
  TNodRessTAVEL::HtmlPageSection(page);
  if (page.Section() != kSectionConfiguration || page.UserLevel() < kInstaller) return;
  html.PageNode = this;
  html.BeginFormTable(300, 0);
  html.WriteSectionRowId(kTextCommunication);
  html.BeginLabelRow(Lang(kTextTavelProtocolRow), 0);
  TNod* prop = PropertyNode(kTavel515PropType);
  // The option values "0" and "1" written below are the numbers of kModeEuridis and kModeTic, so
  // they must change together with the enum.
  html.BeginSelect(1, 0, !page.Editable(), {}, true, prop != nullptr ? prop->FullPath() : std::string());
  html.WriteOption("0", Lang(kTextTavelModeEuridis), {}, type_ == kModeEuridis);
  html.WriteOption("1", Lang(kTextTavelModeTic), {}, type_ == kModeTic);
  html.EndSelect();
  html.EndLabelRow();
  if (type_ == kModeTic) {
    // The second argument of window.open names the window after the module: a second click reuses
    // the module's open window instead of adding one, and focus() brings it to the front.
    const std::string script = "window.open('" + JSEscapeUrl(html.NodURL(this, kSectionMonitor, {})) + "','ME" +
                               JSEscape(std::string(GetName().View()), false) +
                               "','width=420,height=670,resizable=no,top=150,left=100').focus();";
    html.BeginLabelRow(Lang(kTextTicMonitor), 0);
    html.WriteScriptButton(script, Lang(kTextTicMonitor), {}, 0);
    html.EndLabelRow();
  }
  html.EndTable();
}
