#include "web/pages/config_pages.h"

#include <string>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/system/config_node.h"
#include "tree/system/system_node.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr std::string_view kEditField = "CfgEdit";
constexpr std::string_view kKillField = "KILL";
constexpr std::string_view kCommandField = "ValConf";
constexpr int kApply = 26;
constexpr int kWriteBack = 28;
constexpr size_t kMaxUserEntries = 1000;

bool MayChange(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= 3 && page.UserLevel >= node.EditLevel();
}

bool ChangeAllowed(THTMLBuffer& page, const TNod& node) {
  return page.Method == kHttpPost && page.PostValid && page.Count() > 0 &&
         MayChange(page, node) && page.CheckSessionToken();
}

bool Contains(std::string_view text, std::string_view part) {
  std::string upper(text);
  for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper.find(part) != std::string::npos;
}

// Passwords of users and of the mail account.
bool IsSecret(const TNod* node) {
  if (node == nullptr) return false;
  if (NodCast<TNodPropSecretString>(const_cast<TNod*>(node)) != nullptr) return true;
  const std::string name = node->GetName().Str();
  return Contains(name, "PSW") || Contains(name, "PASSWORD");
}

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
  hard.IniSectionReset();
  std::string line;
  while (list.size() < kMaxUserEntries &&
         hard.IniNextEntry(kConfigSectionUser, line, kConfigEntryMax)) {
    TUserEntry e;
    if (!SplitUserEntry(line, e.path, e.value)) continue;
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
  bool changed = false;
  std::string value;
  if (page.IsPosted(kKillField, value) && !value.empty()) {
    changed |= hard.IniDeleteKey(kConfigSectionUser, value);
  }
  if (page.IsPosted(kEditField, value)) {
    for (int pos = 0; pos < kConfigKeyCount; ++pos) {
      const std::string key(ConfigKeyName(pos));
      std::string on, text;
      if (page.IsPosted("S_On" + std::to_string(pos), on)) {
        page.IsPosted("S_Val" + std::to_string(pos), text);
        if (pos == kCfgIpDhcp) text = text.empty() ? "False" : "True";
        hard.IniWriteString(kConfigSectionSystem, key, ValidateConfigValue(pos, text));
      } else {
        hard.IniDeleteKey(kConfigSectionSystem, key);
      }
      changed = true;
    }
    for (size_t i = 0; i <= kMaxUserEntries; ++i) {
      std::string path, text;
      if (!page.IsPosted("U_Path" + std::to_string(i), path)) continue;
      page.IsPosted("U_Val" + std::to_string(i), text);
      if (!MayWriteEntry(page, path) || ConfigKeyPosition(path) >= 0) continue;
      if (text.find('=') != std::string::npos) continue;
      hard.IniWriteString(kConfigSectionUser, path, text);
      changed = true;
    }
  }
  if (page.IsPosted(kCommandField, value)) {
    const int32_t command = TextToIntClamp(value, 0, 100);
    if (command == kApply) config.ApplyConfig();
    if (command == kWriteBack) config.StoreConfig();
  }
  if (changed) hard.IniFlush();
}

void WriteHiddenToken(THTMLBuffer& page) { page.WriteSessionTokenInput(); }

std::string Input(std::string_view name, std::string_view value, std::string_view type) {
  return "<input type=\"" + std::string(type) + "\" name=\"" + std::string(name) + "\" value=\"" +
         HtmlAttrEscapeRaw(value) + "\">";
}

}  // namespace

void WriteConfigPage(TNod& node, THTMLBuffer& page) {
  auto* config = NodCast<TNodConfig>(&node);
  THard* hard = Hard();
  if (config == nullptr || hard == nullptr) return;
  if (page.Arg != 0 && page.Arg != 4 && page.Arg != 20) {
    TNod* store =
        page.ServedRoot != nullptr ? page.ServedRoot->FindByPath(":Net.FlashDisk") : nullptr;
    if (store != nullptr) {
      page.WriteRedirect(store, page.Arg, {});
      return;
    }
  }
  if (ChangeAllowed(page, *config)) ApplyPost(*config, page, *hard);
  const bool edit = MayChange(page, *config);
  page.BeginPage("Disk Management", 0, false, 3);
  const std::string action = HtmlAttrEscapeRaw(page.NodURL(config, 0, {}));
  page.WriteMarkup("<form method=\"post\" action=\"" + action + "\">");
  WriteHiddenToken(page);
  page.WriteMarkup(Input(kEditField, "1", "hidden"));
  page.WriteMarkup("<h3>System</h3><table><tr><th>Number</th><th>Enabled</th><th>Label</th>"
                   "<th>Value</th></tr>");
  for (int pos = 0; pos < kConfigKeyCount; ++pos) {
    const std::string key(ConfigKeyName(pos));
    const std::string value = hard->IniReadString(kConfigSectionSystem, key, kConfigAbsent);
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
      page.WriteMarkup("<td>" + Input("S_Val" + n, present ? value : "", "text") + "</td>");
    }
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table><h3>User</h3><table><tr><th>Number</th><th>Access Path</th>"
                   "<th>Value</th><th>Status</th><th></th></tr>");
  const std::vector<TUserEntry> entries = UserEntries(*hard);
  size_t i = 0;
  for (; i < entries.size(); ++i) {
    const TUserEntry& e = entries[i];
    TNod* target = page.ServedRoot != nullptr ? page.ServedRoot->FindByPath(e.path) : nullptr;
    const bool secret = PathLooksSecret(e.path) || IsSecret(target);
    const std::string n = std::to_string(i);
    page.WriteMarkup("<tr>");
    page.WriteTextCell(std::to_string(i + 1), true);
    page.WriteMarkup("<td>" + Input("U_Path" + n, e.path, "text") + "</td>");
    page.WriteMarkup("<td>" + Input("U_Val" + n, secret ? "" : e.value, "text") + "</td>");
    page.WriteTextCell(target == nullptr ? "!" : "", true);
    page.WriteMarkup("<td><button type=\"submit\" name=\"" + std::string(kKillField) +
                     "\" value=\"" + HtmlAttrEscapeRaw(e.path) + "\">X</button></td></tr>");
  }
  if (i < kMaxUserEntries) {
    const std::string n = std::to_string(i);
    page.WriteMarkup("<tr><td></td><td>" + Input("U_Path" + n, "", "text") + "</td><td>" +
                     Input("U_Val" + n, "", "text") + "</td><td></td><td></td></tr>");
  }
  page.WriteMarkup("</table>");
  if (edit) page.WriteMarkup("<input type=\"submit\" value=\"OK\">");
  page.WriteMarkup("</form>");
  if (edit) {
    page.WriteMarkup("<h3>Preferences</h3>");
    for (int command : {kApply, kWriteBack}) {
      const char* caption = command == kApply ? "Apply the preferences" : "Write Config.ini";
      page.WriteMarkup("<form method=\"post\" style=\"display:inline\" action=\"" + action +
                       "\" onsubmit=\"return confirm('" + caption + " ?')\">");
      WriteHiddenToken(page);
      page.WriteMarkup(Input(kCommandField, std::to_string(command), "hidden") +
                       "<input type=\"submit\" value=\"" + caption + "\"></form>");
    }
  }
  page.EndPage();
}

void RegisterConfigPages() { RegisterNodePage(TNodConfig::StaticClass(), &WriteConfigPage); }
