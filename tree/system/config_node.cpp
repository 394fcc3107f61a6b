/*
 * Carries the settings of the configuration store into the running tree and, on request, back
 * again. A scheduled pass of the node applies the SYSTEM keys first and the USER lines after them,
 * collecting the outcome in a report. Network keys take a detour through the registered
 * TConfigNet, whose built-in form finds its target nodes by path from the root of the
 * configuration node. That lookup therefore depends on g_config, which the node sets when created
 * and clears when released. The text checks for the configuration page stand apart: applying the
 * store does not use them.
 */
#include "tree/system/config_node.h"

#include <algorithm>
#include <utility>

#include "kernel/host/hard.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/root.h"
#include "tree/system/config_net.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_node.h"

namespace {

// Not an owner: the node enters itself on kActCreate and takes itself out on kActRelease.
TNodConfig* g_config = nullptr;
// Null means the built-in implementation. It is not owned or deleted here, so a registered object
// must live until it is replaced.
TConfigNet* g_net = nullptr;

// Property 21 of the LAN's "HTTP" connection: its port.
constexpr std::string_view kHttpConnectionPath = ":Net.LAN.HTTP";
constexpr int32_t kConnectionPortProperty = 21;
// Properties 3 and 4 of the TCP/IP stack: the DNS servers.
constexpr std::string_view kTcpIpPath = ":Net.TCPIP";
constexpr int32_t kDnsProperty1 = 3;

// Looks the path up anew on each call and keeps no pointer, so a rebuilt tree cannot leave a stale
// node behind. Gives null without a configuration node as well as for an unknown path.
TNod* TreeNode(std::string_view path) {
  const TNodConfig* config = ConfigNode();
  return config != nullptr ? config->Root()->FindByPath(path) : nullptr;
}

bool SetHttpPort(uint16_t port) { return ConfigNet()->SetHttpPort(port); }
uint16_t HttpPort() { return ConfigNet()->HttpPort(); }
bool SetDnsServer(int which, uint32_t address) {
  return ConfigNet()->SetDnsServer(which, address);
}

// Four decimal numbers 0..255 separated by "."; false otherwise.
bool StrictIPv4(std::string_view text, std::string& out) {
  out.clear();
  int fields = 0;
  size_t pos = 0;
  while (true) {
    size_t end = text.find('.', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(pos, end - pos);
    // An empty field catches "1..2.3" and a trailing dot. Three digits at most keep the number
    // below 1000. After a failure the output may hold the fields read so far, so callers use it
    // only on true.
    if (field.empty() || field.size() > 3) return false;
    int value = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    if (++fields > 4) return false;
    if (!out.empty()) out += '.';
    out += std::to_string(value);
    if (end == text.size()) break;
    pos = end + 1;
  }
  return fields == 4;
}

// An integer 1..65535 written with digits only.
bool StrictPort(std::string_view text, std::string& out) {
  // Five digits give at most 99999, so the sum below cannot overflow before the range check.
  if (text.empty() || text.size() > 5) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  out = std::to_string(value);
  return true;
}

bool ReadSystemKey(THard& hard, int position, std::string& value) {
  // The marker as default tells a missing key from one that is present but empty. On false the
  // value holds the marker and must not be used.
  value = hard.IniReadString(kConfigSectionSystem, ConfigKeyName(position), kConfigAbsent);
  return value != kConfigAbsent;
}

// Every USER line at once: writes made while applying them must not move a
// walk still in progress.
std::vector<std::string> UserLines(THard& hard) {
  std::vector<std::string> lines;
  // The store keeps the position of the walk itself, so it has to be reset before the first entry
  // is asked for.
  hard.IniSectionReset();
  std::string line;
  while (hard.IniNextEntry(kConfigSectionUser, line, kConfigEntryMax)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string_view ConfigKeyName(int position) {
  if (position < 0 || position >= kConfigKeyCount) return {};
  return GetDictText(kTextConfigKeys[size_t(position)]);
}

int ConfigKeyPosition(std::string_view key) {
  for (int p = 0; p < kConfigKeyCount; ++p) {
    if (StrSameText(key, ConfigKeyName(p))) return p;
  }
  return -1;
}

// Control characters go before the split, so one inside a path does not spoil the lookup. "A=x=y"
// gives path "A" and value "x". Without a "=" both outputs come back empty, which ListUserEntries
// relies on; "=v" also fails, but leaves "v" in the value.
bool SplitUserEntry(std::string_view line, std::string& path, std::string& value) {
  const std::string clean = StrRemoveCtrlChars(line);
  path.clear();
  value.clear();
  const size_t eq = clean.find('=');
  if (eq == std::string::npos) return false;
  path = clean.substr(0, eq);
  const size_t second = clean.find('=', eq + 1);
  value = clean.substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1);
  return !path.empty();
}

std::string ValidateConfigValue(int position, std::string_view text) {
  std::string out;
  switch (position) {
    case kCfgIdentity:
      for (char c : text) {
        if (c != '"') out.push_back(c);
      }
      return out;
    case kCfgLabel:
      // Control characters are removed first and only blanks turn into "_": "a b", a tab and "c"
      // give "a_bc".
      return StrReplaceChar(StrRemoveCtrlChars(text), ' ', '_');
    case kCfgIpAdd:
    case kCfgIpMask:
    case kCfgIpBridge:
    case kCfgIpDns1:
    case kCfgIpDns2:
      return StrictIPv4(text, out) ? out : std::string();
    case kCfgHttpPort:
      return StrictPort(text, out) ? out : std::string();
    case kCfgIpDhcp:
      return TextToBoolLoose(text) ? "True" : "False";
    default:
      return std::string(text);
  }
}

// False also when the connection lacks the property or the property refuses the number.
bool TConfigNetTree::SetHttpPort(uint16_t port) {
  TNod* connection = TreeNode(kHttpConnectionPath);
  TNod* prop = connection != nullptr ? connection->PropertyNode(kConnectionPortProperty) : nullptr;
  return prop != nullptr && prop->SetLong(port);
}

uint16_t TConfigNetTree::HttpPort() {
  TNod* connection = TreeNode(kHttpConnectionPath);
  if (connection == nullptr) return 0;
  // Clamped before narrowing: 70000 gives 65535, where a plain cast would wrap to 4464.
  return uint16_t(std::clamp<int32_t>(connection->ChildLong(kConnectionPortProperty), 0, 65535));
}

bool TConfigNetTree::SetDnsServer(int which, uint32_t address) {
  TNod* stack = TreeNode(kTcpIpPath);
  // Server 1 maps to property 3 and server 2 to property 4 (3 + 2 - 1). The number is not checked
  // here, so the caller must pass 1 or 2.
  return stack != nullptr && stack->SetChildText(kDnsProperty1 + which - 1, IPToText(address));
}

void SetConfigNet(TConfigNet* net) { g_net = net; }

TConfigNet* ConfigNet() {
  // Built on the first call and kept until the program ends, so there is an implementation to
  // return even if none was registered.
  static TConfigNetTree tree;
  return g_net != nullptr ? g_net : &tree;
}

// ---------------------------------------------------------------------------
// TNodConfig

BRIXY_NOD_CLASS_DEFINE(TNodConfig, TNodProperty)

TNodConfig* ConfigNode() { return g_config; }

// The start only schedules the node; the store is applied in the cycle that follows, which takes
// the node off the schedule again. Another start repeats this.
void TNodConfig::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate:
      g_config = this;
      break;
    case kActStart:
      applied_ = 0;
      SetScheduled(true);
      break;
    case kActCycle:
      // Once per start: the first pass comes after the structure file was
      // read, so the store's values win over the file's.
      SetScheduled(false);
      ApplyConfig();
      applied_ = 1;
      break;
    case kActRelease:
      // Only the node that is still registered clears the pointer, so releasing an older one does
      // not unregister its successor.
      if (g_config == this) g_config = nullptr;
      break;
    default:
      break;
  }
}

// USER lines come after the SYSTEM keys, so a line for ":System.Label" overrides the LABEL key.
// The report starts empty on each call and stays so without a hardware object.
TConfigReport TNodConfig::ApplyConfig() {
  report_ = TConfigReport{};
  THard* hard = Hard();
  if (hard == nullptr) return report_;
  TNodSystem* system = SystemNode();
  bool rewrote = false;
  std::string value;
  for (int position = 0; position < kConfigKeyCount; ++position) {
    if (!ReadSystemKey(*hard, position, value)) continue;
    switch (position) {
      case kCfgIdentity:
        // The node is tried first; the station text is set directly only if there is no System
        // node or it does not take the value. The label below works the same way.
        if (system == nullptr || !system->SetChildText(kSysPropIdentity, value)) {
          StationTexts().SetIdentity(value);
        }
        break;
      case kCfgLabel:
        if (system == nullptr || !system->SetChildText(kSysPropLabel, value)) {
          StationTexts().SetLabel(value);
        }
        break;
      case kCfgFileVZ4: {
        const std::string_view container_ext = FileKindExt(1);
        if (value.empty()) {
          hard->IniWriteString(kConfigSectionSystem, ConfigKeyName(position),
                               kDefaultStructureFile);
          rewrote = true;
        } else if (!StrSameText(THard::GetFileExt(value), container_ext)) {
          // The store keeps bare names: the renamed file is named without
          // any directory, or the next load would not find it.
          const std::string renamed = THard::ChangeFileExt(value, container_ext);
          // The structure file name and the key follow only a rename that succeeded; otherwise
          // both keep naming the old file.
          if (hard->FileRename(value, renamed)) {
            hard->SetStructureFileName(renamed);
            hard->IniWriteString(kConfigSectionSystem, ConfigKeyName(position), renamed);
            rewrote = true;
          }
        }
        break;
      }
      case kCfgIpDns1:
      case kCfgIpDns2:
        SetDnsServer(position == kCfgIpDns1 ? 1 : 2, TextToIP(value));
        break;
      case kCfgHttpPort: {
        // An empty text or one that is not a number gives 0, which leaves the port alone, and
        // "70000" gives 65535. The key counts as applied in either case.
        const uint16_t port = TextToWordClamp(value);
        if (port != 0) SetHttpPort(port);
        break;
      }
      default:
        // Kept in the store for the configuration page only.
        continue;
    }
    ++report_.SystemKeys;
  }
  // One flush covers all rewritten keys; without a rewrite the store is not flushed.
  if (rewrote) report_.Flushed = hard->IniFlush();

  std::string path;
  for (const std::string& line : UserLines(*hard)) {
    if (!SplitUserEntry(line, path, value)) {
      // A line that cannot be split is reported whole, as there may be no path to name.
      if (!line.empty()) report_.Unknown.push_back(line);
      continue;
    }
    TNod* node = Root()->FindByPath(path);
    if (node == nullptr) {
      report_.Unknown.push_back(path);
      continue;
    }
    // A line may change only what the structure file may change: a
    // read-only value stays as its class keeps it.
    if (!node->IsSettable()) {
      report_.Refused.push_back(path);
      continue;
    }
    TVODRecord rec;
    MakeValueString(rec, value);
    // The node can still refuse the text although it is settable; that is reported apart from a
    // read-only node.
    if (node->SetValueIfSettable(rec)) {
      ++report_.UserApplied;
    } else {
      report_.Rejected.push_back(path);
    }
  }
  return report_;
}

void TNodConfig::StoreConfig() {
  THard* hard = Hard();
  if (hard == nullptr) return;
  std::string value;
  for (int position = 0; position < kConfigKeyCount; ++position) {
    // Only the presence of the key matters here; the value read is replaced below by the current
    // one.
    if (!ReadSystemKey(*hard, position, value)) continue;
    const std::string_view key = ConfigKeyName(position);
    switch (position) {
      case kCfgIdentity:
        hard->IniWriteString(kConfigSectionSystem, key, StationTexts().Identity());
        break;
      case kCfgLabel:
        hard->IniWriteString(kConfigSectionSystem, key, StationTexts().Label());
        break;
      case kCfgFileVZ4:
        hard->IniWriteString(kConfigSectionSystem, key, hard->StructureFileName());
        break;
      case kCfgHttpPort:
        // Port 0 stands for a missing connection, so the stored port is kept rather than
        // overwritten with 0.
        if (const uint16_t port = HttpPort(); port != 0) {
          hard->IniWriteString(kConfigSectionSystem, key, IntToText(port));
        }
        break;
      // The DNS servers, like the keys kept only for the page, are not written back.
      default:
        break;
    }
  }
  std::string path;
  for (const std::string& line : UserLines(*hard)) {
    if (!SplitUserEntry(line, path, value)) continue;
    TNod* node = Root()->FindByPath(path);
    // A secret reads as an empty text: writing that back would erase it.
    if (node == nullptr || NodCast<TNodPropSecretString>(node) != nullptr) continue;
    TVODRecord rec;
    if (!node->GetValueIfReadable(rec)) continue;
    const std::string text = ValueAsText(rec);
    // Compared without regard to case, so a value that differs only in case costs no write.
    if (!StrSameText(text, value)) hard->IniWriteString(kConfigSectionUser, path, text);
  }
  hard->IniFlush();
}

int32_t TNodConfig::ListUserEntries() const {
  THard* hard = Hard();
  if (hard == nullptr) return 0;
  int32_t count = 0;
  std::string path;
  std::string value;
  for (const std::string& line : UserLines(*hard)) {
    SplitUserEntry(line, path, value);
    // The path is not looked up, so an entry counts even if it names no node.
    if (path.empty() || ConfigKeyPosition(path) >= 0) continue;
    ++count;
  }
  return count;
}
