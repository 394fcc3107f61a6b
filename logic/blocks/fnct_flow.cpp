/*
 * Turns the increases of an input total into a mean rate per calculation period. Changed() adds
 * each rise of "In" to accumulated_ as it arrives, while Compute() watches the local clock and,
 * when the period's counter changes, turns that amount into a rate per second, which Output()
 * converts and publishes. A new coefficient or period only raises restart_, so the next Compute()
 * past the start-up delay starts over from a zero rate, whereas a new time unit just republishes
 * the present rate.
 */
#include "logic/blocks/fnct_flow.h"

#include <iterator>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodFnctFlow, TNodFnct)

void TNodFnctFlow::Describe(TNodDescriptor& d) { FnctDescribe(d, 691); }

BRIXY_FNCT_NAMES(TNodFnctFlow, TNodFnct)

bool TNodFnctFlow::SetCoef(TNodFnctFlow& self, int32_t index, const TVODRecord& rec) {
  // A coefficient of 0 would zero every rate: the write is ignored.
  if (ValueAsDouble(rec) == 0) return true;
  if (self.PutDouble(index, rec, self.coef_)) self.Restart();
  return true;
}

const TPropTable<TNodFnctFlow>& TNodFnctFlow::Props() {
  using P = TProps<TNodFnctFlow>;
  using T = TNodFnctFlow;
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropFlow), &T::flow_).ReadOnly().Named("Flow"),
      P::Double({kPropCoef, kVDouble, kFnctParamFlags, 0}, &T::coef_).WrittenBy(&T::SetCoef)
          .Named("Coef"),
      P::Small({kPropPeriod, kVSmall, kFnctParamFlags, 0}, &T::period_, 0, 6)
          .OnChange(&T::Restart).Named("Period"),
      P::Small({kPropTimeUnit, kVSmall, kFnctParamFlags, 0}, &T::time_unit_, 0, 3)
          .OnChange(&T::Output).Named("TimeUnit"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
  };
  static constexpr TPropTable<TNodFnctFlow> kTable(kRows);
  return kTable;
}

bool TNodFnctFlow::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctFlow::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctFlow::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropFlow, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
    Props().Declare(*this, kPropCoef, kPropTimeUnit);
    restart_ = true;
  }
}

void TNodFnctFlow::IconRecord(TFnctIconRecord& rec) const {
  TNodFnct::IconRecord(rec);
  rec.Family = kTextFnctFamMeasure;
}

int32_t TNodFnctFlow::PeriodLength(int period) {
  static constexpr int32_t kLengths[] = {15, 30, 60, 900, 1800, 3600, 86400};
  // A period outside 0..6 falls back to one minute, so the table is never read out of bounds.
  return period >= 0 && period <= 6 ? kLengths[period] : 60;
}

// Compute() only tests the counter for a change, so it may wrap: with period 3, 10:44:59 gives 44
// / 15 = 2 and 10:45:00 gives 3, and the next hour starts again at 0.
int32_t TNodFnctFlow::PeriodCounter(int period, const TDateRec& local) {
  switch (period) {
    case 0: return local.second / 15;
    case 1: return local.second / 30;
    case 2: return local.minute;
    case 3: return local.minute / 15;
    case 4: return local.minute / 30;
    case 5: return local.hour;
    default: return local.day;
  }
}

void TNodFnctFlow::Output() {
  // rate_ stays per second, so a change of unit needs no new measurement: 0.5 per second with unit
  // 2 is published as 0.5 x 3600 = 1800 per hour. The mask keeps the index within the four
  // entries.
  StoreDouble(kPropFlow, rate_ * kFlowTimeUnitSeconds[time_unit_ & 3], flow_);
}

void TNodFnctFlow::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropIn && started_) {
    // Only increases count: a meter reset or a smaller reading adds nothing.
    const double in = ChildDouble(kPropIn);
    if (in > last_in_) accumulated_ += in - last_in_;
    // Follows the input downwards too, so counting resumes from the lower reading: 100, 103, 2, 5
    // adds 3 + 0 + 3 = 6.
    last_in_ = in;
  }
  TNodFnct::Changed(node);
}

void TNodFnctFlow::Compute() {
  if (UptimeSecs() <= 5 || Root() == nullptr) return;
  started_ = true;
  Root()->RefreshClock();
  const int32_t now = Root()->LocalTime();
  const int32_t counter = PeriodCounter(period_, Root()->LocalDate());
  if (restart_) {
    restart_ = false;
    first_period_ = true;
    period_start_ = now;
    last_counter_ = counter;
    accumulated_ = 0;
    // The present reading becomes the baseline; otherwise the whole index of the meter would count
    // as an increase.
    last_in_ = ChildDouble(kPropIn);
    rate_ = 0;
    Output();
  } else if (counter != last_counter_) {
    last_counter_ = counter;
    if (first_period_) {
      first_period_ = false;
      // The first period is usually cut short, so its real duration is the divisor: a start at
      // 10:20:40 with a one-minute period closes at 10:21:00, and 10 units over 20 s give 0.5 per
      // second. The test on elapsed also covers a local time that was set back.
      const int32_t elapsed = now - period_start_;
      rate_ = elapsed > 0 ? accumulated_ * coef_ / elapsed : 0;
    } else {
      rate_ = accumulated_ * coef_ / PeriodLength(period_);
    }
    Output();
    accumulated_ = 0;
  }
}

void TNodFnctFlow::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node->PropertyIndex() == kPropPeriod) {
    // The captions follow the order of the lengths in PeriodLength() and the cases of
    // PeriodCounter(); the three lists must change together.
    std::string_view periods[std::size(kTextFnctFlowPeriods)];
    for (size_t i = 0; i < std::size(periods); ++i)
      periods[i] = GetLangText(kTextFnctFlowPeriods[i]);
    HtmlCaptionSelect(page, node, periods);
    return;
  }
  if (node->PropertyIndex() == kPropTimeUnit) {
    const std::string_view units[] = {GetLangText(kTextFnctSecond), GetLangText(kTextFnctMinute),
                                      GetLangText(kTextFnctHour), GetLangText(kTextFnctDay)};
    HtmlCaptionSelect(page, node, units);
    return;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}
