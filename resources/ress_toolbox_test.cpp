#include "resources/ress_toolbox.h"

#include <gtest/gtest.h>

#include "kernel/lib/clock.h"

namespace {

// Seconds on a manual clock, uptime 0 at the start.
class ToolboxClock : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock_);
    ClockInit();
    ClockTick();
  }
  void TearDown() override { KernelClock().SetSource(nullptr); }
  void Seconds(int n) {
    clock_.Advance(int64_t(n) * 1000);
    ClockTick();
  }

  TManualClockSource clock_;
};

// ---- Controller ------------------------------------------------------------

using Pid = ToolboxClock;

TEST_F(Pid, BandKindStepsIncrementally) {
  PidState pid;
  PidStateInit(pid);
  pid.Kind = 3;  // P with a proportional band
  pid.CoefP = 20;
  ASSERT_TRUE(PidStep(pid, 50, 45));  // p = 5 * 100 / 20
  EXPECT_DOUBLE_EQ(pid.Delta, 25);
  EXPECT_DOUBLE_EQ(pid.Output, 25);
  // Not before the loop time.
  Seconds(9);
  EXPECT_FALSE(PidStep(pid, 50, 45));
  Seconds(1);
  ASSERT_TRUE(PidStep(pid, 50, 45));
  EXPECT_DOUBLE_EQ(pid.Delta, 0);
  EXPECT_DOUBLE_EQ(pid.Output, 25);
}

TEST_F(Pid, SaturatedControllerKeepsPushing) {
  PidState pid;
  PidStateInit(pid);
  pid.Kind = 1;  // PI: the integral holds the sum at its limit
  pid.CoefP = 1;
  pid.LoopTime = 0;  // raised to 1
  pid.Integral = kPidSumLimit;
  pid.LastSum = kPidSumLimit;
  pid.Output = 50;
  double last = pid.Output;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) Seconds(1);
    ASSERT_TRUE(PidStep(pid, 20, 20));  // no error: the sum stays at the limit
    EXPECT_DOUBLE_EQ(pid.Delta, 0.1);
    EXPECT_GT(pid.Output, last);
    last = pid.Output;
  }
  EXPECT_EQ(pid.LoopTime, 1);
  pid.Integral = -kPidSumLimit;
  pid.LastSum = -kPidSumLimit;
  Seconds(1);
  ASSERT_TRUE(PidStep(pid, 20, 20));
  EXPECT_DOUBLE_EQ(pid.Delta, -0.1);
}

TEST_F(Pid, IntegralAndDerivative) {
  PidState pid;
  PidStateInit(pid);
  pid.Kind = 2;  // PID with a gain
  pid.CoefP = 2;
  pid.CoefI = 20;
  pid.CoefD = 3;
  pid.LoopTime = 10;
  ASSERT_TRUE(PidStep(pid, 10, 5));  // e 5, p 10, integral 10/2 = 5, d 15
  EXPECT_DOUBLE_EQ(pid.Integral, 5);
  EXPECT_DOUBLE_EQ(pid.LastSum, 30);
  EXPECT_DOUBLE_EQ(pid.Delta, 30);
  pid.Reverse = 1;  // e becomes measure - setpoint
  Seconds(10);
  ASSERT_TRUE(PidStep(pid, 10, 5));  // e -5, p -10, integral 0, d -30
  EXPECT_DOUBLE_EQ(pid.Integral, 0);
  EXPECT_DOUBLE_EQ(pid.LastSum, -40);
  EXPECT_DOUBLE_EQ(pid.Delta, -70);
  EXPECT_DOUBLE_EQ(pid.Output, 0);  // 30 - 70 held at Minimum
}

TEST_F(Pid, PresetAndKindTexts) {
  PidState pid;
  PidStateInit(pid);
  PidPreset(pid, 150);
  EXPECT_DOUBLE_EQ(pid.Output, 100);
  EXPECT_DOUBLE_EQ(pid.Delta, 100);
  PidPreset(pid, -5);
  EXPECT_DOUBLE_EQ(pid.Delta, -100);
  EXPECT_EQ(PidKindText(0), "P (Gain)");
  EXPECT_EQ(PidKindText(4), "PI (Proportional band)");
  EXPECT_EQ(PidKindText(5), "PID (Proportional band)");
  EXPECT_EQ(PidKindText(6), "");
}

// ---- Output delays ----------------------------------------------------------

// Runs the delays once a second from second 0 to `to` (inclusive) with the
// input given by `input(t)`, and records the output of each second.
class OutputDelays : public ToolboxClock {
 protected:
  template <class F>
  std::string Run(int to, F input) {
    std::string trace;
    for (int t = 0; t <= to; ++t) {
      if (t > 0) Seconds(1);
      output_ = OutputDelay(input(t), output_, rec_);
      trace += output_ ? '1' : '0';
    }
    return trace;
  }
  OutputDelayRecord rec_;
  bool output_ = false;
};

TEST_F(OutputDelays, UpDelayAndMaximumDuration) {
  rec_.UpDelay = 5;
  rec_.MaxTrue = 10;
  // False at second 0, true from second 1 to 20.
  const std::string trace = Run(22, [](int t) { return t >= 1 && t <= 20; });
  // Delays count whole seconds of uptime from the last sample that matched
  // the accepted state (here second 0).
  EXPECT_EQ(trace, "00000" "1111111111" "00000000");
}

TEST_F(OutputDelays, MinimumDurationHoldsAShortPulse) {
  rec_.MinTrue = 30;
  const std::string trace = Run(40, [](int t) { return t == 1 || t == 2; });
  EXPECT_EQ(trace.substr(0, 1), "0");
  EXPECT_EQ(trace.substr(1, 30), std::string(30, '1'));
  EXPECT_EQ(trace.substr(31), std::string(10, '0'));
}

TEST_F(OutputDelays, DownDelayNeedsTheWholeDelay) {
  rec_.DownDelay = 3;
  output_ = true;  // the first call takes the output as the state
  // False for 2 s, true again, then false for good.
  const std::string trace = Run(12, [](int t) { return !(t == 1 || t == 2 || t >= 6); });
  EXPECT_EQ(trace, "11111111" "00000");
}

// ---- Thresholds and filters ---------------------------------------------

TEST(Threshold, HysteresisBothWays) {
  ThresholdRecord rec{10, 20, 2, kThresholdNormal};
  struct Step {
    double value;
    uint8_t state;
  };
  const Step steps[] = {{21, 1}, {19, 1}, {18, 0}, {9, 2}, {11, 2}, {12, 0},
                        {25, 1}, {5, 2},  {30, 1}, {15, 0}, {9, 2}};
  for (const Step& s : steps) {
    EXPECT_EQ(UpdateThresholdState(rec, s.value), s.state != 0) << s.value;
    EXPECT_EQ(rec.State, s.state) << s.value;
  }
}

TEST(Threshold, HighBelowLowIsRaised) {
  ThresholdRecord rec{10, 5, 0, kThresholdNormal};
  EXPECT_TRUE(UpdateThresholdState(rec, 10.5));
  EXPECT_EQ(rec.High, 10);
  EXPECT_EQ(rec.State, kThresholdHigh);
}

TEST(Sample5, TrimmedMean) {
  Sample5Record rec;
  ClearSample5(rec);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TrimmedMean5(10, rec), 10);
  EXPECT_EQ(TrimmedMean5(1000, rec), 10);
  ClearSample5(rec);
  EXPECT_EQ(TrimmedMean5(0, rec), 0);
  TrimmedMean5(1, rec);
  TrimmedMean5(2, rec);
  TrimmedMean5(3, rec);
  EXPECT_EQ(TrimmedMean5(4, rec), 2);  // (1 + 2 + 3) / 3
  EXPECT_EQ(rec.Count, 5);
  EXPECT_EQ(TrimmedMean5(-7, rec), 2);  // wraps to slot 1: -7 1 2 3 4
  EXPECT_EQ(rec.Count, 1);
}

TEST(RealText10, Table) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2, 3.14159, "      3,14"},
      {2, -1234567.891, "-1234567,8"},
      {3, 12345678.9, "  12345679"},  // no decimals above ten million
      {9, 1.5, " 1,5000000"},         // decimals capped at 7, then cut to 9
      {0, 1234567890.0, " 1,2346E09"},
      {0, -1234567890.0, "-1,2346E09"},
      {0, -1.5e-300, "         0"},  // rounds to 0 first
      {2, -1.2e150, "-1,200E150"},
  };
  for (const Case& c : cases) {
    const std::string text = FormatRealText10(c.decimals, c.value);
    EXPECT_EQ(text.size(), 10u) << c.value;
    EXPECT_EQ(text, c.text) << c.value;
  }
}

TEST(Bits, Booleans15) {
  std::array<uint8_t, 15> out{};
  SetBitsToBooleans15(0xC001, out);  // bit 15 is not taken
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[14], 1);
  for (int i = 1; i < 14; ++i) EXPECT_EQ(out[i], 0) << i;
}

}  // namespace
