// The flow meter resource (692): the flow block's calculation (fnct_flow.h)
// as a resource, with a reset input, limits, thresholds with hysteresis
// that drive the witness ("When "Flow" gets out of bounds") and a unit
// text. It steps on its own cycle once the station has been up 6 s.
#pragma once

#include <string>

#include "resources/ress_base.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropSmall;

class TNodRessFlow : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessFlow)

 public:
  enum : int32_t {
    kPropIn = 35,
    kPropReset = 36,
    kPropFlow = 37,
    kPropCoef = 38,
    kPropPeriod = 39,
    kPropUnit = 40,
    kPropTimeUnit = 41,
    kPropInteger = 42,
    kPropDecimal = 43,
    kPropMinLimit = 44,
    kPropMaxLimit = 45,
    kPropWMin = 46,
    kPropWMax = 47,
    kPropWHysteresis = 48
  };
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // Flow with the digit counts, a blank, the unit, "/" and the time unit's
  // suffix: "12,5 m3/h".
  std::string ValueText() override;
  void IconRecord(TRessIconRecord& out) override;
  void UpdateSprite(THTMLBuffer& page) override;
  const TNodClass* SpriteClass() const override;

  // Its page (flow_meter_page.cpp): "Parameters" (13) for installers; the
  // status (10) with the initialisation button for a user who may command
  // it; the confirmation of the initialisation (38); the threshold fields
  // of the witness section.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  double Flow() const { return flow_; }
  const ThresholdRecord& Thresholds() const { return thresholds_; }
  // A confirmed initialisation of the calculation.
  void Restart() { restart_ = true; }

 protected:
  TNodRessFlow() = default;

 private:
  double coef_ = 1;
  int8_t period_ = 2;
  std::string unit_ = "m3";
  int8_t time_unit_ = 2;
  double min_limit_ = 0;
  double max_limit_ = 0;
  ThresholdRecord thresholds_{0, 50, 1, 0};
  double flow_ = 0;
  double accumulated_ = 0;
  double last_in_ = 0;
  double rate_ = 0;
  int32_t period_start_ = 0;
  int32_t last_counter_ = -1;
  bool restart_ = true;
  bool first_period_ = false;
  bool started_ = false;
  TNodPropSmall* integer_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;

  void Output();
  void KeepLimitsInOrder();
  void UpdateThresholds();
  static bool SetCoef(TNodRessFlow& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodRessFlow>& Props();
};
