// A balance input: what one column writes into a row. The kind is the pin
// class id: 86 the value, 87 the change since the previous row of the same
// period, 88 the change since the table start, 89 the mean of the minute
// samples since the previous row. Limits clamp the value read; levels colour
// the cells of the table view.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "energy/balances/balance_period.h"

enum BilanInputKind : int32_t {
  kBilanInputNone = 0,
  kBilanInputAbsolute = 86,
  kBilanInputRelative = 87,
  kBilanInputRelCum = 88,
  kBilanInputIntegral = 89,
};

bool IsBilanInputKind(int32_t kind);
// Dictionary text of a kind's choice ("Input value", ...; "---" for none).
uint32_t BilanInputKindTextId(int32_t kind);

class TBilanInput {
 public:
  explicit TBilanInput(int32_t kind) : kind_(kind) {}

  int32_t Kind() const { return kind_; }

  // The source value, as the pin's link delivers it.
  void SetValue(double v) { value_ = v; }
  double Value() const { return value_; }

  // Settings. Setting a limit or a level keeps the pair ordered: a maximum
  // below its minimum becomes the minimum plus one.
  void SetMinLimit(double v);
  void SetMaxLimit(double v);
  void SetMinLevel(double v);
  void SetMaxLevel(double v);
  double MinLimit() const { return minLimit_; }
  double MaxLimit() const { return maxLimit_; }
  double MinLevel() const { return minLevel_; }
  double MaxLevel() const { return maxLevel_; }
  void SetLibelle(std::string_view text);  // cut to 255 characters
  void SetUnit(std::string_view text);     // cut to 15 characters
  const std::string& Libelle() const { return libelle_; }
  const std::string& Unit() const { return unit_; }
  int Digits() const { return digits_; }
  void SetDigits(int8_t d) { digits_ = d; }
  int Decimals() const { return decimals_; }
  void SetDecimals(uint8_t d) { decimals_ = d; }

  // The value with the limits applied (unchanged when both are 0).
  double LimitedValue() const;
  // Called once a minute with the periods that are on.
  void MinuteTick(const std::array<bool, kBilanPeriodCount>& periodsOn);
  // The value written into a row of the period.
  double PeriodValue(int kind);
  // A new table of the period starts.
  void PeriodStart(int kind, bool atBoundary);

  // The stored last and first values per period (saved with the pin).
  std::array<double, kBilanPeriodCount>& Last() { return last_; }
  std::array<double, kBilanPeriodCount>& First() { return first_; }

  // The column title: the legend cut to 31 characters, or "Column nn".
  std::string Title(int column) const;
  // A cell's text: fixed-width number, a blank and the unit, at most 31.
  std::string ValueText(double v) const;

 private:
  int32_t kind_;
  double value_ = 0;
  std::string libelle_;
  double minLimit_ = 0;
  double maxLimit_ = 0;
  uint8_t decimals_ = 2;
  int8_t digits_ = 0;
  std::string unit_;
  double minLevel_ = 0;
  double maxLevel_ = 90;
  std::array<double, kBilanPeriodCount> last_{};
  std::array<double, kBilanPeriodCount> first_{};
  std::array<int32_t, kBilanPeriodCount> count_{};
  std::array<double, kBilanPeriodCount> sum_{};
};
