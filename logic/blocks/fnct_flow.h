// The flow block (691): the mean rate of increase of a growing total (a
// meter's index) over calculation periods aligned on the local clock,
// published at the end of each period per second, minute, hour or day.
#pragma once

#include "logic/blocks/fnct_base.h"

// The time units of a rate (second, minute, hour, day): their seconds and
// their suffixes.
inline constexpr int32_t kFlowTimeUnitSeconds[] = {1, 60, 3600, 86400};
inline constexpr const char* kFlowTimeUnitSuffix[] = {"s", "min", "h", "d"};

class TNodFnctFlow : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctFlow)

 public:
  enum : int32_t { kPropIn = 3, kPropFlow = 4, kPropCoef = 5, kPropPeriod = 6, kPropTimeUnit = 7 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Compute() override;
  void IconRecord(TFnctIconRecord& rec) const override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

  // The period's length in seconds and its counter for a local time.
  static int32_t PeriodLength(int period);
  static int32_t PeriodCounter(int period, const TDateRec& local);

 protected:
  TNodFnctFlow() = default;

 private:
  double coef_ = 1;
  int8_t period_ = 2;
  int8_t time_unit_ = 2;
  double flow_ = 0;
  double accumulated_ = 0;
  double last_in_ = 0;
  double rate_ = 0;
  int32_t period_start_ = 0;
  int32_t last_counter_ = -1;
  bool restart_ = true;
  bool first_period_ = false;
  bool started_ = false;
  void Restart() { restart_ = true; }
  void Output();
  static bool SetCoef(TNodFnctFlow& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodFnctFlow>& Props();
};
