// TNodRessKelBusPelmo (572, "PELMO 9I"): the field-bus site of the energy
// meter module. Nine current inputs in three measuring groups of three, and
// three voltage inputs; each group is not used, one three-phase circuit or
// up to three single-phase circuits, and the site keeps one energy node per
// circuit as its child (energy_node.h): "NEMTri" + (g+1) at place 4g+1,
// "NEM" + (3g+j) at place 4g+1+j.
//
// The exchange (the site base calls the four operations):
// - polls, group by group, then idle polls until the next round (every 1,
//   5 or 10 s by CycleKind); the reply echoes the request byte and carries
//   the module's two date stamps, the status word and a measurement block
//   of 43, 82 or 121 bytes, decoded into an energy record for the group's
//   nodes (pelmo_frames.h);
// - write frames (type 11: configuration 128, presets 129, labels 130,
//   Bluetooth 131) and read frames (type 10: configuration, labels),
//   alternating with the polls. The configuration and the labels follow
//   the later of the station's and the module's date stamps;
// - firmware frames (type 31) between the idle polls while an update runs
//   (pelmo_firmware.cpp).
//
// A new change on the station is stamped later than the last stamp it
// knows, even when the station's clock was set back, so a change made
// after a clock change is sent, not overwritten by the module's copy.
//
// The PIN (property 45) is write-only: it waits in memory until its frame
// went out and is never read back, shown, traced or saved.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fieldbus/energy/energy_host.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/pelmo/pelmo_frames.h"
#include "tree/core/prop_table.h"

class TNodRessNEM;

enum : int32_t {
  kPelmoPropToggleBLE = 42,
  kPelmoProp3U = 43,
  kPelmoPropRunBLE = 44,
  kPelmoPropCode = 45,
  kPelmoPropVirtVolt = 46,
  kPelmoPropDateConfig = 47,
  kPelmoPropDateLabels = 48,
  kPelmoPropCycleKind = 49,
  kPelmoPropSectorType = 50,  // 50..52
  kPelmoPropPhaseCount = 53,  // 53..55
  kPelmoPropMapU = 56,        // 56..64
  kPelmoPropSensorType = 65,  // 65..73
  kPelmoPropFileUpd = 74,
};

inline constexpr int32_t kClassIdKelBusPelmo = 572;
inline constexpr size_t kPelmoCatalogueIndex = 57;

// Pending writes and reads.
enum : uint8_t {
  kPelmoWriteConfig = 0x01,
  kPelmoWritePresets = 0x02,
  kPelmoWriteLabels = 0x04,
  kPelmoWriteAllLabels = 0x08,
  kPelmoWriteBluetooth = 0x10,
  kPelmoReadConfig = 0x01,
  kPelmoReadLabels = 0x02,
};

// Firmware statuses.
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
};

class TNodRessKelBusPelmo : public TNodRessKelBusSite, public TEnergyNodeHost {
  BRIXY_NOD_CLASS(TNodRessKelBusPelmo)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  // The site's text, the module's issues and the firmware state.
  std::string ValueText() override;
  // Pages (pelmo_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  void DecodeAnswer(std::string_view frame, size_t end, size_t& position) override;
  void AppendReadRequest(std::string& request) override;
  // The module's serial port "COM1": its line runs a PME-PMI meter
  // (1200 baud, 7 data bits, even parity, protocol 39) unless changed.
  void BuildPoints() override;
  void BuildSpecialRequest(std::string& request) override;
  // The PIN of a Bluetooth frame never reaches the trace: its digits show
  // as '*'.
  void ConcealForTrace(std::string& frame) const override;
  // Another module took over the site: the station's configuration and
  // labels are stamped now, so they are written to the new module instead
  // of being overwritten by what it kept.
  void TookOverModule() override { StampDates(); }

  // ---- TEnergyNodeHost ---------------------------------------------------
  int EnergyRangeColumn(const TNodRessNEM& node) const override;
  bool EnergyIsMeter() const override { return true; }
  bool EnergyLabelsFromDevice() const override { return taking_labels_; }
  void EnergyLabelsChanged() override { LabelsChanged(); }
  void EnergyPresetsChanged() override { PresetsChanged(); }

  // ---- For the energy nodes and the network ------------------------------
  void LabelsChanged();
  void PresetsChanged() { write_ |= kPelmoWritePresets; }
  // The loop type (0..2) of the input behind the node; -1 for a node that
  // holds no place of the meter.
  int LoopTypeOf(const TNodRessNEM& node) const;
  void StampDates();
  void ConfigChanged();
  void RebuildGroup(int group, bool renaming);

  // ---- Page actions -------------------------------------------------------
  void RequestBluetoothToggle();
  // False when no PIN was entered.
  bool RequestPinSend();
  // Form action 25: starts or cancels the update.
  void ToggleUpdate() { fw_request_ = !fw_request_; }
  // A rendering of the page while no transfer runs forgets the outcome.
  void PageShown() {
    if (fw_state_ == 0) fw_status_ = kPelmoFwNone;
  }

  // ---- State ----------------------------------------------------------------
  TNodRessNEM* Place(int place) const { return nodes_[size_t(place)]; }  // 0..11
  TPelmoConfig Config() const;
  int32_t DateConfig() const { return date_config_; }
  int32_t DateLabels() const { return date_labels_; }
  uint8_t WritePending() const { return write_; }
  uint8_t ReadPending() const { return read_; }
  bool PinWaiting() const { return !pin_.empty(); }
  uint8_t ModuleStatus() const { return module_status_; }
  uint8_t FirmwareStatus() const { return fw_status_; }
  uint8_t FirmwareState() const { return fw_state_; }
  bool UpdateRequested() const { return fw_request_; }
  std::string FirmwareText() const;
  int FirmwarePercent() const;

 protected:
  TNodRessKelBusPelmo() = default;

 private:
  void HtmlParametersSection(TRessPage& page);
  void SetGroupProperty(int32_t index, int32_t value);
  bool StoreSmall(int32_t index, int8_t value, int8_t& field);
  // The poll reply's payload starts at position in the frame; what follows
  // the measurements belongs to the serial port.
  void TakePollReply(std::string_view frame, size_t end, size_t position);
  // Bit 5 of the request byte: the port's first running connection reads a
  // PME-PMI meter.
  bool PortRunsPmePmi() const;
  void TakeReadReply(std::string_view payload);
  void TakeConfig(const TPelmoConfig& config, std::string_view caption);
  void Dispatch(int group, const TEnergyRecord& record);
  void CompareDates(int32_t module_config, int32_t module_labels);
  // The first pending of configuration, presets, labels and Bluetooth;
  // the bit of the frame built, 0 when none.
  uint8_t BuildWriteFrame(std::string& request);
  void AppendConfigFrame(std::string& request);
  void AppendPresetsFrame(std::string& request);
  // False when no label was pending.
  bool AppendLabelsFrame(std::string& request);
  void AppendBluetoothFrame(std::string& request);
  void BindPlaces();
  void ReorderPlaces();
  void FreePlace(size_t place);
  TNodRessNEM* MakeNode(size_t place, bool renaming);
  int32_t NextStamp(int32_t previous) const;
  // The time slot of the poll rounds at the current second.
  int RoundSlot() const;
  // Firmware (pelmo_firmware.cpp).
  void ScheduleFirmware();
  void FirmwareStep(std::string& request);
  void TakeFirmwareReply(std::string_view payload);

  std::array<TNodRessNEM*, 12> nodes_{};
  bool pelmo3u_ = false;
  bool run_ble_ = false;
  std::string pin_;  // the new PIN until its frame went out
  bool virtual_voltage_ = false;
  int32_t date_config_ = 0;
  int32_t date_labels_ = 0;
  int8_t cycle_kind_ = 3;
  std::array<int8_t, 3> network_{};
  std::array<int8_t, 3> phases_{1, 1, 1};
  std::array<int8_t, 9> reference_{};
  std::array<int8_t, 9> loop_{};
  std::string file_upd_;
  uint8_t poll_step_ = 0;
  uint8_t last_request_ = 0;
  uint8_t module_status_ = 0;
  int round_slot_ = -1;
  uint8_t write_ = 0;
  uint8_t read_ = 0;
  bool toggle_requested_ = false;
  bool pin_requested_ = false;
  bool taking_module_config_ = false;
  bool taking_labels_ = false;
  // Firmware transfer.
  bool fw_request_ = false;
  bool fw_step_ = false;
  bool fw_end_ = false;
  uint8_t fw_state_ = 0;
  std::string fw_file_;
  size_t fw_position_ = 0;
  uint32_t fw_offset_ = 0;
  uint8_t fw_status_ = kPelmoFwNone;
  uint8_t fw_retries_ = 0;

  static const TPropTable<TNodRessKelBusPelmo>& Props();
};

void RegisterPelmoMeterClasses();
