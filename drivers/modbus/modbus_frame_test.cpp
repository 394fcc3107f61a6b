/*
 * Checks frame building, frame finding, RTU length, reply parsing and quantity limits against
 * frames written out byte by byte. Expected bytes are kept as hexadecimal text: one helper turns
 * such text into bytes, another turns a built buffer back into text, so a mismatch prints
 * readably. Receiving is tested by appending chunks to a single buffer and reading it until the
 * reader has to wait, with the frames, transactions and drop reasons logged for comparison. The
 * tests share no state and can run in any order.
 */
#include "drivers/modbus/modbus_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"

namespace {

// Spaces may stand between pairs but not inside one, and a lone last digit is ignored. There is no
// check for other characters, so the literals must be well formed.
std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  // Setting bit 0x20 folds upper case to lower: 'C' becomes 'c', which gives 2 + 10 = 12, so "C5"
  // is read as 12 << 4 | 5 = 0xC5.
  auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(uint8_t(value(text[i]) << 4 | value(text[i + 1])));
    i += 2;
  }
  return out;
}

// The layout must match the expected literals exactly: upper case, one space between pairs and
// none at the end. An empty buffer gives an empty string, which equals the expectation of a case
// where nothing is sent.
std::string HexOf(const TBuffer& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint32_t i = 0; i < b.Count(); ++i) {
    if (i > 0) s += ' ';
    s += digits[b.Data()[i] >> 4];
    s += digits[b.Data()[i] & 15];
  }
  return s;
}

// Unit 1 and transaction 0x1234 are fixed, which is why expected TCP frames start with 12 34 and
// carry 01 after the length. State 1 asks for a normal frame; states 2..5 ask a slave for
// exceptions 1..4, so state 3 gives 83 02.
TModbusExchange Record(uint8_t state, uint8_t function, uint16_t address, uint16_t quantity,
                       std::vector<uint8_t> data = {}) {
  TModbusExchange r;
  r.State = state;
  r.Function = function;
  r.Address = address;
  r.Quantity = quantity;
  r.Data = std::move(data);
  r.Unit = 1;
  r.Transaction = 0x1234;
  return r;
}

TEST(ModbusFrame, BuildsEachFramingAndRole) {
  struct Case {
    const char* name;
    TModbusExchange record;
    TModbusFraming framing;
    bool master;
    const char* expect;  // empty: nothing is sent
  };
  // The TCP length counts the unit and the PDU. For the float write that is unit 1, function 1,
  // address 2, quantity 2, byte count 1 and data 4, together 11 or 00 0B.
  const Case cases[] = {
      // The published example: read 10 holding registers from 0, CRC C5 CD.
      {"rtu read", Record(1, 3, 0, 10), TModbusFraming::kRtu, true, "01 03 00 00 00 0A C5 CD"},
      {"tcp read", Record(1, 3, 0x6B, 3), TModbusFraming::kTcp, true,
       "12 34 00 00 00 06 01 03 00 6B 00 03"},
      // ASCII: the LRC is the two's complement of the byte sum (01+03+01 -> FB).
      {"ascii read", Record(1, 3, 0, 1), TModbusFraming::kAscii, true, ""},
      {"single coil", Record(1, 5, 0x13, 1, {0xFF, 0}), TModbusFraming::kTcp, true,
       "12 34 00 00 00 06 01 05 00 13 FF 00"},
      {"float write", Record(1, 16, 0x10, 2, {0x3F, 0xC0, 0, 0}), TModbusFraming::kTcp, true,
       "12 34 00 00 00 0B 01 10 00 10 00 02 04 3F C0 00 00"},
      {"slave read reply", Record(1, 3, 0, 2, {0x3F, 0xC0, 0, 0}), TModbusFraming::kTcp, false,
       "12 34 00 00 00 07 01 03 04 3F C0 00 00"},
      {"slave write reply", Record(1, 16, 0x10, 2, {1, 2, 3, 4}), TModbusFraming::kTcp, false,
       "12 34 00 00 00 06 01 10 00 10 00 02"},
      {"exception 2", Record(3, 3, 0, 1), TModbusFraming::kTcp, false,
       "12 34 00 00 00 03 01 83 02"},
      {"exception 4 rtu", Record(5, 1, 0, 1), TModbusFraming::kRtu, false, "01 81 04 41 93"},
      {"function 7", Record(1, 7, 0, 1), TModbusFraming::kTcp, true, ""},
      {"state 0", Record(0, 3, 0, 1), TModbusFraming::kTcp, true, ""},
  };
  for (const Case& c : cases) {
    TBuffer out;
    const bool built = BuildModbusFrame(c.record, c.framing, c.master, out);
    // The ASCII case leaves its expected text empty although a frame is built, so it has to be
    // compared here, before the check below would read the empty text as "nothing is sent".
    if (c.framing == TModbusFraming::kAscii) {
      EXPECT_TRUE(built) << c.name;
      EXPECT_EQ(out.View(), ":010300000001FB\r\n") << c.name;
      continue;
    }
    EXPECT_EQ(built, std::string(c.expect).size() > 0) << c.name;
    // This also runs for the cases that send nothing, and so proves that a refused record leaves
    // the buffer empty.
    EXPECT_EQ(HexOf(out), c.expect) << c.name;
  }
}

// Feeds chunks one after the other into one receive buffer and collects
// what the reader makes of it.
struct TScanLog {
  std::vector<std::vector<uint8_t>> frames;
  // Runs in step with frames: entry i is the transaction of frame i. A drop adds to reasons only.
  std::vector<uint16_t> transactions;
  std::vector<std::string> reasons;
};

// With text set, chunks are appended as they stand, for ASCII framing; otherwise they are
// hexadecimal and decoded first. The buffer outlives each chunk, so a frame may begin in one and
// end in another.
TScanLog Scan(const std::vector<std::string>& chunks, TModbusFraming framing, bool master,
              bool text = false) {
  TScanLog log;
  TBuffer rx;
  for (const std::string& chunk : chunks) {
    if (text) {
      rx.AppendStr(chunk);
    } else {
      const std::vector<uint8_t> bytes = Hex(chunk);
      rx.AppendBytes(bytes.data(), uint32_t(bytes.size()));
    }
    // One chunk may hold several frames, so reading goes on until the reader waits or the buffer
    // is empty. The loop relies on a frame or a drop taking bytes out; a result that left them in
    // place would repeat forever.
    for (;;) {
      TModbusFrame frame;
      std::string reason;
      const TModbusScan scan = FindModbusFrame(rx, framing, master, frame, reason);
      if (scan == TModbusScan::kWait) break;
      if (scan == TModbusScan::kFrame) {
        log.frames.push_back(frame.Bytes);
        log.transactions.push_back(frame.Transaction);
      } else {
        // Keeps the fault's name with its trailing space and cuts the detail after it, so tests do
        // not depend on that wording. A reason without a space is logged as empty, because npos +
        // 1 wraps to 0.
        log.reasons.push_back(reason.substr(0, reason.find(' ') + 1));
      }
      if (rx.Count() == 0) break;
    }
  }
  return log;
}

TEST(ModbusFrame, TcpFramesAreReassembledByTheirLength) {
  const std::string a = "00 01 00 00 00 06 01 03 00 00 00 01";
  const std::string b = "00 02 00 00 00 06 01 03 00 05 00 02";
  // One and a half frames, then the rest: both frames, in order.
  TScanLog log = Scan({a + " 00 02 00 00 00", "06 01 03 00 05 00 02"}, TModbusFraming::kTcp, false);
  // The first chunk ends five bytes into the second header, before the low byte of its length, so
  // the reader has to wait there without losing those bytes.
  ASSERT_EQ(log.frames.size(), 2u);
  EXPECT_EQ(log.frames[0], Hex("01 03 00 00 00 01"));
  EXPECT_EQ(log.frames[1], Hex("01 03 00 05 00 02"));
  EXPECT_EQ(log.transactions, (std::vector<uint16_t>{1, 2}));
  EXPECT_TRUE(log.reasons.empty());
  // A frame split in three segments, and two frames in one segment.
  log = Scan({"00 01 00", "00 00 06 01 03", "00 00 00 01"}, TModbusFraming::kTcp, false);
  // The segments hold 3, 5 and 4 bytes: the first ends inside the 7-byte header, the second
  // completes it, and only the third completes the 12-byte frame.
  EXPECT_EQ(log.frames.size(), 1u);
  log = Scan({a + " " + b}, TModbusFraming::kTcp, false);
  EXPECT_EQ(log.frames.size(), 2u);
  // Headers that can never be right drop everything received.
  log = Scan({"00 01 00 01 00 06 01 03 00 00 00 01"}, TModbusFraming::kTcp, false);
  EXPECT_EQ(log.reasons, (std::vector<std::string>{"#Protocol# "}));
  // The length field 01 00 is 256, above the limit of 254.
  log = Scan({"00 01 00 00 01 00 01 03 00 00 00 01"}, TModbusFraming::kTcp, false);
  EXPECT_EQ(log.reasons, (std::vector<std::string>{"#Length# "}));
  EXPECT_TRUE(log.frames.empty());
}

TEST(ModbusFrame, RtuFramesAreCheckedByTheirCrc) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    bool master;
    size_t frames;
    const char* reason;
  };
  const Case cases[] = {
      {"request", {"01 03 00 00 00 0A C5 CD"}, false, 1, ""},
      {"request in two chunks", {"01 03 00 00", "00 0A C5 CD"}, false, 1, ""},
      {"wrong crc", {"01 03 00 00 00 0A C5 CE"}, false, 0, "#CRC# "},
      {"stray byte after it", {"01 03 00 00 00 0A C5 CD 55"}, false, 0, "#CRC# "},
      // A zero byte keeps the CRC of the whole chunk at 0: still dropped.
      {"stray zero after it", {"01 03 00 00 00 0A C5 CD 00"}, false, 0, "#CRC# "},
      {"exception reply", {"01 83 02 C0 F1"}, true, 1, ""},
      // Function 0 gets no pass: its CRC is checked like any other.
      {"function 0 bad crc", {"01 00 12 34"}, true, 0, "#CRC# "},
      {"unknown slave function", {"01 07 00 00 00 00 00 00"}, false, 0, "#Unknown# "},
  };
  for (const Case& c : cases) {
    const TScanLog log = Scan(c.chunks, TModbusFraming::kRtu, c.master);
    EXPECT_EQ(log.frames.size(), c.frames) << c.name;
    if (*c.reason != 0) {
      // Exactly one reason is expected, so a bad chunk must not be reported once per byte. The
      // assertion also guards the access to the first entry below.
      ASSERT_EQ(log.reasons.size(), 1u) << c.name;
      EXPECT_EQ(log.reasons[0], c.reason) << c.name;
    } else {
      EXPECT_TRUE(log.reasons.empty()) << c.name;
    }
  }
  // A read reply's length comes from its byte count.
  TBuffer reply;
  const std::vector<uint8_t> r = Hex("01 03 04 3F C0 00 00");
  reply.AppendBytes(r.data(), uint32_t(r.size()));
  reply.AppendCrc16(false);
  const std::vector<uint8_t> bytes(reply.Data(), reply.Data() + reply.Count());
  // Unit, function and byte count make 3 bytes, the count announces 4 more and the CRC adds 2,
  // hence 9.
  EXPECT_EQ(ModbusRtuExpectedLength(bytes, true), 9u);
}

TEST(ModbusFrame, AsciiFramesRunFromColonToCr) {
  // The frame is found behind two bytes of noise and across a chunk border.
  TScanLog log = Scan({"xx:0103000000", "01FB\r\n"}, TModbusFraming::kAscii, false, true);
  ASSERT_EQ(log.frames.size(), 1u);
  EXPECT_EQ(log.frames[0], Hex("01 03 00 00 00 01"));
  log = Scan({":010300000001FC\r\n"}, TModbusFraming::kAscii, false, true);
  EXPECT_TRUE(log.frames.empty());
  // A wrong LRC is reported under the same name as a wrong CRC. The bytes add up to 5, so the
  // right LRC is FB, not FC.
  EXPECT_EQ(log.reasons, (std::vector<std::string>{"#CRC# "}));
  // Two frames back to back.
  log = Scan({":010300000001FB\r\n:010300000001FB\r\n"}, TModbusFraming::kAscii, false, true);
  // The line feed after the first CR must not hide the colon of the second frame.
  EXPECT_EQ(log.frames.size(), 2u);
}

TEST(ModbusFrame, RepliesAreTakenOnlyForThePendingRequest) {
  struct Case {
    const char* name;
    const char* frame;
    uint8_t function;
    uint16_t quantity;
    TModbusReply expect;
    uint8_t code;
  };
  // Two registers need a byte count of 4, and ten coils need 2 bytes. Exceptions 1..4 give the
  // exception number plus one, so 4 gives 5, while 11 falls under the common code 7.
  const Case cases[] = {
      {"read", "01 03 04 3F C0 00 00", 3, 2, TModbusReply::kDone, 0},
      {"count not matching the quantity", "01 03 02 3F C0", 3, 2, TModbusReply::kIgnored, 0},
      {"short after its count", "01 03 04 3F C0", 3, 2, TModbusReply::kIgnored, 0},
      {"other function", "01 04 04 3F C0 00 00", 3, 2, TModbusReply::kRejected, 0},
      {"coils", "01 01 02 05 01", 1, 10, TModbusReply::kDone, 0},
      {"write ack", "01 10 00 10 00 02", 16, 2, TModbusReply::kDone, 1},
      {"exception 1", "01 83 01", 3, 2, TModbusReply::kDone, 2},
      {"exception 4", "01 83 04", 3, 2, TModbusReply::kDone, 5},
      {"exception 11", "01 83 0B", 3, 2, TModbusReply::kDone, 7},
  };
  for (const Case& c : cases) {
    TModbusExchange record;
    // No case expects 99, so a parser that reports success without setting the code fails.
    uint8_t code = 99;
    std::string reason;
    EXPECT_EQ(ParseModbusReply(Hex(c.frame), c.function, c.quantity, record, code, reason),
              c.expect)
        << c.name;
    // The code has a meaning only for a completed reply; the zeros in the other rows are fillers.
    if (c.expect == TModbusReply::kDone) {
      EXPECT_EQ(code, c.code) << c.name;
    }
  }
}

TEST(ModbusFrame, RequestQuantitiesKeepToTheModbusLimits) {
  struct Case {
    uint8_t function;
    uint16_t quantity;
    size_t bytes;
    bool valid;
  };
  // Pairs on either side of a limit pin it down. 1969 coils come with the matching 247 bytes and
  // 124 registers with 248, so only the quantity can be at fault; 10 coils with 1 byte instead of
  // 2 test the byte count alone.
  const Case cases[] = {
      {1, 2000, 0, true},  {1, 2001, 0, false}, {3, 125, 0, true},  {3, 126, 0, false},
      {4, 0, 0, false},    {17, 63, 0, true},   {17, 64, 0, false}, {15, 1968, 246, true},
      {15, 1969, 247, false}, {15, 10, 1, false}, {16, 123, 246, true}, {16, 124, 248, false},
      {16, 2, 3, false},   {6, 1, 2, true},
  };
  for (const Case& c : cases) {
    TModbusExchange r = Record(1, c.function, 0, c.quantity, std::vector<uint8_t>(c.bytes, 0));
    EXPECT_EQ(ModbusRequestQuantityValid(r), c.valid)
        << int(c.function) << " x " << c.quantity << " bytes " << c.bytes;
  }
  // A coil is written with FF00 or 0000 only.
  EXPECT_TRUE(ModbusRequestQuantityValid(Record(1, 5, 0, 1, {0xFF, 0})));
  EXPECT_TRUE(ModbusRequestQuantityValid(Record(1, 5, 0, 1, {0, 0})));
  EXPECT_FALSE(ModbusRequestQuantityValid(Record(1, 5, 0, 1, {0x12, 0x34})));
}

}  // namespace
