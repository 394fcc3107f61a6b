// TNodRessOVSensor: a three-phase current and energy sensor below a host
// (pelmo_sensor.h). It configures the sensor once a station minute (which
// also sets the sensor's clock), measures it once per acquisition slot,
// and hands each measurement to its energy nodes (fieldbus/energy): "NEM1"
// .. "NEM3" for single-phase circuits, "NEMTri" for a three-phase one.
//
// Exchanges (states): 3/4 configuration (command 2: time, wiring, range;
// the answer carries the 7 system indicators and the phase flags), 7/8
// measurement (command 4: 9 energy counters of 40 bits and 19 singles,
// 122 bytes below firmware 0x270, 123 with the quality byte from there),
// 13/14 counter presets (command 13, one register a request).
//
// Replacement: a sensor answering with another serial is refused
// ("Discordance VID") unless ReplaceMode is on; then its counters are
// preset from the energy nodes before its first configuration, so the
// new sensor continues the counters of the one it replaces.
//
// The five classes differ by their range, label and icon only.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "fieldbus/energy/energy_host.h"
#include "fieldbus/energy/energy_node.h"
#include "fieldbus/sensors/pelmo_sensor.h"

enum : int32_t {
  kOvPropEvStepState = 43,
  kOvPropEvCptError = 44,
  kOvPropQuality = 45,
  kOvPropSectorType = 46,
  kOvPropPhaseCount = 47,
  kOvPropRange = 48,
  kOvPropMode = 49,
};

enum : uint8_t {
  kOvStConfig = 3,
  kOvStConfigReply = 4,
  kOvStMeasure = 7,
  kOvStMeasureReply = 8,
  kOvStPreset = 13,
  kOvStPresetReply = 14,
};

class TNodRessOVSensor : public TNodRessPelmoBasic, public TEnergyNodeHost {
  BRIXY_NOD_CLASS(TNodRessOVSensor)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  bool AcceptIdentity(const TPelmoIdentity& identity) override;
  std::string LinkStateText() override;
  bool IsCurrentSensor() const override { return true; }
  void IconRecord(TRessIconRecord& out) override;
  // Pages (ov_sensor_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- TEnergyNodeHost -----------------------------------------------------------
  int EnergyRangeColumn(const TNodRessNEM& node) const override;
  bool EnergyDeltaWiring() const override { return sector_type_ == 0 && mode_ == 1; }

  void BuildChildren();
  TNodRessNEM* Child(int i) const { return children_[size_t(std::clamp(i, 1, 3) - 1)]; }

  // ---- State, for pages and tests ---------------------------------------------------
  bool ReplaceMode() const { return replace_mode_; }
  void SetReplaceMode(bool on) { replace_mode_ = on; }
  void RequestStatsInit() { stats_init_request_ = true; }
  bool StatsInitRequested() const { return stats_init_request_; }
  uint8_t Quality() const { return uint8_t(quality_exchange_); }
  uint32_t Indicator(int i) const { return indicators_.Values[size_t(std::clamp(i, 0, 6))]; }
  uint16_t PhaseStatus() const { return indicators_.PhaseStatus; }
  const TOvMeasure& Measure() const { return measure_; }
  uint8_t SectorType() const { return uint8_t(sector_type_); }
  uint8_t PhaseCount() const { return uint8_t(phase_count_); }
  uint8_t Mode() const { return uint8_t(mode_); }
  const std::array<TNemPreset, kNemPresetSlots>& PresetTable() const { return presets_; }

 protected:
  TNodRessOVSensor() = default;

 private:
  void FindChildren();
  void IdentityReply();
  void IdleStep();
  void SendConfig();
  void ConfigReply();
  void SendMeasure();
  void MeasureReply();
  bool TakePresetRequests();
  void SendPreset();
  void PresetReply();
  void NetworkChanged();

  bool ev_step_state_ = false;
  bool ev_cpt_error_ = false;
  int32_t quality_exchange_ = 255;
  std::array<TNodRessNEM*, 3> children_{};
  int8_t sector_type_ = 1;
  int8_t phase_count_ = 1;
  int8_t range_ = 0;
  int8_t mode_ = 0;
  TOvIndicators indicators_;
  TOvMeasure measure_;
  bool config_dirty_ = false;
  std::array<TNemPreset, kNemPresetSlots> presets_{};
  int preset_index_ = 0;
  bool stats_init_request_ = false;
  bool replace_mode_ = false;
  int config_minute_ = -1;
  bool first_config_ = true;
  uint8_t previous_quality_ = 255;
  bool measure_first_ = false;

  static const TPropTable<TNodRessOVSensor>& Props();
};

void RegisterOvSensorClasses();
