// TNodRessPelmoBasic: what every sensor of the maker shares. A sensor never
// owns a link: it is a child of a host (the LAN hub, ov_bridge.h, or a
// TAVEL carrier module, tavel_sensor_carrier.h), and every exchange goes
// through that host.
//
// The host contract:
// - the sensor asks for an exchange with Request(command, payload): the
//   exchange buffer holds the payload and RequestPending is set. While it
//   is set the sensor's cycle does nothing else;
// - the host reads ExchangeCommand, VID, Channel and the buffer, sends the
//   request, leaves the reply in the same buffer as [status][n + 4]
//   [serial 4][payload n] (sensor_codec.h), or an empty buffer on a
//   time-out or a failure, and clears RequestPending (TakeReply);
// - a host also writes Channel when it makes a sensor, starts and cancels
//   collective firmware updates, and moves LastSerial, SerialState and VID
//   to follow a sensor that moved to another channel;
// - while the host's own witness is active every sensor below it drops its
//   request, is unconnected and starts again with its identification.
//
// States of the exchange (ExchangeState) that this base runs: 1 identify,
// 9 firmware start, 10 send firmware text, 11 firmware reply, 15 wink,
// 16 wink reply, 17 wait 5 s before identifying again (the third wait in a
// row unconnects the sensor). The subclasses run 2 (identification
// answer), 12 (idle) and their own states.
//
// Firmware files are text: the first line names the family (";OV_" for a
// current sensor, ";PELMO100" for a room sensor) and carries the version
// in characters 33..36; the whole file is checked before the first line
// goes out, and the file in the flash store is only read.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/sensors/sensor_codec.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodFlashDisk;

enum : int32_t {
  kPelmoPropConnected = 35,
  kPelmoPropDateExchange = 36,
  kPelmoPropCountExchange = 37,
  kPelmoPropVID = 38,
  kPelmoPropNumBoucle = 39,
  kPelmoPropWink = 40,
  kPelmoPropCycleKind = 41,
  kPelmoPropFileUpd = 42,
};

// Exchange states.
enum : uint8_t {
  kPelmoStIdentify = 1,
  kPelmoStIdentity = 2,
  kPelmoStFirmware = 9,
  kPelmoStFirmwareSend = 10,
  kPelmoStFirmwareReply = 11,
  kPelmoStIdle = 12,
  kPelmoStWink = 15,
  kPelmoStWinkReply = 16,
  kPelmoStWait = 17,
};

// Firmware results.
enum : uint8_t {
  kPelmoFwNone = 0,
  kPelmoFwRunning = 1,
  kPelmoFwOk = 2,
  kPelmoFwInterrupted = 3,
  kPelmoFwUpToDate = 4,
  kPelmoFwCommunication = 5,
  kPelmoFwFlash = 6,
  kPelmoFwChecksum = 7,
  kPelmoFwFile = 8,
  kPelmoFwFormat = 9,
  kPelmoFwMemory = 10,
};

inline constexpr int32_t kPelmoExchangeCountMax = 999999999;
inline constexpr int32_t kPelmoRetrySecs = 5;

class TNodRessPelmoBasic : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPelmoBasic)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RunStateChanged() override;
  // LinkStateText and the remark of the firmware or identification state.
  std::string ValueText() override;
  // Pages (pelmo_sensor_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- What the subclasses give ---------------------------------------------
  virtual bool AcceptIdentity(const TPelmoIdentity& identity) {
    (void)identity;
    return true;
  }
  virtual std::string LinkStateText() { return {}; }
  // ";OV_" firmware for the current sensors, ";PELMO100" otherwise.
  virtual bool IsCurrentSensor() const { return false; }

  // ---- The host contract -------------------------------------------------------
  bool RequestPending() const { return request_pending_; }
  uint8_t ExchangeCommand() const { return exchange_command_; }
  std::string& ExchangeBuffer() { return exchange_; }
  // The host is done: the reply (or nothing) is in the buffer.
  void TakeReply() { request_pending_ = false; }
  // Dropped by the host (gone, timed out): an empty buffer.
  void DropRequest() {
    exchange_.clear();
    request_pending_ = false;
  }
  int32_t VID() const { return vid_; }
  void SetVID(int32_t vid) { StoreLong(kPelmoPropVID, vid, vid_); }
  uint8_t Channel() const { return channel_; }
  void SetChannel(uint8_t channel);
  uint32_t LastSerial() const { return last_serial_; }
  void SetLastSerial(uint32_t serial) { last_serial_ = serial; }
  uint8_t SerialState() const { return serial_state_; }
  void SetSerialState(uint8_t state) { serial_state_ = state; }
  bool Connected() const { return connected_; }
  // A collective update by the host.
  void RequestFirmware(bool on, std::string_view file);
  bool FirmwareRequested() const { return firmware_requested_; }
  double FirmwareProgress() const { return firmware_progress_; }

  // ---- State, for pages and tests --------------------------------------------------
  uint8_t ExchangeState() const { return state_; }
  uint8_t TypeCode() const { return type_code_; }
  uint8_t TypeState() const { return type_state_; }
  bool BootMode() const { return boot_mode_; }
  uint32_t FirmwareVersion() const { return firmware_version_; }
  uint8_t FirmwareResult() const { return firmware_result_; }
  int32_t CountExchange() const { return count_exchange_; }
  int32_t DateExchange() const { return date_exchange_; }
  uint8_t CycleKind() const { return uint8_t(cycle_kind_); }
  bool WinkRequested() const { return wink_request_; }
  // The page was drawn: a finished update's result is forgotten once the
  // sensor is back to its periodic work.
  void PageShown();

 protected:
  TNodRessPelmoBasic() = default;

  // Empties the buffer, sets the command and payload, and RequestPending.
  void Request(uint8_t command, std::string_view payload);
  // The host's own witness is active.
  bool HostAlarm() const;
  // Connected false; when that changed it, the request dropped and the
  // identification next. For the host's alarm.
  void LoseHost();
  // States 1, 9, 10, 11, 15, 16 and 17.
  void BaseStep();
  // The identification answer's payload; true when accepted.
  bool ReadIdentity(std::string_view payload);
  void EndFirmwareUpdate(uint8_t result);
  // A refused answer: RetryTimer 5 s, state 17.
  void WaitRetry();
  void SetConnected(bool on);
  // A good exchange: DateExchange now, CountExchange + 1.
  void NoteExchange();
  void SetState(uint8_t state) { state_ = state; }
  void SetCycleKindAtCreate(int8_t kind) { cycle_kind_ = kind; }
  // The acquisition slot of the second (CycleKind 1, 2, 3); -1 otherwise.
  int AcquisitionSlot() const;
  uint8_t& SlotMark() { return slot_mark_; }
  int8_t& RetryCount() { return retry_count_; }
  void SetFirmwareVersion(uint32_t v) { firmware_version_ = v; }
  void ClearWinkRequest() { wink_request_ = false; }
  // The remark " (...)" after the link state, empty when none.
  std::string Remark();

 private:
  void FirmwareStart();
  void FirmwareSend();
  void FirmwareReply();
  void WinkReply();

  bool connected_ = false;
  int32_t date_exchange_ = 0;
  int32_t count_exchange_ = 0;
  int32_t vid_ = -1;
  int8_t channel_ = 1;
  bool wink_ = false;
  int8_t cycle_kind_ = 1;
  std::string file_upd_;
  uint32_t last_serial_ = 0;
  uint8_t state_ = kPelmoStIdentify;
  bool request_pending_ = false;
  uint8_t exchange_command_ = 0;
  std::string exchange_;
  int32_t retry_timer_ = 0;
  std::string firmware_line_;
  int8_t retry_count_ = 0;
  bool wink_request_ = false;
  bool boot_mode_ = false;
  uint32_t firmware_version_ = 0;
  uint8_t type_code_ = 0;
  uint8_t type_state_ = 0;
  uint8_t serial_state_ = 0;
  uint8_t firmware_result_ = kPelmoFwNone;
  bool firmware_requested_ = false;
  double firmware_progress_ = 0;
  std::string firmware_file_;
  std::string firmware_image_;
  size_t firmware_position_ = 0;
  bool resend_line_ = false;
  uint8_t slot_mark_ = 0xFF;

  static const TPropTable<TNodRessPelmoBasic>& Props();
};

// ---- Host routines ----------------------------------------------------------------

// The sensors of a host by channel (slot 1..6 at index 0..5).
struct TPelmoSlots {
  std::array<TNodRessPelmoBasic*, 6> Sensors{};
  uint8_t Count = 0;
  TNodRessPelmoBasic*& At(int slot) { return Sensors[size_t(std::clamp(slot, 1, 6) - 1)]; }
};

// The sensor of slot: type 0 frees it; another type keeps a connected
// sensor whatever its type and a sensor of that type, frees one of another
// type, and makes "Pelmo" + slot of the type's class when the slot is then
// empty. The sensors then lead the host's children in slot order.
void PelmoSetChannelSensor(TNod& host, int slot, uint8_t type, int slot_count, TPelmoSlots& slots);
// The children "Pelmo1".."Pelmo<n>" that are sensors, into the slots.
void PelmoFindChannelSensors(TNod& host, int slot_count, TPelmoSlots& slots);
// A finished update of all sensors: none still has FirmwareRequested.
bool PelmoAnyUpdating(const TPelmoSlots& slots, int slot_count);
// "(Download in progress:12,5% -- ...)" items of a collective update.
std::string PelmoUpdateList(const TPelmoSlots& slots, int slot_count);
// The channel table of a host's parameters page.
void PelmoHtmlChannelTable(TRessPage& page, TPelmoSlots& slots, int channel_count, int type_count);

void RegisterPelmoSensorClasses();

// The station's flash store (nil without one), for the firmware selects.
TNodFlashDisk* PelmoFlashStore(TNod* node);
// Field n (1-based) of a "|" list text in the user's language.
std::string PelmoTextField(uint32_t id, int n);
// A percentage with one decimal and a comma ("12,5").
std::string PelmoPercentText(double value);
