/*
 * Shows and edits the configuration store. A POST is applied first and the page is then built from
 * the store, so the response already reflects the change. Form fields are tied to rows by number:
 * S_On and S_Val by key position, U_Path and U_Val by the entry's index in the filtered USER list.
 * The box writers and ApplyPost therefore have to agree on names and numbering. The user's level
 * decides whether the edit controls such as OK are drawn, and applying a change also requires a
 * genuine POST. Registration ties the page and its menu entry to the configuration node's class.
 */
#include "web/pages/config_pages.h"

#include <string>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/system/config_node.h"
#include "tree/system/process_node.h"
#include "tree/system/system_node.h"
#include "web/gui/gui_menu.h"
#include "web/pages/flash_pages.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kTextAccessPath = 99580;  // "Chemin d'accès"

// Hidden marker of the main form. It tells a submitted form with unchecked boxes from a POST that
// never contained the boxes.
constexpr std::string_view kEditField = "CfgEdit";
constexpr std::string_view kKillField = "KILL";
constexpr std::string_view kCommandField = "ValConf";
constexpr int kApply = 26;
constexpr int kClearUser = 27;
constexpr int kWriteBack = 28;
// Bounds both the entries read from the store and the row numbers looked for in a posted form.
constexpr size_t kMaxUserEntries = 1000;
constexpr int32_t kUserRowsPerPage = 5;
constexpr int32_t kTabPreferences = 4;
constexpr int32_t kTabUpload = 20;

// Dictionary texts of the page.
constexpr uint32_t kTextNumber = 163745;

// The station's configuration is an installer's (level 3), on top of the
// right to change the node itself.
bool ConfigMayChange(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= 3 && page_access::MayChange(page, node);
}

bool ConfigChangeAllowed(THTMLBuffer& page, const TNod& node) {
  return ConfigMayChange(page, node) && page_access::IsGenuinePost(page);
}

// Only the text is folded to upper case, and only its ASCII letters, so the part has to be passed
// in capitals: "MailPswd" becomes "MAILPSWD" and matches "PSW".
bool Contains(std::string_view text, std::string_view part) {
  std::string upper(text);
  for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper.find(part) != std::string::npos;
}

// Passwords of users and of the mail account.
bool IsSecret(const TNod* node) {
  if (node == nullptr) return false;
  // NodCast takes a non-const pointer, hence the cast; the node is only tested for its type. The
  // name test below catches secrets kept in nodes of other types.
  if (NodCast<TNodPropSecretString>(const_cast<TNod*>(node)) != nullptr) return true;
  const std::string name = node->GetName().Str();
  return Contains(name, "PSW") || Contains(name, "PASSWORD");
}

// Judges the path by its last component, so it also works when no node exists there.
// ":System.MailPSWD" is tested as "MailPSWD" and is secret, while ":Password.Label" is tested as
// "Label" and is not.
bool PathLooksSecret(std::string_view path) {
  const size_t dot = path.find_last_of(".:");
  const std::string_view last = dot == std::string_view::npos ? path : path.substr(dot + 1);
  return Contains(last, "PSW") || Contains(last, "PASSWORD");
}

struct TUserEntry {
  std::string path;
  std::string value;
};

std::vector<TUserEntry> UserEntries(THard& hard) {
  std::vector<TUserEntry> list;
  // The reading position is held by the host object and not here, so it has to be reset before the
  // entries are walked.
  hard.IniSectionReset();
  std::string line;
  while (list.size() < kMaxUserEntries &&
         hard.IniNextEntry(kConfigSectionUser, line, kConfigEntryMax)) {
    TUserEntry e;
    if (!SplitUserEntry(line, e.path, e.value)) continue;
    // Entries named like a known configuration key are left out and take no index, so an index in
    // this list is not a line position in the section.
    if (ConfigKeyPosition(e.path) >= 0) continue;
    list.push_back(std::move(e));
  }
  return list;
}

// A USER entry the page may write: a path from the root, naming no node or
// a settable node without secret.
bool MayWriteEntry(const THTMLBuffer& page, std::string_view path) {
  if (path.size() < 2 || path[0] != ':' || PathLooksSecret(path)) return false;
  TNod* root = page.ServedRoot;
  TNod* target = root != nullptr ? root->FindByPath(path) : nullptr;
  return target == nullptr || (target->IsSettable() && !IsSecret(target));
}

void ApplyPost(TNodConfig& config, THTMLBuffer& page, THard& hard) {
  // Collects whether the store was touched, so that one flush at the end covers all the edits of a
  // request.
  bool changed = false;
  std::string value, killed;
  if (page.IsPosted(kKillField, killed) && !killed.empty()) {
    changed |= hard.IniDeleteKey(kConfigSectionUser, killed);
  }
  // Without the marker a missing checkbox says nothing. A POST holding only KILL would otherwise
  // be read as every box unchecked and would delete all the SYSTEM keys.
  if (page.IsPosted(kEditField, value)) {
    for (int pos = 0; pos < kConfigKeyCount; ++pos) {
      const std::string key(ConfigKeyName(pos));
      std::string on, text;
      // Browsers do not send unchecked boxes, so a missing S_On field means that the key is to be
      // removed. A checked key without a posted value is validated as empty text.
      if (page.IsPosted("S_On" + std::to_string(pos), on)) {
        page.IsPosted("S_Val" + std::to_string(pos), text);
        // The DHCP value is itself a checkbox: it posts "1" or nothing, which becomes "True" or
        // "False".
        if (pos == kCfgIpDhcp) text = text.empty() ? "False" : "True";
        hard.IniWriteString(kConfigSectionSystem, key, ValidateConfigValue(pos, text));
      } else {
        hard.IniDeleteKey(kConfigSectionSystem, key);
      }
      changed = true;
    }
    // Only the rows of the shown page are posted, so the numbers need not start at 0 and gaps are
    // skipped. With seven entries the second page posts rows 5, 6 and 7, the last being the new
    // one.
    for (size_t i = 0; i <= kMaxUserEntries; ++i) {
      std::string path, text;
      if (!page.IsPosted("U_Path" + std::to_string(i), path)) continue;
      page.IsPosted("U_Val" + std::to_string(i), text);
      // The delete button posts the whole form: its row is not written back.
      if (!killed.empty() && StrSameText(path, killed)) continue;
      // Secret rows are displayed with an empty value and come back with the form. Refusing them
      // here also keeps that blank from replacing the stored secret.
      if (!MayWriteEntry(page, path) || ConfigKeyPosition(path) >= 0) continue;
      // The equals sign separates path and value in an entry, so a value containing one is not
      // written and the stored entry stays as it was.
      if (text.find('=') != std::string::npos) continue;
      hard.IniWriteString(kConfigSectionUser, path, text);
      changed = true;
    }
  }
  if (page.IsPosted(kCommandField, value)) {
    // Text is clamped to 0 to 100, and a number that matches none of the three commands does
    // nothing.
    const int32_t command = TextToIntClamp(value, 0, 100);
    if (command == kApply) config.ApplyConfig();
    if (command == kClearUser) {
      hard.IniClear(kConfigSectionUser);
      changed = true;
    }
    if (command == kWriteBack) config.StoreConfig();
  }
  // Applying or writing back does not set the flag, so neither causes a flush here by itself.
  if (changed) hard.IniFlush();
}

// Only the value is escaped. Name and type go into the markup as they are, so callers pass fixed
// text or a fixed prefix with a number. A size of 0 leaves the attribute out.
std::string Input(std::string_view name, std::string_view value, std::string_view type,
                  int32_t size = 0) {
  return "<input type=\"" + std::string(type) + "\" name=\"" + std::string(name) + "\" value=\"" +
         HtmlAttrEscapeRaw(value) + "\"" + (size > 0 ? " size=\"" + std::to_string(size) + "\"" : "") +
         ">";
}

TNod* FlashStoreOf(const TNod* node) {
  return node != nullptr ? node->FindByPath(":Net.FlashDisk") : nullptr;
}

TNod* FlashStoreNode(const THTMLBuffer& page) { return FlashStoreOf(page.ServedRoot); }

// With a flash store the entry opens the store's file manager (argument 2,
// which this page hands on to the store), else the Config.ini page.
void RegisterConfigMenuEntries(TNod& config) {
  constexpr int32_t kTextFlashDisk = 24556;
  constexpr int32_t kTabFlashFiles = 2;
  if (FlashStoreOf(&config) != nullptr)
    RegisterGUIMenuItem(0x0300, 4, 2, kTextFlashDisk, &config, kTabFlashFiles, true, nullptr);
  else
    RegisterGUIMenuItem(0x0300, 4, 2, kTextConfigIni, &config, 0, true, nullptr);
}

// The box "System": one row per key of section SYSTEM.
void WriteSystemBox(THTMLBuffer& page, THard& hard) {
  page.BeginFieldset(Lang(kTextSystem), 0);
  const THTMLBuffer::TGridColumn columns[] = {
      {20, 2, kTextNumber}, {20, 2, kTextEnabled}, {150, 1, kTextLabel}, {150, 1, kTextValue}};
  page.BeginGridTable(columns, 4, false, 0, 16, 0);
  for (int pos = 0; pos < kConfigKeyCount; ++pos) {
    const std::string key(ConfigKeyName(pos));
    // The default passed in is a marker, which tells a missing key from one that is present but
    // empty.
    const std::string value = hard.IniReadString(kConfigSectionSystem, key, kConfigAbsent);
    const bool present = value != kConfigAbsent;
    const std::string n = std::to_string(pos);
    page.WriteMarkup("<tr>");
    page.WriteTextCell(n, true);
    page.WriteMarkup("<td><input type=\"checkbox\" name=\"S_On" + n + "\" value=\"1\"" +
                     (present ? " checked" : "") + "></td>");
    page.WriteTextCell(key, true);
    if (pos == kCfgIpDhcp) {
      page.WriteMarkup("<td><input type=\"checkbox\" name=\"S_Val" + n + "\" value=\"1\"" +
                       (present && TextToBoolLoose(value) ? " checked" : "") + "></td>");
    } else {
      page.WriteMarkup("<td>" + Input("S_Val" + n, present ? value : "", "text", 40) + "</td>");
    }
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
  page.EndFieldset();
}

// The box "User": the entries of section USER, five a page, then a row for
// a new entry.
void WriteUserBox(THTMLBuffer& page, THard& hard) {
  page.BeginFieldset(Lang(kTextUser), 0);
  const THTMLBuffer::TGridColumn columns[] = {{20, 2, 0}, {170, 1, 0}, {130, 1, 0}, {10, 2, 0}, {20, 2, 0}};
  page.BeginGridTable(columns, 5, false, 0, 16, 0);
  page.WriteMarkup("<tr>");
  page.WriteHeaderCellId(kTextNumber);
  page.WriteHeaderCellId(kTextAccessPath);
  page.WriteHeaderCellId(kTextValue);
  page.WriteHeaderCellId(kTextStatus);
  page.WriteHeaderCell({});
  page.WriteMarkup("</tr>");
  const std::vector<TUserEntry> entries = UserEntries(hard);
  TNod* explorer = nullptr;
  if (TNodProcess* process = ProcessNode()) explorer = process->PropertyNode(kProcFolderExplore);
  // The extra item is the row for a new entry, which is paged like the others: five entries make
  // six items, so the empty row stands alone on the second page.
  page.SetupPaging(int32_t(entries.size()) + 1, kUserRowsPerPage);
  size_t i = 0;
  for (; i < entries.size(); ++i) {
    // ItemOnPage takes no index, so it is asked once per row and in order, including for rows that
    // are not shown. The index keeps running as well, which gives a row the same field number
    // whatever page it is on.
    if (!page.ItemOnPage()) continue;
    const TUserEntry& e = entries[i];
    TNod* target = page.ServedRoot != nullptr ? page.ServedRoot->FindByPath(e.path) : nullptr;
    // The path test covers entries whose node does not exist, the node test covers secrets whose
    // path does not give them away.
    const bool secret = PathLooksSecret(e.path) || IsSecret(target);
    const std::string n = std::to_string(i);
    page.WriteMarkup("<tr>");
    page.WriteTextCell(std::to_string(i + 1), true);
    // The cell stays open for the explorer button and is closed together with the value cell
    // below.
    page.WriteMarkup("<td>" + Input("U_Path" + n, e.path, "text", 61));
    if (explorer != nullptr) {
      // The explorer fills the path field it was opened for.
      page.WriteMarkup("<input type=\"button\" value=\"...\" title=\"" +
                       HtmlAttrEscapeRaw(Lang(kTextVariableExplorer)) + "\" onclick=\"" +
                       HtmlAttrEscapeRaw(page.WindowOpenScript(
                           explorer, 1, true, 400, 300, "WFExplorateur",
                           QueryPair("LABEL", "U_Path" + n))) +
                       "\">");
    }
    page.WriteMarkup("</td><td>" + Input("U_Val" + n, secret ? "" : e.value, "text") + "</td>");
    page.WriteMarkup("<td align=\"center\">");
    // The picture marks an entry whose path currently leads to no node.
    if (target == nullptr) page.WriteLibImageHintId(kPicWarning, 0);
    // A submit button sends its name and value only when it is the one pressed, so KILL arrives
    // with the path of exactly this row.
    page.WriteMarkup("</td><td><button type=\"submit\" name=\"" + std::string(kKillField) +
                     "\" value=\"" + HtmlAttrEscapeRaw(e.path) + "\">X</button></td></tr>");
  }
  // The new row takes the index after the last entry. When the list is full it is left out, since
  // no further entry would be read back.
  if (i < kMaxUserEntries && page.ItemOnPage()) {
    const std::string n = std::to_string(i);
    page.WriteMarkup("<tr><td></td><td>" + Input("U_Path" + n, "", "text", 61) + "</td><td>" +
                     Input("U_Val" + n, "", "text") + "</td><td></td><td></td></tr>");
  }
  page.WritePagerRow();
  page.EndTable();
  page.EndFieldset();
}

// The box "Preferences": apply, clear the USER entries, write the store
// back; each a tokened POST after a question.
void WritePreferencesBox(THTMLBuffer& page, const TNodConfig& config) {
  page.BeginFieldset(Lang(kTextPreferences), 0);
  const std::string action = HtmlAttrEscapeRaw(page.NodURL(&config, 0, {}));
  for (int command : {kApply, kClearUser, kWriteBack}) {
    const char* caption = command == kApply       ? "Apply the preferences"
                          : command == kClearUser ? "Delete the preferences"
                                                  : "G\xE9n\xE9rer le Config.ini";
    // The caption is escaped for the script string first and for the attribute second, because the
    // browser undoes them in the opposite order.
    page.WriteMarkup("<form method=\"post\" style=\"display:inline\" action=\"" + action +
                     "\" onsubmit=\"return confirm('" +
                     HtmlAttrEscapeRaw(JSQuoteEscape(std::string(caption) + " ?")) + "')\">");
    page.WriteSessionTokenInput();
    page.WriteMarkup(Input(kCommandField, std::to_string(command), "hidden") +
                     "<input type=\"submit\" value=\"" + HtmlAttrEscapeRaw(caption) +
                     "\"></form> ");
  }
  page.EndFieldset();
}

// Where the last flush of Config.ini stands, as the System page shows the
// structure file's save: "Busy" until the disk holds it, the page looking
// again every 3 s meanwhile.
void WriteFlushState(THTMLBuffer& page, THard& hard) {
  // kComEnd shows nothing. Busy and waiting states make the page reload, while other results, such
  // as a media error, are shown without a reload.
  const TComResult state = hard.IniState();
  if (state == kComEnd) return;
  if (state == kComBusy || state == kComWait) page.RefreshSecs = 3;
  page.WriteLabel(" (" + std::string(ComStatusText(int(state))) + ")", false, true);
}

}  // namespace

void WriteConfigPage(TNod& node, THTMLBuffer& page) {
  auto* config = NodCast<TNodConfig>(&node);
  THard* hard = Hard();
  if (config == nullptr || hard == nullptr || !page_access::MayView(page, node)) {
    page.Clear();
    return;
  }
  // The tab is kept in a local because the page is cleared later and its argument is then set
  // again.
  const int32_t tab = page.Arg;
  if (tab != 0 && tab != kTabPreferences && tab != kTabUpload) {
    // The redirect leaves before any POST is applied. Without a flash store an unknown tab falls
    // through and gets the heading, the tabs and, for an editor, the preferences box.
    if (TNod* store = FlashStoreNode(page)) {
      page.WriteRedirect(store, tab, {});
      return;
    }
  }
  // This has to come before the page is cleared and before the boxes read the store, or the
  // response would show the old values.
  if (ConfigChangeAllowed(page, *config)) ApplyPost(*config, page, *hard);
  // Pager buttons of the posted form.
  if (page.Method == kHttpPost && page.PostValid) page.LastCommand();
  const bool edit = ConfigMayChange(page, *config);
  page.Clear();
  page.Arg = tab;
  page.PageNode = config;
  TNod* store = FlashStoreNode(page);
  // The upload tab has no heading or tabs; without a store or the right to change, it ends with no
  // form.
  if (tab == kTabUpload) {
    // Files reach the store through its file manager, which checks them.
    if (store != nullptr && edit)
      page.WriteUploadForm(kTextFile, store, kFlashFaceFiles, {}, 220, true, 1, 0, 0, 0);
    page.EndPage();
    return;
  }
  page.BeginPage(Lang(kTextDiskManagement), 0, false, 3);
  page.WriteMarkup("<h3>");
  page.WriteText(Lang(kTextDiskManagement));
  page.WriteMarkup("</h3>");
  WriteDiskManagementTabs(page, store, config, 0);
  if (tab == 0) {
    // The query text is kept in the form's target, so a form posted with PAGE=1 is answered with
    // that same page of entries.
    const std::string action = HtmlAttrEscapeRaw(page.NodURL(config, 0, page.QueryText));
    page.WriteMarkup("<form method=\"post\" action=\"" + action + "\">");
    page.WriteSessionTokenInput();
    page.WriteMarkup(Input(kEditField, "1", "hidden"));
    WriteSystemBox(page, *hard);
    WriteUserBox(page, *hard);
    if (edit) {
      page.WriteMarkup("<input type=\"submit\" value=\"OK\">");
      WriteFlushState(page, *hard);
    }
    page.WriteMarkup("</form>");
  }
  // Written after the main form is closed: each button here has its own form, and HTML does not
  // allow one form inside another.
  if (edit) WritePreferencesBox(page, *config);
  page.EndPage();
}

void RegisterConfigPages() {
  RegisterNodePage(TNodConfig::StaticClass(), &WriteConfigPage);
  AddGUIMenuEntries(TNodConfig::StaticClass(), &RegisterConfigMenuEntries);
}
