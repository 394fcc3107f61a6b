/*
 * Checks the telegram decoding and encoding functions against fixed byte values, without any node
 * or receiver. Most tests run tables of inputs with the expected result, choosing the ends of each
 * range, the values at a threshold and input outside the range. The rocker and 4BS contact tests
 * also follow state from one call to the next, so the order of their steps is part of what they
 * check.
 */
#include "meters/enocean/enocean_decode.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

uint32_t Data(uint8_t db3, uint8_t db2, uint8_t db1, uint8_t db0) {
  // Each byte is widened before its shift: a uint8_t would otherwise be promoted to signed int,
  // and a DB3 of 128 or more shifted by 24 would reach the sign bit.
  return static_cast<uint32_t>(db3) << 24 | static_cast<uint32_t>(db2) << 16 | static_cast<uint32_t>(db1) << 8 | db0;
}

TEST(EnOceanClassesTest, TwelveClassesWithTheirIdsAndTypes) {
  ASSERT_EQ(EnOceanClasses().size(), 12u);
  std::set<uint16_t> ids;
  for (const TEnOceanClassRow& row : EnOceanClasses()) {
    ids.insert(row.classId);
    // Compares addresses, so the lookup must return the table's own row. Two rows sharing an id
    // would fail here, because the search stops at the first.
    EXPECT_EQ(EnOceanClassById(row.classId), &row);
  }
  // Ids are stored in trees, so this list pins them; the lookup below tests 367, a gap in the
  // numbering that must stay unknown.
  EXPECT_EQ(ids, (std::set<uint16_t>{360, 361, 362, 363, 364, 365, 366, 368, 369, 370, 373, 374}));
  EXPECT_EQ(EnOceanClassById(367), nullptr);
  // What learning offers for each type of teach-in.
  const std::pair<uint8_t, size_t> offers[] = {{0xA5, 10}, {7, 10}, {0xF6, 1}, {5, 1}, {0xD5, 1}, {6, 1},
                                               {0xD2, 0}, {0x98, 0}};
  // The table has ten 4BS rows, one RPS row and one 1BS row, and both protocols' codes must give
  // the same count. A new class row changes these numbers; 0xD2 and 0x98 map to no ESP2 code and
  // match nothing.
  for (const auto& [type, count] : offers) {
    size_t n = 0;
    for (const TEnOceanClassRow& row : EnOceanClasses()) n += EnOceanClassAccepts(row, type);
    EXPECT_EQ(n, count) << int(type);
  }
  EXPECT_TRUE(EnOceanClassAccepts(*EnOceanClassById(kEnOceanTemp0to40), 0xA5));
  EXPECT_FALSE(EnOceanClassAccepts(*EnOceanClassById(kEnOceanTemp0to40), 0xF6));
  EXPECT_STREQ(EnOceanClassById(kEnOceanRocker)->label, "(F6-02-03) Interrupteur \xE0 bascule");
}

TEST(EnOceanPointTest, AddressWatchDogAndRadioLevel) {
  EXPECT_EQ(EnOceanAddressText(EnOceanAddressFromText("0a1b2c3d")), "0A1B2C3D");
  EXPECT_EQ(EnOceanAddressText(EnOceanAddressFromText("12-34")), "00001234");
  EXPECT_EQ(EnOceanAddressText(EnOceanAddressFromText("")), "00000000");
  EXPECT_EQ(EnOceanClampWatchDog(100), 600);
  EXPECT_EQ(EnOceanClampWatchDog(40000000), 31536000);
  EXPECT_EQ(EnOceanClampWatchDog(2400), 2400);
  EXPECT_EQ(EnOceanRadioLevelText(255), "?");
  EXPECT_EQ(EnOceanRadioLevelText(67), "-67 dBm");
  // Never received: unconnected at once.
  EXPECT_TRUE(EnOceanUnconnected(0, 2400, 1'700'000'000));
  // At exactly 600 s of silence the point still counts as connected; the next line, one second
  // later, does not.
  EXPECT_FALSE(EnOceanUnconnected(1'700'000'000, 600, 1'700'000'600));
  EXPECT_TRUE(EnOceanUnconnected(1'700'000'000, 600, 1'700'000'601));
}

TEST(EnOceanRockerTest, ButtonsAndModes) {
  EXPECT_EQ(EnOceanRockerButton(0x30, 0x30), 0);
  EXPECT_EQ(EnOceanRockerButton(0x10, 0x30), 1);
  EXPECT_EQ(EnOceanRockerButton(0x70, 0x30), 2);
  EXPECT_EQ(EnOceanRockerButton(0x50, 0x30), 3);
  EXPECT_EQ(EnOceanRockerButton(0x00, 0x30), -1);  // release
  // Each of the two status bits alone is not enough, even with a valid button byte.
  EXPECT_EQ(EnOceanRockerButton(0x30, 0x20), -1);
  EXPECT_EQ(EnOceanRockerButton(0x30, 0x10), -1);

  TEnOceanRocker pulse;  // mode 0: on, off 1 to 2 s later
  pulse.Press(0, 100);
  EXPECT_TRUE(pulse.on[0]);
  // The press at 100 set the deadline to 100 + 2 = 102, so 101 is too early and 102 ends the
  // pulse.
  EXPECT_FALSE(pulse.Tick(101));
  EXPECT_TRUE(pulse.Tick(102));
  EXPECT_FALSE(pulse.on[0]);
  pulse.SetMode(kEnOceanPulse5s);
  pulse.Press(2, 200);
  // Here the deadline is 200 + 6 = 206.
  EXPECT_FALSE(pulse.Tick(205));
  EXPECT_TRUE(pulse.Tick(206));

  struct Case {
    uint8_t mode;
    std::initializer_list<int> presses;
    std::array<bool, 4> want;
  };
  // In {3, 2, 0}, D goes on, C then switches its partner D off, and A leaves the C/D pair alone,
  // so A and C remain. {1, 1} shows that a second press does not switch a button off, and {-1}
  // that an invalid button changes nothing.
  const Case cases[] = {
      {kEnOceanPairsAbCd, {0, 1}, {false, true, false, false}},
      {kEnOceanPairsAbCd, {0, 2}, {true, false, true, false}},
      {kEnOceanPairsAbCd, {3, 2, 0}, {true, false, true, false}},
      {kEnOceanOneOfFour, {0, 2, 3}, {false, false, false, true}},
      {kEnOceanOneOfFour, {1, 1}, {false, true, false, false}},
      {kEnOceanOneOfFour, {-1}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    TEnOceanRocker r;
    r.SetMode(c.mode);
    for (int b : c.presses) r.Press(b, 10);
    EXPECT_FALSE(r.Tick(1000)) << int(c.mode);  // toggles never time out
    EXPECT_EQ(r.on, c.want) << int(c.mode);
  }
  TEnOceanRocker r;
  r.SetMode(kEnOceanOneOfFour);
  r.Press(1, 0);
  r.SetMode(kEnOceanPairsAbCd);
  // B was on without a deadline, so only the mode change can have cleared it.
  EXPECT_FALSE(r.AnyOn());
}

TEST(EnOceanContactTest, RawStatesHysteresisAndForcing) {
  EXPECT_TRUE(EnOceanContact1bsOpen(0x08));
  EXPECT_FALSE(EnOceanContact1bsOpen(0x09));
  bool open = false;
  bool low = false;
  // DB1 196 after 197 keeps the contact open; 194 closes it; DB2 120 keeps the battery.
  const struct {
    uint8_t db2, db1;
    bool open, low;
  } steps[] = {{121, 197, true, false}, {120, 196, true, false}, {119, 195, true, true},
               {120, 194, false, true}, {200, 196, false, false}, {0, 255, true, true}};
  // The two flags carry over from row to row, so the rows cannot be reordered. In the third, 195
  // keeps the contact open while 119 turns the battery low; in the fifth, 200 clears the battery
  // flag while 196 keeps the contact closed.
  for (const auto& s : steps) {
    EnOceanContact4bsDecode(Data(0, s.db2, s.db1, 0), open, low);
    EXPECT_EQ(open, s.open) << int(s.db1);
    EXPECT_EQ(low, s.low) << int(s.db2);
  }
  // 0x0D and 0x0F differ only in bit 1, which is clear when motion is detected.
  EXPECT_TRUE(EnOceanMotionDetected(Data(0, 0, 0, 0x0D)));
  EXPECT_FALSE(EnOceanMotionDetected(Data(0, 0, 0, 0x0F)));
  EXPECT_DOUBLE_EQ(EnOceanMotionBrightness(Data(0, 255, 0, 0)), 512.0);
  EXPECT_DOUBLE_EQ(EnOceanMotionSupplyVolts(Data(255, 0, 0, 0)), 5.12);
  // manual, invert, raw -> value
  const std::tuple<uint8_t, bool, bool, bool> forcing[] = {
      {0, false, true, true}, {0, true, true, false}, {0, true, false, true},
      {1, true, true, true},  {2, false, true, false}, {2, true, false, false}};
  // Rows with manual 1 or 2 give the same value whatever invert and raw say; only manual 0 uses
  // them.
  for (const auto& [manual, invert, raw, want] : forcing) EXPECT_EQ(EnOceanContactValue(manual, invert, raw), want);
}

TEST(EnOceanTemperatureTest, EachClassFormula) {
  const struct {
    uint16_t classId;
    uint8_t db1;
    double want;  // rounded to 1 decimal
  } cases[] = {
      {kEnOceanTemp0to40, 255, 0.0},       {kEnOceanTemp0to40, 0, 40.0},     {kEnOceanTemp0to40, 128, 19.9},
      {kEnOceanTempSetPoint, 128, 19.9},   {kEnOceanTempMinus20, 255, -20.0}, {kEnOceanTempMinus20, 0, 60.0},
      {kEnOceanTemp10to90, 255, 10.0},     {kEnOceanTemp10to90, 0, 90.0},     {kEnOceanTempHumidity, 250, 40.0},
      {kEnOceanTempHumidity, 125, 20.0},   {kEnOceanTempCo2, 255, 51.0},      {kEnOceanTempCo2Rh, 100, 20.0},
      {kEnOceanLight, 100, 0.0},
  };
  // With only the measure filled in, the value function adds a zero offset and rounds, so it
  // serves here as the rounding step: 128 on the 0 to 40 range is 19.92 and becomes 19.9. The
  // light class checks that an id without a temperature formula gives 0.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(EnOceanTemperatureValue({.measured = EnOceanMeasuredTemperature(c.classId, Data(0, 0, c.db1, 0))}),
                     c.want)
        << c.classId << " " << int(c.db1);
}

TEST(EnOceanTemperatureTest, OffsetForcingAndFallback) {
  const double measured = EnOceanMeasuredTemperature(kEnOceanTemp0to40, Data(0, 0, 128, 0));
  // The positional initializers follow the field order of TEnOceanAnalogInputs: manual, manual
  // value, unconnected, linked, fall-back, measure, offset. Reordering that struct would silently
  // change what these rows test.
  const struct {
    const char* name;
    TEnOceanAnalogInputs in;
    double want;
  } cases[] = {
      {"offset", {.measured = measured, .offset = -0.5}, 19.4},
      {"forced shows its value unconnected", {2, 21.0, true, true, 5.0, measured, -0.5}, 21.0},
      {"forced 1", {1, 23.45, false, false, 0, measured, 0}, 23.5},
      {"fallback while unconnected", {0, 21.0, true, true, 17.26, measured, -0.5}, 17.3},
      {"no fallback unlinked", {0, 21.0, true, false, 17.26, measured, 0}, 19.9},
      {"fallback only when unconnected", {0, 21.0, false, true, 17.26, measured, 0}, 19.9},
  };
  // The offset row gives 19.92 - 0.5 = 19.42, shown as 19.4. The fall-back row has the same
  // offset, yet expects 17.26 rounded to 17.3, which proves the offset is not applied to it.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EnOceanTemperatureValue(c.in), c.want) << c.name;
}

TEST(EnOceanTemperatureTest, SetPointHumidityCo2AndLight) {
  EXPECT_DOUBLE_EQ(EnOceanSetPoint(-3, 3, Data(0, 0, 0, 0)), -3.0);
  EXPECT_DOUBLE_EQ(EnOceanSetPoint(-3, 3, Data(0, 255, 0, 0)), 3.0);
  EXPECT_DOUBLE_EQ(EnOceanHumidity(kEnOceanTempHumidity, Data(200, 250, 0, 0)), 100.0);
  // The bytes 200 and 250 give 100 % for either class, so they cannot show which byte was read.
  // This line and the one with 90 can, since the other byte is zero.
  EXPECT_DOUBLE_EQ(EnOceanHumidity(kEnOceanTempHumidity, Data(0, 125, 0, 0)), 50.0);
  EXPECT_DOUBLE_EQ(EnOceanHumidity(kEnOceanTempCo2Rh, Data(200, 250, 0, 0)), 100.0);
  EXPECT_DOUBLE_EQ(EnOceanHumidity(kEnOceanTempCo2Rh, Data(90, 0, 0, 0)), 45.0);
  EXPECT_EQ(EnOceanCo2(Data(0, 255, 0, 0)), 2550);
  EXPECT_EQ(EnOceanCo2(Data(0, 40, 0, 0)), 400);
  EXPECT_DOUBLE_EQ(EnOceanIlluminance(Data(0, 255, 0, 0)), 30000.0);
  EXPECT_DOUBLE_EQ(EnOceanIlluminance(Data(0, 0, 0, 0)), 300.0);
  // DB2 is 255 as in the first light check, but a nonzero DB1 makes the result ignore it: 600 +
  // 59400 instead of 300 + 29700.
  EXPECT_DOUBLE_EQ(EnOceanIlluminance(Data(0, 255, 255, 0)), 60000.0);
}

}  // namespace

namespace {

TEST(EnOceanValveTest, CommandBytesStatusAndOffsets) {
  using DB = std::array<uint8_t, 4>;
  const struct {
    const char* name;
    TEnOceanValveCommand command;
    DB want;
  } cases[] = {
      {"21.0 set, 20.0 measured", {.setPoint = 21.0, .hasMeasure = true, .measure = 20.0}, {134, 127, 0x04, 0x08}},
      {"position 40 %, no measure", {.spKind = false, .setPoint = 40}, {40, 255, 0x00, 0x08}},
      {"manual 2, summer, change-over",
       {.spKind = false, .setPoint = 0, .manuPos = 2, .summerMode = true, .changeOver = true},
       {0, 255, 0x11 | 0x08 | 0x02, 0x08}},
      {"manual 1", {.spKind = false, .setPoint = 0, .manuPos = 1}, {0, 255, 0x21, 0x08}},
      // Out of range: clamped, not wrapped to the low 8 bits.
      {"45 C set, -5 C measured", {.setPoint = 45.0, .hasMeasure = true, .measure = -5.0}, {255, 255, 0x04, 0x08}},
      {"position 300", {.spKind = false, .setPoint = 300}, {255, 255, 0x00, 0x08}},
      {"position -4", {.spKind = false, .setPoint = -4}, {0, 255, 0x00, 0x08}},
  };
  // Designated initializers leave unnamed fields at their defaults, so rows without spKind send a
  // temperature and get bit 0x04. A measure of -5 is clamped to 0 and then inverted, which gives
  // 255.
  for (const auto& c : cases) EXPECT_EQ(EnOceanValveCommandBytes(c.command), c.want) << c.name;

  // A valve byte of 120 is capped at 100. 0x17 is 0x10 + 0x04 + 0x02 + 0x01: battery good, and the
  // three other flags set.
  const TEnOceanValveStatus s = EnOceanValveStatus(Data(120, 0x17, 255, 0));
  EXPECT_EQ(s.valve, 100);
  EXPECT_FALSE(s.lowBattery);
  EXPECT_TRUE(s.tempFault);
  EXPECT_TRUE(s.windowOpen);
  EXPECT_TRUE(s.valveFault);
  EXPECT_DOUBLE_EQ(s.temperature, 40.0);
  EXPECT_TRUE(EnOceanValveStatus(Data(0, 0x00, 0, 0)).lowBattery);

  EXPECT_EQ(EnOceanFirstFreeOffset(std::vector<uint8_t>{0, 1}), 2);
  // 128 marks a sibling without an offset and must not count as taken.
  EXPECT_EQ(EnOceanFirstFreeOffset(std::vector<uint8_t>{1, 128}), 0);
  std::vector<uint8_t> all(128);
  // Fills in 0 to 127, so no offset is left and the result is the 128 marker.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(EnOceanFirstFreeOffset(all), 128);
  EXPECT_EQ(kEnOceanPropRhFaultOfCo2Rh, 65);
}

}  // namespace
