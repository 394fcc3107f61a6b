// The sensors' byte and text layouts: type table, reply header, identities,
// the current sensors' answers, room answers, firmware lines and the hub's
// CPT lines, each against hand-made bytes.
#include "fieldbus/sensors/sensor_codec.h"
#include "fieldbus/sensors/sensor_test_float.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using sensors_test::Float;

// Takes ints so that values such as 0xFF can be listed without a cast; where char is signed, a
// braced list of char would refuse them as narrowing.
std::string Bytes(std::initializer_list<int> v) {
  std::string out;
  for (int b : v) out.push_back(char(b));
  return out;
}

// The expected rows are written out here instead of taken from the codec's table, so a row moved
// there shows up as a wrong code.
TEST(SensorCodec, TypeTableBothWays) {
  struct Row {
    uint8_t code;
    uint32_t key;
    int32_t id;
  };
  const Row rows[] = {{1, 0xFFFF4359, 147}, {2, 0xFFFF4357, 152}, {3, 0xFFFF4358, 150},
                      {4, 0xFFFF4356, 151}, {5, 0xFFFF4355, 153}, {6, 0xFFFF4561, 158},
                      {7, 0xFFFF4560, 159}};
  for (const Row& r : rows) {
    EXPECT_EQ(PelmoTypeOfKey(r.key), r.code);
    EXPECT_EQ(PelmoClassIDOfType(r.code), r.id);
    EXPECT_EQ(PelmoTypeOfClassID(r.id), r.code);
    EXPECT_NE(PelmoTypeLabelId(r.code), 0u);
  }
  // The room sensor 105 has no type code: a host cannot make it.
  EXPECT_EQ(PelmoTypeOfClassID(157), 0);
  EXPECT_EQ(PelmoTypeOfKey(0x12345678), 0);
  EXPECT_EQ(PelmoClassIDOfType(0), 0);
  EXPECT_EQ(PelmoClassIDOfType(8), 0);
}

TEST(SensorCodec, ReplyHeaderChecksTheSerialUnlessZero) {
  struct Case {
    uint32_t serial;
    bool check;
    int32_t expected;
    bool ok;
  };
  // In order: a match, a mismatch, a zero serial that passes against 99, and a mismatch with the
  // check off.
  const Case cases[] = {
      {1234, true, 1234, true}, {1234, true, 99, false}, {0, true, 99, true}, {1234, false, 99, true}};
  for (const Case& c : cases) {
    std::string buffer = PelmoReplyBytes(0x42, c.serial, "xy");
    uint8_t status = 0;
    EXPECT_EQ(PelmoReplyHeader(buffer, c.check, c.expected, status), c.ok) << c.serial;
    EXPECT_EQ(status, 2) << "low 4 bits only";
    // Holds for the refused case too: the header is cut whatever the check says.
    EXPECT_EQ(buffer, "xy");
  }
  std::string empty;
  uint8_t status = 9;
  EXPECT_FALSE(PelmoReplyHeader(empty, false, 0, status));
  // A short buffer is read as far as it goes.
  std::string short_one = Bytes({4, 9});
  // Two bytes hold no whole serial, so it reads as 0 and passes against 5.
  EXPECT_TRUE(PelmoReplyHeader(short_one, true, 5, status));
  EXPECT_TRUE(short_one.empty());
}

TEST(SensorCodec, IdentityOfFourOrTwentyFourBytes) {
  TPelmoIdentity id;
  ASSERT_TRUE(PelmoDecodeIdentity(Bytes({0x10, 0x27, 0, 0}), id));
  EXPECT_EQ(id.Serial, 10000u);
  EXPECT_EQ(PelmoTypeOfKey(id.TypeKey), 1) << "a 4-byte answer is a type-1 sensor";
  EXPECT_EQ(id.Version, 0u);
  TPelmoIdentity in{77, 0x0341, 0xFFFF4561};
  ASSERT_TRUE(PelmoDecodeIdentity(PelmoIdentityBytes(in), id));
  EXPECT_EQ(id.Serial, 77u);
  EXPECT_EQ(id.Version, 0x0341u);
  EXPECT_EQ(PelmoTypeOfKey(id.TypeKey), 6);
  for (size_t n : {0, 3, 5, 23, 25}) EXPECT_FALSE(PelmoDecodeIdentity(std::string(n, 'a'), id)) << n;
  EXPECT_EQ(PelmoVersionText(0x123A), "1.2.3 Alpha");
  EXPECT_EQ(PelmoVersionText(0x270B), "2.7.0 Beta");
  EXPECT_EQ(PelmoVersionText(0x3300), "3.3.0");
}

TEST(SensorCodec, FortyBitCountersAndNonFiniteSingles) {
  EXPECT_EQ(PelmoInt40(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0), -1);
  // A top byte of 0x7F leaves bit 39 clear, which gives the largest value, 2^39 - 1; 0x80 in the
  // next line gives the smallest.
  EXPECT_EQ(PelmoInt40(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 0), 549755813887);
  EXPECT_EQ(PelmoInt40(Bytes({0, 0, 0, 0, 0x80}), 0), -549755813888);
  EXPECT_EQ(PelmoInt40(Bytes({1, 2}), 0), 0) << "never read past the input";
  std::string round;
  PelmoPutInt40(round, -123456789);
  // The upper 24 bits were not stored; the sign in bit 39 restores them.
  EXPECT_EQ(PelmoInt40(round, 0), -123456789);
  EXPECT_EQ(PelmoFinite(Bytes({0, 0, 0x80, 0x7F}), 0), 0.0f);  // infinity
  EXPECT_EQ(PelmoFinite(Bytes({1, 0, 0xC0, 0xFF}), 0), 0.0f);  // not-a-number
  EXPECT_EQ(PelmoFinite(Float(230.5f), 0), 230.5f);
}

// One leading byte, 9 x 5 counter bytes and 19 x 4 value bytes make 122, and the quality byte 123.
// Counter i is 1000(i + 1), except for -1 at index 4 to exercise the sign, and value i is i + 0.5,
// so each number read back tells which slot it came from.
std::string MeasureAnswer(bool quality) {
  std::string p(1, '\0');
  for (int i = 0; i < 9; ++i) PelmoPutInt40(p, i == 4 ? -1 : 1000 * (i + 1));
  for (int i = 0; i < 19; ++i) p += Float(float(i) + 0.5f);
  if (quality) p.push_back(2);
  return p;
}

TEST(SensorCodec, MeasurementLengthFollowsTheFirmware) {
  TOvMeasure m;
  EXPECT_TRUE(OvDecodeMeasure(MeasureAnswer(true), 0x0270, m));
  EXPECT_EQ(m.Quality, 2);
  EXPECT_EQ(m.Counters[0], 1000);
  EXPECT_EQ(m.Counters[4], -1);
  EXPECT_EQ(m.Values[18], 18.5f);
  // Below 0x270 only 122 bytes are valid; the quality passed on is 0.
  EXPECT_FALSE(OvDecodeMeasure(MeasureAnswer(true), 0x0260, m));
  EXPECT_TRUE(OvDecodeMeasure(MeasureAnswer(false), 0x0260, m));
  EXPECT_EQ(m.Quality, 0);
  EXPECT_FALSE(OvDecodeMeasure(MeasureAnswer(false), 0x0270, m));
  // The stage nibble does not count: 0x026B is below 0x270.
  EXPECT_FALSE(OvDecodeMeasure(MeasureAnswer(true), 0x026B, m));
  EXPECT_EQ(OvMeasureRequest(0x0320), 5);
  EXPECT_EQ(OvMeasureRequest(0x033A), 0);
  TEnergyRecord r;
  ASSERT_TRUE(OvDecodeMeasure(MeasureAnswer(true), 0x0330, m));
  OvMakeRecord(m, 0x0120, r);
  EXPECT_EQ(r.Status, 0x0120);
  // The voltage of phase index 1 sits in slot 2, hence 2.5; the cosine of phase index 2 sits in
  // slot 17.
  EXPECT_DOUBLE_EQ(r.Phases[1].Voltage, 2.5);
  EXPECT_DOUBLE_EQ(r.Phases[2].CosPhi, 17.5);
  EXPECT_DOUBLE_EQ(r.Frequency, 18.5);
  EXPECT_DOUBLE_EQ(r.TotalCurrent, 1.5 + 3.5 + 5.5);
  // The active counters are slots 0, 3 and 6. The apparent powers below come from slots 8, 11 and
  // 14.
  EXPECT_DOUBLE_EQ(r.TotalEnergy[0], 1000 + 4000 + 7000);
  EXPECT_DOUBLE_EQ(r.TotalPower[2], 8.5 + 11.5 + 14.5);
}

TEST(SensorCodec, ConfigurationAndPresets) {
  TOvConfig c;
  c.Time = 0x01020304;
  c.SectorType = 0;
  c.PhaseCount = 3;
  c.ResetStats = true;
  c.Mode = 1;
  c.Range = 4;
  // The time appears low byte first, and the flags byte is 0x02 for the reset plus mode 1 shifted
  // to 0x04.
  EXPECT_EQ(OvConfigPayload(c), Bytes({4, 3, 2, 1, 0, 3, 0, 0, 0, 0, 0x06, 4}));
  std::string answer;
  // Seven words and the status make 7 x 4 + 2 = 30 bytes, so one more character must be refused.
  for (uint32_t i = 1; i <= 7; ++i) PelmoPutU32(answer, i * 10);
  PelmoPutU16(answer, 0x0321);
  TOvIndicators ind;
  ASSERT_TRUE(OvDecodeConfig(answer, ind));
  EXPECT_EQ(ind.Values[6], 70u);
  EXPECT_EQ(ind.PhaseStatus, 0x0321);
  EXPECT_FALSE(OvDecodeConfig(answer + "x", ind));
  // Neighbouring entries differ by 6 within a phase; entry 4 starts phase 2 at 0xE401.
  const uint16_t registers[] = {0xE400, 0xE406, 0xE40C, 0xE401, 0xE407, 0xE40D, 0xE402, 0xE408, 0xE40E};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(OvPresetRegister(k), registers[k - 1]) << k;
  // 12345.9 loses its fraction, and 12345 is 0x3039, stored as 39 30.
  EXPECT_EQ(OvPresetPayload(2, 12345.9), Bytes({0x06, 0xE4, 0x39, 0x30, 0, 0, 0}));
  // Truncation gives -1; rounding down would give -2 and a first value byte of FE.
  EXPECT_EQ(OvPresetPayload(1, -1.5), Bytes({0x00, 0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SensorCodec, RoomAnswersByModel) {
  TRoomAnswer a;
  ASSERT_TRUE(RoomDecodeAnswer(105, Bytes({6, 2}) + Float(21.5f), a));
  EXPECT_EQ(a.Format, 2);
  EXPECT_EQ(a.Temp, 21.5f);
  ASSERT_TRUE(RoomDecodeAnswer(106, Bytes({7, 2, 0xF7}) + Float(19.0f), a));
  EXPECT_EQ(a.Shift, 7) << "bits 0-2 only";
  ASSERT_TRUE(RoomDecodeAnswer(107, Bytes({8, 3, 1, 4}) + Float(18.0f), a));
  EXPECT_EQ(a.Format, 3);
  EXPECT_EQ(a.Fan, 4);
  // Six bytes where 106 needs 7, then a model without a layout.
  EXPECT_FALSE(RoomDecodeAnswer(106, Bytes({6, 2}) + Float(21.5f), a));
  EXPECT_FALSE(RoomDecodeAnswer(100, Bytes({6, 2}) + Float(21.5f), a));
  // 5 is clamped to 2 and sent as 4, beside mark 1 in bit 4. The fan's 7 becomes 3 and, with its
  // offset of 1, gives the same byte.
  EXPECT_EQ(RoomShiftByte(5, 1, false), 0x14);
  EXPECT_EQ(RoomShiftByte(-9, 1, true), 0x90);
  EXPECT_EQ(RoomFanByte(7, 1, false), 0x14);
  EXPECT_EQ(RoomFanByte(-3, 1, true), 0x90);
}

TEST(SensorCodec, FirmwareLines) {
  // One line of each kind: ended by CR LF, ended by LF alone, empty, and last without a line feed.
  const std::string image = ";OV_first\r\nsecond\n\nlast";
  size_t at = 0;
  std::string line;
  ASSERT_TRUE(FirmwareNextLine(image, at, line));
  EXPECT_EQ(line, ";OV_first");
  ASSERT_TRUE(FirmwareNextLine(image, at, line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(FirmwareNextLine(image, at, line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(FirmwareNextLine(image, at, line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(FirmwareNextLine(image, at, line));
  EXPECT_TRUE(FirmwareLineOpens(";pelmo100 x", ";PELMO100"));
  EXPECT_FALSE(FirmwareLineOpens(";PELMO", ";PELMO100"));
  uint32_t v = 0;
  // 4 + 28 characters come before the digits, so they start at character 33, counted from 1.
  const std::string first = ";OV_" + std::string(28, '.') + "0341rest";
  EXPECT_TRUE(FirmwareHexField(first, 33, 4, v));
  EXPECT_EQ(v, 0x0341u);
  EXPECT_FALSE(FirmwareHexField(";OV_", 33, 4, v));
  EXPECT_FALSE(FirmwareHexField(";OV_" + std::string(28, '.') + "03G1", 33, 4, v));
  EXPECT_TRUE(FirmwareImageSound(image));
  EXPECT_FALSE(FirmwareImageSound(std::string(256, 'a')));
  // The length is given because the constructor from a plain literal would stop at the zero byte.
  EXPECT_FALSE(FirmwareImageSound(std::string("a\0b", 3)));
  EXPECT_FALSE(FirmwareImageSound(""));
}

TEST(SensorCodec, HubRequestLines) {
  EXPECT_EQ(HubRequestLine(2, 0x00020001, 4, Bytes({0x05})), "CPT! 2 00001-00002 4 05\r");
  // An empty payload still leaves the space after the command digit.
  EXPECT_EQ(HubRequestLine(0, -1, 0, {}), "CPT! 0 65535-65535 0 \r");
  EXPECT_EQ(HubRequestLine(1, 7, 13, Bytes({0x00, 0xE4})), "CPT! 1 00007-00000 D 00E4\r");
  EXPECT_EQ(HubRequestLine(3, 7, 5, ";OV_text"), "CPT! 3 00007-00000 5 ;OV_text\r");
}

TEST(SensorCodec, HubAnswerLines) {
  struct Case {
    const char* line;
    uint8_t channel;
    bool ok;
    std::string reply;
  };
  const Case cases[] = {
      {"CPT= 2 00001-00002 4 0102\r", 2, true, PelmoReplyBytes(4, 0x00020001, Bytes({1, 2}))},
      {"cpt= 2 2000000000 0 \r\n", 2, true, PelmoReplyBytes(0, 2000000000, "")},
      {"\nCPT=  1   00007-00000  F  00", 1, true, PelmoReplyBytes(15, 7, Bytes({0}))},
      {"CPT= 3 00001-00002 4 0102", 2, false, ""},   // another channel
      {"CPX= 2 00001-00002 4 0102", 2, false, ""},   // not an answer
      {"CPT= 2 00001-00002 100 01", 2, false, ""},   // status above FF
      {"CPT= 2 00001-00002 4 010", 2, false, ""},    // half a byte
      {"CPT= 2 00001-00002 4 0G", 2, false, ""},     // not hexadecimal
      {"CPT= 2", 2, false, ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so a refused line passes only if the codec empties it.
    std::string reply = "stale";
    EXPECT_EQ(HubAnswerToReply(c.line, c.channel, reply), c.ok) << c.line;
    EXPECT_EQ(reply, c.reply) << c.line;
  }
  // A payload of 251 bytes passes, 252 is outside the format.
  std::string reply;
  // 502 digits are 251 bytes. With the serial these make 255, the most the reply's length byte can
  // count.
  EXPECT_TRUE(HubAnswerToReply("CPT= 1 1 4 " + std::string(502, 'A'), 1, reply));
  EXPECT_FALSE(HubAnswerToReply("CPT= 1 1 4 " + std::string(504, 'A'), 1, reply));
  EXPECT_TRUE(reply.empty());
}

}  // namespace
