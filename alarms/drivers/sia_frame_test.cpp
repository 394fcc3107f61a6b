// The DC-09 frames the station sends and the receiver's replies it reads.
#include "alarms/drivers/sia_frame.h"
#include "alarms/drivers/sia_crypt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"

namespace {

// The day, 31, cannot be a month, so a stamp with the two exchanged would show in every expected
// body.
const int32_t kAt = EncodeSecs(2024, 1, 31, 10, 20, 30);

// A reply frame around a body, with its own CRC and length.
std::string Reply(const std::string& body) { return SiaWrap(body); }

TEST(SiaFrame, CrcIsArcStartingAtZero) {
  // The CRC-16/ARC check value.
  EXPECT_EQ(SiaCrc("123456789"), 0xBB3D);
  // With no bytes the result is the start value itself, which would not be 0 if a final XOR were
  // applied.
  EXPECT_EQ(SiaCrc(""), 0);
}

// Sets only the account and the time; the "NULL" word, the sequence 0001 and the "L0#" come from
// the defaults of TSiaMessage.
TEST(SiaFrame, LinkTestWithTheDefaultAccount) {
  TSiaMessage m;
  m.account = "0";
  m.utc = kAt;
  const std::string body = "\"NULL\"0001L0#00000000[]_10:20:30,01-31-2024";
  EXPECT_EQ(SiaBody(m), body);
  const std::string frame = SiaFrame(m);
  // The expected head uses SiaCrc itself, so this checks where the fields stand and how they are
  // written. The CRC's value is held by the test above.
  char head[16];
  std::snprintf(head, sizeof head, "\n%04X0%03X", SiaCrc(body), unsigned(body.size()));
  EXPECT_EQ(frame, head + body + "\r");
  // Counted by hand: 6 for the quoted word, 4 for the sequence, 3 for "L0#", 8 for the account, 2
  // for the brackets and 20 for the time stamp make 43, which is 2B in hex.
  EXPECT_EQ(frame.substr(5, 4), "002B");  // 43 bytes of body
}

TEST(SiaFrame, EventBodies) {
  struct Case {
    const char* name;
    TSiaMessage message;
    const char* body;
  };
  auto event = [](std::string code, uint16_t zone, std::string label, std::string prefix) {
    TSiaMessage m;
    m.link_test = false;
    m.sequence = 12;
    m.account = "1234";
    m.prefix = std::move(prefix);
    m.code = std::move(code);
    m.zone = zone;
    m.label = std::move(label);
    m.status = "Alarme";
    m.utc = kAt;
    return m;
  };
  // The key stays empty, so the body has the "*" mark but a readable data block. That lets the
  // mark be compared as text, without a cipher whose output changes each time.
  TSiaMessage marked = event("BA", 10, "Porte", "");
  marked.encrypted_mark = true;
  // Every field is longer than its place: the code keeps "BA", the prefix "ABCDEF" and the account
  // "12345678", while the sequence 65535 stops at 9999.
  TSiaMessage long_fields = event("BAXX", 1, "x", "ABCDEFGHIJ");
  long_fields.account = "123456789012";
  long_fields.sequence = 65535;
  // In the case with accents the literal is split after \xe9, since the "e" that follows would
  // otherwise be read as one more digit of the escape. The four separators behind it become four
  // blanks.
  const std::vector<Case> cases = {
      {"zone in hex", event("BA", 10, "Porte", ""),
       "\"SIA-DCS\"0012L0#00001234[00001234|NBA000A^Porte:Alarme^]_10:20:30,01-31-2024"},
      {"outside the set", event("UA", 0x9999, "Pump", "12"),
       "\"SIA-DCS\"0012L000012#00001234[00001234|NUA9999^Pump:Alarme^]_10:20:30,01-31-2024"},
      {"label made plain", event("BA", 1, "Porte #2 (hall)", ""),
       "\"SIA-DCS\"0012L0#00001234[00001234|NBA0001^Porte  2  hall :Alarme^]"
       "_10:20:30,01-31-2024"},
      {"accents and separators", event("FA", 1, "Entr\xe9" "e|[^]", ""),
       "\"SIA-DCS\"0012L0#00001234[00001234|NFA0001^Entree    :Alarme^]_10:20:30,01-31-2024"},
      {"encryption mark", marked,
       "\"*SIA-DCS\"0012L0#00001234[00001234|NBA000A^Porte:Alarme^]_10:20:30,01-31-2024"},
      {"long fields cut", long_fields,
       "\"SIA-DCS\"9999LABCDEF#12345678[12345678|NBA0001^x:Alarme^]_10:20:30,01-31-2024"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SiaBody(c.message), c.body) << c.name;
  }
}

TEST(SiaFrame, RepliesReadAgainstTheSequenceSent) {
  // The "R0" directly behind the sequence is there on purpose: a reader that gathered every digit
  // up to the "L" would get 10 from "0001R0" instead of 1.
  const std::string tail = "R0L0#00001234[]_10:20:31,01-31-2024";
  std::string bad_crc = Reply("\"ACK\"0001" + tail);
  // Changes the first CRC digit into another valid digit, so the field stays hexadecimal and only
  // the comparison can fail.
  bad_crc[1] = bad_crc[1] == '0' ? '1' : '0';
  std::string bad_length = Reply("\"ACK\"0001" + tail);
  // The body has 44 bytes, so the field "002C" becomes "0020", which is 32. The CRC still fits the
  // body, and the verdict comes from the length, which is checked first.
  bad_length[8] = bad_length[8] == '0' ? '1' : '0';
  std::string hex_junk = Reply("\"ACK\"0001" + tail);
  hex_junk[6] = 'G';  // skipped by a loose reader, still the right value
  struct Case {
    const char* name;
    std::string frame;
    uint16_t sent;
    TSiaVerdict verdict;
  };
  // The enciphered ACK has no closing bracket and no key is given: the verdict needs only the word
  // and the sequence, which stand in clear before the "[". The frame without a quote is 13 bytes
  // long, so it is the character at offset 9 that turns it away, not the size.
  const std::vector<Case> cases = {
      {"ack", Reply("\"ACK\"0001" + tail), 1, TSiaVerdict::kAck},
      {"ack lower case", Reply("\"ack\"0001" + tail), 1, TSiaVerdict::kAck},
      {"ack wrong sequence", Reply("\"ACK\"0002" + tail), 1, TSiaVerdict::kNak},
      {"nak", Reply("\"NAK\"0000R0L0#0[]_10:20:31,01-31-2024"), 1, TSiaVerdict::kNak},
      {"duh", Reply("\"DUH\"0001" + tail), 1, TSiaVerdict::kDuh},
      {"ack to an enciphered frame", Reply("\"*ACK\"0001R0L0#00001234[0123456789ABCDEF"), 1,
       TSiaVerdict::kAck},
      {"duh wrong sequence", Reply("\"DUH\"0007" + tail), 1, TSiaVerdict::kNak},
      {"unknown word", Reply("\"HELLO\"0001" + tail), 1, TSiaVerdict::kIgnored},
      {"empty word", Reply("\"\"0001" + tail), 1, TSiaVerdict::kIgnored},
      {"no quote at 9", "\n00000003ACK\r", 1, TSiaVerdict::kIgnored},
      {"no LF", Reply("\"ACK\"0001" + tail).substr(1), 1, TSiaVerdict::kIgnored},
      {"crc", bad_crc, 1, TSiaVerdict::kCrcError},
      {"length", bad_length, 1, TSiaVerdict::kLengthError},
      {"length not hex", hex_junk, 1, TSiaVerdict::kLengthError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SiaReadReply(c.frame, c.sent).verdict, c.verdict) << c.name;
  }
  EXPECT_EQ(SiaReadReply(Reply("\"ACK\"0001" + tail), 1).sequence, 1);
}

// Covers both ways back to 1: the step after 9999, and 0, which is not a valid sequence.
TEST(SiaFrame, SequenceWrapsAfter9999) {
  EXPECT_EQ(SiaNextSequence(1), 2);
  EXPECT_EQ(SiaNextSequence(9998), 9999);
  EXPECT_EQ(SiaNextSequence(9999), 1);
  EXPECT_EQ(SiaNextSequence(0), 1);
}

TEST(SiaFrame, CutterTakesFramesFromTheStream) {
  TSiaFrameCutter cutter;
  const std::string one = Reply("\"ACK\"0001L0#0[]");
  const std::string two = Reply("\"NAK\"0002L0#0[]");
  std::string frame;
  // The first piece ends right after the CRC field, so the cutter has to drop the garbage, hold
  // the five bytes and join them to the next piece.
  cutter.Append("garbage" + one.substr(0, 5));
  EXPECT_FALSE(cutter.Next(frame));
  // One call brings the end of a frame, some noise and a whole second frame. The noise goes only
  // when the second Next looks for its LF.
  cutter.Append(one.substr(5) + "noise" + two);
  ASSERT_TRUE(cutter.Next(frame));
  EXPECT_EQ(frame, one);
  ASSERT_TRUE(cutter.Next(frame));
  EXPECT_EQ(frame, two);
  EXPECT_FALSE(cutter.Next(frame));
  EXPECT_EQ(cutter.Pending(), 0u);

  // A partial frame past the bound is dropped, and the next frame still comes.
  cutter.Append("\n" + std::string(kSiaPartialFrameMax + 1, 'x'));
  // LF and 101 characters make 102 bytes without a CR, over the limit of 100, so this call drops
  // them all.
  EXPECT_FALSE(cutter.Next(frame));
  EXPECT_EQ(cutter.Pending(), 0u);
  cutter.Append(one);
  ASSERT_TRUE(cutter.Next(frame));
  EXPECT_EQ(frame, one);
}

// Keys of 128, 192 and 256 bits as hex digits; the data block after "[" is
// enciphered with a random pad, so two frames of one event differ, and
// deciphers back to the plain data with the key, never with another.
TEST(SiaCrypt, KeysAndTheEncipheredDataBlock) {
  std::string key;
  // 32, 48 and 64 digits give 16, 24 and 32 bytes. The second entry is the first key again with
  // blanks between groups and in small letters, and both forms must be accepted.
  const struct {
    const char* hex;
    size_t bytes;
  } good[] = {
      {"000102030405060708090A0B0C0D0E0F", 16},
      {"00010203 04050607 08090a0b 0c0d0e0f", 16},
      {"000102030405060708090A0B0C0D0E0F1011121314151617", 24},
      {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", 32},
  };
  for (const auto& k : good) {
    ASSERT_TRUE(SiaKeyFromHex(k.hex, key)) << k.hex;
    EXPECT_EQ(key.size(), k.bytes) << k.hex;
  }
  // An empty text, 31 digits, 33 digits, the right length with one letter that is no hex digit,
  // and a plain word.
  for (const char* bad : {"", "000102030405060708090A0B0C0D0E0", "000102030405060708090A0B0C0D0E0F0",
                          "G0A63C233C0979166C1E90296C081056", "secret"})
    EXPECT_FALSE(SiaKeyFromHex(bad, key)) << bad;

  const std::string plain = "00001234|NBA000A^Porte:Alarme^]_10:20:30,01-31-2024";
  for (const auto& k : good) {
    ASSERT_TRUE(SiaKeyFromHex(k.hex, key));
    TSiaMessage m;
    m.link_test = false;
    m.sequence = 12;
    m.account = "1234";
    m.code = "BA";
    m.zone = 10;
    m.label = "Porte";
    m.status = "Alarme";
    m.utc = kAt;
    m.encrypted_mark = true;
    m.key = key;
    const std::string body = SiaBody(m);
    // Everything through the "[" stays in clear, the sequence and the account included; only what
    // follows is enciphered.
    ASSERT_EQ(body.rfind("\"*SIA-DCS\"0012L0#00001234[", 0), 0u) << body;
    const std::string hex = body.substr(body.find('[') + 1);
    // A cipher block of 16 bytes is 32 hex digits, so a remainder would mean an incomplete block.
    EXPECT_EQ(hex.size() % 32, 0u) << body;
    EXPECT_EQ(body.find("Porte"), std::string::npos) << "the data is enciphered: " << body;
    std::string data;
    ASSERT_TRUE(SiaDecipher(key, hex, data)) << k.hex;
    EXPECT_EQ(data, plain);
    // The same message with the same time is composed a second time, so only the random pad can
    // make the two bodies differ.
    EXPECT_NE(SiaBody(m), body) << "a new pad every frame";
    std::string other;
    ASSERT_TRUE(SiaKeyFromHex("FF0102030405060708090A0B0C0D0E0F", other));
    std::string wrong;
    // A wrong key may fail outright or yield other bytes, and both are accepted; only getting the
    // plain text back would be an error.
    EXPECT_FALSE(SiaDecipher(other, hex, wrong) && wrong == plain);
  }
  // A link test: only "]" and the time stamp, enciphered.
  TSiaMessage test;
  test.utc = kAt;
  test.encrypted_mark = true;
  // Still the key of the last round above, the one of 32 bytes.
  test.key = key;
  const std::string body = SiaBody(test);
  std::string data;
  ASSERT_TRUE(SiaDecipher(key, body.substr(body.find('[') + 1), data)) << body;
  EXPECT_EQ(data, "]_10:20:30,01-31-2024");
  EXPECT_FALSE(SiaDecipher(key, "0123", data)) << "not whole blocks";
  EXPECT_FALSE(SiaDecipher(key, std::string(32, 'Z'), data)) << "not hex";
}

}  // namespace
