// The frames the field-bus output points give their site and read from it,
// against a recording site: the bytes appended to requests and write frames,
// the movements and outputs decoded from replies, the flags raised.
#include <gtest/gtest.h>

#include "resources/outputs/analog_output.h"
#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"

namespace {

using outputs_test::Hex;
using outputs_test::OutputsFixture;

// Takes the data bytes only; FromData puts the length byte in front, so the first value given is
// at position 1.
TFieldBusFrame Reply(std::initializer_list<uint8_t> bytes) {
  std::string data;
  for (uint8_t b : bytes) data += char(b);
  return TFieldBusFrame::FromData(data);
}

// Positions 0, -1 and 4 all lie outside the three data bytes and read 0, as does the length byte
// itself. The 300-byte text is cut to 255, and a further Append is dropped rather than wrapping
// the length to 0.
TEST(FieldBusFrame, PositionsCountFromTheLengthByteAndStayInside) {
  TFieldBusFrame frame = Reply({0x12, 0x34, 0xFF});
  EXPECT_EQ(frame.Length(), 3u);
  EXPECT_EQ(frame.ByteAt(1), 0x12);
  EXPECT_EQ(frame.WordAt(1), 0x1234);
  EXPECT_EQ(frame.WordAt(3), int16_t(0xFF00));  // the byte past the end reads 0
  for (int32_t pos : {0, -1, 4, 1000, -2147483647}) EXPECT_EQ(frame.ByteAt(pos), 0) << pos;
  TFieldBusFrame big = TFieldBusFrame::FromData(std::string(300, 'x'));
  EXPECT_EQ(big.Length(), 255u);
  big.Append(1);
  EXPECT_EQ(big.Length(), 255u);
}

// The command is in tenths; bytes is the word expected in the frame, and close and open are the
// outputs once it has been sent.
struct ValveCase {
  int32_t command;
  const char* bytes;
  bool close, open;
};

class ValveFrames : public OutputsFixture, public ::testing::WithParamInterface<ValveCase> {};

// Follows one command from SetCommand to the frame. The idle call must neither send nor drop it,
// the next call takes it and applies it as the movement, and the last finds nothing pending.
TEST_P(ValveFrames, CommandsGoOutBigEndianAndSetTheMovement) {
  const ValveCase& c = GetParam();
  auto* v = Make<TNodRessKelBus_SVA>();
  ASSERT_NE(v, nullptr);
  v->SetCommand(c.command);
  EXPECT_EQ(bus.Count(TFieldBusRefresh::kCommands), 1);
  TFieldBusFrame frame;
  v->AppendRequest(frame);
  bool sent = false;
  v->AppendCommand(frame, true, sent);  // idle: nothing taken
  EXPECT_FALSE(sent);
  v->AppendCommand(frame, false, sent);
  EXPECT_TRUE(sent);
  // The four leading zero bytes come from the request and the idle call together.
  EXPECT_EQ(Hex(frame), std::string("00 00 00 00 ") + c.bytes);
  EXPECT_EQ(v->CloseOut(), c.close);
  EXPECT_EQ(v->OpenOut(), c.open);
  v->AppendCommand(frame, false, sent);  // none pending any more
  EXPECT_FALSE(sent);
  // The last five characters are the last two bytes in hex: a zero word is appended even with no
  // command, so the frame keeps its layout.
  EXPECT_EQ(Hex(frame).substr(Hex(frame).size() - 5), "00 00");
}

// The sign gives the direction: positive opens, negative closes. -30 is FF E2 in two's complement,
// while 40000 and -36000 don't fit 16 bits and stop at 32767 (7F FF) and -32768 (80 00).
INSTANTIATE_TEST_SUITE_P(Cases, ValveFrames,
                         ::testing::Values(ValveCase{30, "00 1E", false, true},
                                           ValveCase{-30, "FF E2", true, false},
                                           ValveCase{0, "00 00", false, false},
                                           ValveCase{40000, "7F FF", false, true},
                                           ValveCase{-36000, "80 00", true, false}));

TEST_F(OutputsFixture, AReportedMovementDrivesTheValveOutputs) {
  auto* v = Make<TNodRessKelBus_SVA>();
  auto* pid = Make<TNodRessKelBus_PID_SVA>();
  // Four bytes to be skipped, then the words -10 (FF F6) and 5 (00 05), one for each point.
  const TFieldBusFrame reply = Reply({0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0xF6, 0x00, 0x05});
  int32_t position = 1;
  v->DecodeMovement(reply, position, true);  // a module of the older kind
  EXPECT_EQ(position, 5);
  v->DecodeMovement(reply, position, false);
  // Both points share the position, so the second one reads the word after the first one's: 5 to
  // 7, then 7 to 9.
  pid->DecodeMovement(reply, position, false);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(v->Movement(), -10);
  EXPECT_TRUE(v->CloseOut());
  EXPECT_EQ(v->ValueText(), ">-<");
  EXPECT_EQ(pid->Movement(), 5);
  EXPECT_TRUE(pid->OpenOut());
  EXPECT_NE(pid->ValueText().find(" <+>"), std::string::npos);
  // A reply cut short reads zeros: the valve rests.
  v->DecodeMovement(reply, position, false);
  EXPECT_EQ(v->Movement(), 0);
  EXPECT_EQ(v->ValueText(), "---");
}

// A full stroke of 3600 s is 36000 tenths, above 32767. The pending command is already limited,
// before a frame is built.
TEST_F(OutputsFixture, AFullStrokeBeyondSixteenBitsIsSentLimited) {
  auto* pid = Make<TNodRessKelBus_PID_SVA>();
  Set(pid, kPidPropRangeDelay, 3600);
  Set(pid, kPidPropManual, kPidForcedOpen);
  EXPECT_EQ(pid->Command(), 32767);
  TFieldBusFrame frame;
  bool sent = false;
  pid->AppendCommand(frame, false, sent);
  EXPECT_EQ(Hex(frame), "7F FF");
}

// Both inputs are on, but the manual setting holds output 1 off, so the module is expected to
// report only output 2 as on.
TEST_F(OutputsFixture, DoubleOutputFrames) {
  auto* d = Make<TNodRessKelBus_SV2DO>();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Enabled());
  d->SetBoolean(true);
  Set(d, kDoPropDO1Manual, 2);  // forced false whatever its input says
  Drive(d, kDoPropDO1In, 1);
  Drive(d, kDoPropDO2In, 1);
  Set(d, kDoPropDO1Def, 1);
  Cycle();
  EXPECT_FALSE(d->Output(0));
  EXPECT_TRUE(d->Output(1));
  EXPECT_EQ(d->ValueText().substr(0, 16), "DO1:OFF(Manual),");
  EXPECT_EQ(d->ValueText(), "DO1:OFF(Manual), DO2:ON");
  TFieldBusFrame frame;
  d->AppendRequest(frame);
  d->AppendOutputs(frame, true);
  d->AppendOutputs(frame, false);
  EXPECT_EQ(Hex(frame), "80 01 00 01 00 00");
  int32_t position = 1;
  d->DecodeOutputs(Reply({0x00, 0x00, 0x01, 0x00}), position);  // as they are
  EXPECT_EQ(position, 5);
  EXPECT_EQ(bus.Count(TFieldBusRefresh::kDigitalOutputs), 0);
  // The first decoding moved the position to 5, so it is set back to read the second reply from
  // its start.
  position = 1;
  d->DecodeOutputs(Reply({0x00, 0x00, 0xFE, 0x00}), position);  // DO2 differs
  EXPECT_EQ(bus.Count(TFieldBusRefresh::kDigitalOutputs), 1);
}

// DefAO 40 gives 66 and the forced-open output 00 FF. The pilot wire's default of 9 is limited to
// 5, the last mode, and its reduced mode goes out as 00 01.
TEST_F(OutputsFixture, AnalogOutputAndPilotWireFrames) {
  auto* av = Make<TNodRessKelBus_AV>();
  Set(av, kAvPropDefAO, 40);
  Set(av, kPidPropManual, kPidForcedOpen);
  Cycle();
  auto* fp = Make<TNodRessKelBus_FP>();
  fp->SetBoolean(true);
  Set(fp, kFpPropManual, kFpReduced);
  Set(fp, kFpPropDefValue, 9);
  Cycle();
  TFieldBusFrame frame;
  av->AppendRequest(frame);
  av->AppendOutput(frame);
  fp->AppendRequest(frame);
  fp->AppendMode(frame);
  EXPECT_EQ(Hex(frame), "66 00 FF 05 00 01");
  // The first two bytes match the analog output; the 03 differs from the mode 01, so only the
  // pilot wire raises the flag.
  const TFieldBusFrame reply = Reply({0x00, 0xFF, 0x00, 0x03});
  int32_t position = 1;
  av->DecodeOutput(reply, position);
  fp->DecodeMode(reply, position);
  EXPECT_EQ(position, 5);
  EXPECT_EQ(bus.Count(TFieldBusRefresh::kAnalogOutputs), 1);
  EXPECT_EQ(bus.raised.back().Point, fp);
}

// 50 % is 127.5 and gives 127, not 128; values outside 0 to 100 stop at 0 and 255.
TEST(PercentToByte, CutTowardZero) {
  EXPECT_EQ(PercentToByte(100), 255);
  EXPECT_EQ(PercentToByte(50), 127);
  EXPECT_EQ(PercentToByte(40), 102);
  EXPECT_EQ(PercentToByte(-5), 0);
  EXPECT_EQ(PercentToByte(150), 255);
}

}  // namespace
