// The module table, the sub-frame and envelope, and the firmware file
// readers, with the figures of the module documentation.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/tavel/tavel_firmware.h"
#include "fieldbus/tavel/tavel_subframe.h"
#include "fieldbus/tavel/tavel_table.h"
#include "fieldbus/tavel/tavel_test_bytes.h"

namespace {

using tavel_test::Bytes;

// A KelBUS body: command, length, VID.
std::string Header(uint8_t command) {
  // The result is six bytes long, which is why the tests below read what was added from position 6
  // on.
  std::string frame;
  KelBusFrame(command, 0x11223344, {}, frame);  // no byte that escapes
  return frame;
}

// Builds one Intel HEX data record: count, address high byte first, type 0, data and check sum.
// The check sum brings the sum of all bytes to 0 modulo 256: one byte 0x41 at address 0 sums to
// 0x42, so the line is :0100000041BE.
std::string HexRecord(uint16_t address, const std::string& data) {
  std::string bytes = Bytes({static_cast<int>(data.size()), address >> 8, address & 0xFF, 0});
  bytes += data;
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  // The outer mask covers a sum whose low byte is 0, where 0x100 must become 0.
  bytes.push_back(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
  std::string line = ":";
  for (char c : bytes) {
    char pair[3];
    // Without the cast a byte from 0x80 up could be sign-extended and print as eight digits.
    std::snprintf(pair, sizeof pair, "%02X", static_cast<uint8_t>(c));
    line += pair;
  }
  return line;
}

TEST(TavelTable, RowsCarriersVersionsAndConfig) {
  EXPECT_EQ(TavelModuleClassId(4), 193);
  EXPECT_EQ(TavelModuleCategory(2), kTavelCategoryPower);
  EXPECT_EQ(TavelModuleCategory(7), kTavelCategorySecondaryPower);
  // A type code without a class gives 0, and class 0 gives type code 0 back.
  EXPECT_EQ(TavelModuleClassId(29), 0);
  EXPECT_EQ(TavelTypeCodeOfClass(212), 20);
  EXPECT_EQ(TavelTypeCodeOfClass(0), 0);
  EXPECT_EQ(TavelCategoryOfClass(218), kTavelCategoryIO);

  EXPECT_EQ(TavelCarrierName(3), "TAVEL303 Marlo-DIN UC");
  EXPECT_EQ(TavelCarrierPlaces(6), 1);
  EXPECT_EQ(TavelCarrierPlaces(2), 9);
  // Carriers past 8 are unknown, never taken for another board.
  EXPECT_FALSE(TavelCarrierKnown(9));
  EXPECT_EQ(TavelCarrierName(9), "???");
  EXPECT_EQ(TavelCarrierPlaces(9), 9);

  // The three low hex digits are the version numbers, and a top digit of A or B adds Alpha or
  // Beta.
  EXPECT_EQ(TavelVersionText(0x0123), "v1.2.3");
  EXPECT_EQ(TavelVersionText(0xB210), "v2.1.0 Beta");
  EXPECT_EQ(TavelVersionText(0xA500), "v5.0.0 Alpha");

  EXPECT_TRUE(TavelModulesCompatible(6, 25));
  EXPECT_TRUE(TavelModulesCompatible(26, 9));
  EXPECT_FALSE(TavelModulesCompatible(6, 26));
  EXPECT_FALSE(TavelModulesCompatible(4, 4));
  EXPECT_TRUE(TavelMBusPair(24, 21));

  EXPECT_EQ(TavelModuleIdText(9), "TAVEL2AI2AO  ");
  // The name has 11 characters and is padded with two spaces to 13; a module without such a name
  // gives an empty text.
  EXPECT_EQ(TavelModuleIdText(9).size(), 13u);
  EXPECT_EQ(TavelModuleIdText(4), "");

  // Ten bytes become twenty hex digits, so 0x14 reads 14. Going back, a short text leaves the
  // remaining places 0, and a pair that is not hex gives 0 without shifting the pairs after it.
  const TTavelConfig stack = {4, 5, 9, 0x14, 0, 0, 0, 0, 0, 2};
  EXPECT_EQ(TavelConfigText(stack), "04050914000000000002");
  EXPECT_EQ(TavelConfigFromText("04050914000000000002"), stack);
  const TTavelConfig only_first = {4};
  EXPECT_EQ(TavelConfigFromText("04"), only_first);
  EXPECT_EQ(TavelConfigFromText("0G05"), (TTavelConfig{0, 5}));
}

TEST(TavelSubFrame, CheckSumIdentificationAndItsExceptions) {
  std::string sub = Bytes({3, 8, 0x10});
  TavelAppendCheckSum(sub);
  ASSERT_EQ(sub.size(), 5u);
  EXPECT_EQ(sub[0], 5);
  // The check sum is stored low byte first.
  EXPECT_EQ(static_cast<uint16_t>(static_cast<uint8_t>(sub[3]) | static_cast<uint8_t>(sub[4]) << 8),
            TavelCheckSum(Bytes({3, 8, 0x10})))
      << "a request's check covers its bytes with byte 0 still N";
  // A reply's check covers it with byte 0 already the full length, so the
  // CRC over the whole reply is 0.
  std::string reply = Bytes({5, 0, 2});
  const uint16_t crc = TavelCheckSum(reply);
  reply += Bytes({crc & 0xFF, crc >> 8});
  EXPECT_TRUE(TavelCheckSumGood(reply));
  reply[2] ^= 1;
  EXPECT_FALSE(TavelCheckSumGood(reply));

  // An empty request stays empty with the check sum on (never [2][0]).
  std::string empty = Bytes({0});
  TavelAppendCheckSum(empty);
  EXPECT_EQ(empty, Bytes({0}));

  TTavelIdentification id;
  // Version and VID come low byte first: 10 02 is 0x0210, and 01 02 03 04 is 0x04030201.
  EXPECT_TRUE(TavelReadIdentification(Bytes({9, 5, 22, 0x10, 0x02, 1, 2, 3, 4}), id));
  EXPECT_EQ(id.Version, 0x0210);
  EXPECT_EQ(id.VID, 0x04030201u);
  EXPECT_FALSE(id.UsesCheckSum()) << "DALI up to x210 has no check sum";
  id.Version = 0x0211;
  EXPECT_TRUE(id.UsesCheckSum());
  // The same version 0x0210 has a check sum on type 4, so the exception belongs to type 22.
  id.TypeCode = 4;
  id.Version = 0x0210;
  EXPECT_TRUE(id.UsesCheckSum());
  EXPECT_FALSE(id.AcceptsUpdate());
  id.Version = 0xA500;
  EXPECT_TRUE(id.AcceptsUpdate());

  const TTavelIdentification before = id;
  EXPECT_FALSE(TavelReadIdentification(Bytes({9, 0, 4, 0, 0, 0, 0, 0, 0}), id));
  EXPECT_FALSE(TavelReadIdentification(Bytes({8, 1, 4, 0, 0, 0, 0, 0}), id));
  // A refused identification must leave the VID read earlier in place.
  EXPECT_EQ(id.VID, before.VID);
  EXPECT_EQ(TavelIdentifyRequest(0x04030201), Bytes({6, 13, 1, 2, 3, 4}));
}

TEST(TavelEnvelope, BudgetCountsEscapedBytesAndNeverGoesNegative) {
  std::string frame = Header(16);
  frame.append(Bytes({0, 3, 8, 6}));
  ASSERT_EQ(frame.size(), 10u);
  // Command 16 and the own entry's 3 escape on the line: 12 bytes, b = 234,
  // budget 234 - 78.
  EXPECT_EQ(TavelFrameBudget(frame), 156u);
  // The same count of bytes that escape leaves less room.
  std::string escaping = Header(16);
  escaping.append(Bytes({0x02, 0x03, 0x10, 0x02}));
  EXPECT_LT(TavelFrameBudget(escaping), 156u);

  struct Case {
    size_t count;
    size_t budget;
  } cases[] = {{245, 0}, {246, 0}, {250, 0}, {243, 2}, {244, 1}};  // + 1 for the command
  for (const Case& c : cases) {
    std::string f = Header(16);
    f.resize(c.count, 'x');
    EXPECT_EQ(TavelFrameBudget(f), c.budget) << c.count;
  }
}

TEST(TavelEnvelope, SubFramesGoInWhileTheFrameHoldsThem) {
  std::string frame = Header(16);
  EXPECT_TRUE(TavelAppendSubFrame(frame, 3, Bytes({3, 8, 1})));
  // The place number goes ahead of the sub-frame, so three bytes take four in the frame.
  EXPECT_EQ(frame.substr(6), Bytes({3, 3, 8, 1}));
  // An empty sub-frame counts as a success but adds nothing, not even its place number: 6 + 4
  // bytes remain 10.
  EXPECT_TRUE(TavelAppendSubFrame(frame, 4, Bytes({0})));  // nothing to say
  EXPECT_EQ(frame.size(), 10u);

  std::string full = Header(16);
  full.resize(240, 'x');
  // The replace call writes the length 6 into byte 0. The 240 bytes are 241 on the line and 248
  // with this entry; the next needs six more, as its 2 and 3 both double, and 254 is past the
  // limit of 253.
  EXPECT_TRUE(TavelAppendSubFrame(full, 1, std::string(6, 'y').replace(0, 1, 1, 6)));
  EXPECT_FALSE(TavelAppendSubFrame(full, 2, Bytes({3, 8, 0})));

  // Escaping: 0x10 bytes double on the line, so fewer of them fit.
  std::string escaped = Header(16);
  std::string sub(120, 0x10);
  // Byte 0 must hold the length, 120, which does not escape; the other 119 bytes do. One such
  // entry brings the frame to 7 + 1 + 1 + 238 = 247 bytes on the line.
  sub[0] = 120;
  EXPECT_TRUE(TavelAppendSubFrame(escaped, 1, sub));
  EXPECT_FALSE(TavelAppendSubFrame(escaped, 2, sub)) << "would pass 253 once escaped";
  EXPECT_TRUE(KelBusBodyFits(escaped));
}

TEST(TavelEnvelope, ReplyWalkStopsAtWhatRunsPastTheEnd) {
  std::string frame = Header(16 | 0x40);
  frame += Bytes({0, 6, 0, 1, 0x68, 120, 50});  // own status
  frame += Bytes({1, 9, 1, 4, 0x23, 0x01, 1, 0, 0, 0});
  frame += Bytes({2, 1});           // a sub-frame shorter than 2 is passed over
  frame += Bytes({3, 40, 0, 5});    // runs past the end
  std::vector<std::pair<int, size_t>> seen;
  TavelWalkReply(frame, 6, frame.size(),
                 [&](uint8_t place, std::string_view sub) { seen.emplace_back(place, sub.size()); });
  // Only places 0 and 1 are reported. The sizes include the length byte but not the place number
  // before it.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<int, size_t>{0, 6}));
  EXPECT_EQ(seen[1], (std::pair<int, size_t>{1, 9}));
}

TEST(TavelFirmware, BlocksOfSixtyWithTheirCounter) {
  std::string image = "TAVEL2AI2AO  ";
  image.resize(125, 'z');
  size_t position = 0;
  uint8_t counter = 0;
  std::string sub;
  std::vector<size_t> sizes;
  std::vector<int> counters;
  // Each call moves position and counter on, and the loop ends when the image is used up: 125
  // bytes give 60, 60 and 5.
  while (TavelNextBlock(image, position, counter, 200, sub)) {
    // Byte 0 counts the length, the command 0x88 and the counter as well as the data, hence the 3
    // taken off.
    sizes.push_back(static_cast<uint8_t>(sub[0]) - 3u);
    counters.push_back(static_cast<uint8_t>(sub[2]));
    EXPECT_EQ(static_cast<uint8_t>(sub[1]), 0x88);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{60, 60, 5}));
  EXPECT_EQ(counters, (std::vector<int>{0, 1, 2}));

  // The 257th block carries counter 0 again.
  std::string big(257 * 60, 'q');
  position = 0;
  counter = 0;
  for (int i = 0; i < 257; ++i) ASSERT_TRUE(TavelNextBlock(big, position, counter, 200, sub));
  EXPECT_EQ(static_cast<uint8_t>(sub[2]), 0);

  // A budget of 63 sends no 60-byte block; 64 does.
  position = 0;
  // A block of 60 makes a sub-frame of 63 bytes, and its place number in the frame brings it to
  // 64.
  EXPECT_FALSE(TavelNextBlock(image, position, counter, 63, sub));
  // A refused call must not move the position, or the block would be lost instead of sent later.
  EXPECT_EQ(position, 0u);
  EXPECT_TRUE(TavelNextBlock(image, position, counter, 64, sub));

  // The image starts with the module's name, padding included; an empty name must match no image.
  EXPECT_TRUE(TavelImageMatches(image, "TAVEL2AI2AO  "));
  EXPECT_FALSE(TavelImageMatches(image, "TAVEL4AI     "));
  EXPECT_FALSE(TavelImageMatches(image, ""));
}

TEST(TavelFirmware, HexFilesAreCheckedWholeBeforeAnyLineGoesOut) {
  // The first line holds file name and version, then come the records and the end record. Both
  // kinds of line ending are mixed on purpose, as either must be accepted.
  const std::string good = ":TAVEL507.HEX|21\r\n" + HexRecord(0, std::string(16, 'a')) + "\r\n" +
                           HexRecord(16, std::string(16, 'b')) + "\n:00000001FF\n";
  TTavelHexHeader header;
  size_t body = 0;
  EXPECT_EQ(TavelCheckHexFile(good, header, body), kTavelFwNone);
  EXPECT_EQ(header.FileName, ":TAVEL507.HEX");
  // The version digits are read as hex, so 21 gives 0x21.
  EXPECT_EQ(header.Version, 0x21);
  EXPECT_EQ(good.substr(body, 1), ":");

  struct Case {
    const char* what;
    std::string file;
  } bad[] = {
      {"check sum", ":TAVEL507.HEX|22\n:0100000041BF\n"},
      {"length", ":TAVEL507.HEX|22\n:02000000410000\n"},
      {"not hex", ":TAVEL507.HEX|22\n:01000000G1BE\n"},
      {"no colon", ":TAVEL507.HEX|22\n0100000041BE\n"},
      {"no record", ":TAVEL507.HEX|22\n"},
      {"line too long", ":TAVEL507.HEX|22\n" + HexRecord(0, std::string(120, 'x')) + "\n"},
  };
  // The long line has a correct check sum: 120 data bytes make 1 + 2 * 125 = 251 characters, so
  // its length alone must get it refused.
  for (const Case& c : bad) {
    EXPECT_EQ(TavelCheckHexFile(c.file, header, body), kTavelFwBadFormat) << c.what;
  }
  // The counterpart to the check sum case: the same record ending in BE instead of BF is accepted.
  EXPECT_EQ(TavelCheckHexFile(":TAVEL507.HEX|22\n:0100000041BE\n", header, body), kTavelFwNone);
}

TEST(TavelFirmware, LinesGoWholeAndTheOneThatDoesNotFitWaits) {
  std::string file = ":TAVEL507.HEX|22\n";
  std::vector<std::string> lines;
  for (int i = 0; i < 9; ++i) {
    // Each line has its own letter and address, so a lost, repeated or swapped line would show in
    // the comparison.
    lines.push_back(HexRecord(static_cast<uint16_t>(i * 32), std::string(32, 'a' + i)));
    file += lines.back() + "\n";
  }
  TTavelHexHeader header;
  size_t position = 0;
  ASSERT_EQ(TavelCheckHexFile(file, header, position), kTavelFwNone);
  std::string sent;
  int frames = 0;
  bool done = false;
  while (!done) {
    std::string frame = Header(31);
    // The position carries over from one frame to the next, and the call returns true with the
    // frame that takes the last line.
    done = TavelPackHexLines(file, position, frame);
    ASSERT_TRUE(KelBusBodyFits(frame));
    // A frame without any line would mean no progress and an endless loop, so the test stops
    // there.
    ASSERT_GT(frame.size(), 6u);
    sent += frame.substr(6);
    ++frames;
  }
  std::string expected;
  for (const std::string& l : lines) expected += l + "\n";
  EXPECT_EQ(sent, expected) << "every line once, none cut";
  // A line is 75 characters plus its line feed. Three make 228 and fit after the six header bytes,
  // a fourth does not, so nine lines need three frames.
  EXPECT_EQ(frames, 3);
}

}  // namespace
