// Tele-backup (TNodAgentTeleSecours, class 115, "TeleBackup LAN->PSTN/IP"):
// the agent owns the station's link to its supervisor over the LAN (its
// connection Cnx, AutoStart off) and, when that link is lost, calls a backup
// link by modem: a data call with a PPP log-in (User, PSW) after which the
// same protocol runs to DestIP:DestPort (TATActionTeleSecours).
//
// When the link counts as lost:
//   - the LAN session closed (each closing counts one loss), or nothing was
//     received for the silence delay (LineOffDelay, at least 10 s);
//   - with a push publication bound to the connection (its PushCnx names Cnx,
//     or the agent's CnxOnUse), when the publication is in alarm; the silence
//     delay then follows its watchdog w: w + 10 while w / 2 < 11, else
//     w + w / 2 (30 gives 45).
// A backup call starts only after two lost sessions, and only while no
// other backup action of the agent is under way (a confirmed one is freed).
// It ends, confirmed, when the LAN shows reception again, when the link is
// reported up, or after DelayDiscr seconds when discrimination started it.
//
// Discrimination (ROnlyOnChange): the backup is called only when a resource
// of the agent's attribute groups (Group) changes its witness; with
// LOnlyOnChange the LAN connection, too, is opened only on such a change.
// The candidates are the publication's items, or every resource.
//
// Chaining (ASupervise): a secondary agent steps in only when its primary's
// link is down, the primary's backup ran out of attempts and the primary
// lost more than 2 LAN sessions.
//
// Lifetime: the agent holds the connection, the primary, the publication and
// the watched resources by subscription, so each reference is dropped when
// its node goes. The backup action belongs to the telegestion folder; the
// agent's pointer to it is cleared by the action's destructor. The LAN
// channel is held only between the session's connected and closed events.
//
// Secrets: PSW (the PPP password) is write-only on pages and never traced;
// the call request keeps its first 15 characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_resource.h"
#include "alarms/phone/modem_action.h"
#include "links/core/connexion.h"
#include "tree/core/prop_table.h"

class TCv;
class TNodRessVOPExport;
class TATActionTeleSecours;

enum : int32_t {
  kBackupPropPhoneNumber = 11,
  kBackupPropDestIP = 12,
  kBackupPropDestPort = 13,
  kBackupPropUser = 14,
  kBackupPropPSW = 15,
  kBackupPropCnx = 16,
  kBackupPropLineOffDelay = 17,
  kBackupPropGroup = 18,
  kBackupPropLOnlyOnChange = 19,
  kBackupPropROnlyOnChange = 20,
  kBackupPropCnxOnUse = 21,
  kBackupPropASupervise = 22,
  kBackupPropDelayDiscr = 23,
};
inline constexpr int32_t kClassIdAgentTeleSecours = 115;
inline constexpr int32_t kClassIdRessTeleSecours = 352;
// Agent page tabs after the standard ones.
enum : int32_t { kBackupTabConnection = 3, kBackupTabGroups = 4 };

inline constexpr int32_t kBackupReconnectSecs = 30;
inline constexpr int32_t kBackupLanDiscrSecs = 300;
inline constexpr int32_t kBackupKeepSecs = 3600;
// Sessions lost before a backup call is placed.
inline constexpr uint8_t kBackupLossesToCall = 2;
// The page's "Same as the Controlled Conexion" field button.
inline constexpr uint16_t kBackupFieldSameAsCnx = 1;

// The silence delay that a publication's watchdog of w seconds gives.
int32_t BackupSilenceForWatchdog(int32_t w);

class TNodAgentTeleSecours : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TNodAgentTeleSecours)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Dispatch() override;
  uint64_t KindSet() const override;
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;
  void HandleAction(THTMLBuffer& page, uint8_t code) override;

  // ---- The link -------------------------------------------------------------
  // True when no backup is needed (see the file comment); reports a change.
  bool LinkUp();
  bool NeedsBackup();
  void LinkChanged(bool up);
  // Restarts the LAN connection (unless forced: only when it is idle and the
  // reconnect timer is not running).
  void Reconnect(bool forced);
  // False while fewer than 2 sessions were lost, another backup runs or a
  // LAN discrimination is pending; else a new backup action.
  bool StartBackup();
  // The connection's session events (1 attached, 2 connected, 0 closed).
  void LanEvent(int kind, TCv* channel);
  // The cyclic checks after the dispatch.
  void CyclicChecks();
  // Discrimination: subscribes to the witnesses of the candidates.
  void WatchResources(bool on);

  // ---- Questions --------------------------------------------------------------
  TNodConnexion* Connection() const { return cnx_; }
  TNodAgentTeleSecours* Primary() const { return primary_; }
  TNodRessVOPExport* Publication() const { return publication_; }
  TATActionTeleSecours* Backup() const { return backup_; }
  bool BackupWanted() const { return backup_wanted_; }
  uint8_t Losses() const { return losses_; }
  int32_t SilenceDelay() const { return silence_; }
  int32_t LineOffDeadline() const { return line_off_at_; }
  bool ROnlyOnChange() const { return r_only_on_change_; }
  bool LOnlyOnChange() const { return l_only_on_change_; }
  bool LanDiscrPending() const { return lan_discr_pending_; }
  size_t WatchedCount() const { return watched_.size(); }
  const std::string& PhoneNumber() const { return phone_number_; }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  const std::string& DestIPText() const { return dest_ip_; }
  uint16_t DestPort() const { return uint16_t(dest_port_); }
  int32_t DelayDiscr() const { return delay_discr_; }
  // The protocol number of the connection's record; 0 without one.
  uint8_t CnxProtocol() const;
  // The action forgets itself here when it goes.
  void BackupGone(TATActionTeleSecours* action) {
    if (backup_ == action) backup_ = nullptr;
  }
  void ForgetBackup() { backup_ = nullptr; }
  void ClearBackupWanted() { backup_wanted_ = false; }

 protected:
  TNodAgentTeleSecours() = default;
  ~TNodAgentTeleSecours() override;

 private:
  static const TPropTable<TNodAgentTeleSecours>& Props();
  static bool WriteLineOffDelay(TNodAgentTeleSecours& a, int32_t index, const TVODRecord& rec);
  static bool WriteROnly(TNodAgentTeleSecours& a, int32_t index, const TVODRecord& rec);
  static bool WriteDelayDiscr(TNodAgentTeleSecours& a, int32_t index, const TVODRecord& rec);

  TNodAlias* AliasOf(int32_t index) const;
  void ResolveConnection();
  void ResolvePrimary();
  void WatchConnection(TNodConnexion* cnx);
  void WatchPublication(TNodRessVOPExport* publication);
  TNodRessVOPExport* FindPublication() const;
  bool SharesPrimaryConnection() const;
  void SetCnxOnUse(const std::string& path);
  void ConfirmBackup();
  void EnabledChanged();
  void ConnectionHeard(TNod* node, int notice);
  void PrimaryHeard(TNod* node, int notice);
  void PublicationEvent(TNod* node, int notice);
  void ResourceEvent(TNod* node, int notice);
  void GroupEvent(TNod* node, int notice);
  TNodConnexion::THandler THandlerOf();
  static void LanHook(void* data, TNodConnexion* connection, TNetSocket* session,
                      TSocketEventRecord& record, int kind);
  void WriteConnectionSection(THTMLBuffer& page);
  void WriteGroupsSection(THTMLBuffer& page);

  // Settings.
  std::string phone_number_;
  std::string dest_ip_;
  int32_t dest_port_ = 0;
  std::string user_;
  std::string password_;
  int32_t line_off_delay_ = 60;
  bool l_only_on_change_ = false;
  bool r_only_on_change_ = false;
  int32_t delay_discr_ = 300;

  // What the agent follows.
  TNodConnexion* cnx_ = nullptr;
  TNodConnexion::THandler chained_;  // the connection's handler before ours
  TNodAgentTeleSecours* primary_ = nullptr;
  TNodRessVOPExport* publication_ = nullptr;
  TNod* publication_alias_ = nullptr;  // its PushCnx
  TCv* lan_channel_ = nullptr;
  std::vector<TNod*> watched_;
  uint32_t tree_stamp_ = 0;
  bool watching_ = false;
  bool groups_watched_ = false;
  TATActionTeleSecours* backup_ = nullptr;

  // State.
  int32_t reconnect_at_ = 0;  // uptime seconds; 0 not armed
  int32_t line_off_at_ = 0;
  int32_t lan_discr_at_ = 0;
  int32_t silence_ = 60;
  bool backup_wanted_ = false;
  bool lan_discr_pending_ = false;
  bool link_up_ = false;
  uint8_t losses_ = 0;
};

class TATActionTeleSecours : public TATActionTeleAlarmData {
 public:
  // An action of the agent for its LAN connection; the session that runs on
  // the call serves what is bound to that connection.
  TATActionTeleSecours(TNodAgentTeleSecours* agent, TNodConnexion* cnx);
  ~TATActionTeleSecours() override;

  bool ServesTargetSubscribers() const override { return true; }
  void FillCallRequest(TCnxRequest& request) override;
  void CallEvent(uint8_t kind) override;
  void StateChanged() override;
  void Execute() override;

  int32_t DiscrLimit() const { return discr_limit_; }

 private:
  TNodAgentTeleSecours* BackupAgent() const;
  int32_t discr_limit_ = 0;  // uptime seconds; 0 not armed
};

// The agent as a resource: InSecours (37) while a backup call is under way.
class TNodRessTeleSecours : public TNodRessTelegestion {
  BRIXY_NOD_CLASS(TNodRessTeleSecours)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override;
  bool InSecours() const { return in_secours_; }

 protected:
  TNodRessTeleSecours() = default;

 private:
  static const TPropTable<TNodRessTeleSecours>& Props();
  bool in_secours_ = false;
};

void RegisterTeleBackupClasses();
