// TNodRessUP: a unit of production (a generating set or any unit that
// starts, stands by and stops). Once a second it turns the command in force
// of its plan (property 53 "Cmd") into a fixed sequence of steps: a 10 s
// run or stop pulse, the wait for the motor's confirmation with retries,
// the preheat, and a fault that an acknowledgement ends. It also gives the
// power setpoint, the performance ratio and the running times.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodUPSequence;

inline constexpr int32_t kClassIdRessUP = 168;
// The unit's class in the point-type tables.
inline constexpr int32_t kUPPTClass = 19;

// Inputs.
inline constexpr int32_t kUPUnavailable = 35;
inline constexpr int32_t kUPReturn = 36;
inline constexpr int32_t kUPReady = 37;
inline constexpr int32_t kUPAbort = 38;
inline constexpr int32_t kUPAck = 39;
inline constexpr int32_t kUPWarning = 40;
inline constexpr int32_t kUPPowerWanted = 41;
inline constexpr int32_t kUPInstantPower = 42;
inline constexpr int32_t kUPCoupling = 43;
inline constexpr int32_t kUPClear = 44;
// Outputs.
inline constexpr int32_t kUPOutRun = 45;
inline constexpr int32_t kUPOutStop = 46;
inline constexpr int32_t kUPCanPreheat = 47;
inline constexpr int32_t kUPPowerSP = 48;
inline constexpr int32_t kUPRunID = 49;
inline constexpr int32_t kUPRunTime = 50;
inline constexpr int32_t kUPTotalRunTime = 51;
inline constexpr int32_t kUPPerfRatio = 52;
// Properties.
inline constexpr int32_t kUPCmd = 53;
inline constexpr int32_t kUPAvailability = 54;
inline constexpr int32_t kUPStatus = 55;
inline constexpr int32_t kUPMode = 56;
inline constexpr int32_t kUPPowerCapacity = 57;
// The power unit's choice: the unit keys "W", "kW", "MW" (the default) and
// "GW" of the four power values' codes.
inline constexpr int kUPPowerUnitFirst = 134;
inline constexpr int kUPPowerUnitDefault = 136;
inline constexpr int kUPPowerUnitLast = 137;
inline constexpr int32_t kUPRunTimeMin = 58;
inline constexpr int32_t kUPReturnRun = 59;
inline constexpr int32_t kUPReturnStop = 60;
inline constexpr int32_t kUPDelayPreheat = 61;
inline constexpr int32_t kUPRetryMax = 62;

// The unit's states (the first status text).
enum UPUnitState : uint8_t {
  kUPStateBoot, kUPStateStop, kUPStatePreheat, kUPStateStandby, kUPStateRun,
  kUPStateFault, kUPStateUnavailable, kUPStateAskRun, kUPStateAskStop,
};

// The step's text ("Unit of production running", ...).
std::string UPStepText(int step, bool return_linked, bool running);

class TNodRessUP : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessUP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ValueText16() override;
  bool StateFlag(bool& out) override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void RefreshCommands() override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  // The reflection object (class 726 only, see up_reflection.h).
  int PTClassIndex() const override { return kUPPTClass; }
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  bool HasPTC() const override { return PTChild() != nullptr; }
  uint8_t CommandKind() override;
  int32_t PTCKind() override;
  void CreatePTC() override;
  // The record table (PT class 19's fields from field 4 on).
  int DeclareVCAInput(std::string_view name, TVODRecord& rec) override;
  void SetupVCAFields() override;
  void UpdateVCAInputs() override;

  // Pages (up_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool SectionIsOwnPage(int32_t section) const override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;

  int Step() const { return step_; }
  uint8_t UnitState() const { return unit_state_; }
  uint8_t ErrorKind() const { return error_kind_; }
  int ErrorStep() const { return error_step_; }
  int RetryCount() const { return retry_count_; }
  bool RunOut() const { return run_; }
  bool StopOut() const { return stop_; }
  bool CanPreheat() const { return can_preheat_; }
  int32_t RunTime() const { return run_time_; }
  int32_t TotalRunTime() const { return total_run_time_; }
  double PowerSP() const { return power_sp_; }
  double PerfRatio() const { return perf_ratio_; }
  bool Available() const { return availability_; }
  TNodUPSequence* Plan() const;
  // The nine status texts (^1..^9 of the status format), 1-based.
  std::string StatusText(int n);
  // The operator's acknowledgement of a fault (the page's button).
  void RequestAck();
  // The unit key of the power values (that of PowerCapacity's code).
  int PowerUnitKey() const;
  // Gives the four power values (PowerWanted, InstantPower, PowerCapacity,
  // PowerSP) the unit key, keeping the other parts of their codes.
  void SetPowerUnit(int key);

 protected:
  TNodRessUP() = default;

 private:
  static const TPropTable<TNodRessUP>& Props();
  friend struct TUPRows;
  bool Linked(int32_t index) const;
  bool InBool(int32_t index);
  double InDouble(int32_t index);
  template <class V>
  bool Store(int32_t index, V& member, V v);
  void SetStep(int step);
  void SetUnitState(uint8_t state);
  void SetOut(int32_t index, bool& member, bool v);
  void SetAssumedReturn(bool v);
  void Event(std::string_view text);
  // The checks of a step in their order; false when one failed (the step
  // has moved on).
  bool CheckAvailable();
  bool CheckNoAbort();
  bool CheckConfirmation(bool expected);
  void Error(uint8_t kind);
  void RunStep(uint8_t command, int32_t now);
  void Reinitialise(uint8_t command);
  void UpdatePower();

  // Outputs and settings.
  bool run_ = false;
  bool stop_ = false;
  bool can_preheat_ = false;
  double power_sp_ = 0;
  int32_t run_time_ = 0;
  int32_t total_run_time_ = 0;
  double perf_ratio_ = 0;
  bool availability_ = true;
  std::string status_ = "^2 (^3 : ^4)";
  bool mode_ = false;
  double power_capacity_ = 0;
  int32_t run_time_min_ = 900;
  int32_t return_run_ = 0;
  int32_t return_stop_ = 0;
  int32_t delay_preheat_ = 0;
  int8_t retry_max_ = 1;

  // The running state.
  int step_ = -30;
  uint8_t unit_state_ = kUPStateBoot;
  int32_t unit_state_time_ = 0;
  int32_t last_second_ = 0;
  uint8_t error_kind_ = 0;
  int error_step_ = 0;
  int retry_count_ = 0;
  int32_t pulse_start_ = 0;
  int32_t wait_start_ = 0;
  int32_t preheat_start_ = 0;
  int32_t run_start_ = 0;
  int32_t total_at_run_start_ = 0;
  bool ack_request_ = false;
  bool assumed_return_ = true;
  bool clear_in_ = false;
  bool warning_in_ = false;
  // A value the record table records changed: a record at the next cycle.
  bool vca_pending_ = true;
};
