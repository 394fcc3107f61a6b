// Telegestion sites: remote stations that speak the station-to-station
// protocols, reached over a local connection or by a call that a
// collection agent makes.
//
// - TNodRessIESiteTele: the import/export site with the remote station's
//   identity (its SiteCaption: callers are matched with it), log-in,
//   password, station kind, what to collect from it, its telephone number
//   and call request, the collection agent's report of the last call, and
//   the process classes (C0..C9) in which one of its points is in alarm;
// - TNodRessIESiteVN (622, vn_site.h): a station of the site network,
//   reached with VidUZ;
// - TNodRessIESiteTeleVOPImport: the base of the sites fed by VOP imports;
//   its identity is kept trimmed to 63 characters; it adds the clock-check
//   schedule;
// - TNodRessIESiteVOP (621), and TNodRessIESiteQuorV (656, quorv_site.h).
//
// ---- The collection code's part ----------------------------------------------
//
//   - a caller asks CallRequested (true once per request: it consumes it)
//     and reports the call with SetAgentStatus;
//   - a station that describes itself goes through TakeRemoteStatus
//     (title, status text, clock check: a clock setting is asked from 60 s
//     of difference; "BuildBegin"/"BuildEnd" drive the build protocol of
//     ie_site.h); the clock request is taken with TakeClockSyncRequest;
//   - events received from the station go to the local journal through
//     RecordRemoteEvent, attached to one of the site's points.
//
// Call requests are queued nowhere here: the collection agent finds the
// site's request when it asks. The site's own queued actions (the
// telegestion folder's one queue, links/core/tele_action.h) are those whose
// Target is the site; "Stop" aborts them and a released site frees them.
//
// The password is a secret: it must travel to the remote station, so it is
// stored, but its property reads empty everywhere but in the structure
// file (pages, exports, the console) and its editor is write-only.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TATAction;
class TNodAlias;

enum : int32_t {
  kTeleSitePropIdentity = 47,
  kTeleSitePropKind = 48,
  kTeleSitePropLogin = 49,
  kTeleSitePropPSW = 50,
  kTeleSitePropDiffVN = 51,
  kTeleSitePropRecordJrnl = 52,
  kTeleSitePropRecordJrnlAll = 53,
  kTeleSitePropRecordStatus = 54,
  kTeleSitePropRecordLine = 55,
  kTeleSitePropDateSyncro = 56,
  kTeleSitePropAgent = 57,
  kTeleSitePropPhoneNumber = 58,
  kTeleSitePropCall = 59,
  kTeleSitePropAutoStart = 60,
  kTeleSitePropAgentStatus = 61,
  kTeleSitePropAgentStatusId = 62,
  kTeleSitePropAgentStatusDate = 63,
  kTeleSitePropAgentCallDate = 64,
  kTeleSitePropAgentTenta = 65,
  kTeleSitePropC0 = 66,  // .. 75 "C9"
  kTeleSitePropActRunning = 76,
  kTeleSitePropDateSynchroMaxWait = 77,
  kTeleSitePropLastDateSynchro = 78,
};

inline constexpr int32_t kClassIdRessIESiteVOP = 621;
inline constexpr int32_t kClassIdRessIESiteQuorV = 656;

// Station kinds (the dictionary's list of station types).
inline constexpr int32_t kTeleKindMax = 14;
inline constexpr int32_t kTeleKindQuorV = 5;

// Tele flags, set by a class before its create action.
enum : uint8_t {
  kTeleFlagNoPhone = 1u << 0,         // no telephone block on the Communication tab
  kTeleFlagProcessClasses = 1u << 1,  // declares the pins C0..C9
};

// SiteFlags bits of the telegestion sites.
enum : uint16_t {
  kTeleSiteNoSelfConfig = 1u << 6,  // no "Self-configuration of the site" row
  kTeleSiteLoginRow = 1u << 12,     // the parameters show the log-in
};

// What RecordFlags answers, by flag number.
enum : int {
  kTeleRecordJrnl = 0,
  kTeleRecordLine = 2,
  kTeleRecordStatus = 4,
  kTeleRecordBuild = 12,
  kTeleRecordFlagCount = 15,
};

// Protocol numbers of the sites' connections and agents.
inline constexpr int kTeleProtocolVidUZ = 2;
inline constexpr int kTeleProtocolVOP = 3;
inline constexpr int kTeleProtocolVidUZPlus = 29;

// The page sections of the telegestion sites and their posted buttons.
inline constexpr int32_t kTeleSecCommunication = 38;
inline constexpr uint8_t kTeleCmdCall = 34;
inline constexpr uint8_t kTeleCmdStop = 35;
inline constexpr uint8_t kTeleCmdAdoptLogin = 36;

class TNodRessIESiteTele : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteTele)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  // The identity: what a peer's identity is compared with.
  std::string SiteCaption() const override { return identity_; }
  void SetSiteCaption(std::string_view text) override { SetIdentity(text); }
  // Stores the text (63 characters) when it differs; classes normalise it.
  virtual void SetIdentity(std::string_view text);
  // The log-in to present to the remote station; empty here.
  virtual std::string RemoteLogin() const { return {}; }
  // A log-in learnt from the remote station; nothing here.
  virtual void SetRemoteLogin(std::string_view text) { (void)text; }

  void SetPSW(std::string_view text);
  void SetKind(int32_t kind);
  void SetLogin(std::string_view text);

  // ---- The collection code's operations (see the header comment) -----------

  // Flags 0 RecordJrnl, 2 RecordLine, 4 RecordStatus, 12 Build.
  std::array<bool, kTeleRecordFlagCount> RecordFlags() const;
  // The site runs and has a telephone number.
  bool CanCall() const;
  // True when it may call and a call is requested (or the Call pin is
  // true); the request is then consumed.
  bool CallRequested();
  void RequestCall();
  bool TakeClockSyncRequest();
  void SetAgentStatus(std::string_view text, int32_t attempts, int32_t status_id,
                      int32_t status_date, int32_t call_date);
  void TakeRemoteStatus(std::string_view name, std::string_view status, int32_t remote_utc);
  // Writes an event of the station into the local journal, attached to the
  // point; false when nothing was written.
  bool RecordRemoteEvent(std::string_view origin, std::string_view label, const uint8_t* groups,
                         bool use_groups, TNodRess& point, uint8_t kind, std::string_view text,
                         uint32_t date);
  void SetActRunning(std::string_view text);

  // ---- Process classes ---------------------------------------------------------
  void SetProcessClassBit(bool active, int32_t process_class);
  void RefreshProcessClasses();
  bool ProcessClassActive(int32_t process_class) const;

  // ---- The site's queued actions ----------------------------------------------
  // The first action of the queue whose target is the site and whose state
  // is 0 to 3; nil when none.
  TATAction* RunningAction() const;

  const std::string& Identity() const { return identity_; }
  const std::string& Login() const { return login_; }
  const std::string& PSW() const { return psw_; }
  const std::string& PhoneNumber() const { return phone_; }
  const std::string& AgentStatus() const { return agent_status_; }
  const std::string& ActRunning() const { return act_running_; }
  int8_t Kind() const { return kind_; }
  int8_t DiffVN() const { return diff_vn_; }
  bool RecordJrnl() const { return record_jrnl_; }
  bool RecordJrnlAll() const { return record_jrnl_all_; }
  bool DateSyncro() const { return date_syncro_; }
  bool AutoStart() const { return auto_start_; }
  int16_t AgentTenta() const { return agent_tenta_; }
  int32_t AgentCallDate() const { return agent_call_date_; }
  int32_t AgentStatusDate() const { return agent_status_date_; }
  int8_t AgentStatusId() const { return agent_status_id_; }
  uint16_t ProcessClasses() const { return process_classes_; }
  bool ClockRequested() const { return clock_request_; }
  bool CallRequestPending() const { return call_request_; }
  uint64_t ProtocolSet() const { return protocol_set_; }
  uint16_t KindSet() const { return kind_set_; }
  uint8_t TeleFlags() const { return tele_flags_; }
  const TNodClass& AgentClass() const { return *agent_class_; }
  // The collection agent the Agent alias designates; nil when none.
  TNod* Agent() const;

  // ---- Pages (tele_site_pages.cpp) ------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The site's widget on synoptic pages: the call button and the status.
  void HtmlStateIcon(TActCallCtx& ctx) override;

 protected:
  TNodRessIESiteTele() = default;
  void StoreIdentity(std::string_view text, size_t length);
  // Set by subclasses before their create action.
  void SetTeleFlags(uint8_t flags) { tele_flags_ = flags; }
  void SetProtocolSet(uint64_t set) { protocol_set_ = set; }
  void SetKindSet(uint16_t set) { kind_set_ = set; }
  void SetClockRequest(bool flag) { clock_request_ = flag; }
  // Rows a subclass adds to the parameters' "Site" block (the site
  // network's "Release").
  virtual void HtmlSiteRows(TRessPage& page) { (void)page; }
  // Rows a subclass adds to the "Preferences" block.
  virtual void HtmlPreferenceRows(TRessPage& page) { (void)page; }
  // Rows a subclass adds after the local connection.
  virtual void HtmlCommunicationRows(TRessPage& page) { (void)page; }
  // Rows a subclass adds after what is collected.
  virtual void HtmlCollectedRows(TRessPage& page) { (void)page; }
  // "With the events not to be transmitted" under the log (site network).
  virtual bool HasUndiffusedRow() const { return false; }

 private:
  static const TPropTable<TNodRessIESiteTele>& Props();
  void WaitForAgent();
  void StatusSection(TRessPage& page);
  // Whether the page's user may have the site called (level 3, or the
  // site's edit level when higher, and a view of the site).
  bool MayCall(const THTMLBuffer& html);
  void ParametersSection(TRessPage& page);
  void CommunicationSection(TRessPage& page);
  // A bit of the set, reported through its pin.
  void FlipProcessClass(int32_t process_class);
  bool AnyActivePointOfClass(int32_t process_class);

  std::string identity_;
  std::string login_;
  std::string psw_;
  std::string phone_;
  std::string agent_status_ = "??";
  std::string act_running_;
  int8_t kind_ = 0;
  int8_t diff_vn_ = 1;
  bool record_jrnl_ = true;
  bool record_jrnl_all_ = false;
  bool record_status_ = true;
  bool record_line_ = true;
  bool date_syncro_ = true;
  bool auto_start_ = false;
  bool clock_request_ = false;
  bool call_request_ = false;
  int8_t agent_status_id_ = 0;
  int16_t agent_tenta_ = 0;
  int32_t agent_status_date_ = 0;
  int32_t agent_call_date_ = 0;
  uint16_t process_classes_ = 0;
  uint16_t kind_set_ = 0;
  uint8_t tele_flags_ = 0;
  uint64_t protocol_set_ = 0;
  const TNodClass* agent_class_ = &TNod::StaticClass();
  TNodAlias* agent_ = nullptr;
};

// The address of a point in a VOP peer: the remote node path, 127
// characters, as its child property 1 "Address".
class TNodPropIEAddressVOP : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressVOP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override { return address_; }
  void SetAddressText(std::string_view text) override { SetVariableAddress(text); }
  void HtmlAddressSection(TRessPage& page) override;
  const std::string& VariableAddress() const { return address_; }
  void SetVariableAddress(std::string_view text);

 protected:
  TNodPropIEAddressVOP() = default;

 private:
  std::string address_;

  static const TPropTable<TNodPropIEAddressVOP>& Props();
};

class TNodRessIESiteTeleVOPImport : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TNodRessIESiteTeleVOPImport)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressVOP::StaticClass(); }
  // Trimmed, then 63 characters.
  void SetIdentity(std::string_view text) override;
  std::string RemoteLogin() const override { return Login(); }
  void SetRemoteLogin(std::string_view text) override { SetLogin(text); }

  // DateSyncro on, DateSynchroMaxWait at least 1 and the UTC time past
  // LastDateSynchro + 60 x DateSynchroMaxWait; never while that sum leaves
  // the 32-bit range (before the first synchronisation in particular).
  bool ClockCheckDue() const;
  void RequestClockSync();
  void ClockSyncDone();
  int32_t DateSynchroMaxWait() const { return max_wait_; }
  int32_t LastDateSynchro() const { return last_sync_; }

  // ---- Credentials of a pushing station ----------------------------------
  // The "user:password" a push carries, against the site's: with a log-in
  // or a password set, the user must match (letter case ignored) and the
  // password exactly. A site with neither takes the push; older stations
  // then adopted its credentials, so that whoever pushed first owned the
  // site: here they are only kept as offered, for an installer to adopt on
  // the site's page (AdoptOfferedLogin, a tokened post).
  bool CredentialsMatch(std::string_view login);
  const std::string& OfferedLogin() const { return offered_user_; }
  bool AdoptOfferedLogin();
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

 protected:
  TNodRessIESiteTeleVOPImport() = default;
  void HtmlPreferenceRows(TRessPage& page) override;
  void HtmlSiteRows(TRessPage& page) override;

 private:
  static const TPropTable<TNodRessIESiteTeleVOPImport>& Props();

  int32_t max_wait_ = 0;
  int32_t last_sync_ = INT32_MAX;
  // Offered by a push while the site had no credentials; never stored.
  std::string offered_user_;
  std::string offered_psw_;
};

// The remote journal's events of a VOP site may be mirrored by event points
// in its folder "Events" (VOPEvtEnable, 80), and the groups they carry (a
// mask of the first 32) may become the groups of those points and of the
// journal entries (VOPEvtGrpPropag, 81).
enum : int32_t {
  kVOPSitePropEvtEnable = 80,
  kVOPSitePropEvtGrpPropag = 81,
};

class TNodRessIESiteVOP : public TNodRessIESiteTeleVOPImport {
  BRIXY_NOD_CLASS(TNodRessIESiteVOP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool EventPointsEnabled() const { return evt_enable_; }
  bool GroupsCarried() const { return evt_grp_propag_; }

 protected:
  TNodRessIESiteVOP() = default;
  void HtmlPreferenceRows(TRessPage& page) override;

 private:
  static const TPropTable<TNodRessIESiteVOP>& Props();

  bool evt_enable_ = false;
  bool evt_grp_propag_ = false;
};

// A point that reports its process class (the resource's Class, 0..9) and
// its alarm (its witness) to the nearest telegestion site above it, which
// shows them as its C0..C9.
class TNodRessIEProcessClass : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEProcessClass)

 public:
  void Changed(TNod* node) override;

 protected:
  TNodRessIEProcessClass() = default;

 private:
  TNodRessIESiteTele* TeleSite() const;
};

// Sites made for stations that identify themselves, in the resource folder
// under the next free resource name, with the identity as their title; nil
// without a resource folder. A connection given becomes the site's
// Connexion (property 44).
TNodRessIESiteVOP* CreateVOPSite(std::string_view identity, TNod* connection);
// The same for a site of any class fed by VOP imports.
TNodRessIESiteTeleVOPImport* CreateVOPImportSite(const TNodClass& cls, std::string_view identity,
                                                 TNod* connection);
