// The pilot-wire control point of electric heaters: TNodRessBasic_FP and its
// field-bus variant TNodRessKelBus_FP (class id 575).
//
// Cycle (every 100 ms while the point runs): a manual mode (0..5) wins until
// ManualDelay seconds have passed since it was chosen (0: until it is set
// back to -1, automatic). In automatic: Stop (3) with "Stop" on or nothing
// on; with "Run" on Reduced (1) when "Reduced" is on, else Comfort (0) or,
// with six modes, Comfort-2 (5) when Load > LoadLimit2, Comfort-1 (4) when
// Load > LoadLimit1; with "Run" off and "OutFreez" on OutFreezing (2). A
// change of mode is journalled (one pulse event) when EvModeChange is on, or
// EvWitnessUp when leaving Stop, or EvFPPowered when leaving Comfort. The
// witness input is on while the mode is not Stop.
#pragma once

#include <string>

#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;
class TNodPropIOInInteger;

class TNodRessBasic_FP : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessBasic_FP)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // The mode's text; "(Manual)" in brackets while a manual mode holds.
  std::string ValueText() override;
  void HtmlPageTabs(TRessPage& page) override;
  // 10: status and mode; 13: configuration and load shedding.
  void HtmlPageSection(TRessPage& page) override;
  // The resource's event rows, then the mode-change events.
  void HtmlEventSection(TRessPage& page, bool editable) override;

  uint8_t Mode() const { return uint8_t(mode_); }
  int8_t Manual() const { return manual_; }
  bool Six() const { return six_; }
  int8_t DefValue() const { return def_value_; }

 protected:
  TNodRessBasic_FP() = default;
  // The order while no manual mode holds; the direct variant takes it from
  // its own input.
  virtual int32_t AutomaticMode();
  // Comfort, or with six modes Comfort-2 / Comfort-1 while Load is above
  // LoadLimit2 / LoadLimit1.
  int32_t ComfortMode();

 private:
  void SixChanged();
  void ManualChanged();

  TNodPropIOInBoolean* run_ = nullptr;
  TNodPropIOInBoolean* out_freez_ = nullptr;
  TNodPropIOInBoolean* reduced_ = nullptr;
  TNodPropIOInBoolean* stop_ = nullptr;
  TNodPropIOInInteger* load_ = nullptr;
  TNodPropIOInInteger* load_limit1_ = nullptr;
  TNodPropIOInInteger* load_limit2_ = nullptr;
  bool six_ = false;
  int8_t manual_ = -1;
  int32_t manual_delay_ = 0;
  int32_t mode_ = kFpStop;
  int8_t def_value_ = kFpOutFreezing;
  bool ev_mode_change_ = true;
  bool ev_witness_up_ = false;
  bool ev_fp_powered_ = false;
  int32_t manual_deadline_ = 0;  // uptime second; 0: none

  static const TPropTable<TNodRessBasic_FP>& Props();
};

class TNodRessKelBus_FP : public TNodRessBasic_FP {
  BRIXY_NOD_CLASS(TNodRessKelBus_FP)

 public:
  // Boolean, fixed, class id 575, label "Pilot Wire Control".
  static void Describe(TNodDescriptor& d);

  // ---- frame operations -------------------------------------------------
  // Raises the site's analog-output flag when the byte at position + 1
  // differs from Mode; advances 2.
  void DecodeMode(const TFieldBusFrame& frame, int32_t& position);
  // The safety mode, within 0..5.
  void AppendRequest(TFieldBusFrame& frame);
  // 0 and Mode.
  void AppendMode(TFieldBusFrame& frame);

 protected:
  TNodRessKelBus_FP() = default;
};
