// Energy nodes: TNodRessNEM (148, a single-phase circuit) and TNodRessNEMTri
// (149, a three-phase circuit), children of the device that measures the
// circuit (energy_host.h). The device hands the node a measurement record
// per exchange (TakeRecord); the node keeps the last value of each of its
// 44 channels (energy_channels.h) and publishes the channels its profile
// selects, either as its own analog output pins ("Variables" mode) or as
// imported-measurement children (import_measure.h, "Resources" mode).
//
// Energies pass as the device counts them (Wh, varh, VAh); the other values
// are rounded to 2 decimals in Variables mode, and scaled and rounded by the
// imported measurements themselves in Resources mode.
//
// Counter presets: slot 3(p-1)+k is energy k (1 active, 2 reactive, 3
// apparent) of phase p; a confirmed slot is pending until the device took
// it. Presets, pending marks, channel values and the status word live in
// memory only.
//
// The node's record table ("VCA", option bit 11) records the circuit's
// flow: its flow class follows the wiring (16, 17 or 18) and its fields
// named after channels read the node's values (DeclareVCAInput).
//
// Main thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "fieldbus/energy/energy_channels.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TEnergyNodeHost;

enum : int32_t {
  kNemPropProfile = 35,
  kNemPropViewMode = 36,
  kNemPropStatusPhase = 37,  // 38, 39 for L2 and L3 (three-phase)
  kNemPropFirstValue = 40,   // 40..49, 50..74 in a three-phase node
  kNemPropLastValue = 74,
};

enum : uint8_t {
  kNemViewVariables = 0,
  kNemViewResources = 1,
};

inline constexpr int32_t kClassIdNEM = 148;
inline constexpr int32_t kClassIdNEMTri = 149;
inline constexpr size_t kNemProfileMax = 63;
inline constexpr double kNemEnergyLimit = 1.8e11;
inline constexpr int kNemPresetSlots = 9;

// Flow classes of the record table by wiring.
inline constexpr int32_t kFlowClassSingle = 16;
inline constexpr int32_t kFlowClassStar = 17;
inline constexpr int32_t kFlowClassDelta = 18;

struct TNemPreset {
  double Value = 0;
  uint8_t Pending = 0;  // ReadCounters: valid
};

class TNodRessNEM : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessNEM)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  // "Normal" or "Fault", then the record table's data size.
  std::string ValueText() override;
  int DeclareVCAInput(std::string_view name, TVODRecord& rec) override;
  void IconRecord(TRessIconRecord& out) override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  uint32_t IconId() override;
  // Pages (energy_node_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- For the measuring device --------------------------------------------

  void PresetsTaken();
  void TakeRecord(const TEnergyRecord& record, int phase);
  // The node's energy counters into records shaped like the preset slots.
  void ReadCounters(int phase, std::array<TNemPreset, kNemPresetSlots>& out);
  bool RequestVCAClass();
  TNemPreset& Preset(int slot) { return presets_[size_t(std::clamp(slot, 1, 9) - 1)]; }
  // The status bits of one phase for the device's page.
  uint8_t PhaseStatusBits(int phase) const;
  uint16_t StatusWord() const { return status_word_; }
  bool LabelChanged() const { return label_changed_ != 0; }
  void SetLabelChanged(bool on) { label_changed_ = on ? 1 : 0; }
  uint8_t Position() const { return position_; }
  void SetPosition(uint8_t position) { position_ = position; }
  bool PresetsPendingForSensor() const { return presets_pending_ != 0; }
  void ClearPresetsPendingForSensor() { presets_pending_ = 0; }

  // ---- Profile and children ------------------------------------------------

  bool ThreePhase() const { return phase_kind_ == 2; }
  // The last published value's property: 49 single-phase, 74 three-phase.
  int32_t LastValueProperty() const {
    return ThreePhase() ? int32_t{kNemPropLastValue} : int32_t{kNemPropLastValue - 25};
  }
  bool DeltaWiring() const;
  bool Applies(int channel) const;
  std::string DefaultProfile() const;
  const std::string& Profile() const { return profile_; }
  uint8_t ViewMode() const { return view_mode_; }
  uint8_t PhaseStatus(int phase) const { return phase_status_[size_t(std::clamp(phase, 1, 3) - 1)]; }
  double ChannelValue(int channel) const { return channel_values_[size_t(channel)]; }
  void SyncChildren(bool delete_first);
  void DeleteChannels();
  void OrderChildren();
  // The Variables page's check box of a channel.
  void ToggleChannel(int channel, bool cleared);
  // Sections 40 and 41 of the page: every channel selected, or none.
  void SelectAll();
  void UnselectAll();
  // A preset typed (slot k 1..9, the text read loosely) and confirmed.
  void EnterPreset(int k, std::string_view text);
  void ConfirmPreset(int k);
  TEnergyNodeHost* Host() const;

  // The renaming of the structure-file converter.
  static bool RenameOldChannel(std::string_view name, std::string& current) {
    return EnergyRenameOldChannel(name, current);
  }

 protected:
  TNodRessNEM() = default;
  void SetPhaseKind(uint8_t kind) { phase_kind_ = kind; }

 private:
  int16_t PinPosition(int channel) const;
  void CreateChannel(int channel, int16_t position);
  TNod* ChannelChild(int channel) const;
  int PresetShift() const;
  void HtmlPresetTable(TRessPage& page);
  void HtmlVariablesSection(TRessPage& page);
  void SetViewMode(int mode);
  bool SetValueProperty(int32_t index, const TVODRecord& rec);

  std::string profile_;
  int8_t view_mode_ = kNemViewVariables;
  std::array<int8_t, 3> phase_status_{};
  std::array<double, kNemPropLastValue - kNemPropFirstValue + 1> values_{};
  int32_t last_cycle_second_ = -1;
  std::array<TNemPreset, kNemPresetSlots> presets_{};
  uint8_t vca_class_request_ = 0;
  uint8_t presets_pending_ = 0;
  std::array<double, kEnergyChannelCount> channel_values_{};
  uint8_t phase_kind_ = 1;
  uint8_t label_changed_ = 0;
  uint8_t position_ = 0;
  uint16_t status_word_ = 0;

  static const TPropTable<TNodRessNEM>& Props();
};

class TNodRessNEMTri : public TNodRessNEM {
  BRIXY_NOD_CLASS(TNodRessNEMTri)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodRessNEMTri() = default;
};

void RegisterEnergyNodeClasses();
// The flow class of the record table for the node's wiring.
int32_t EnergyNodeFlowClass(const TNodRessNEM& node);
