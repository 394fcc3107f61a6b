/*
 * Checks the link helpers as pure conversions: each test feeds literal input and compares the
 * result with a value worked out by hand. Inputs past a limit are mixed with ordinary ones, so
 * cutting, clamping and the empty answer for unknown codes are pinned down too. Where a reader and
 * a writer both exist, as for addresses, endpoints and big-endian numbers, the tests also run one
 * into the other. The display texts depend on the current language, which their test changes and
 * puts back.
 */
#include "kernel/lib/link_params.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

TEST(CnxRequest, InitFillsWhatTheCallerGivesAndClearsTheRest) {
  TCnxRequest r;
  // These fields get values first because the init call takes no argument for them; on a fresh
  // record their zeros below would prove nothing.
  r.ActionId = 77;
  r.DestAddress = 0x01020304;
  r.Phone = "0123";
  r.Udp = 1;
  // Each text is longer than its field: 80 and 70 characters against 63, 200 against 127, and a
  // 20-character password against 15.
  InitCnxRequest(902, 12, std::string(80, 'i'), r, 3, kCnxModeMultiServer, std::string(200, 'o'),
                 "a-very-long-password", std::string(70, 'l'));
  EXPECT_EQ(r.NetClassId, 902);
  EXPECT_EQ(r.ProtocolNumber, 12);
  EXPECT_EQ(r.Identity, std::string(63, 'i'));
  EXPECT_EQ(r.Login, std::string(63, 'l'));
  EXPECT_EQ(r.Password, "a-very-long-pas");  // 15
  EXPECT_EQ(r.LogonText, std::string(127, 'o'));
  EXPECT_EQ(r.StationType, 3);
  EXPECT_EQ(r.ConnectionMode, kCnxModeMultiServer);
  EXPECT_EQ(r.ActionId, 0);
  EXPECT_EQ(r.DestAddress, 0u);
  EXPECT_EQ(r.Phone, "");
  EXPECT_EQ(r.Udp, 0);
  EXPECT_EQ(r.ProtocolMode, kProtocolModeAuto);
  EXPECT_EQ(r.ServerIdleLimit, 0);

  // A copy is a whole, independent record.
  TCnxRequest copy = r;
  // Clearing the source after the copy shows that the two records share no text storage.
  ClearCnxRequest(r);
  EXPECT_EQ(copy.Password, "a-very-long-pas");
  EXPECT_EQ(r.Password, "");
  EXPECT_EQ(r.NetClassId, 0);
}

TEST(CnxRequest, ProtocolNumbersAndSets) {
  // Bits 2 and 56 are usable protocol numbers. Bit 60 fits the 64-bit set but lies past 56, so it
  // must never count as a match.
  const TProtocolSet set = TProtocolSet{1} << 2 | TProtocolSet{1} << 56 | TProtocolSet{1} << 60;
  EXPECT_EQ(CheckProtocolNumber(2, set), 2);
  EXPECT_EQ(CheckProtocolNumber(56, set), 56);
  EXPECT_EQ(CheckProtocolNumber(3, set), 0);
  EXPECT_EQ(CheckProtocolNumber(60, set), 0);  // beyond 0..56
  // With an empty set only the range check is left, so -1 and 57 are refused while 40 passes.
  EXPECT_EQ(CheckProtocolNumber(-1, 0), 0);
  EXPECT_EQ(CheckProtocolNumber(40, 0), 40);  // empty set: any number 0..56
  EXPECT_EQ(CheckProtocolNumber(57, 0), 0);
  EXPECT_TRUE(ProtocolSetsMeet(set, TProtocolSet{1} << 56));
  EXPECT_FALSE(ProtocolSetsMeet(set, TProtocolSet{1} << 60));  // only beyond 56
  EXPECT_FALSE(ProtocolSetsMeet(set, TProtocolSet{1} << 3));
  EXPECT_EQ(ClampProtocolMode(-4), 0);
  EXPECT_EQ(ClampProtocolMode(1), 1);
  EXPECT_EQ(ClampProtocolMode(9), 2);
}

TEST(CnxRequest, DisplayTexts) {
  // The language outlives this test, so it is saved here and restored before the remaining checks,
  // which run in whatever language was current at the start.
  const uint8_t lang = CurrentLanguage();
  SetLanguage(kLangEnglish);
  EXPECT_EQ(ProtocolModeText(0), "Automatic");
  EXPECT_EQ(ProtocolModeText(1), "Master");
  EXPECT_EQ(ProtocolModeText(2), "Slave");
  EXPECT_EQ(ProtocolModeText(3), "");
  SetLanguage(kLangFrench);
  EXPECT_EQ(ProtocolModeText(2), "Esclave");
  SetLanguage(lang);
  EXPECT_EQ(ConnectionModeText(0), "---");
  EXPECT_EQ(ConnectionModeText(4), "Server Agent");
  EXPECT_EQ(ConnectionModeText(5), "");
  EXPECT_EQ(StationTypeText(1), "PC");
  EXPECT_EQ(StationTypeText(-1), "");
  EXPECT_EQ(StationTypeText(200), "");
  EXPECT_EQ(SendStateText(1), "To Send");
  EXPECT_EQ(SendStateText(7), "Full");
  EXPECT_EQ(SendStateText(8), "");
}

TEST(HttpTexts, ContentTypes) {
  EXPECT_EQ(ContentTypeLine(kContentTextHtml, kCharsetUtf8),
            "Content-Type: text/html; charset=utf-8;");
  // Charset code 0 has no name, so the whole suffix goes, the closing ";" included.
  EXPECT_EQ(ContentTypeLine(kContentTextHtml, 0), "Content-Type: text/html");
  // Images and audio ignore the charset even when a valid one is given.
  EXPECT_EQ(ContentTypeLine(kContentImagePng, kCharsetUtf8), "Content-Type: image/png");
  EXPECT_EQ(ContentTypeLine(kContentJson, kCharsetWindows1252),
            "Content-Type: application/json; charset=windows-1252;");
  EXPECT_EQ(ContentTypeLine(kContentAudioWav, 1), "Content-Type: audio/wav");
  // 0 and 14 lie just outside the content codes 1..13; a valid charset does not rescue them.
  EXPECT_EQ(ContentTypeLine(0, 3), "");
  EXPECT_EQ(ContentTypeLine(14, 3), "");
  EXPECT_EQ(CharsetName(kCharsetIso8859_15), "iso-8859-15");
  EXPECT_EQ(CharsetName(6), "");
  EXPECT_EQ(CharsetSuffix(1), "; charset=ascii;");
  // HTTP answers: the same parameter without the closing ';'.
  EXPECT_EQ(HttpContentTypeLine(kContentTextCss, kCharsetUtf8),
            "Content-Type: text/css; charset=utf-8");
  EXPECT_EQ(HttpContentTypeLine(kContentTextCss, 0), "Content-Type: text/css");
  EXPECT_EQ(HttpContentTypeLine(kContentImageGif, kCharsetUtf8), "Content-Type: image/gif");
  EXPECT_EQ(HttpContentTypeLine(0, 3), "");
  EXPECT_EQ(CharsetSuffix(0), "");
  EXPECT_EQ(ContentEncodingLine(kContentEncodingDeflate), "content-encoding: deflate");
  EXPECT_EQ(ContentEncodingLine(4), "");
}

TEST(IPv4, Texts) {
  EXPECT_EQ(IPToText(0xC0A80101), "192.168.1.1");
  EXPECT_EQ(IPToText(0xFFFFFFFF), "255.255.255.255");
  EXPECT_EQ(IPToText(0), "0.0.0.0");
  EXPECT_EQ(TextToIP("192.168.1.1"), 0xC0A80101u);
  // Fields fill from the high byte down, giving 10.1.0.0. This differs from inet_aton, which reads
  // "10.1" as 10.0.0.1.
  EXPECT_EQ(TextToIP("10.1"), 0x0A010000u);        // missing fields are 0
  // Field by field: 300 clamps to 255, -5 clamps to 0, x reads as 0, 7 stays, and the fifth field
  // is ignored, which gives 255.0.0.7.
  EXPECT_EQ(TextToIP("300.-5.x.7.9"), 0xFF000007u);  // clamped, unreadable 0
  EXPECT_EQ(TextToIP(""), 0u);
  // The values cover all bits clear, all bits set and a lone low bit, so a swapped or dropped
  // octet would show up.
  for (const uint32_t a : {0u, 1u, 0x7F000001u, 0xC0A800FFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(TextToIP(IPToText(a)), a);
  }
}

TEST(IPv4, MasksAndNets) {
  // The first octet decides: 10 is below 128, 172 is below 192, and 192 itself already falls in
  // the last class.
  EXPECT_EQ(DefaultNetMask(TextToIP("10.0.0.1")), TextToIP("255.0.0.0"));
  EXPECT_EQ(DefaultNetMask(TextToIP("172.16.0.1")), TextToIP("255.255.0.0"));
  EXPECT_EQ(DefaultNetMask(TextToIP("192.168.1.1")), TextToIP("255.255.255.0"));
  const uint32_t mask = TextToIP("255.255.255.0");
  EXPECT_TRUE(IPSameNet(TextToIP("192.168.1.1"), TextToIP("192.168.1.200"), mask));
  EXPECT_FALSE(IPSameNet(TextToIP("192.168.1.1"), TextToIP("192.168.2.1"), mask));
  // The networks differ under this mask; the match comes from the broadcast address alone.
  EXPECT_TRUE(IPSameNet(TextToIP("192.168.1.1"), 0xFFFFFFFF, mask));
  EXPECT_TRUE(IsValidIP(1));
  EXPECT_FALSE(IsValidIP(IPNone()));
  EXPECT_TRUE(IsBroadcastIP(0xFFFFFFFF));
  EXPECT_TRUE(SameIP(5, 5));
}

TEST(IPv4, Endpoints) {
  const TIPEndpoint e = TextToEndpoint("10.0.0.2:8080");
  EXPECT_EQ(e.Address, 0x0A000002u);
  EXPECT_EQ(e.Port, 8080);
  EXPECT_EQ(EndpointToText(e), "10.0.0.2:8080");
  // 99999 does not fit 16 bits; it clamps to 65535 instead of wrapping to 34463.
  EXPECT_EQ(TextToEndpoint("10.0.0.2:99999").Port, 65535);
  EXPECT_EQ(TextToEndpoint("10.0.0.2").Port, 0);
  EXPECT_TRUE(SameEndpoint(e, TextToEndpoint(EndpointToText(e))));
  EXPECT_TRUE(EndpointEqual(e, e));
  EXPECT_FALSE(SameEndpoint(e, TIPEndpoint{e.Address, 81}));
  // A port alone is enough for an endpoint to count as set, even with address 0.
  EXPECT_TRUE(EndpointSet(TIPEndpoint{0, 1}));
  EXPECT_FALSE(EndpointSet(TIPEndpoint{}));
  TIPEndpointPair pair{e, e};
  ClearEndpointPair(pair);
  EXPECT_FALSE(EndpointSet(pair.Local));
  EXPECT_FALSE(EndpointSet(pair.Remote));
}

TEST(ByteOrder, BigEndian) {
  uint8_t b[4];
  WriteWordBE(b, 0x1234);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(ReadWordBE(b), 0x1234);
  WriteDWordBE(b, 0xA1B2C3D4);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(b[3], 0xD4);
  EXPECT_EQ(ReadDWordBE(b), 0xA1B2C3D4u);
  // -2 is 0xFFFFFFFE in two's complement, so the sign must survive the trip through unsigned
  // bytes.
  WriteLongBE(b, -2);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[3], 0xFE);
  EXPECT_EQ(ReadLongBE(b), -2);
}

TEST(ReplyCodes, FinalAndContinuationLines) {
  // A code counts only when exactly three digits are followed by a space or the end of the line:
  // "2200" has a fourth digit, "22" is too short, and "-" marks a continuation.
  name_cases::ExpectValues(ReplyCode3, {{250, "250 OK"},
                                        {0, "250-first"},
                                        {220, "220"},
                                        {0, "22"},
                                        {0, "2200"},
                                        {0, ""}});
}

}  // namespace
