/*
 * Derives a flow rate from a rising counter reading. Changed adds up the increases of In, and
 * Cycle turns the sum into a rate per second when the calendar period changes, then clears it.
 * Output converts the rate to the chosen time unit, applies the limits, stores Flow and refreshes
 * the witness. A reset or a new period or coefficient just raises restart_; the next Cycle that
 * gets past its checks takes a new baseline.
 */
#include "logic/blocks/flow_meter.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/fnct_flow.h"
#include "logic/blocks/fnct_ids.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessFlow, TNodRess)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
// The flow meter steps once the station has been up this long.
constexpr int32_t kFlowStartUptime = 6;

}  // namespace

void TNodRessFlow::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessFlow, kIconRessFlow, kTextRessFlowLabel);
}

TNodName TNodRessFlow::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {"In",       "Reset",    "Flow",     "Coef",
                                           "Period",   "Unit",     "TimeUnit", "Integer",
                                           "Decimal",  "MinLimit", "MaxLimit", "WMin",
                                           "WMax",     "WHysteresis"};
  // The names follow the enum from kPropIn (35) on: index 37 picks entry 2, "Flow". A new property
  // needs its name at the same position.
  if (index >= kPropIn && index <= kPropWHysteresis) return TNodName(kNames[index - kPropIn]);
  return TNodRess::PropertyName(index);
}

bool TNodRessFlow::SetCoef(TNodRessFlow& self, int32_t index, const TVODRecord& rec) {
  // A coefficient of 0 would zero every rate: the write is ignored.
  if (ValueAsDouble(rec) == 0) return true;
  // The sum holds raw input units and is multiplied when a period closes, so without a restart the
  // new coefficient would also apply to volume counted before the write.
  if (self.PutDouble(index, rec, self.coef_)) self.Restart();
  return true;
}

const TPropTable<TNodRessFlow>& TNodRessFlow::Props() {
  using P = TProps<TNodRessFlow>;
  using T = TNodRessFlow;
  // A new period restarts the calculation, but a new time unit needs only Output, because rate_ is
  // kept per second.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropFlow), &T::flow_).ReadOnly(),
      P::Double({kPropCoef, kVDouble, kFlags, 0}, &T::coef_).WrittenBy(&T::SetCoef),
      P::Small({kPropPeriod, kVSmall, kFlags, 0}, &T::period_, 0, 6).OnChange(&T::Restart),
      P::Text({kPropUnit, kVString, kFlags, 0}, &T::unit_, 255),
      P::Small({kPropTimeUnit, kVSmall, kFlags, 0}, &T::time_unit_, 0, 3).OnChange(&T::Output),
      P::Declared({kPropInteger, &TNodPropIntegerCount::StaticClass, kFlags, 0}),
      P::Declared({kPropDecimal, &TNodPropDecimalCount::StaticClass, kFlags, 0}),
      P::Double({kPropMinLimit, kVDouble, kFlags, 0}, &T::min_limit_, 0, kFnctValueLimit)
          .Then(&T::KeepLimitsInOrder),
      P::Double({kPropMaxLimit, kVDouble, kFlags, 0}, &T::max_limit_, 0, kFnctValueLimit)
          .Then(&T::KeepLimitsInOrder),
      P::Double({kPropWMin, kVDouble, kFlags, 0}, [](T& n) -> double& { return n.thresholds_.Low; },
                -kFnctValueLimit, kFnctValueLimit)
          .Then(&T::UpdateThresholds),
      P::Double({kPropWMax, kVDouble, kFlags, 0},
                [](T& n) -> double& { return n.thresholds_.High; }, -kFnctValueLimit,
                kFnctValueLimit)
          .Then(&T::UpdateThresholds),
      P::Double({kPropWHysteresis, kVDouble, kFlags, 0},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; }, 0, kFnctValueLimit)
          .Then(&T::UpdateThresholds),
  };
  static constexpr TPropTable<TNodRessFlow> kTable(kRows);
  return kTable;
}

void TNodRessFlow::Action(int action) {
  if (action == kActCreate) SetActivationTextId(kTextRessFlowActivation);
  TNodRess::Action(action);
  if (action != kActCreate) return;
  NodDeclarePinNamed(this, kPropIn, TNodPropIOInAnalog::StaticClass(), "In", true, true, 8);
  NodDeclarePinNamed(this, kPropReset, TNodPropIOInBoolean::StaticClass(), "Reset", false, true,
                     11);
  NodDeclarePinNamed(this, kPropFlow, TNodPropIOOutVirtualAnalog::StaticClass(), "Flow", true,
                     true, 8);
  Props().Declare(*this, kPropCoef, kPropTimeUnit);
  // These two are declared apart from the ranges around them to keep their nodes at hand for
  // formatting.
  integer_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropInteger));
  decimal_ = NodCast<TNodPropSmall>(Props().Declare(*this, kPropDecimal));
  Props().Declare(*this, kPropMinLimit, kPropWHysteresis);
  restart_ = true;
}

void TNodRessFlow::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // Clearing the pointer avoids a dangling one; the texts then fall back to 0 integer digits and 2
  // decimals.
  if (child == integer_) integer_ = nullptr;
  if (child == decimal_) decimal_ = nullptr;
}

bool TNodRessFlow::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessFlow::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessFlow::KeepLimitsInOrder() {
  // Maximum gives way: with Minimum 30, writing Maximum 10 leaves 30. Output relies on this order,
  // since std::clamp is undefined when the low bound exceeds the high one.
  if (max_limit_ < min_limit_) {
    max_limit_ = min_limit_;
    NotifyChildChange(kPropMaxLimit);
  }
  Output();
}

void TNodRessFlow::UpdateThresholds() {
  UpdateThresholdState(thresholds_, flow_);
  // Both a low and a high crossing raise the witness; the state keeps which one it was.
  SetWitnessInput(thresholds_.State != kThresholdNormal);
}

void TNodRessFlow::Output() {
  double flow = rate_ * kFlowTimeUnitSeconds[time_unit_ & 3];
  // Both limits at 0 mean no limiting. The mask above keeps the unit index within 0 to 3.
  if (min_limit_ != 0 || max_limit_ != 0) flow = std::clamp(flow, min_limit_, max_limit_);
  StoreDouble(kPropFlow, flow, flow_);
  UpdateThresholds();
}

void TNodRessFlow::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this) {
    if (node->PropertyIndex() == kPropIn && started_) {
      // Only increases count: a meter reset or a smaller reading adds
      // nothing.
      const double in = ChildDouble(kPropIn);
      // Readings 100, 130, 5, 12 add 30, 0 and 7. The baseline follows the drop to 5, so counting
      // resumes from there.
      if (in > last_in_) accumulated_ += in - last_in_;
      last_in_ = in;
    } else if (node->PropertyIndex() == kPropReset) {
      rate_ = 0;
      Output();
      // Cycle returns early while Reset is true, so the restart waits until it is released.
      restart_ = true;
    }
  }
  TNodRess::Changed(node);
}

void TNodRessFlow::Cycle() {
  if (UptimeSecs() < kFlowStartUptime || ChildBoolean(kPropReset) || Root() == nullptr) return;
  started_ = true;
  Root()->RefreshClock();
  const int32_t now = Root()->LocalTime();
  const int32_t counter = TNodFnctFlow::PeriodCounter(period_, Root()->LocalDate());
  if (restart_) {
    restart_ = false;
    first_period_ = true;
    period_start_ = now;
    last_counter_ = counter;
    accumulated_ = 0;
    // The present reading becomes the baseline, so the total already on the meter is not taken for
    // flow.
    last_in_ = ChildDouble(kPropIn);
    rate_ = 0;
    Output();
  } else if (counter != last_counter_) {
    last_counter_ = counter;
    if (first_period_) {
      first_period_ = false;
      // Counting usually starts partway through a period, so the first rate divides by the time
      // really elapsed: 3 units with coefficient 2 over 600 s give 0.01 per second. A clock set
      // back could make the elapsed time zero or negative, which gives 0.
      const int32_t elapsed = now - period_start_;
      rate_ = elapsed > 0 ? accumulated_ * coef_ / elapsed : 0;
    } else {
      // Later periods run from one boundary to the next and use the nominal length.
      rate_ = accumulated_ * coef_ / TNodFnctFlow::PeriodLength(period_);
    }
    Output();
    // last_in_ stays, so an increase that spans the boundary counts in the new period.
    accumulated_ = 0;
  }
}

std::string TNodRessFlow::ValueText() {
  const int digits = integer_ != nullptr ? integer_->Value() : 0;
  const int decimals = decimal_ != nullptr ? decimal_->Value() : 2;
  std::string text = FloatToTextWidth(digits, std::clamp(decimals, 0, 8), flow_);
  text += ' ';
  text += unit_;
  text += '/';
  text += kFlowTimeUnitSuffix[time_unit_ & 3];
  return text;
}
