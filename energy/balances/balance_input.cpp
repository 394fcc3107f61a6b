/*
 * Turns an input's present value into the number a row records. MinuteTick gathers samples,
 * PeriodStart sets the base for a new table and PeriodValue gives the result for the input's kind.
 * State is kept per period, so reading the day does not disturb the week.
 */
#include "energy/balances/balance_input.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"

namespace {
constexpr uint32_t kColumnText = 23449;
}

bool IsBilanInputKind(int32_t kind) {
  // Relies on the input kinds being numbered without gaps between these two.
  return kind >= kBilanInputAbsolute && kind <= kBilanInputIntegral;
}

uint32_t BilanInputKindTextId(int32_t kind) {
  switch (kind) {
    case kBilanInputAbsolute:
      return 302004;
    case kBilanInputRelative:
      return 302096;
    case kBilanInputRelCum:
      return 302346;
    case kBilanInputIntegral:
      return 302595;
    default:
      return 0;
  }
}

void TBilanInput::SetMinLimit(double v) {
  minLimit_ = v;
  if (!(maxLimit_ >= minLimit_)) maxLimit_ = minLimit_ + 1;
}
void TBilanInput::SetMaxLimit(double v) {
  maxLimit_ = v;
  // The minimum wins: with a minimum of 20, setting a maximum of 5 stores 21. The negated test
  // also catches a NaN.
  if (!(maxLimit_ >= minLimit_)) maxLimit_ = minLimit_ + 1;
}
void TBilanInput::SetMinLevel(double v) {
  minLevel_ = v;
  if (!(maxLevel_ >= minLevel_)) maxLevel_ = minLevel_ + 1;
}
void TBilanInput::SetMaxLevel(double v) {
  maxLevel_ = v;
  if (!(maxLevel_ >= minLevel_)) maxLevel_ = minLevel_ + 1;
}

void TBilanInput::SetLibelle(std::string_view text) { libelle_ = text.substr(0, 255); }
void TBilanInput::SetUnit(std::string_view text) { unit_ = text.substr(0, 15); }

double TBilanInput::LimitedValue() const {
  double v = value_;
  if (minLimit_ == 0 && maxLimit_ == 0) return v;
  // Written as a negation so that a NaN becomes the minimum.
  if (!(v >= minLimit_)) v = minLimit_;
  if (v > maxLimit_) v = maxLimit_;
  return v;
}

void TBilanInput::MinuteTick(const std::array<bool, kBilanPeriodCount>& periodsOn) {
  if (kind_ != kBilanInputIntegral) return;
  double v = LimitedValue();
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    if (!periodsOn[k]) continue;
    ++count_[k];
    sum_[k] += v;
  }
}

double TBilanInput::PeriodValue(int kind) {
  if (kind < 0 || kind >= kBilanPeriodCount) return 0;
  switch (kind_) {
    case kBilanInputAbsolute:
      return LimitedValue();
    case kBilanInputRelative: {
      double v = LimitedValue();
      // The change since this period's last read: 100 and then 130 gives 30.
      double r = v - last_[kind];
      last_[kind] = v;
      return r;
    }
    case kBilanInputRelCum:
      return LimitedValue() - first_[kind];
    case kBilanInputIntegral: {
      // The mean of the minute samples: 10 and 20 give 15. No samples give 0 instead of a division
      // by zero.
      double r = count_[kind] == 0 ? 0 : sum_[kind] / count_[kind];
      count_[kind] = 0;
      sum_[kind] = 0;
      return r;
    }
    default:
      return 0;
  }
}

void TBilanInput::PeriodStart(int kind, bool atBoundary) {
  if (kind_ != kBilanInputRelCum || kind < 0 || kind >= kBilanPeriodCount) return;
  // Off a boundary the base is 0, so the rows show the full value.
  first_[kind] = atBoundary ? LimitedValue() : 0;
}

std::string TBilanInput::Title(int column) const {
  if (libelle_.empty()) return Lang(kColumnText) + " " + TwoDigits(column);
  return libelle_.substr(0, 31);
}

std::string TBilanInput::ValueText(double v) const {
  // A negative digit count (the setting is not clamped) writes no leading
  // zeros, as a count of 0 does.
  std::string text = FloatToTextWidth(std::max<int>(digits_, 0), decimals_, v);
  if (!unit_.empty()) text += " " + unit_;
  // The cut comes after the unit is added, so a long text loses its unit first.
  if (text.size() > 31) text.resize(31);
  return text;
}
