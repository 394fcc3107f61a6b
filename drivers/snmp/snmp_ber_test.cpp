/*
 * Checks the BER functions and the SNMP message functions against spelled-out bytes. The BER tests
 * mostly run tables of cases, often converting one way and back, and several also check the
 * position a reader leaves, since the next read goes on from there. The message tests compare one
 * request byte for byte, read a long response back field by field, and damage a good message in
 * several ways to see it refused.
 */
#include "drivers/snmp/snmp_ber.h"

#include <gtest/gtest.h>

#include "drivers/snmp/snmp_message.h"

namespace {

using namespace std::string_literals;

// Takes ints so that bytes above 0x7F need no cast, and keeps 0x00 bytes, at which a plain C
// string would end.
std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(char(b));
  return out;
}

TEST(SnmpBer, SubIdentifiersInBase128) {
  struct Case {
    uint32_t value;
    std::string bytes;
  };
  // 127 and 128 lie on either side of the step from one byte to two. The largest value needs five,
  // its top group holding only 4 bits (0x0F, sent as 0x8F).
  const Case cases[] = {
      {5, Bytes({0x05})},
      {127, Bytes({0x7F})},
      {128, Bytes({0x81, 0x00})},
      {200, Bytes({0x81, 0x48})},
      {4294967295u, Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BerEncodeSubId(c.value), c.bytes) << c.value;
    size_t pos = 0;
    uint32_t back = 0;
    ASSERT_TRUE(BerDecodeSubId(pos, c.bytes, back)) << c.value;
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(pos, c.bytes.size());
  }
  // Past 32 bits, or cut before its last byte: refused, position kept.
  for (const std::string& bad : {Bytes({0x90, 0x80, 0x80, 0x80, 0x00}), Bytes({0x81, 0x82})}) {
    // The first case is 0x10 shifted by 28 bits, or 2^32, one past the limit. In the second, both
    // bytes announce a further one.
    size_t pos = 0;
    uint32_t v = 0;
    EXPECT_FALSE(BerDecodeSubId(pos, bad, v));
    EXPECT_EQ(pos, 0u);
  }
}

TEST(SnmpBer, LengthsShortAndLongForm) {
  struct Case {
    std::string bytes;
    bool ok;
    size_t length;
    size_t pos;
  };
  const Case cases[] = {
      {Bytes({0x05}), true, 5, 1},
      {Bytes({0x7F}), true, 127, 1},
      {Bytes({0x81, 0x80}), true, 128, 2},
      {Bytes({0x81, 0xC8}), true, 200, 2},
      {Bytes({0x82, 0x01, 0x2C}), true, 300, 3},
      {Bytes({0x80}), false, 0, 0},                 // indefinite form
      {Bytes({0x82, 0x01}), false, 0, 0},           // cut
      {Bytes({0x85, 1, 2, 3, 4, 5}), false, 0, 0},  // five length bytes
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    size_t length = 0;
    EXPECT_EQ(BerReadLength(pos, c.bytes, length), c.ok) << c.length;
    if (c.ok) {
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(pos, c.pos);
  }
  // The sizes straddle the changes of form: one byte up to 127, two up to 255, three from 256;
  // 70000 is 0x011170 and takes four.
  for (size_t n : {0u, 127u, 128u, 255u, 256u, 70000u}) {
    std::string out;
    BerAppendLength(out, n);
    size_t pos = 0;
    size_t back = 0;
    ASSERT_TRUE(BerReadLength(pos, out, back)) << n;
    EXPECT_EQ(back, n);
    EXPECT_EQ(pos, out.size());
  }
}

TEST(SnmpBer, IntegersInTheFewestTwosComplementBytes) {
  struct Case {
    int64_t value;
    std::string content;
  };
  // The values around a byte's limits show when a second byte is needed: -128 fits in 0x80, but
  // 128 needs a leading 0x00 and -129 a leading 0xFF to keep the sign.
  const Case cases[] = {
      {0, Bytes({0x00})},
      {127, Bytes({0x7F})},
      {128, Bytes({0x00, 0x80})},
      {-1, Bytes({0xFF})},
      {-128, Bytes({0x80})},
      {-129, Bytes({0xFF, 0x7F})},
      {32767, Bytes({0x7F, 0xFF})},
      {-32768, Bytes({0x80, 0x00})},
      {40000, Bytes({0x00, 0x9C, 0x40})},
      {2147483647, Bytes({0x7F, 0xFF, 0xFF, 0xFF})},
      {-2147483648LL, Bytes({0x80, 0x00, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BerIntegerContent(c.value), c.content) << c.value;
    EXPECT_EQ(BerContentText(kBerInteger, c.content), std::to_string(c.value));
  }
  // The unsigned types: a counter past 2^31 stays positive both ways.
  EXPECT_EQ(BerUnsignedContent(3000000000u), Bytes({0x00, 0xB2, 0xD0, 0x5E, 0x00}));
  EXPECT_EQ(BerContentText(kSnmpCounter, Bytes({0x00, 0xB2, 0xD0, 0x5E, 0x00})), "3000000000");
  EXPECT_EQ(BerContentText(kSnmpGauge, Bytes({0xFF, 0xFF, 0xFF, 0xFF})), "4294967295");
  // A trap value of 128 from an analog input.
  EXPECT_EQ(SnmpIntegerValue(kBerInteger, 128), Bytes({0x02, 0x02, 0x00, 0x80}));
}

TEST(SnmpBer, OidTexts) {
  struct Case {
    const char* text;
    std::string content;
    const char* back;
  };
  // The text read back differs only in the last row: 43 is written as 0x2B, which reads as 1.3. In
  // 2.100.3 the first two fields join to 180, or 0x81 0x34.
  const Case cases[] = {
      {"1.3.6.1.2.1.1.5.0", Bytes({0x2B, 6, 1, 2, 1, 1, 5, 0}), "1.3.6.1.2.1.1.5.0"},
      {"1.3", Bytes({0x2B}), "1.3"},
      {"0.0", Bytes({0x00}), "0.0"},
      {"2.100.3", Bytes({0x81, 0x34, 0x03}), "2.100.3"},
      {"1.3.6.1.4.1.4294967295.200",
       Bytes({0x2B, 6, 1, 4, 1, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x48}),
       "1.3.6.1.4.1.4294967295.200"},
      // A first field above 2 stands as it is.
      {"43.6.1", Bytes({0x2B, 6, 1}), "1.3.6.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BerOidFromText(c.text), c.content) << c.text;
    EXPECT_EQ(BerOidToText(c.content), c.back) << c.text;
  }
  // The 1.3 already decoded from 0x2B is dropped too; a malformed OID gives no partial text.
  EXPECT_EQ(BerOidToText(Bytes({0x2B, 0x86})), "");  // cut sub-identifier
}

TEST(SnmpBer, ReadValueStopsAtTheEnd) {
  struct Case {
    std::string bytes;
    uint8_t tag;
    std::string text;
    size_t pos;
  };
  // The byte 0xFE is -2 under an INTEGER tag and 254 under a Counter tag. The sequence row stops
  // at position 2, on its first inner element, whereas the cut row stops at 4, the end of its
  // bytes.
  const Case cases[] = {
      {Bytes({0x02, 0x01, 0xFE}), kBerInteger, "-2", 3},
      {Bytes({0x41, 0x01, 0xFE}), kSnmpCounter, "254", 3},
      {Bytes({0x40, 0x04, 127, 0, 0, 1}), kSnmpIpAddress, "127.0.0.1", 6},
      {Bytes({0x04, 0x02, 'h', 'i'}), kBerOctetString, "hi", 4},
      {Bytes({0x05, 0x00}), kBerNull, "", 2},
      {Bytes({0x04, 0x05, 'h', 'i'}), kBerOctetString, "", 4},  // content cut
      {Bytes({0x30, 0x03, 0x02, 0x01, 0x07}), kBerSequence, Bytes({0x02, 0x01, 0x07}), 2},
      {"", kBerNull, "", 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    uint8_t tag = 0;
    std::string text;
    BerReadValue(pos, c.bytes, tag, text);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST(SnmpBer, TextsAreShortTexts) {
  // An OID of a hundred arcs reads as a text cut at 255 characters.
  const std::string oid = Bytes({0x06, 0x64}) + std::string(100, '\x66');
  // Each content byte 0x66 is the sub-identifier 102. The first splits into 2 and 22 (102 - 80)
  // and the other 99 add four characters each, so the whole text would have 4 + 99 * 4 = 400.
  size_t pos = 0;
  uint8_t tag = 0;
  std::string text;
  BerReadValue(pos, oid, tag, text);
  EXPECT_EQ(tag, kBerOid);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 10), "2.22.102.1");
  EXPECT_EQ(pos, oid.size());
}

TEST(SnmpBer, TypeCodesAndTags) {
  // Indexed by type code. Code 9 has no tag, so its 0 is not converted back.
  const uint8_t tags[] = {0x02, 0x03, 0x04, 0x05, 0x40, 0x41, 0x42, 0x43, 0x47, 0x00};
  for (int code = 0; code <= 9; ++code) {
    EXPECT_EQ(SnmpTypeTag(code), tags[code]) << code;
    if (code < 9) {
      EXPECT_EQ(SnmpTagType(tags[code]), code);
    }
  }
  EXPECT_EQ(SnmpTagType(0x06), kSnmpKindIpAddress);
  EXPECT_EQ(SnmpTagType(0x44), kSnmpKindOctetString);
}

// ---- Messages ----------------------------------------------------------------

TEST(SnmpMessage, GetRequestAsTheWireHasIt) {
  TSnmpWriteMessage m;
  m.Community = "public";
  m.Bindings.push_back({"1.3.6.1.2.1.1.5.0", SnmpNullValue()});
  // Version and request id are not set above, so this also fixes their defaults, 0 and 1. The
  // outer length 0x26 is 38: 3 bytes for the version, 8 for the community, 27 for the PDU.
  const std::string expected =
      Bytes({0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06}) + "public" +
      Bytes({0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30,
             0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00});
  EXPECT_EQ(SnmpBuildMessage(m), expected);
  EXPECT_EQ(expected.size(), 40u);
  EXPECT_EQ(SnmpMessageSize(expected), 40u);
  // The first 13 bytes end with the community, whose six letters the trace shows as 2A, an
  // asterisk.
  EXPECT_EQ(SnmpTraceHex(expected.substr(0, 13)), "30 26 02 01 00 04 06 2A 2A 2A 2A 2A 2A");
}

TEST(SnmpMessage, LongMessagesUseTheLongFormAndReadBack) {
  TSnmpWriteMessage m;
  m.Version = 1;
  m.Community = std::string(200, 'c');
  m.Pdu = kSnmpGetResponse;
  m.RequestId = 123456;
  m.Bindings.push_back(
      {"1.3.6.1.2.1.1.1.0", SnmpTextValue(kBerOctetString, std::string(250, 'x'))});
  m.Bindings.push_back({"1.3.6.1.2.1.2.2.1.10.1", SnmpIntegerValue(kSnmpCounter, 3000000000u)});
  const std::string bytes = SnmpBuildMessage(m);
  // The texts of 200 and 250 characters push the content past 255 bytes, so two length bytes
  // follow.
  EXPECT_EQ(uint8_t(bytes[1]), 0x82);
  TSnmpReadMessage r;
  ASSERT_TRUE(SnmpParseMessage(bytes, r));
  EXPECT_EQ(r.Version, 1);
  EXPECT_EQ(r.Community, m.Community);
  EXPECT_EQ(r.Pdu, kSnmpGetResponse);
  EXPECT_EQ(r.RequestId, 123456);
  ASSERT_EQ(r.Bindings.size(), 2u);
  EXPECT_EQ(r.Bindings[0].Name, "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(r.Bindings[0].Text, std::string(250, 'x'));
  EXPECT_EQ(r.Bindings[1].Tag, kSnmpCounter);
  EXPECT_EQ(r.Bindings[1].Text, "3000000000");
}

TEST(SnmpMessage, MalformedMessagesAreRefusedWhole) {
  TSnmpWriteMessage m;
  m.Community = "public";
  m.Bindings.push_back({"1.3.6.1.2.1.1.5.0", SnmpNullValue()});
  const std::string good = SnmpBuildMessage(m);
  TSnmpReadMessage r;
  // The undamaged message has to pass first, or the refusals below would prove nothing.
  ASSERT_TRUE(SnmpParseMessage(good, r));
  std::string inner_too_long = good;
  // The message has 40 bytes, so this is index 27, the binding's length, raised from 0x0C to 0x0D
  // where only 12 bytes are left.
  inner_too_long[good.size() - 13] = 0x0D;  // a binding longer than its list
  const std::string cases[] = {
      good.substr(0, 1),
      Bytes({0x02, 0x01, 0x00}),
      good.substr(0, good.size() - 1),  // cut
      good + "x",                       // trailing byte
      inner_too_long,
      Bytes({0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF}),
  };
  for (const std::string& bytes : cases) EXPECT_FALSE(SnmpParseMessage(bytes, r)) << bytes.size();
}

TEST(SnmpMessage, DateAndTimeConvention) {
  // 0x07E7 is 2023; the bytes after it are month, day, hour, minute and second: 12, 12, 21, 30 and
  // 0.
  EXPECT_EQ(SnmpDateAndTimeText(Bytes({0x07, 0xE7, 0x0C, 0x0C, 0x15, 0x1E, 0x00})),
            "2023-12-12 21:30:00");
  EXPECT_EQ(SnmpDateAndTimeText(Bytes({0x07, 0xE7, 0x0C})), "");
}

}  // namespace
