#include "meters/teleinfo/tic_decode.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "meters/teleinfo/tic_test_support.h"

namespace {

// A blue single-phase meter (type 1) reading ADCO, BASE, IINST and PAPP.
TEST(TicDecode, HistoricGroupsFillThePointsOfTheirLabels) {
  TFakeTicMeter meter(1, {0, 3, 17, 20});
  const std::string frame = TicFrame({TicHistoricGroup("ADCO", "012345678901"), TicHistoricGroup("OPTARIF", "BASE"),
                                      TicHistoricGroup("BASE", "012345678"), TicHistoricGroup("IINST", "002"),
                                      TicHistoricGroup("PAPP", "00750"), TicHistoricGroup("MOTDETAT", "000000")});
  ASSERT_TRUE(TicDecodeFrame(meter, frame));
  EXPECT_EQ(meter.points[0].value, "r12345678901.000000");
  EXPECT_EQ(meter.points[1].value, "r12345678.000000");
  EXPECT_EQ(meter.points[2].value, "r2.000000");
  EXPECT_EQ(meter.points[3].value, "r750.000000");
}

TEST(TicDecode, BadGroupsAreSkippedAndTheFourthEndsTheFrame) {
  TFakeTicMeter meter(1, {17, 20, 22});
  std::string bad = TicHistoricGroup("IINST", "009");
  bad[bad.size() - 2] ^= 1;
  // Three bad groups: the rest is still read.
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({bad, bad, bad, TicHistoricGroup("PAPP", "00750")})));
  EXPECT_EQ(meter.points[0].stores, 0);
  EXPECT_EQ(meter.points[1].value, "r750.000000");
  // A fourth ends it, yet the frame counts as decoded.
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({bad, bad, bad, bad, TicHistoricGroup("MOTDETAT", "000001")})));
  EXPECT_EQ(meter.points[2].stores, 0);
  // A frame without groups fails.
  EXPECT_FALSE(TicDecodeFrame(meter, "\x02\x03"));
  EXPECT_FALSE(TicDecodeFrame(meter, "\x02\r\x03"));
  EXPECT_FALSE(TicDecodeFrame(meter, ""));
}

TEST(TicDecode, YellowMeterSharesOutTheFieldsOfItsGroup) {
  // Variables 0 (date, 4 fields) and 1 (tariff post, field 5).
  TFakeTicMeter meter(0, {0, 1});
  meter.now = EncodeSecs(2026, 6, 15, 8, 0, 0);
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("JAUNE", "14:25:12:03:HP")})));
  EXPECT_EQ(meter.points[0].value, "12/03/2026 14:25:00");
  EXPECT_EQ(meter.points[1].value, "HP");
}

TEST(TicDecode, ADateWithoutYearTakesTheYearNearestToNow) {
  struct Case {
    int32_t now;
    const char* fields;
    const char* text;
  } cases[] = {
      {EncodeSecs(2027, 1, 1, 0, 5, 0), "23:59:31:12", "31/12/2026 23:59:00"},
      {EncodeSecs(2026, 12, 31, 23, 58, 0), "00:01:01:01", "01/01/2027 00:01:00"},
      {EncodeSecs(2026, 6, 15, 8, 0, 0), "14:25:12:03", "12/03/2026 14:25:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TicDateText(c.fields, c.now), c.text) << c.fields;
}

TEST(TicDecode, AShortGroupNeverDrivesTheFieldCountBelowZero) {
  // A JAUNE group with two fields: the date and the post find too few, the
  // next groups still fill their points.
  TFakeTicMeter meter(0, {0, 1, 25});
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("JAUNE", "14:25"), TicHistoricGroup("PSOUSC", "36")})));
  EXPECT_EQ(meter.points[0].stores, 0);
  EXPECT_EQ(meter.points[1].stores, 0);
  EXPECT_EQ(meter.points[2].value, "i36");
}

TEST(TicDecode, OnlyTheFirstOfTwoPointsTakesASingleField) {
  TFakeTicMeter meter(1, {17, 17});
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("IINST", "004")})));
  EXPECT_EQ(meter.points[0].stores, 1);
  EXPECT_EQ(meter.points[1].stores, 0);
}

TEST(TicDecode, StoppedPointsTakeNothing) {
  TFakeTicMeter meter(1, {17});
  meter.points[0].running = false;
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("IINST", "004")})));
  EXPECT_EQ(meter.points[0].stores, 0);
}

TEST(TicDecode, FourQuadrantMeterReadsTheInjectionChainAfterAppli) {
  // Points of variables 2 (EA) and 116 (EA of the injection chain).
  TFakeTicMeter meter(5, {2, 116});
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("EA", "100"), TicHistoricGroup("Appli", "X"),
                                              TicHistoricGroup("EA", "200")})));
  EXPECT_EQ(meter.points[0].value, "i100");
  EXPECT_EQ(meter.points[1].value, "i200");
  EXPECT_EQ(meter.points[0].stores, 1);
}

TEST(TicDecode, IntegerValuesGiveTheirUnitOnce) {
  // Variable 8 "PA1" of type 4 is an integer that may carry its unit.
  struct Case {
    const char* value;
    const char* unit;
  } cases[] = {{"00125kW", "kW"}, {"00125", ""}, {"0012Tkvar", "kvar"}, {"12k", ""}, {"0012X.kW", "kW"}};
  for (const Case& c : cases) {
    TFakeTicMeter meter(4, {8});
    ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("PA1", c.value)})));
    EXPECT_EQ(meter.points[0].unit, c.unit) << c.value;
  }
  // A point that has its unit keeps it.
  TFakeTicMeter meter(4, {8});
  meter.points[0].unit = "kW";
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("PA1", "00125MW")})));
  EXPECT_EQ(meter.points[0].unit, "kW");
}

TEST(TicDecode, StandardModeReadsTimestampsAndTheDate) {
  // Linky three-phase standard: ADSC (0), DATE (2), EAST (5), SMAXSN (37).
  TFakeTicMeter meter(17, {0, 2, 5, 37});
  ASSERT_TRUE(TicDecodeFrame(
      meter, TicFrame({TicStandardGroup("ADSC", "041876097644"), TicStandardGroup("DATE", "", "E260615080000"),
                       TicStandardGroup("EAST", "012345678"), TicStandardGroup("SMAXSN", "05280", "E260615074512")})));
  EXPECT_EQ(meter.points[0].value, "041876097644");
  EXPECT_EQ(meter.points[1].value, "E260615080000");
  EXPECT_EQ(meter.points[2].value, "i12345678");
  EXPECT_EQ(meter.points[3].value, "i5280");
  EXPECT_EQ(meter.points[3].stamp, "E260615074512");
  // Historic groups on a standard meter are all bad.
  TFakeTicMeter other(17, {5});
  ASSERT_TRUE(TicDecodeFrame(other, TicFrame({TicHistoricGroup("EAST", "1")})));
  EXPECT_EQ(other.points[0].stores, 0);
}

// PME-PMI: variables 2 (EA_s), 10 (PTCOUR1), 33 (EAP_s).
TEST(TicDecode, PmePmiFrameGivesItsPeriodAndEnergies) {
  TFakeTicMeter meter(12, {2, 10, 33}, true);
  meter.folder = true;
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("EA_s", "5"), TicHistoricGroup("PTCOUR1", "HPH "),
                                              TicHistoricGroup("EAP_s", "1234"), TicHistoricGroup("PS", "250")})));
  ASSERT_EQ(meter.periods.size(), 1u);
  EXPECT_EQ(meter.periods[0], 2);
  EXPECT_TRUE(meter.energies[0].present[0]);
  EXPECT_EQ(meter.energies[0].value[0], 1234.0);
  EXPECT_TRUE(meter.energies[0].present[6]);
  EXPECT_FALSE(meter.energies[0].present[1]);
  EXPECT_EQ(meter.points[1].value, "HPH ");
  EXPECT_EQ(meter.points[2].value, "i1234");

  // A period name outside the list gives 255, energies still stored.
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("PTCOUR1", "XX"), TicHistoricGroup("EAP_s", "7")})));
  EXPECT_EQ(meter.periods.back(), kTicPeriodUnknown);
  EXPECT_EQ(meter.energies.back().value[0], 7.0);
}

TEST(TicDecode, PmePmiFramesThatFailOrStopEarly) {
  TFakeTicMeter meter(12, {10, 33, 2}, true);
  meter.folder = true;
  // An energy before the period: decoded, nothing stored from there on.
  ASSERT_TRUE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("EAP_s", "1"), TicHistoricGroup("PTCOUR1", "HPH"),
                                              TicHistoricGroup("EA_s", "5")})));
  EXPECT_TRUE(meter.periods.empty());
  EXPECT_EQ(meter.points[2].stores, 0);
  // Two periods in one frame fail.
  EXPECT_FALSE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("PTCOUR1", "HPH"), TicHistoricGroup("PTCOUR1", "HCH")})));
  // One bad checksum anywhere fails the whole frame, and nothing is stored.
  std::string bad = TicHistoricGroup("EA_s", "9");
  bad[bad.size() - 2] ^= 1;
  EXPECT_FALSE(TicDecodeFrame(meter, TicFrame({TicHistoricGroup("PTCOUR1", "HPH"), bad})));
  EXPECT_TRUE(meter.periods.empty());
  // More than 61 groups fail.
  std::vector<std::string> groups(62, TicHistoricGroup("MODE", "X"));
  EXPECT_FALSE(TicDecodeFrame(meter, TicFrame(groups)));
  groups.pop_back();
  EXPECT_TRUE(TicDecodeFrame(meter, TicFrame(groups)));
}

}  // namespace
