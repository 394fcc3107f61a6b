// TNodPTC_UnitOfProd: the point reflection of a unit of production. It
// describes the unit to the data centre (its state, power, coupling, plan
// and settings), reports what changed at each exchange, and takes one kind
// of command: a new plan text for the unit, immediate only (one slot, so
// the base refuses every dated command).
//
// The unit pushes its settings (SetSettings) when the reflection is made
// or its mode changes, and calls Exchange every ten seconds; a plan that
// came from the data centre is applied there, its command id as source.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/reflections/ptc_node.h"

class TNodUPSequence;

inline constexpr int32_t kClassIdPtcUnitOfProd = 726;
// A plan text of a command: the eighth field of the body, cut to this.
inline constexpr size_t kUPPtcPlanTextMax = 255;

// The plan text of a command body (its eighth TAB-separated field, cut to
// 255 characters); nullopt when the body has no eighth field.
std::optional<std::string> UPPtcReadPlanCommand(std::string_view body);

struct TUPPtcSettings {
  std::string Label;
  int32_t PowerUnitCode = 0;
  int32_t VCAIdentity = 0;
  int32_t RunTimeMinimum = 0;
  int32_t PreheatDelay = 0;
  double Capacity = 0;
  bool CurtailMode = false;
};

class TNodPTC_UnitOfProd : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_UnitOfProd)

 public:
  static void Describe(TNodDescriptor& d);
  void SetSettings(const TUPPtcSettings& settings);
  // True when a plan from the data centre was applied to plan.
  bool Exchange(uint8_t command_kind, uint8_t unit_state, TNodUPSequence& plan, bool coupling,
                double instant_power, int32_t unit_state_time);
  std::string CommandText(int slot) const override;

  uint8_t ReportedState() const { return reported_state_; }
  int32_t ReportedStateTime() const { return reported_state_time_; }
  double ReportedPower() const { return reported_power_; }
  bool ReportedCoupling() const { return reported_coupling_ != 0; }
  const std::string& ReportedPlan() const { return reported_plan_; }
  int32_t ReportedPlanTime() const { return reported_plan_time_; }
  const TUPPtcSettings& Settings() const { return settings_; }
  // The kind's lines, as the base sends them.
  std::string DescriptionText() {
    std::string out;
    WriteDescription(out);
    return out;
  }
  std::string ValueFieldsText() {
    std::string out;
    WriteValue(out);
    return out;
  }

 protected:
  TNodPTC_UnitOfProd() = default;
  TPtcKindInfo InitKind() override { return {7, kUPPtcPlanTextMax + 1, 1}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;
  // The unit has its own commands tab: the page shows no generic one.
  bool IsCommandable() const override { return false; }

 private:
  TUPPtcSettings settings_;
  uint8_t reported_state_ = 0;
  int32_t reported_state_time_ = 0;
  double reported_power_ = 0;
  uint8_t reported_coupling_ = 0;
  std::string reported_plan_;
  int32_t reported_plan_time_ = 0;
  bool plan_taken_ = false;
};

void RegisterUnitOfProdReflection();
