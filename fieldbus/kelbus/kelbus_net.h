// The field-bus networks: one serial line, one TComKelBUS endpoint.
//
// - TNodNetKlB: the shared part: the endpoint and its two callbacks
//   (BuildRequest, HandleFrame), the station's own identity, the answers a
//   module gives (identification, enrolment, wink, token), Connected (a
//   master or a module exchanged frames in the last 60 s) and Wink.
// - TNodNetKlBMaster (97): polls the sites of its field-bus folder one
//   request at a time, discovers new modules by identification broadcasts,
//   broadcasts the date and time every minute and, with several masters
//   (MultiM), listens for 3 s of silence before it drives the bus and hands
//   the token to the other stations it meets.
// - TNodNetKlBSlave (98): the station as a module of another master's bus.
//
// Master phases: 0 link closed, 1 Init, 2 Wait-Silence, 3 Send-InitIdent,
// 4 Send-GetIdent, 5 Scan, 6 Wait-Answer, 7 Wait-Status, 8 Wait-AckToken.
//
// The master's folder is the resources folder's field-bus folder named as
// the network, made there with the first module found or added (a station
// without a bus carries no empty folder). The network never frees it: the
// modules' configuration stays with the tree when the network goes.
//
// Main thread only: the endpoint is polled from the network's pass and,
// between passes, on the port's readiness.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_com.h"
#include "fieldbus/kelbus/kelbus_identity.h"
#include "kernel/lib/serial_settings.h"
#include "links/core/net_node.h"
#include "tree/core/prop_table.h"

class THTMLBuffer;
class TNodAlias;
class TNodRessKelBusFolder;
class TNodRessKelBusSite;

enum : int32_t {
  kKelBusNetPropErrorRx = 8,
  kKelBusNetPropFormat = 9,
  kKelBusNetPropConnected = 10,
  kKelBusNetPropWink = 11,
  kKelBusNetPropMultiM = 12,
  kKelBusNetPropPhase = 13,
  kKelBusNetPropBuild = 14,
  kKelBusNetPropUpDate = 15,
  kKelBusNetPropFault = 16,
  kKelBusNetPropNightLink = 17,
};

inline constexpr int32_t kClassIdNetKlBMaster = 97;
inline constexpr int32_t kClassIdNetKlBSlave = 98;

enum TKelBusPhase : uint8_t {
  kKelBusPhaseClosed = 0,
  kKelBusPhaseInit = 1,
  kKelBusPhaseWaitSilence = 2,
  kKelBusPhaseInitIdent = 3,
  kKelBusPhaseGetIdent = 4,
  kKelBusPhaseScan = 5,
  kKelBusPhaseWaitAnswer = 6,
  kKelBusPhaseWaitStatus = 7,
  kKelBusPhaseWaitAckToken = 8,
};

inline constexpr int32_t kKelBusAliveSecs = 60;
inline constexpr int32_t kKelBusWinkSecs = 300;
inline constexpr int32_t kKelBusSilenceSecs = 3;
// Two masters that heard each other drive (both took a silent bus at once)
// each wait up to this many seconds more than the silence, by two bits of
// their own VID: another pair of bits at each collision in a row, so two
// stations (whose VIDs differ) part within a few collisions.
inline constexpr int32_t kKelBusCollisionSecsMax = 3;

// The time broadcast's body (command 14) for a local date, weekday 1
// Monday to 7 Sunday; night_link is the NightLink value (its inverse goes).
std::string KelBusTimeBroadcast(const TDateRec& date, int weekday, bool night_link);

class TNodNetKlB : public TNodNet {
  BRIXY_NOD_CLASS(TNodNetKlB)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  void TickHook() override;
  uint8_t MediaKind() const override { return kMediaCom; }
  std::string StatusText() override;
  std::string StatusErrorText() const override;

  // Reserved for device families; both leave the reply empty here.
  virtual void HandleCommand(std::string_view frame, uint8_t command, std::string& reply) {
    (void)frame, (void)command, (void)reply;
  }
  virtual void HandleCommand9(std::string_view frame, std::string& reply) {
    (void)frame, (void)reply;
  }

  // The endpoint's callbacks.
  void BuildRequest(std::string& request);
  void HandleFrame(std::string_view frame, std::string& reply);

  void ResetStatistics();
  // "<Tx" (kind 0) or "Rx>" (1) with the frame in hexadecimal; a filtered
  // frame is traced only when it carries the filter's VID.
  void TraceFrame(uint8_t kind, std::string_view frame, bool filtered);
  // An error line for a frame the endpoint will drop as too long once
  // escaped (its header and VID shown); nothing for a frame that fits.
  void TraceUnsendable(std::string_view frame);

  TComKelBUS* Endpoint() const { return com_.get(); }
  bool Connected() const { return connected_; }
  bool Wink() const { return wink_; }
  bool MultiM() const { return multi_m_; }
  uint32_t OwnVID() const { return own_identity_.VID(); }
  const TKelBusIdentity& OwnIdentity() const { return own_identity_; }
  bool NotEnrolled() const { return not_enrolled_; }
  std::string FormatText() const;
  uint32_t TraceFilter() const { return trace_filter_; }
  void SetTraceFilter(uint32_t vid) { trace_filter_ = vid; }
  // The trace page's row above its lines while a filter is set: the
  // filter's VID and the caption of the module that has it
  // (kelbus_net_pages.cpp).
  void HtmlTraceFilter(THTMLBuffer& page) const;

 protected:
  TNodNetKlB() = default;
  ~TNodNetKlB() override;
  virtual bool IsMaster() const { return false; }
  // The phase a master returns to when its link opens or closes.
  virtual void LinkSwitched() {}
  // Master part of the cyclic run, after the endpoint's poll.
  virtual void MasterTick() {}
  // What a master does with a module's answer (bit 6 set).
  virtual void HandleAnswer(std::string_view frame, uint8_t command, uint32_t vid,
                            std::string& reply) {
    (void)frame, (void)command, (void)vid, (void)reply;
  }
  virtual void MasterRequest(std::string& request) { (void)request; }
  // Makes and opens the endpoint; false (none kept) when the port did not
  // open. An open endpoint is watched on the link loop (when there is one):
  // the port's readiness runs the exchange at once, so a master's next
  // request leaves as soon as an answer is whole, not at the next tick. The
  // tick polls the port as well.
  bool OpenEndpoint();
  // The watch removed, then the endpoint freed.
  void CloseEndpoint();
  // The acknowledgement: status 1 from the own VID. A refusal is made from
  // it per answer, never stored.
  std::string AckFrame() const;
  void NoteAlive(uint32_t vid);
  void SetConnected(bool on);
  void SetBusAlive() {
    bus_alive_ = true;
    last_exchange_ = UptimeSecs();
  }

  std::unique_ptr<TComKelBUS> com_;
  TSerialSpec settings_;
  TKelBusIdentity own_identity_;
  uint32_t trace_filter_ = 0;
  bool wink_ = false;
  int32_t wink_start_ = 0;
  int32_t time_period_ = 0;
  int32_t time_timer_ = 0;
  bool not_enrolled_ = false;
  uint8_t wink_request_ = 0;  // 1 on, 2 off
  int32_t last_exchange_ = 0;
  int32_t retry_at_ = 0;
  bool multi_m_ = false;
  bool token_received_ = false;
  bool bus_alive_ = false;
  bool connected_ = false;
  std::array<uint32_t, 16> alive_ring_{};
  uint8_t alive_write_ = 0;
  uint8_t alive_read_ = 0;

 private:
  void AnswerRequest(std::string_view frame, uint8_t command, bool is_short, bool addressed,
                     std::string& reply);
  void WatchEndpoint();
  void UnwatchEndpoint();
  void PortReady(uint32_t events);

  // The endpoint's fd while the link loop watches it; -1 when not.
  int watched_fd_ = -1;

  static const TPropTable<TNodNetKlB>& Props();
};

class TNodNetKlBMaster : public TNodNetKlB {
  BRIXY_NOD_CLASS(TNodNetKlBMaster)

 public:
  // Boolean, class id 97, label "Network KelBUS-Master".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  std::string StatusText() override;

  uint8_t Phase() const { return phase_; }
  TNodRessKelBusFolder* Folder() const { return folder_; }
  // The folder, made in the resources folder when there is none yet.
  TNodRessKelBusFolder* EnsureFolder();
  bool Fault() const { return fault_; }
  // Deletes every site and restarts from Init (property Build).
  void RebuildSites();
  // The discovery ring's entries not yet made into sites.
  size_t DiscoveryPending() const;
  // The error text id the page shows after a refused command; 0 none.
  uint32_t PageError() const { return page_error_; }
  void SetPageError(uint32_t text_id) { page_error_ = text_id; }
  // The modules are looked for again: the master restarts at Init on its
  // next request.
  void RequestInit() { reset_request_ = true; }
  bool InitRequested() const { return reset_request_; }

 protected:
  TNodNetKlBMaster() = default;
  bool IsMaster() const override { return true; }
  void LinkSwitched() override;
  void MasterTick() override;
  void HandleAnswer(std::string_view frame, uint8_t command, uint32_t vid,
                    std::string& reply) override;
  void MasterRequest(std::string& request) override;

 private:
  // The field-bus folder named as the network, made there when asked.
  void FindFolder(bool create);
  void GoScan();
  // Since it took the bus, the master polled more times than the folder
  // has sites: it read every module once before it hands the token on.
  bool RoundPolled() const;
  void Discovered(uint32_t vid, std::string_view data);
  void SetFault(bool on);
  // The folder is watched: a folder freed by the tree unbinds itself.
  void FolderNotice(TNod* node, int notice);
  void BindFolder(TNodRessKelBusFolder* folder);

  TNodRessKelBusFolder* folder_ = nullptr;
  TNodAlias* night_link_ = nullptr;
  uint32_t vid_to_identify_ = 0;
  std::array<TKelBusIdentity, 30> discovery_{};
  uint8_t discovery_write_ = 0;
  uint8_t discovery_read_ = 0;
  int32_t drive_time_ = 0;
  uint16_t phase_timer_ = 0xFFFF;
  bool reset_request_ = false;
  uint8_t phase_ = kKelBusPhaseClosed;
  bool first_scan_ = false;
  uint8_t return_phase_ = kKelBusPhaseScan;
  uint16_t retries_ = 0;
  uint16_t polls_ = 0;
  bool site_awaits_identification_ = false;
  bool need_init_ = true;
  bool empty_folder_ = false;
  // Collisions with another master since this one last scanned, and the
  // seconds it waits for beyond the silence because of them.
  uint8_t collisions_ = 0;
  int32_t collision_wait_ = 0;
  bool fault_ = false;
  uint32_t page_error_ = 0;

  static const TPropTable<TNodNetKlBMaster>& Props();
};

class TNodNetKlBSlave : public TNodNetKlB {
  BRIXY_NOD_CLASS(TNodNetKlBSlave)

 public:
  // Boolean, class id 98, label "Network KelBUS-Slave".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodNetKlBSlave() = default;
};
