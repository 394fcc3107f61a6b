#include "web/pages/system_pages.h"

#include <cctype>
#include <memory>

#include "kernel/host/hard.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vz4.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"
#include "tree/core/structure_save.h"
#include "tree/system/system_children.h"
#include "tree/system/system_ids.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "web/controls/node_explorer.h"
#include "web/gui/gui_node.h"
#include "web/pages/page_registry.h"
#include "web/pages/preferences_page.h"
#include "web/pages/system_options.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// The caption of the on-premises switch (its property name is not a caption).
constexpr uint32_t kTextOnPremisesCaption = 99659;
constexpr uint32_t kTextSerialNumber = 99818;  // "Numéro de série"  // "Application installée sur la station"

// Dictionary texts of the page.
constexpr uint32_t kTextURL = 6747;
constexpr uint32_t kTextFtpAccess = 110464;
constexpr uint32_t kTextSaveSetting = 424001;
constexpr uint32_t kTextSave = 424151;
constexpr uint32_t kTextRestartSystem = 424301;
constexpr uint32_t kTextRestart = 424451;
constexpr uint32_t kTextRestartQuestion = 424601;
constexpr uint32_t kTextWinkRow = 424751;
constexpr uint32_t kTextStop = 424901;
constexpr uint32_t kTextLoadStructure = 425051;
constexpr uint32_t kTextReplaceQuestion = 425201;
constexpr uint32_t kTextNeedRestart = 425351;
constexpr uint32_t kTextIncomplete = 425501;
constexpr uint32_t kTextIncompatible = 425651;
constexpr uint32_t kTextLaterVersion = 425801;
constexpr uint32_t kTextPossibleIncompat = 425951;
constexpr uint32_t kTextMailPassword = 426101;
constexpr uint32_t kTextHostReboot = 426251;
constexpr uint32_t kTextLocalization = 393201;
constexpr uint32_t kTextUTCTime = 393301;
constexpr uint32_t kTextClock = 393401;
constexpr uint32_t kTextWinterSummer = 393501;
constexpr uint32_t kTextTimeZone = 393601;
constexpr uint32_t kTextLanguage = 393701;
constexpr uint32_t kTextDynamic = 393801;
constexpr uint32_t kTextRiaServer = 393901;
constexpr uint32_t kTextRiaAddress = 394001;
constexpr uint32_t kTextRiaExample = 394101;
constexpr uint32_t kTextStartDate = 394301;
constexpr uint32_t kTextSyncWithPC = 394401;
constexpr uint32_t kTextSaveAndExport = 394501;
constexpr uint32_t kTextParametersSave = 394601;
constexpr uint32_t kTextPing = 394701;
constexpr uint32_t kTextOperatingData = 394801;
constexpr uint32_t kTextEraseJournal = 394901;
constexpr uint32_t kTextEmpty = 395001;
constexpr uint32_t kTextEraseQuestion = 395101;
constexpr uint32_t kTextSaveToFile = 395201;
constexpr uint32_t kTextClockSetting = 395501;

// Commands of the page's buttons.
constexpr int kCmdHostReboot = 7;
constexpr int kCmdEraseJournal = 15;
constexpr int kCmdSystemExport = 29;
constexpr int kCmdSave = 25;
constexpr int kCmdRestart = 26;
constexpr int kCmdWink = 32;
constexpr int kCmdImport = 33;

constexpr uint8_t kCheckStored = 0;
constexpr uint8_t kCheckIncomplete = 1;
constexpr uint8_t kCheckIncompatible = 2;
constexpr uint8_t kCheckLater = 3;
constexpr std::string_view kUploadedVar = "SYS_Upload";

// The System node's properties the general tab edits.
constexpr int32_t kEditedProps[] = {kSysPropIdentity,     kSysPropLabel,    kSysPropURL,
                                    kSysPropMail,         kSysPropMailPassword,
                                    kSysPropLanguage,     kSysPropAutoLanguage,
                                    kSysPropRootPath,     kSysPropOnPremises};
// The clock's properties of the localisation section.
constexpr int32_t kEditedClockProps[] = {kClockPropGMT, kClockPropWinSum};

// A caption as the dictionary holds it (no copy: most go straight into the
// page), and as a string for the few that are put together.
std::string_view SystemText(uint32_t id) { return GetLangText(id); }
std::string SystemTextStr(uint32_t id) { return std::string(GetLangText(id)); }

// The store writes a structure file, or a save builds one over passes.
bool StoreBusy(TNodSystem& system) {
  if (system.Root() != nullptr && StructureSaveRunning(*system.Root())) return true;
  THard* hard = Hard();
  return hard != nullptr && (hard->ConfigState() == kComBusy || hard->ConfigState() == kComWait);
}

TNod* ClockNode(TNodSystem& system) { return system.PropertyNode(kSysChildClock); }

TNod* PingNode() {
  TNod* pref = PreferencesNode();
  return pref != nullptr ? pref->PropertyNode(kPrefPropPing) : nullptr;
}

// The node a posted field of the page names, among those the page edits;
// nil for any other name. The clock itself is set only from the clock tab.
TNod* EditedNode(TNodSystem& system, const std::string& name, int tab) {
  for (int32_t index : kEditedProps) {
    TNod* prop = system.PropertyNode(index);
    if (prop != nullptr && prop->FullPath() == name) return prop;
  }
  TNod* clock = ClockNode(system);
  if (clock == nullptr) return nullptr;
  if (tab == kSystemTabClock && clock->FullPath() == name) return clock;
  for (int32_t index : kEditedClockProps) {
    TNod* prop = clock->PropertyNode(index);
    if (prop != nullptr && prop->FullPath() == name) return prop;
  }
  TNod* ping = PingNode();
  if (ping != nullptr && ping->FullPath() == name) return ping;
  if (tab == kSystemTabOptions) return PostedSystemOption(name);
  return nullptr;
}

// A posted field: only the nodes the page edits, each at its own edit
// level; an empty mail password (the field is always shown empty) keeps the
// stored one, and an empty clock field (not touched in the browser) leaves
// the clock alone.
void ApplyField(TNodSystem& system, THTMLBuffer& page, const std::string& name,
                const std::string& value, int tab) {
  TNod* node = EditedNode(system, name, tab);
  if (node == nullptr || page.UserLevel < node->EditLevel()) return;
  if (value.empty() && (node == system.PropertyNode(kSysPropMailPassword) ||
                        node == ClockNode(system)))
    return;
  TVODRecord rec;
  MakeValueString(rec, value);
  node->SetValueIfSettable(rec);
}

void Restart(TNodSystem& system) {
  THard* hard = Hard();
  if (hard == nullptr) return;
  if (system.HostRebootChoice()) {
    hard->RebootHost(5);
    ClearKernelRunning();
  } else {
    hard->Restart();
  }
}

// Emptying the journal and exporting the whole tree (which holds every
// setting) are for administrators only, whatever the node's edit level.
bool IsAdministrator(const THTMLBuffer& page) {
  return page.UserLevel >= kUserLevelAdministrator;
}

void EraseJournal(THTMLBuffer& page) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr || !IsAdministrator(page) || page.UserLevel < jrnl->EditLevel()) return;
  jrnl->ClearEvents();
}

// Applies a tokened POST of a user who may change the node; the tab to show.
int ApplyPost(TNodSystem& system, THTMLBuffer& page, int tab) {
  std::string upload_name;
  std::unique_ptr<TBuffer> upload = page.ExtractUpload(upload_name);
  if (upload != nullptr) {
    system.SetStructureCheckState(TakeStructureUpload(system, std::string(upload->View())));
    // The result line belongs to the session that uploaded: the node's
    // state alone (0 after start) would announce a restart nobody asked for.
    page.SetSessVarBool(kUploadedVar, true);
    return kSystemTabMaintenance;
  }
  bool reboot_box = false, reboot_form = false;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (name == kSessionTokenKey) continue;
    const uint8_t code = THTMLBuffer::CommandOfKey(name);
    if (code == 0) {
      if (name == "HostReboot") reboot_box = value == "1";
      ApplyField(system, page, name, value, tab);
      continue;
    }
    switch (code) {
      case kCmdHostReboot:
        reboot_form = true;
        break;
      case kCmdEraseJournal:
        EraseJournal(page);
        break;
      case kCmdSave:
        // Over several passes: a station holding large archives keeps running.
        // A save under way goes on; a second press does not start it again.
        if (!StoreBusy(system) && system.Root() != nullptr) {
          StartStructureSave(*system.Root());
        }
        break;
      case kCmdRestart:
        Restart(system);
        break;
      case kCmdSystemExport:
        if (IsAdministrator(page)) tab = kSystemTabExport;
        break;
      case kCmdWink:
        if (TNod* wink = system.PropertyNode(kSysPropWink)) wink->SetBoolean(!wink->AsBoolean());
        break;
      default:
        break;
    }
  }
  page.Seek(0);
  if (reboot_form) system.SetHostRebootChoice(reboot_box);
  return tab;
}

void BeginForm(THTMLBuffer& page, TNod& node, int tab) {
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&node, tab, {})) + "\">");
  page.WriteSessionTokenInput();
}

void WriteCheckRow(THTMLBuffer& page, uint32_t label, TNod* node, bool editable) {
  if (node == nullptr) return;
  page.BeginLabelRow(SystemText(label), 0);
  page.WriteCheckBox(node->FullPath(), {}, editable && page_access::MayChange(page, *node),
                     node->AsBoolean());
  page.EndLabelRow();
}

// The zones of the choice list (-13..+12) and, when the station's zone lies
// above them (up to +14), that zone too: a select without its value would
// post its first entry and move the station to -13 at the next save.
std::string ZoneChoice(int32_t zone) {
  std::string list = ZoneChoiceList();
  if (zone > 12) {
    const std::string_view hour = GetLangText(kTextHour);
    list += "|#" + IntToText(zone) + "=+" + IntToText(zone) + std::string(hour.substr(0, 1));
  }
  return list;
}

// The localisation section: UTC time, local clock, summer time, zone and
// language (of the general tab and of the clock tab). On the general tab
// the clock row opens the clock-setting form (tab 1) as a sub-window, for
// who may set the clock.
void WriteLocalization(TNodSystem& system, THTMLBuffer& page, bool editable,
                       bool clock_link = false) {
  page.BeginFieldset(SystemText(kTextLocalization), 0);
  page.BeginFormTable(200, 0);
  page.WriteTextRow(SystemText(kTextUTCTime), FormatSecs(UTCNow(), 2));
  TNod* clock = ClockNode(system);
  if (clock != nullptr) {
    page.WriteTextRow(SystemText(kTextClock), clock->AsText());
    if (clock_link && editable && page.UserLevel >= clock->EditLevel()) {
      const std::string url = page.NodURL(&system, kSystemTabClock, {});
      page.NeedScripts(kFeatureGui);  // the sub-window
      page.BeginLabelRow({}, 0);
      page.WriteScriptButton(OpenSubWindowScript(JSEscapeUrl(url), {}, 480, 360, false, false),
                             SystemText(kTextClockSetting), {}, 0);
      page.EndLabelRow();
    }
    WriteCheckRow(page, kTextWinterSummer, clock->PropertyNode(kClockPropWinSum), editable);
    if (TNod* zone = clock->PropertyNode(kClockPropGMT)) {
      page.BeginLabelRow(SystemText(kTextTimeZone), 0);
      if (editable && page_access::MayChange(page, *zone))
        page.WriteChoiceSelect(ZoneChoice(zone->AsLong()), 0, zone->FullPath());
      else
        page.WriteLabel(zone->AsText(), false, true);
      page.EndLabelRow();
    }
  }
  if (TNod* lang = system.PropertyNode(kSysPropLanguage)) {
    page.BeginLabelRow(SystemText(kTextLanguage), 0);
    if (editable && page_access::MayChange(page, *lang))
      page.WriteChoiceSelect(LanguageChoiceList(), 0, lang->FullPath());
    else
      page.WriteLabel(LanguageName(CurrentLanguage()), false, true);
    page.EndLabelRow();
  }
  WriteCheckRow(page, kTextDynamic, system.PropertyNode(kSysPropAutoLanguage), editable);
  page.EndTable();
  page.EndFieldset();
}

// Damaged stored files found while the station started (the copy loaded
// in place, the name a damaged file was kept under, a blank start): shown
// first, for as long as the process runs.
void WriteLoadFaults(THTMLBuffer& page) {
  const std::vector<TLoadFault>& faults = LoadFaults();
  if (faults.empty()) return;
  page.BeginFieldset(SystemText(kTextLoadFaultsCaption), 0);
  page.BeginFormTable(200, 0);
  for (const TLoadFault& fault : faults) {
    page.WriteTextRow(FormatSecs(UTCToLocal(fault.UtcSecs), 2), fault.Words.In(CurrentLanguage()));
  }
  page.EndTable();
  page.EndFieldset();
}

void WriteGeneralTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  WriteLoadFaults(page);
  BeginForm(page, system, kSystemTabGeneral);
  page.BeginFieldset(SystemText(kTextSite), 0);
  page.BeginFormTable(200, 0);
  const struct {
    uint32_t label;
    int32_t index;
    int32_t width;
  } rows[] = {{kTextIdentity, kSysPropIdentity, 50},
              {kTextLabel, kSysPropLabel, 30},
              {kTextURL, kSysPropURL, 50},
              {kTextMailAddress, kSysPropMail, 50}};
  for (const auto& row : rows) {
    TNod* prop = system.PropertyNode(row.index);
    if (prop == nullptr) continue;
    page.BeginLabelRow(SystemText(row.label), 0);
    page.WriteNodValue(prop, editable, row.width);
    page.EndLabelRow();
  }
  // The password field is always empty: the stored one never leaves.
  if (editable)
    if (TNod* pass = system.PropertyNode(kSysPropMailPassword))
      page.WriteInputRow(SystemText(kTextMailPassword), pass->FullPath(), true, 50, {});
  // A host without a hardware header has no serial number: no row of
  // placeholder hashes then.
  TNod* id = system.PropertyNode(kSysPropId);
  if (const uint32_t serial = CurrentStationHardware().Serial;
      id != nullptr && serial != 0 && serial != 0xFFFFFFFFu) {
    page.BeginLabelRow(SystemText(kTextSerialNumber), 0);
    page.WriteNodValue(id, false, 20);
    page.EndLabelRow();
  }
  page.EndTable();
  page.EndFieldset();

  WriteLocalization(system, page, editable, true);

  page.BeginFieldset(SystemText(kTextRiaServer), 0);
  page.BeginFormTable(200, 0);
  WriteCheckRow(page, kTextOnPremisesCaption, system.PropertyNode(kSysPropOnPremises), editable);
  if (TNod* path = system.PropertyNode(kSysPropRootPath)) {
    page.BeginLabelRow(SystemText(kTextRiaAddress), 0);
    if (editable && page_access::MayChange(page, *path))
      page.WriteNodInput(50, false, SystemText(kTextRiaExample), false, "off", {}, path);
    else
      page.WriteLabel(path->AsText(), false, true);
    page.EndLabelRow();
  }
  page.EndTable();
  page.EndFieldset();

  page.BeginFieldset(SystemText(kTextInformation), 0);
  page.BeginFormTable(200, 0);
  page.WriteTextRow(SystemText(kTextStartDate), FormatSecs(UTCToLocal(ClockBootTime()), 2));
  page.EndTable();
  page.EndFieldset();

  if (editable) {
    page.BeginFormTable(200, 0);
    page.WriteButtonRow({}, SystemText(kTextSave), 0, 1);
    page.EndTable();
  }
  page.WriteMarkup("</form>");
}

// The clock tab: a pop-up form that sets the station clock. The hidden
// field named by the clock's path gets "date time" (date-time format 2) as
// soon as a field is changed or the browser's clock is taken; left empty,
// the clock is not touched.
void WriteClockTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  TNod* clock = ClockNode(system);
  const bool may_set = editable && clock != nullptr && page_access::MayChange(page, *clock);
  if (may_set) {
    page.AddScriptBlockLine(
        "function SysClockFill(sync){var f=document.getElementById('SysClockDD').form;"
        "if(sync){var d=new Date();var p=function(n){return (n<10?'0':'')+n;};"
        "f.DD.value=p(d.getDate())+'/'+p(d.getMonth()+1)+'/'+d.getFullYear();"
        "f.HH.value=p(d.getHours())+':'+p(d.getMinutes())+':'+p(d.getSeconds());}"
        "document.getElementById('SysClockSet').value=f.DD.value+' '+f.HH.value;}");
  }
  BeginForm(page, system, kSystemTabClock);
  if (may_set) {
    page.BeginFieldset(SystemText(kTextClockSetting), 0);
    page.WriteMarkup("<input type=\"hidden\" id=\"SysClockSet\" name=\"" +
                     HtmlAttrEscapeRaw(clock->FullPath()) + "\" value=\"\">");
    page.BeginFormTable(200, 0);
    const int32_t now = LocalNow();
    const std::string date = FormatSecs(now, 2).substr(0, 10);
    page.BeginLabelRow(SystemText(kTextDate), 0);
    page.WriteMarkup("<input type=\"text\" id=\"SysClockDD\" name=\"DD\" size=\"10\" value=\"" +
                     HtmlAttrEscapeRaw(date) + "\" onchange=\"SysClockFill(false);\">");
    page.EndLabelRow();
    page.BeginLabelRow(SystemText(kTextHour), 0);
    page.WriteMarkup("<input type=\"text\" name=\"HH\" size=\"8\" value=\"" +
                     HtmlAttrEscapeRaw(FormatSecs(now, 6)) + "\" onchange=\"SysClockFill(false);\">");
    page.EndLabelRow();
    page.BeginLabelRow({}, 0);
    page.WriteScriptButton("SysClockFill(true);", SystemText(kTextSyncWithPC), {}, 0);
    page.EndLabelRow();
    page.EndTable();
    page.EndFieldset();
  }
  WriteLocalization(system, page, editable);
  if (editable) {
    page.BeginFormTable(200, 0);
    page.BeginLabelRow({}, 0);
    // Submit and close the pop-up.
    page.WriteSubmitButtonStr(1, SystemText(kTextSave), {}, 0, 3);
    page.EndLabelRow();
    page.EndTable();
  }
  page.WriteMarkup("</form>");
}

std::string CheckStateText(uint8_t state) {
  switch (state) {
    case kCheckStored:
      return SystemTextStr(kTextNeedRestart);
    case kCheckIncomplete:
      return SystemTextStr(kTextError) + ":" + SystemTextStr(kTextIncomplete);
    case kCheckIncompatible:
      return SystemTextStr(kTextError) + ":" + SystemTextStr(kTextIncompatible);
    case kCheckLater:
      // Stored: a warning, not an error.
      return SystemTextStr(kTextNeedRestart) + " - " + SystemTextStr(kTextLaterVersion) + " (" +
             SystemTextStr(kTextPossibleIncompat) + ")";
    default:
      return {};
  }
}

// The state of the structure file (the structure node's "Error" text).
std::string StructureStateText(TNodSystem& system) {
  TNod* structure = system.PropertyNode(kSysChildStructure);
  return structure != nullptr ? structure->ChildText(kStructPropError) : std::string();
}

// Height of the upload frame: the label above, the file field and the
// button below it, all inside 600 pixels.
constexpr int32_t kUploadFrameWidth = 600;
constexpr int32_t kUploadFrameHeight = 64;

// Saves of the flash image file fail (a full disk, a read-only directory):
// the settings do not reach the disk, whatever the store holds.
void WriteStorageErrorRow(THTMLBuffer& page) {
  THard* hard = Hard();
  const std::string error = hard != nullptr ? hard->StorageError() : std::string();
  if (!error.empty()) page.WriteTextRow(SystemTextStr(kTextError) + " :", error);
}

void WriteMaintenanceTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  WriteLoadFaults(page);
  if (StoreBusy(system)) {
    page.BeginFieldset(SystemText(kTextSaveAndExport), 0);
    page.BeginFormTable(250, 0);
    page.WriteTextRow(SystemTextStr(kTextParametersSave) + " :", StructureStateText(system));
    WriteStorageErrorRow(page);
    page.EndTable();
    page.EndFieldset();
    return;
  }
  BeginForm(page, system, kSystemTabMaintenance);
  page.BeginFieldset(SystemText(kTextSystem), 0);
  page.BeginFormTable(250, 0);
  if (editable) {
    page.BeginLabelRow(SystemText(kTextSaveSetting), 0);
    page.WriteSubmitButtonStr(kCmdSave, SystemText(kTextSave), {}, 0, 0);
    const std::string state = StructureStateText(system);
    if (!state.empty()) page.WriteLabel(" (" + state + ")", false, true);
    page.EndLabelRow();
    WriteStorageErrorRow(page);
    page.BeginLabelRow(SystemText(kTextRestartSystem), 0);
    page.WriteSubmitButtonStr(kCmdRestart, SystemText(kTextRestart),
                              SystemText(kTextRestartQuestion), 0, 0);
    page.WriteMarkup("<input type=\"hidden\" name=\"" + THTMLBuffer::ButtonKey(kCmdHostReboot) +
                     "\" value=\"1\">");
    page.WriteCheckBox("HostReboot", SystemText(kTextHostReboot), true, system.HostRebootChoice());
    page.WriteMarkup("&nbsp;&nbsp;");
    page.WriteLabel(FormatSecs(UTCToLocal(ClockBootTime()), 2), false, true);
    page.EndLabelRow();
    TNod* wink = system.PropertyNode(kSysPropWink);
    page.BeginLabelRow(SystemText(kTextWinkRow), 0);
    const bool winking = wink != nullptr && wink->AsBoolean();
    page.WriteSubmitButtonStr(kCmdWink, SystemText(winking ? kTextStop : kTextExecStart), {}, 0, 0);
    page.EndLabelRow();
  }
  const std::string ftp = FtpAddressOfHost(page.HostHeader);
  if (!ftp.empty()) {
    page.BeginLabelRow(SystemText(kTextFtpAccess), 0);
    page.WriteMarkup("<input type=\"button\" value=\"FTP\" onclick=\"window.open('" +
                     HtmlAttrEscapeRaw(JSQuoteEscape(ftp)) + "');\">");
    page.EndLabelRow();
  }
  WriteCheckRow(page, kTextPing, PingNode(), editable);
  page.EndTable();
  page.EndFieldset();

  if (IsAdministrator(page) && editable) {
    page.BeginFieldset(SystemText(kTextOperatingData), 0);
    page.BeginFormTable(250, 0);
    page.BeginLabelRow(SystemText(kTextEraseJournal), 0);
    page.WriteSubmitButtonStr(kCmdEraseJournal, SystemText(kTextEmpty),
                              SystemText(kTextEraseQuestion), 0, 0);
    page.EndLabelRow();
    page.BeginLabelRow(SystemText(kTextSaveToFile), 0);
    page.WriteSubmitButtonStr(kCmdSystemExport, SystemText(kTextExport), {}, 0, 0);
    page.EndLabelRow();
    page.EndTable();
    page.EndFieldset();
  }
  const std::string check = page.GetSessVarBool(kUploadedVar, false)
                                ? CheckStateText(system.StructureCheckState())
                                : std::string();
  if (!check.empty()) {
    page.BeginFormTable(250, 0);
    page.WriteTextRow({}, check);
    page.EndTable();
  }
  page.WriteMarkup("</form>");
  if (editable) {
    const std::string name = system.GetName().Str();
    HtmlIFrame(page, name, name, NodPathURL(page, &system, kSystemTabUpload), false, true, 0,
               kUploadFrameHeight, kUploadFrameWidth);
  }
}

// The structure upload form. The browser asks before it is sent: the
// question sits on the button, whose script submits the form itself (a
// scripted submit passes the form's onsubmit by).
void WriteUploadTab(TNodSystem& system, THTMLBuffer& page) {
  page.BeginPage({}, 0, false, 3);
  const std::string question = HtmlAttrEscapeRaw(JSQuoteEscape(SystemText(kTextReplaceQuestion)));
  page.WriteMarkup("<form method=\"post\" target=\"_parent\" enctype=\"multipart/form-data\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&system, kSystemTabMaintenance, {})) +
                   "\" onsubmit=\"return confirm('" + question + "');\" style=\"margin:0;\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<table cellpadding=\"1\" cellspacing=\"0\"><tr><td colspan=\"2\">");
  page.WriteText(SystemText(kTextLoadStructure));
  page.WriteMarkup("</td></tr><tr><td><input type=\"file\" name=\"UpLoad\" style=\"max-width:440px;\"></td><td>");
  page.WriteSubmitButtonStr(kCmdImport, SystemText(kTextImport), SystemText(kTextReplaceQuestion),
                            0, 0);
  page.WriteMarkup("</td></tr></table></form>");
}

}  // namespace

std::string FtpAddressOfHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return {};
  std::string name(host);
  if (name.front() == '[') {
    // An IPv6 address: hex digits and colons between the brackets.
    const size_t close = name.find(']');
    if (close == std::string::npos) return {};
    name = name.substr(0, close + 1);
    for (size_t i = 1; i < close; ++i) {
      const char c = name[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return {};
    }
    return "ftp://" + name;
  }
  const size_t colon = name.find(':');
  if (colon != std::string::npos) name.resize(colon);
  if (name.empty()) return {};
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return {};
  return "ftp://" + name;
}

uint8_t TakeStructureUpload(TNod& system, const std::string& bytes) {
  TBuffer buffer;
  buffer.AppendStr(bytes);
  std::unique_ptr<TVZ4> check = CreateVZ4From(&buffer);
  if (!check) return kCheckIncomplete;
  check->Validate();
  const uint8_t status = check->Status();
  if (status == kVZ4StatusUnreadable) return kCheckIncomplete;
  if (status != kVZ4StatusOk && status != kVZ4StatusNewer) return kCheckIncompatible;
  TNod* structure = system.PropertyNode(kSysChildStructure);
  TNod* file = structure != nullptr ? structure->PropertyNode(kStructPropFile) : nullptr;
  if (file == nullptr) return kCheckIncompatible;
  TVODRecord rec;
  MakeValueBLOB(rec, &buffer);
  if (!file->SetValueIfSettable(rec)) return kCheckIncompatible;
  return status == kVZ4StatusNewer ? kCheckLater : kCheckStored;
}

void WriteSystemPage(TNod& node, THTMLBuffer& page) {
  auto* system = NodCast<TNodSystem>(&node);
  if (system == nullptr || !page_access::MayView(page, node) ||
      (page.ServedRoot != nullptr && !node.IsWithin(page.ServedRoot))) {
    page.Clear();
    return;
  }
  const bool editable = page_access::MayChange(page, node);
  int tab = page.Arg;
  // The export is only the answer of the tokened POST that asks for it.
  if (tab == kSystemTabExport) tab = kSystemTabGeneral;
  const uint8_t language = CurrentLanguage();
  if (editable && page_access::IsGenuinePost(page)) tab = ApplyPost(*system, page, tab);
  // A new language reaches the menu and the title at once, not at the next load.
  const bool new_language = CurrentLanguage() != language;
  if (tab == kSystemTabExport) {
    ExportNodVZ4(system->Root(), {}, page);
    return;
  }
  if (page.DeleteQueryParam("Refr")) {
    page.Clear();
    page.WriteRedirect(system, tab, {});
    return;
  }
  if (tab > 6 && tab != kSystemTabUpload) tab = 3;
  page.Clear();
  page.Arg = tab;
  page.PageNode = system;
  page.CanEdit = editable;
  if (tab == kSystemTabUpload) {
    if (editable) WriteUploadTab(*system, page);
    page.EndPage();
    return;
  }
  std::string title = SystemTextStr(kTextSystem) + " " + system->AsText();
  if (tab == kSystemTabMaintenance) title = SystemTextStr(kTextSystem) + " - " + SystemTextStr(kTextMaintenance);
  if (tab == kSystemTabClock) title = SystemTextStr(kTextClockSetting);
  if (tab == kSystemTabOptions)
    title = SystemTextStr(kTextSystem) + " - " + SystemTextStr(kTextSystemOptions);
  // While the store is busy the general and maintenance tabs follow it.
  if (StoreBusy(*system) && (tab == 3 || tab == kSystemTabMaintenance)) page.RefreshSecs = 3;
  page.BeginPage(title, 18, false, 3);
  if (new_language)
    page.AddOnLoadLine(
        "if(parent.WTopMenu)VUMO.H.reload(parent.WTopMenu);if(parent.WTitle)VUMO.H.reload(parent.WTitle);");
  if (tab == kSystemTabMaintenance)
    WriteMaintenanceTab(*system, page, editable);
  else if (tab == kSystemTabClock)
    WriteClockTab(*system, page, editable);
  else if (tab == kSystemTabOptions)
    WriteSystemOptionsTab(*system, page, editable);
  else
    WriteGeneralTab(*system, page, editable);
  page.EndPage();
}

void RegisterSystemPages() {
  RegisterNodePage(TNodSystem::StaticClass(), &WriteSystemPage);
  RegisterPreferencesPage();
}
