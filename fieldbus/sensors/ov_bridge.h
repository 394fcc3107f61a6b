// TNodRessOVBridge (146, "Pelmo-HUB4 LAN"): a hub with four sensor
// channels reached over an ordinary TCP connection of the "Terminal"
// protocol (7). The hub owns no socket code: it is the handler of the
// connection its "Connexion" alias names, switches the session to its raw
// buffers and exchanges text lines, one request and one answer at a time:
//
//   request  "CPT! ch lllll-hhhhh C hexpayload\r"  (command 5: text)
//   answer   "CPT= ch serial status hexpayload\r"
//
// Each answer becomes the binary reply of pelmo_sensor.h in the served
// sensor's exchange buffer; an answer for another channel, a status above
// FF or a payload above 251 bytes leaves the buffer empty (a failed
// exchange for the sensor). An answer line is gathered across session
// ticks up to its carriage return, and never beyond 1024 characters.
//
// LinkState 1 free (round robin over the four slots), 2 a sensor's request
// is out, 3 an exchange of the hub's own (OwnState): 4/5/6 identify the
// hub (nothing is served before it answers, since sensors start
// unconnected), 7/8/9 the hub's firmware, 10/11 the search of sensors on
// the channels. Four time-outs of sensor requests in a row make the hub
// identify again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/sensors/pelmo_sensor.h"
#include "links/core/connexion.h"

enum : int32_t {
  kHubPropConnexion = 35,
  kHubPropConnected = 36,
  kHubPropFileUpd = 37,
  kHubPropFileUpdCpt = 38,
};

enum : uint8_t {
  kHubLinkFree = 1,
  kHubLinkSensor = 2,
  kHubLinkOwn = 3,
};

enum : uint8_t {
  kHubOwnNone = 0,
  kHubOwnIdentify = 4,
  kHubOwnIdentity = 5,
  kHubOwnWait = 6,
  kHubOwnFirmware = 7,
  kHubOwnFirmwareSend = 8,
  kHubOwnFirmwareReply = 9,
  kHubOwnScan = 10,
  kHubOwnScanReply = 11,
};

inline constexpr int kHubSlots = 4;
inline constexpr int32_t kHubReplySecs = 30;
inline constexpr int32_t kHubScanSecs = 30;

class TNodRessOVBridge : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessOVBridge)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void RunStateChanged() override;
  std::string ValueText() override;
  void IconRecord(TRessIconRecord& out) override;
  // Pages (ov_bridge_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;

  // The connection's handler.
  static void ConnexionEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                             TSocketEventRecord& record, int kind);
  void SessionEvent(TSocketEventRecord& record, int kind);

  // ---- Commands of the page (and tests) ---------------------------------------
  void ToggleScan();
  void ToggleHubUpdate();
  void ToggleSensorsUpdate();
  void SetChannelSensor(int slot, uint8_t type);

  // ---- State ------------------------------------------------------------------------
  bool Connected() const { return connected_; }
  uint8_t LinkState() const { return link_state_; }
  uint8_t OwnState() const { return own_state_; }
  uint8_t FailureCount() const { return failure_count_; }
  uint32_t HubSerial() const { return hub_serial_; }
  uint32_t HubVersion() const { return hub_version_; }
  bool ScanRunning() const { return scan_running_; }
  bool HubUpdateRequested() const { return hub_update_requested_; }
  bool SensorsUpdateRunning() const { return sensors_update_running_; }
  uint8_t HubFirmwareResult() const { return hub_firmware_result_; }
  TNodRessPelmoBasic* Slot(int slot) { return slots_.At(slot); }
  TNodAliasConnexion* ConnexionAlias() const { return connexion_; }
  void PageShown();

 protected:
  TNodRessOVBridge() = default;

 private:
  bool LinkUsable() const;
  void SetConnected(bool on);
  void FreeStep();
  void SensorStep();
  void OwnStep();
  void SwapChannels(TNodRessPelmoBasic& sensor);
  void Serve(int slot, TNodRessPelmoBasic& sensor);
  void OwnRequest(int32_t serial, uint8_t channel, uint8_t command, std::string_view payload);
  // The exchange's buffer: the served sensor's or the hub's own; nil when
  // the sensor went away.
  std::string* RequestBuffer();
  bool OwnTimedOut();
  void OwnFailure();
  void IdentityReply();
  void ScanStep();
  void ScanReply();
  void FirmwareStart();
  void FirmwareSend();
  void FirmwareReply();
  void EndFirmware(uint8_t result);
  void TakeAnswerBytes(std::string_view bytes);

  TNodAliasConnexion* connexion_ = nullptr;
  bool connected_ = false;
  TPelmoSlots slots_;
  std::string file_upd_;
  std::string file_upd_cpt_;
  uint8_t link_state_ = kHubLinkFree;
  uint8_t own_state_ = kHubOwnIdentify;
  int current_slot_ = 0;
  int scan_slot_ = kHubSlots;
  int32_t wait_timer_ = 0;
  int32_t reply_timer_ = 0;
  int32_t scan_timer_ = 0;
  bool send_pending_ = false;
  bool await_reply_ = false;
  uint8_t request_channel_ = 0;
  int request_slot_ = 0;  // 0: the hub's own buffer
  std::string request_line_;
  std::string own_buffer_;
  std::string answer_line_;
  uint8_t failure_count_ = 0;
  uint32_t hub_serial_ = 0;
  uint32_t hub_version_ = 0;
  bool hub_update_requested_ = false;
  bool sensors_update_running_ = false;
  bool scan_running_ = false;
  std::string hub_image_;
  size_t hub_position_ = 0;
  std::string hub_line_;
  uint8_t hub_firmware_result_ = kPelmoFwNone;
  uint8_t own_retry_count_ = 0;
  bool resend_line_ = false;

  static const TPropTable<TNodRessOVBridge>& Props();
};

void RegisterOvBridgeClasses();
