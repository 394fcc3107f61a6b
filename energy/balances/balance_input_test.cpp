#include "energy/balances/balance_input.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"

namespace {

TEST(BilanInput, LimitsClampAndKeepTheirOrder) {
  TBilanInput in(kBilanInputAbsolute);
  // Both 0: unclamped, negative values included.
  in.SetValue(-5);
  EXPECT_EQ(in.LimitedValue(), -5);
  // MinLimit 10 then MaxLimit 0: the maximum becomes 11.
  in.SetMinLimit(10);
  in.SetMaxLimit(0);
  EXPECT_EQ(in.MaxLimit(), 11);
  struct Case {
    double in, out;
  } cases[] = {{5, 10}, {10.5, 10.5}, {20, 11}, {-3, 10}};
  for (auto c : cases) {
    in.SetValue(c.in);
    EXPECT_EQ(in.LimitedValue(), c.out) << c.in;
  }
  in.SetMaxLevel(90);
  in.SetMinLevel(100);
  EXPECT_EQ(in.MaxLevel(), 101);
}

TEST(BilanInput, EachKindWritesItsValuePerPeriod) {
  TBilanInput abs(kBilanInputAbsolute), rel(kBilanInputRelative), cum(kBilanInputRelCum),
      avg(kBilanInputIntegral);
  std::array<bool, kBilanPeriodCount> on{true, true, false, false, false};
  auto feed = [&](double v) {
    for (auto* in : {&abs, &rel, &cum, &avg}) in->SetValue(v);
  };
  feed(100);
  cum.PeriodStart(kBilanDay, true);   // at the boundary: counts from 100
  cum.PeriodStart(kBilanWeek, false);  // elsewhere: counts the whole reading
  for (double v : {101.0, 102.0, 103.0}) {
    feed(v);
    for (auto* in : {&abs, &rel, &cum, &avg}) in->MinuteTick(on);
  }
  EXPECT_EQ(abs.PeriodValue(kBilanDay), 103);
  EXPECT_EQ(rel.PeriodValue(kBilanDay), 103);  // the first row holds the whole reading
  EXPECT_EQ(rel.PeriodValue(kBilanWeek), 103);
  EXPECT_EQ(cum.PeriodValue(kBilanDay), 3);
  EXPECT_EQ(cum.PeriodValue(kBilanWeek), 103);
  EXPECT_EQ(avg.PeriodValue(kBilanDay), 102);
  EXPECT_EQ(avg.PeriodValue(kBilanMonth), 0);  // month off: no samples
  feed(110);
  avg.MinuteTick(on);
  EXPECT_EQ(rel.PeriodValue(kBilanDay), 7);
  EXPECT_EQ(cum.PeriodValue(kBilanDay), 10);
  EXPECT_EQ(avg.PeriodValue(kBilanDay), 110);  // the samples since the previous row
  EXPECT_EQ(avg.PeriodValue(kBilanWeek), (101 + 102 + 103 + 110) / 4.0);
  EXPECT_EQ(avg.PeriodValue(kBilanDay), 0);
}

TEST(BilanInput, TitlesAndValueTexts) {
  SetLanguage(1);
  TBilanInput in(kBilanInputAbsolute);
  EXPECT_EQ(in.Title(3), "Column 03");
  in.SetLibelle(std::string(40, 'x'));
  EXPECT_EQ(in.Title(3), std::string(31, 'x'));
  in.SetDigits(4);
  in.SetDecimals(1);
  in.SetUnit("kWh");
  EXPECT_EQ(in.ValueText(12.34), "0012,3 kWh");
  in.SetDigits(-2);  // not clamped by the settings: written without leading zeros
  EXPECT_EQ(in.ValueText(12.34), "12,3 kWh");
  in.SetUnit(std::string(20, 'u'));
  EXPECT_EQ(in.Unit().size(), 15u);
  SetLanguage(0);
}

}  // namespace
