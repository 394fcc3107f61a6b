// The channel records and power readings with the documented figures.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/tavel/tavel_power_records.h"
#include "fieldbus/tavel/tavel_records.h"
#include "fieldbus/tavel/tavel_test_bytes.h"

namespace {

using tavel_test::Bytes;

uint32_t U32(const std::string& s, size_t at) {
  return TavelGetU32(s.data() + at);
}

uint16_t U16(const std::string& s, size_t at) {
  // Assembles the bytes by hand instead of through the record helpers, so a wrong byte order in
  // TavelPutU16 would show up.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

TEST(TavelRecords, DigitalInputCountAndItsPresetGoOutOnceAndComeBack) {
  TTavelDigitalInput di;
  // Status 0x05 is the contact bit plus the bit saying the count is valid; bytes D2 04 are 0x04D2,
  // or 1234.
  EXPECT_TRUE(di.Decode(Bytes({0x05, 0xD2, 0x04, 0, 0}).data()));
  EXPECT_TRUE(di.Raw);
  EXPECT_FALSE(di.Fault);
  EXPECT_EQ(di.CountIndex, 1234);

  // The module lost its count: the next request carries ours, once.
  EXPECT_FALSE(di.Decode(Bytes({0x01, 0, 0, 0, 0}).data()));
  // The reply's zero count must not be adopted, since 1234 is what has to be sent back.
  EXPECT_EQ(di.CountIndex, 1234);
  std::string request(5, '\0');
  TTavelDigitalInput::TSettings s;
  s.Running = true;
  s.Integration = 100;
  di.Encode(s, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x04 | 0x08);
  EXPECT_EQ(U32(request, 1), 1234u);
  // Same settings, but the first call used up the preset, so the value field returns to the
  // integration of 100.
  di.Encode(s, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x08);
  EXPECT_EQ(U32(request, 1), 100u);

  // A cleared count restarts at 0 in the module too.
  di.Clear();
  di.Encode(s, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]) & 0x04, 0x04);
  EXPECT_EQ(U32(request, 1), 0u);
  // A 512 (AC mode) always asks 0xFFFF unless a preset is pending.
  s.AcMode = true;
  s.Fall = true;
  s.Forced = true;
  // The previous request already carried the preset of the cleared count, which is why the AC
  // value can appear here.
  di.Encode(s, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x02 | 0x08 | 0x40);
  EXPECT_EQ(U32(request, 1), 0xFFFFu);
}

TEST(TavelRecords, DigitalOutputKindsAndDelay) {
  struct Case {
    bool command;
    bool def;
    uint8_t kind;
    bool forced;
    int32_t delay;
    uint8_t expect_command;
    uint16_t expect_value;
  } cases[] = {
      {true, false, kTavelDOPositive, false, 250, 0x09, 25},
      {false, false, kTavelDOPositive, false, 5, 0x08, 0},
      {true, true, kTavelDOSimple, false, 0, 0x07, 0},
      {false, false, kTavelDONegative, true, 600000, 0x4C, 60000},
      {false, false, kTavelDOTeleBreaker, false, 1893455999, 0x04, 65535},
  };
  // The expected command is the kind's bits plus the flags: 0x09 is positive pulse 0x08 with the
  // command bit, 0x07 is 0x04 with command and default, and 0x4C is negative pulse 0x0C with the
  // forced bit. The last delay is far beyond the field and has to saturate at 65535.
  for (const Case& c : cases) {
    std::string request(3, '\0');
    TavelDigitalOutputEncode(c.command, c.def, c.kind, c.forced, c.delay, request.data());
    EXPECT_EQ(static_cast<uint8_t>(request[0]), c.expect_command) << int(c.kind) << " " << c.delay;
    EXPECT_EQ(U16(request, 1), c.expect_value) << int(c.kind) << " " << c.delay;
  }
  EXPECT_TRUE(TavelDigitalOutputCommand(false, true, kTavelDOSimple));
  EXPECT_FALSE(TavelDigitalOutputCommand(false, true, kTavelDOPositive)) << "Not ignored for pulses";
}

TEST(TavelRecords, TeleBreakerTogglesOnRisingEdgesAndTimesOut) {
  TTavelTeleBreaker t;
  // Delay 0: each rising edge toggles, nothing switches off by itself.
  const bool in[] = {true, false, true, false, false};
  // The falling edge at index 1 keeps the output on; the second rising edge at index 2 turns it
  // off.
  const bool out[] = {true, true, false, false, false};
  for (size_t i = 0; i < std::size(in); ++i) {
    // Steps lie 1000 seconds apart, so a timeout wrongly armed with delay 0 would have expired by
    // the next one.
    EXPECT_EQ(t.Step(in[i], 0, 100 + static_cast<int64_t>(i) * 1000), out[i]) << i;
  }
  // Delay 10 s: on at 0, still on at 9, off at 10 while InLink stays put.
  TTavelTeleBreaker timed;
  EXPECT_TRUE(timed.Step(true, 10, 0));
  EXPECT_TRUE(timed.Step(true, 10, 9));
  // OffAt was set to 0 + 10 by the first step, and the comparison includes that very second.
  EXPECT_FALSE(timed.Step(true, 10, 10));
  EXPECT_FALSE(timed.Step(false, 10, 11)) << "a falling edge changes nothing";
  // The falling edge at 11 was still recorded, so this is a new rising edge and toggles the
  // timed-out output back on.
  EXPECT_TRUE(timed.Step(true, 10, 12));
}

TEST(TavelRecords, ChronoProportionalDutyIsSentOnceThenHeld) {
  TTavelDutyCycle d;
  d.Start();
  d.Cycle(150);
  EXPECT_EQ(d.Output, 100) << "clamped like its writes";
  std::string request(3, '\0');
  d.Encode(true, false, false, 60000, request.data());
  // 0xE4 is the pending bit 0x80 plus the clamped duty 100 (0x64).
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0xE4);
  EXPECT_EQ(U16(request, 1), 6000);
  // Clamps to 100 again, so nothing new is queued and the next request is the hold frame, which
  // also carries the default and forced bits.
  d.Cycle(150);
  d.Encode(true, true, true, 60000, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x10 | 0x02 | 0x40);
  d.Cycle(-5);
  EXPECT_EQ(d.Output, 0);
  d.Encode(false, false, false, 1000, request.data());
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x04) << "not running";
  d.Encode(true, false, false, 1000, request.data());
  // 0x80 is a queued duty of 0; the stopped request in between must not have used it up.
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x80) << "the pending duty waited for the run";
}

TEST(TavelRecords, ThreePointOpeningByThirty) {
  TTavelThreePoint sva;
  sva.Move(30);
  std::string first(3, '\0'), second(3, '\0');
  sva.Encode(true, false, first.data());
  // Both channels are encoded from one object; the closing one sees a positive Movement and stays
  // at 0x04.
  sva.Encode(true, true, second.data());
  EXPECT_EQ(static_cast<uint8_t>(first[0]), 0x09);
  EXPECT_EQ(U16(first, 1), 300);
  EXPECT_EQ(static_cast<uint8_t>(second[0]), 0x04);
  // The channel keeps driving with 0x08, but without the start bit or a duration, so the movement
  // is not started twice.
  sva.Encode(true, false, first.data());
  EXPECT_EQ(static_cast<uint8_t>(first[0]), 0x08);
  EXPECT_EQ(U16(first, 1), 0);
  // A new Move rearms the shared mark, this time for the closing channel. 9000 times 10 is 90000,
  // above the 60000 limit.
  sva.Move(-9000);
  sva.Encode(true, true, second.data());
  EXPECT_EQ(static_cast<uint8_t>(second[0]), 0x09);
  EXPECT_EQ(U16(second, 1), 60000) << "clamped to 60 s";
}

TEST(TavelRecords, AnalogInputRangesAndInvalidMeasures) {
  TTavelAnalogInput ai;
  std::string request(3, '\0');
  // This call also stores range code 1 as the expected one, which the replies below depend on.
  ai.Encode(2, true, 0x0200, true, false, request.data());  // "0-20 mA"
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x01 | 0x10);
  EXPECT_EQ(U16(request, 1), 500);
  std::string reply = Bytes({0x01, 0, 0, 0, 0});
  TavelPutU32(reply.data() + 1, 123456);
  EXPECT_TRUE(ai.Decode(reply.data(), 2));
  EXPECT_DOUBLE_EQ(ai.Measure, 12.3456);
  EXPECT_DOUBLE_EQ(ai.Input(2), 12.3456);
  EXPECT_FALSE(ai.Invalid);
  // Code 2 is not the range asked for, so the reply is refused even though its fault bit is clear.
  EXPECT_FALSE(ai.Decode(Bytes({0x02, 0, 0, 0, 0}).data(), 2));
  EXPECT_TRUE(ai.Invalid);
  // The range code matches here; bit 7 alone makes the measure invalid.
  EXPECT_FALSE(ai.Decode(Bytes({0x81, 0, 0, 0, 0}).data(), 2));
  // The filter needs version x200; a stopped point says so.
  ai.Encode(0, true, 0x01FF, false, true, request.data());
  // 0x04 is the "0-1 Volts" range code, 0x20 marks the stopped point and 0x40 the forced one. The
  // filter bit 0x10 is absent because 0x1FF is one short of 0x200.
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0x04 | 0x20 | 0x40);
  // A negative measure keeps its sign.
  TavelPutU32(reply.data() + 1, static_cast<uint32_t>(-5000));
  // The status has to follow the range just encoded, or Decode would refuse the negative measure
  // before reading it.
  reply[0] = 0x04;
  EXPECT_TRUE(ai.Decode(reply.data(), 0));
  EXPECT_DOUBLE_EQ(ai.Measure, -0.05);
  EXPECT_EQ(TavelAnalogInputRange(5).Label, "Pt100");
}

TEST(TavelRecords, AnalogOutputInMillivoltsAndMicroamps) {
  struct Case {
    uint8_t convert;
    bool average;
    double value;
    int32_t expect;
  } cases[] = {
      {1, false, 25, 22000}, {1, true, 50, 10000}, {0, false, 7.5, 7500},
      {0, true, 150, 10000}, {0, false, -3, 0},    {1, true, 12.345, 2469},
  };
  // Three cases reach a limit: 25 x 1000 is cut to 22000, 150 x 100 to 10000, and -3 is raised to
  // 0. The others scale plainly, such as 50 x 200 = 10000.
  for (const Case& c : cases) {
    EXPECT_EQ(TavelAnalogOutputScale(c.convert, c.average, c.value), c.expect) << c.value;
  }
  EXPECT_EQ(TavelRegulatedOutputScale(1, 150), 20000);
  std::string request(5, '\0');
  TavelAnalogOutputEncode(1, true, true, 22000, request.data());
  // Convert 1 in the low bits, plus 0x40 for forced and 0x80 for safety.
  EXPECT_EQ(static_cast<uint8_t>(request[0]), 0xC1);
  EXPECT_EQ(U32(request, 1), 22000u);
  EXPECT_FALSE(TavelAnalogOutputFault(0x01, 1));
  // Bit 7 is clear, but the echoed signal 0 differs from Convert 1.
  EXPECT_TRUE(TavelAnalogOutputFault(0x00, 1));
  EXPECT_TRUE(TavelAnalogOutputFault(0x81, 1));
}

TEST(TavelRecords, PilotWireFaultsOnTheSeventhMismatchAndClearsOnAMatch) {
  TTavelPilotWire fp;
  EXPECT_EQ(fp.Encode(2, 3, false), 0x83) << "the default order first";
  // The default has been sent, so the order 2 goes out, with 0x08 added for forced.
  EXPECT_EQ(fp.Encode(2, 3, true), 0x0A);
  // Six mismatches fill the counter without raising the fault; the next one does.
  for (int i = 0; i < 6; ++i) fp.Decode(1, 2);
  EXPECT_FALSE(fp.Fault);
  fp.Decode(1, 2);
  EXPECT_TRUE(fp.Fault);
  fp.Decode(1, 2);
  EXPECT_TRUE(fp.Fault);
  // 0xFA has 2 in its low three bits, the part that is compared; the higher bits do not count.
  fp.Decode(0xFA, 2);
  EXPECT_FALSE(fp.Fault) << "a matching echo clears it";
  EXPECT_EQ(fp.Mismatches, 0);
}

TEST(TavelPower, SecondGenerationFiguresOverloadAndRearm) {
  std::string reply(16, '\0');
  reply[0] = 16;
  reply[2] = 18;
  reply[3] = 0x01;  // output on
  reply[4] = 0x02;  // battery state 2
  reply[5] = 0x03;
  reply[6] = static_cast<char>(137);
  reply[7] = static_cast<char>(150);
  // The currents add up to 600 mA; at 15.0 V that is 9 W, or 43.4 percent of 20.75 W. The second
  // one, 300 mA, gives 4.5 W, the full output power.
  const int currents[] = {200, 300, 0, 100};
  for (int i = 0; i < 4; ++i) {
    reply[8 + 2 * i] = static_cast<char>(currents[i] & 0xFF);
    reply[9 + 2 * i] = static_cast<char>(currents[i] >> 8);
  }
  TTavelPwr2Reading r;
  ASSERT_TRUE(TavelReadPwr2(reply, r));
  EXPECT_DOUBLE_EQ(r.FullPower, 43.4);
  EXPECT_DOUBLE_EQ(r.OutPower, 100.0);
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(r.Out);
  EXPECT_TRUE(r.Batt);
  EXPECT_EQ(r.BattStatus, 1);
  EXPECT_EQ(r.BattTenths, 137);
  EXPECT_TRUE(r.In12v);
  EXPECT_TRUE(r.Mains);

  // Above 20.75 W: overload in Status; a tripped output (state 3, bit 3).
  reply[8] = static_cast<char>(0xFF);
  // With 0xFF below it this makes 1023 mA, so the sum is 1423 mA and the power 21.345 W, about
  // 102.9 percent.
  reply[9] = 0x03;
  reply[3] = 0x0B;
  // 0x80 contributes 2 to Status and 0x20 contributes 8; the remaining 4 comes from the computed
  // overload.
  reply[4] = static_cast<char>(0xA0);
  ASSERT_TRUE(TavelReadPwr2(reply, r));
  EXPECT_GT(r.FullPower, 100);
  EXPECT_EQ(r.Status, 2 + 4 + 8);
  EXPECT_EQ(r.OutStatus, 4 + 2);
  // OutStatus 6 has bit 1 set, so the enabled output is held off until a re-arm is asked.
  EXPECT_EQ(TavelPwr2Request(true, r.OutStatus, false), Bytes({3, 8, 0}));
  EXPECT_EQ(TavelPwr2Request(true, r.OutStatus, true), Bytes({3, 8, 1}));
  // A re-arm does not switch on an output that is not enabled.
  EXPECT_EQ(TavelPwr2Request(false, 0, true), Bytes({3, 8, 0}));
  EXPECT_FALSE(TavelReadPwr2(reply.substr(0, 15), r));
}

TEST(TavelPower, FirstGenerationBitsAndBattery) {
  TTavel508Reading r;
  // 0x3B sets 0x20, 0x10, 0x08, 0x02 and 0x01 and leaves 0x04 clear, so Batt is the one flag
  // expected false.
  ASSERT_TRUE(TavelRead508(Bytes({8, 0, 2, 0x3B, 137, 0, 0, 0}), r));
  EXPECT_EQ(r.BattTenths, 137);
  EXPECT_TRUE(r.UserPowerOn);
  EXPECT_TRUE(r.BattCharge);
  EXPECT_TRUE(r.Fault);
  EXPECT_FALSE(r.Batt);
  EXPECT_TRUE(r.Power12v);
  EXPECT_TRUE(r.Mains);
  EXPECT_FALSE(TavelRead508(Bytes({7, 0, 2, 0, 0, 0, 0}), r));
  EXPECT_EQ(Tavel508Request(true), Bytes({3, 8, 0x10}));
}

}  // namespace
