// TNodConfig: child 21 "Config" of the System node. It applies the
// configuration store "Config.ini" (reached through the hardware object's
// INI operations) once per build of the tree, on its first scheduler pass
// after the structure file was loaded, so that the store's values win over
// the file's; it also writes the current values back on request.
//
// Section "SYSTEM" holds the keys of kTextConfigKeys by position 0..10; a
// key is present when reading it with the default "_HS_" gives anything
// else. IDENTITY and LABEL set the station texts, FILE_VZ4 names the
// structure file, IP_DNS1 and IP_DNS2 the DNS servers of the TCP/IP stack,
// HTTP_PORT the port of the LAN's "HTTP" connection; the other keys are only
// kept and edited on the configuration page.
//
// Section "USER" holds lines "path=value": the node at the path takes the
// value as text. Only a settable node takes it (a line can no more change a
// read-only value than the structure file can); refused and unknown paths
// are reported in the TConfigReport.
//
// The structure file's name is a bare file name (the store has no
// directories; the PC host resolves bare names in its parameter directory).
//
// The network settings reach their nodes through TConfigNet (config_net.h),
// so this layer needs no link classes: by default through the tree; the
// assembly may register another.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tree/core/node.h"

inline constexpr std::string_view kConfigSectionSystem = "SYSTEM";
inline constexpr std::string_view kConfigSectionUser = "USER";
inline constexpr std::string_view kConfigSectionCom = "COM";
// The default text that marks a key as absent.
inline constexpr std::string_view kConfigAbsent = "_HS_";
inline constexpr std::string_view kDefaultStructureFile = "Structure.VZ4";
inline constexpr size_t kConfigEntryMax = 255;

// Positions of the SYSTEM keys.
enum : int {
  kCfgIdentity = 0,
  kCfgLabel = 1,
  kCfgAppStart = 2,
  kCfgFileVZ4 = 3,
  kCfgIpAdd = 4,
  kCfgIpMask = 5,
  kCfgIpBridge = 6,
  kCfgIpDns1 = 7,
  kCfgIpDns2 = 8,
  kCfgHttpPort = 9,
  kCfgIpDhcp = 10,
};
inline constexpr int kConfigKeyCount = 11;

// The key name of a position ("IDENTITY" .. "IP_DHCP"); empty outside 0..10.
std::string_view ConfigKeyName(int position);
// The position of a key name (ASCII case-insensitive); -1 when none.
int ConfigKeyPosition(std::string_view key);

// One USER entry "path=value" as the store hands it out: control characters
// removed, the path before the first "=", the value up to a second "=".
// False when there is no "=" or the path is empty.
bool SplitUserEntry(std::string_view line, std::string& path, std::string& value);

// The value as the configuration page stores it: the identity without
// double quotes, the label without control characters and with "_" for
// blanks, addresses as four numbers 0..255 (else empty), the HTTP port as
// an integer 1..65535 (else empty), IP_DHCP as "True"/"False"; other keys
// unchanged.
std::string ValidateConfigValue(int position, std::string_view text);

// What one application of the store did.
struct TConfigReport {
  int SystemKeys = 0;                // SYSTEM keys present and applied
  int UserApplied = 0;               // USER lines whose node took the value
  std::vector<std::string> Refused;  // USER paths naming a node that is not settable
  std::vector<std::string> Rejected; // USER paths whose settable node refused the value
  std::vector<std::string> Unknown;  // USER paths naming no node (or malformed lines)
  bool Flushed = false;              // a key was rewritten and the store flushed
};

class TNodConfig : public TNodProperty {
  BRIXY_NOD_CLASS(TNodConfig)

 public:
  void Action(int action) override;

  // SYSTEM keys, then USER lines; flushes the store when a key was rewritten.
  TConfigReport ApplyConfig();
  // The current values of the present SYSTEM keys and the changed USER
  // values go back to the store, which is flushed. Absent keys stay absent.
  void StoreConfig();
  // USER entries that are neither empty nor named like a SYSTEM key.
  int32_t ListUserEntries() const;

  bool Applied() const { return applied_ != 0; }
  const TConfigReport& LastReport() const { return report_; }

 protected:
  TNodConfig() = default;

 private:
  uint8_t applied_ = 0;
  TConfigReport report_;
};

// The configuration node of the running tree, nil when there is none.
TNodConfig* ConfigNode();
