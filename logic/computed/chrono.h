// The chronometer (308): counts whole seconds of uptime while its Input is
// on, up or down (Countdown), preset (Set), cleared (Clear), its text frozen
// by Hold, and with Modulo wrapping around SetPoint as a cyclic timer.
// Witness: Value >= SetPoint, or a wrap in this cycle.
#pragma once

#include <string>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessChrono : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessChrono)

 public:
  enum : int32_t {
    kPropTrueStr = 35,
    kPropFalseStr = 36,
    kPropSetPoint = 37,
    kPropModulo = 38,
    kPropTimeMode = 39,
    kPropInput = 40,
    kPropCountdown = 41,
    kPropSet = 42,
    kPropClear = 43,
    kPropHold = 44,
    kPropValue = 45,
    kPropOutput = 46,
  };
  static constexpr int32_t kValueMax = 1000000000;

  // Boolean, class id 308, icon 2263229, label "Chronometer".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void Cycle() override;
  // TrueStr or FalseStr by Input, a blank, Value in TimeMode.
  std::string ValueText() override;
  std::string ValueText16() override;
  char ActiveChar() override;
  void WriteOutputText(bool raw, std::string_view text) override;
  void IconRecord(TRessIconRecord& out) override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  int32_t Value() const { return value_; }
  const std::string& Output() const { return output_; }

 protected:
  TNodRessChrono() = default;

 private:
  std::string true_str_ = "CHRONO ON";
  std::string false_str_ = "CHRONO OFF";
  int32_t set_point_ = 0;
  bool modulo_ = false;
  int8_t time_mode_ = 12;
  int32_t value_ = 0;
  std::string output_;
  int32_t last_count_ = 0;

  static const TPropTable<TNodRessChrono>& Props();
};

// One counting step of a running chronometer: value moved by dt seconds up
// or down; with modulo it runs through 0..set_point and wrapped tells that
// it went round. Without modulo a count down stops at 0.
int32_t ChronoStep(int32_t value, int32_t dt, bool down, bool modulo, int32_t set_point,
                   bool& wrapped);
