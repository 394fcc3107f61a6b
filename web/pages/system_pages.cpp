#include "web/pages/system_pages.h"

#include <cctype>
#include <memory>

#include "kernel/host/hard.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vz4.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"
#include "tree/system/system_children.h"
#include "tree/system/system_ids.h"
#include "tree/system/system_node.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Dictionary texts of the page.
constexpr uint32_t kTextSite = 16161;
constexpr uint32_t kTextIdentity = 6690;
constexpr uint32_t kTextLabel = 15623;
constexpr uint32_t kTextURL = 6747;
constexpr uint32_t kTextMailAddress = 69423;
constexpr uint32_t kTextId = 43385;
constexpr uint32_t kTextError = 18888;
constexpr uint32_t kTextImport = 20661;
constexpr uint32_t kTextStart = 44407;
constexpr uint32_t kTextFtpAccess = 110464;
constexpr uint32_t kTextMaintenance = 109552;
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

// Commands of the page's buttons.
constexpr int kCmdHostReboot = 7;
constexpr int kCmdSave = 25;
constexpr int kCmdRestart = 26;
constexpr int kCmdWink = 32;
constexpr int kCmdImport = 33;

constexpr uint8_t kCheckStored = 0;
constexpr uint8_t kCheckIncomplete = 1;
constexpr uint8_t kCheckIncompatible = 2;
constexpr uint8_t kCheckLater = 3;
constexpr std::string_view kUploadedVar = "SYS_Upload";
constexpr uint8_t kStoreBusy = 5;
constexpr uint8_t kStoreSaving = 2;

// The properties the general tab edits.
constexpr int32_t kEditedProps[] = {kSysPropIdentity, kSysPropLabel, kSysPropURL, kSysPropMail,
                                    kSysPropMailPassword};

std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

bool StoreBusy() {
  THard* hard = Hard();
  return hard != nullptr && (hard->ConfigState() == kStoreBusy || hard->ConfigState() == kStoreSaving);
}

bool MayChange(const THTMLBuffer& page, const TNod& system) {
  return page.UserLevel >= system.EditLevel();
}

// A posted property of the general tab: only the listed properties, and an
// empty mail password (the field is always shown empty) keeps the stored one.
void ApplyField(TNod& system, THTMLBuffer& page, const std::string& name, const std::string& value) {
  for (int32_t index : kEditedProps) {
    TNod* prop = system.PropertyNode(index);
    if (prop == nullptr || prop->FullPath() != name) continue;
    if (index == kSysPropMailPassword && value.empty()) return;
    if (page.UserLevel < prop->EditLevel()) return;
    TVODRecord rec;
    MakeValueString(rec, value);
    prop->SetValueIfSettable(rec);
    return;
  }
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
      ApplyField(system, page, name, value);
      continue;
    }
    switch (code) {
      case kCmdHostReboot:
        reboot_form = true;
        break;
      case kCmdSave:
        if (!StoreBusy() && system.Root() != nullptr) system.Root()->SaveStructure();
        break;
      case kCmdRestart:
        Restart(system);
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

void WriteGeneralTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  BeginForm(page, system, kSystemTabGeneral);
  page.BeginFieldset(Text(kTextSite), 0);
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
    page.BeginLabelRow(Text(row.label), 0);
    page.WriteNodValue(prop, editable, row.width);
    page.EndLabelRow();
  }
  // The password field is always empty: the stored one never leaves.
  if (editable)
    if (TNod* pass = system.PropertyNode(kSysPropMailPassword))
      page.WriteInputRow(Text(kTextMailPassword), pass->FullPath(), true, 50, {});
  if (TNod* id = system.PropertyNode(kSysPropId)) {
    page.BeginLabelRow(Text(kTextId), 0);
    page.WriteNodValue(id, false, 20);
    page.EndLabelRow();
  }
  if (editable) page.WriteButtonRow({}, Text(kTextSave), 0, 1);
  page.EndTable();
  page.EndFieldset();
  page.WriteMarkup("</form>");
}

std::string CheckStateText(uint8_t state) {
  switch (state) {
    case kCheckStored:
      return Text(kTextNeedRestart);
    case kCheckIncomplete:
      return Text(kTextError) + ":" + Text(kTextIncomplete);
    case kCheckIncompatible:
      return Text(kTextError) + ":" + Text(kTextIncompatible);
    case kCheckLater:
      // Stored: a warning, not an error.
      return Text(kTextNeedRestart) + " - " + Text(kTextLaterVersion) + " (" +
             Text(kTextPossibleIncompat) + ")";
    default:
      return {};
  }
}

void WriteMaintenanceTab(TNodSystem& system, THTMLBuffer& page, bool editable) {
  if (StoreBusy()) page.RefreshSecs = 3;
  BeginForm(page, system, kSystemTabMaintenance);
  page.BeginFieldset(Text(kTextSystemLabel), 0);
  page.BeginFormTable(250, 0);
  if (editable) {
    page.BeginLabelRow(Text(kTextSaveSetting), 0);
    page.WriteSubmitButtonStr(kCmdSave, Text(kTextSave), {}, 0, 0);
    page.EndLabelRow();
    page.BeginLabelRow(Text(kTextRestartSystem), 0);
    page.WriteSubmitButtonStr(kCmdRestart, Text(kTextRestart), Text(kTextRestartQuestion), 0, 0);
    page.WriteMarkup("<input type=\"hidden\" name=\"" + THTMLBuffer::ButtonKey(kCmdHostReboot) +
                     "\" value=\"1\">");
    page.WriteCheckBox("HostReboot", Text(kTextHostReboot), true, system.HostRebootChoice());
    page.EndLabelRow();
    TNod* wink = system.PropertyNode(kSysPropWink);
    page.BeginLabelRow(Text(kTextWinkRow), 0);
    page.WriteSubmitButtonStr(kCmdWink,
                              Text(wink != nullptr && wink->AsBoolean() ? kTextStop : kTextStart),
                              {}, 0, 0);
    page.EndLabelRow();
  }
  const std::string ftp = FtpAddressOfHost(page.HostHeader);
  if (!ftp.empty()) {
    page.BeginLabelRow(Text(kTextFtpAccess), 0);
    page.WriteMarkup("<input type=\"button\" value=\"FTP\" onclick=\"window.open('" +
                     HtmlAttrEscapeRaw(JSQuoteEscape(ftp)) + "');\">");
    page.EndLabelRow();
  }
  const std::string check = page.GetSessVarBool(kUploadedVar, false)
                                ? CheckStateText(system.StructureCheckState())
                                : std::string();
  if (!check.empty()) page.WriteTextRow({}, check);
  page.EndTable();
  page.EndFieldset();
  page.WriteMarkup("</form>");
  if (editable) page.WriteNodFrame(&system, kSystemTabUpload, 600, {}, 0);
}

// The structure upload form; the browser asks before it is sent.
void WriteUploadTab(TNodSystem& system, THTMLBuffer& page) {
  page.BeginPage({}, 0, false, 3);
  page.WriteMarkup("<form method=\"post\" target=\"_parent\" enctype=\"multipart/form-data\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&system, kSystemTabMaintenance, {})) +
                   "\" onsubmit=\"return confirm('" +
                   HtmlAttrEscapeRaw(JSQuoteEscape(Text(kTextReplaceQuestion))) + "');\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<table><tr><td>");
  page.WriteText(Text(kTextLoadStructure));
  page.WriteMarkup("</td><td><input type=\"file\" name=\"UpLoad\"></td><td>");
  page.WriteSubmitButtonStr(kCmdImport, Text(kTextImport), {}, 0, 0);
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
  if (system == nullptr || page.UserLevel < node.ViewLevel() ||
      (page.ServedRoot != nullptr && !node.IsWithin(page.ServedRoot))) {
    page.Clear();
    return;
  }
  const bool editable = MayChange(page, node);
  int tab = page.Arg;
  if (page.Method == kHttpPost && page.PostValid && page.Count() > 0 && editable &&
      page.CheckSessionToken())
    tab = ApplyPost(*system, page, tab);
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
  std::string title = Text(kTextSystemLabel);
  if (tab == kSystemTabMaintenance) title += " - " + Text(kTextMaintenance);
  page.BeginPage(title, 18, false, 3);
  if (tab == kSystemTabMaintenance)
    WriteMaintenanceTab(*system, page, editable);
  else
    WriteGeneralTab(*system, page, editable);
  page.EndPage();
}

void RegisterSystemPages() { RegisterNodePage(TNodSystem::StaticClass(), &WriteSystemPage); }
