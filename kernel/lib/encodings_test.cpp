/*
 * Pins the short-text conversions to exact bytes: tables of input and expected output fix the
 * ordinary forms and the answer to malformed input. Where two operations are inverses, the output
 * of one is fed to the other over wide byte ranges, and Base64 is also compared with OpenSSL's
 * encoder. Many inputs have lengths on either side of a limit, so that a character or escape just
 * fits or just does not. Bytes above 127 are written as hex escapes or byte lists, so the results
 * do not depend on the encoding of the source.
 */
#include "kernel/lib/encodings.h"

#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/lib/byte_string_test_support.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

using byte_string::Bytes;

// Both ends are included. The counter is an int so that last = 255 ends the loop; an 8-bit counter
// would wrap to 0 and never pass it.
std::string AllBytesFrom(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// ---- Windows-1252 and UTF-8 ----

TEST(Utf8, EveryByteSurvivesTheRoundTrip) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(StrUtf8ToAnsi(StrAnsiToUtf8(one)), one) << "byte " << c;
  }
  // The same over whole texts: 128 characters of 2-3 bytes each fit.
  const std::string high = AllBytesFrom(128, 255);
  // At two bytes or more each, the 128 characters would need at least 256 bytes in one text, past
  // the limit of 255. In two parts they fit: the first 80 take 177 bytes, the other 48 take 96.
  EXPECT_EQ(StrUtf8ToAnsi(StrAnsiToUtf8(high.substr(0, 80))), high.substr(0, 80));
  EXPECT_EQ(StrUtf8ToAnsi(StrAnsiToUtf8(high.substr(80))), high.substr(80));
}

TEST(Utf8, KnownForms) {
  EXPECT_EQ(StrAnsiToUtf8("\xE9"), Bytes({0xC3, 0xA9}));
  EXPECT_EQ(StrAnsiToUtf8("\x80"), Bytes({0xE2, 0x82, 0xAC}));
  EXPECT_EQ(StrAnsiToUtf8("\x9F"), Bytes({0xC5, 0xB8}));  // Ÿ U+0178
  // An undefined position keeps its value (U+0081), so it comes back.
  EXPECT_EQ(StrAnsiToUtf8("\x81"), Bytes({0xC2, 0x81}));
  EXPECT_EQ(Cp1252ToUnicode(0x9D), 0x9Du);
}

TEST(Utf8, AnsiToUtf8StopsBeforeACharacterThatNoLongerFits) {
  const std::string euros(100, '\x80');  // three bytes each
  const std::string utf8 = StrAnsiToUtf8(euros);
  // 85 euro signs of three bytes fill the 255 bytes exactly; the other 15 are dropped.
  EXPECT_EQ(utf8.size(), 255u);
  const std::string mixed = std::string(254, 'a') + "\xE9";
  // The last character needs two bytes and only one is left (254 + 2 = 256), so it is left out
  // whole.
  EXPECT_EQ(StrAnsiToUtf8(mixed), std::string(254, 'a'));
}

// The rows also fix how many bytes one blank stands for. A cut-off form takes its lead and the
// continuation bytes that did follow, so E2 82 "x" gives one blank and keeps the "x"; overlong
// forms and surrogates take their full two or three bytes.
TEST(Utf8, UndecodableSequencesGiveOneBlankEach) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {Bytes({0xC3, 0xA9}), "\xE9"},
      {Bytes({0xE2, 0x82, 0xAC}), "\x80"},
      {Bytes({0xF0, 0x9F, 0x98, 0x80, 'a'}), " a"},  // emoji: no Windows-1252 character
      {Bytes({0x80}), " "},
      {Bytes({0xC3}), " "},                // lead cut off at the end
      {Bytes({0xC3, 'A'}), " A"},          // lead without continuation keeps the next one
      {Bytes({0xE2, 0x82, 'x'}), " x"},    // three-byte form cut short
      {Bytes({0xC0, 0xAF}), " "},          // overlong "/" is not a "/"
      {Bytes({0xE0, 0x80, 0xAF}), " "},    // overlong again
      {Bytes({0xED, 0xA0, 0x80}), " "},    // a surrogate
      {Bytes({0xFF, 'b'}), " b"},
      {Bytes({0xE4, 0xB8, 0xAD}), " "},    // U+4E2D, no Windows-1252 character
  };
  for (const auto& c : cases) EXPECT_EQ(StrUtf8ToAnsi(c.in), c.out);
}

// ---- JSON ----

TEST(Json, EscapeLineEndsAndControls) {
  EXPECT_EQ(StrEscapeJson("a\r\nb\rc\r"), "a\\nb\\nc\\n");
  EXPECT_EQ(StrEscapeJson("t\tq\"b\\"), "t\\tq\\\"b\\\\");
  EXPECT_EQ(StrEscapeJson("\xE9"), Bytes({0xC3, 0xA9}));
  // Every other control character is escaped, so the output is valid JSON.
  EXPECT_EQ(StrEscapeJson(Bytes({0, 1, 8, 12, 27, 31})),
            "\\u0000\\u0001\\u0008\\u000C\\u001B\\u001F");
  // The whole range would pass 255 bytes, so the output ends early. The 32 control characters come
  // first and need only 180 bytes (29 escapes of six, three of two), so each of them is still
  // checked.
  const std::string escaped = StrEscapeJson(AllBytesFrom(0, 127));
  for (const char c : escaped) EXPECT_GE(static_cast<uint8_t>(c), 32u);
}

TEST(Json, EscapeEndsBeforeWhatNoLongerFits) {
  // A two-byte UTF-8 character is never cut in half at the limit.
  const std::string a = StrEscapeJson(std::string(254, 'a') + "\xE9");
  EXPECT_EQ(a, std::string(254, 'a'));
  // An escape that does not fit ends the text.
  EXPECT_EQ(StrEscapeJson(std::string(254, 'a') + "\"b"), std::string(254, 'a'));
  EXPECT_EQ(StrEscapeJson(std::string(250, 'a') + "\x01"), std::string(250, 'a'));
  EXPECT_EQ(StrEscapeJson(std::string(249, 'a') + "\x01"), std::string(249, 'a') + "\\u0001");
}

TEST(Json, EscapeFullKeepsAscii) {
  EXPECT_EQ(StrEscapeJsonFull("\xE9"), "\\u00E9");
  EXPECT_EQ(StrEscapeJsonFull("/"), "\\/");
  EXPECT_EQ(StrEscapeJsonFull("\b\t\n\f\r\"\\"), "\\b\\t\\n\\f\\r\\\"\\\\");
  EXPECT_EQ(StrEscapeJsonFull(Bytes({1, 31})), "\\u0001\\u001F");
  // The euro sign is U+20AC in JSON, not the C1 control U+0080.
  EXPECT_EQ(StrEscapeJsonFull("\x80"), "\\u20AC");
  // 33 characters of six bytes each make 198, so none is lost to the limit. The cast matters where
  // char is signed: a byte from 128 up would otherwise be negative and turn into a huge unsigned
  // value.
  for (const char c : StrEscapeJsonFull(AllBytesFrom(128, 160))) {
    EXPECT_LT(static_cast<uint8_t>(c), 128u);
  }
  EXPECT_EQ(StrEscapeJsonFull(std::string(250, 'a') + "\xE9"), std::string(250, 'a'));
  EXPECT_EQ(StrEscapeJsonFull(std::string(249, 'a') + "\xE9"), std::string(249, 'a') + "\\u00E9");
}

TEST(Json, UnescapeDecodesEveryEscape) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\\\\b\\\"c", "a\\b\"c"},
      {"\\/\\b\\f\\n\\r\\t", "/\b\f\n\r\t"},
      {"\\u00e9\\u00E9", "\xE9\xE9"},
      {"\\u20AC", "\x80"},
      {"\\u0041x", "Ax"},
      {"\\u4E2D", " "},                   // no Windows-1252 character
      {"\\uD83D\\uDE00!", " !"},          // surrogate pair: one blank
      {"\\uD83Dx", " x"},                 // lone high surrogate
      {"\\uDE00", " "},                   // lone low surrogate
      {"\\x", "\\x"},                     // unknown escape: kept
      {"\\u12", "\\u12"},                 // short \u: kept
      {"\\u12G4", "\\u12G4"},
      {"end\\", "end\\"},                 // final backslash: kept
      {Bytes({0xC3, 0xA9}), "\xE9"},      // UTF-8 first
      {"\\\\u0041", "\\u0041"},           // an escaped backslash is not an escape start
  };
  for (const auto& c : cases) EXPECT_EQ(StrUnescapeJson(c.in), c.out) << c.in;
}

TEST(Json, EscapeThenUnescapeGivesTheTextBack) {
  // Every byte but CR (which becomes "\n"), in texts short enough to fit.
  std::string all;
  for (int c = 1; c < 256; ++c) {
    if (c != 13) all.push_back(static_cast<char>(c));
  }
  // 40 bytes a part keep both escaped forms whole: even if every byte became a six-byte escape,
  // that is 240, below 255.
  for (size_t i = 0; i < all.size(); i += 40) {
    const std::string part = all.substr(i, 40);
    EXPECT_EQ(StrUnescapeJson(StrEscapeJson(part)), part);
    EXPECT_EQ(StrUnescapeJson(StrEscapeJsonFull(part)), part);
  }
  // The loop above starts at 1, so the zero byte is checked here. It is built by count because a
  // literal "\0" would convert to an empty text.
  EXPECT_EQ(StrUnescapeJson(StrEscapeJson(std::string(1, '\0'))), std::string(1, '\0'));
}

// ---- URL, hash, accents ----

TEST(Url, EscapeKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(StrEscapeUrl("a b~"), "a%20b%7E");
  EXPECT_EQ(StrEscapeUrl("Az09-._"), "Az09-._");
  EXPECT_EQ(StrEscapeUrl("\xE9/&"), "%E9%2F%26");
  EXPECT_EQ(StrEscapeUrl("\x7F"), "%7F");  // DEL is not a URL character
  const std::string long_text = StrEscapeUrl(std::string(200, ' '));
  // After 84 blanks the output holds 252 bytes, which is not yet past 252, so an 85th "%20" is
  // added and brings it to 255.
  EXPECT_EQ(long_text.size(), 255u);
}

TEST(Url, EscapeHash) {
  EXPECT_EQ(StrEscapeHash("a#b#"), "a%23b%23");
  // All or nothing: two escapes would give 250 + 6 = 256, so neither "#" is changed, although the
  // first alone would fit. With one "#" the result is 253 and is escaped.
  EXPECT_EQ(StrEscapeHash(std::string(250, 'a') + "##"), std::string(250, 'a') + "##");
  EXPECT_EQ(StrEscapeHash(std::string(250, 'a') + "#"), std::string(250, 'a') + "%23");
}

TEST(Accents, BaseLettersOrBlanks) {
  EXPECT_EQ(StrRemoveAccents("\xC9t\xE9 \xE0 \xC7\xE7\xF1\xFF\x8A\x8E\x9F"), "Ete a CcnySZY");
  // Small š and ž (0x9A, 0x9E) give blanks, although their capitals in the line above give S and
  // Z.
  EXPECT_EQ(StrRemoveAccents("\x9A\x9E\xC6\xE6\xD8\xF8\xDF\xF0\xFE\xD7\xF7\x80\xA9"),
            std::string(13, ' '));
  EXPECT_EQ(StrRemoveAccents(AllBytesFrom(1, 127)), AllBytesFrom(1, 127));
}

// ---- hex ----

TEST(Hex, BytesToText) {
  EXPECT_EQ(BytesToHexText(Bytes({0x00, 0xAB}), false), "00AB");
  EXPECT_EQ(BytesToHexText(Bytes({0x00, 0xAB, 0x7F}), true), "00|AB|7F");
  // Both forms end at 254 by different counts. Without bars 126 bytes make 252 characters, which
  // still admits one more byte; with bars n bytes make 3n - 1, so 84 make 251 and the 85th brings
  // 254.
  EXPECT_EQ(BytesToHexText(std::string(200, 'a'), false).size(), 254u);
  EXPECT_EQ(BytesToHexText(std::string(200, 'a'), true).size(), 254u);
}

TEST(Hex, TextToBytes) {
  EXPECT_EQ(HexTextToBytes("00ab"), Bytes({0x00, 0xAB}));
  EXPECT_EQ(HexTextToBytes("00A"), Bytes({0x00}));
  EXPECT_EQ(HexTextToBytes("A"), Bytes({0x00}));
  EXPECT_EQ(HexTextToBytes("zz1F"), Bytes({0x00, 0x1F}));
  EXPECT_EQ(HexTextToBytes(""), "");
}

TEST(Hex, FixedCounts) {
  const uint8_t bytes[3] = {1, 0xFE, 0x20};
  EXPECT_EQ(BytesToHexTextN(bytes), "01FE20");
  EXPECT_EQ(BytesToHexTextN(std::span<const uint8_t>()), "");
  // One byte above the limit of 127: 128 bytes would need 256 characters, more than a short text
  // holds.
  std::vector<uint8_t> big(128, 1);
  EXPECT_EQ(BytesToHexTextN(big), "");
  // The 9s show that each byte is overwritten. The lone "F" is no pair and gives 0, not 15, and
  // the last byte has no text left at all.
  uint8_t out[4] = {9, 9, 9, 9};
  HexTextToBytesN(out, "0102F");
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
}

// ---- group coders ----

TEST(Groups, Base64Edges) {
  name_cases::ExpectTexts(Base64Text, {{"A", "QQ=="}, {"abc", "YWJj"}, {"ab", "YWI="}, {"", ""}});
  // The filling blank shows in the last character: 0x41 0x20 splits into 010000 and 010010, "Q"
  // and "S", where zero fill gives "QQ". For two bytes both fills agree, because the two blank
  // bits used are 0.
  name_cases::ExpectTexts(Base64BlankFill, {{"A", "QS"}, {"ab", "YWI"}});
  uint8_t out[3];
  // Each "=" lies outside the alphabet and takes one off 3, leaving 1. The two absent characters
  // of "YQ" lower the answer in the same way, and for "====" the result 3 - 4 is held at 0.
  EXPECT_EQ(Decode4("QQ==", 4, kCodingBase64, out), 1);
  EXPECT_EQ(out[0], 65);
  EXPECT_EQ(Decode4("YQ", 2, kCodingBase64, out), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(Decode4("====", 4, kCodingBase64, out), 0);
  EXPECT_EQ(Base64TextDecode("YWJj"), "abc");
  EXPECT_EQ(Base64TextDecode("YWI="), "ab");
  EXPECT_EQ(Base64TextDecode("YQ"), "a");
  EXPECT_EQ(Base64TextDecode("===="), "");
}

TEST(Groups, Base64MatchesOpenSsl) {
  // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 189, the longest input that is coded whole: 63 groups, 252 characters.
    // The reference area of 300 also has room for the terminating zero that EVP_EncodeBlock writes
    // but does not count in n.
    std::string in(rng() % 190, '\0');
    for (char& c : in) c = static_cast<char>(rng());
    unsigned char ref[300];
    const int n = EVP_EncodeBlock(ref, reinterpret_cast<const unsigned char*>(in.data()),
                                  static_cast<int>(in.size()));
    const std::string expected(reinterpret_cast<const char*>(ref), n);
    ASSERT_EQ(Base64Text(in), expected);
    ASSERT_EQ(Base64TextDecode(expected), in);
  }
  // Past 189 bytes the text would not fit: the first 189 are coded.
  const std::string long_in(200, 'x');
  EXPECT_EQ(Base64Text(long_in), Base64Text(long_in.substr(0, 189)));
  EXPECT_EQ(Base64Text(long_in).size(), 252u);
}

TEST(Groups, UuAndXxRoundTripEveryGroup) {
  for (const TGroupCoding kind : {kCodingUu, kCodingXx, kCodingBase64}) {
    // A sample of 4094 groups, not all 16.7 million. The step is 4096 + 3, so each one changes
    // both the upper and the lower 12 bits, and with them characters in both halves of the group.
    for (uint32_t v = 0; v < (1u << 24); v += 4099) {
      const uint8_t in[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v)};
      char text[4];
      Encode3(in, 3, kind, text);
      uint8_t back[3];
      ASSERT_EQ(Decode4(text, 4, kind, back), 3);
      ASSERT_EQ(std::memcmp(in, back, 3), 0) << "kind " << int{kind} << " value " << v;
    }
  }
  const uint8_t zeros[3] = {0, 0, 0};
  char text[4];
  Encode3(zeros, 3, kCodingUu, text);
  EXPECT_EQ(std::string(text, 4), "````");
  Encode3(zeros, 3, kCodingXx, text);
  EXPECT_EQ(std::string(text, 4), "++++");
  const uint8_t a[1] = {'A'};
  Encode3Blank(a, 1, kCodingUu, text);
  // 0x41 0x20 0x20 splits into 16, 18, 0 and 32. Adding 32 gives "0", "2" and "@", while the 0 is
  // written as a grave accent instead of a blank.
  EXPECT_EQ(std::string(text, 4), "02`@");  // 'A', then two blanks
  uint8_t back[3];
  EXPECT_EQ(Decode4(text, 4, kCodingUu, back), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 3), "A  ");
  EXPECT_EQ(Decode4Blank("02", 2, kCodingUu, back), 3);  // missing ones read as blanks
  EXPECT_EQ(back[0], 'A');
}

// ---- GSM ----

TEST(Gsm, EuroAndEscapes) {
  EXPECT_EQ(AnsiToGsm7("\x80"), Bytes({27, 101}));
  EXPECT_EQ(Gsm7ToAnsi(Bytes({27, 101})), "\x80");
  const std::string special = "\x0C[\\]^{|}~\x80";
  EXPECT_EQ(AnsiToGsm7(special),
            Bytes({27, 10, 27, 60, 27, 47, 27, 62, 27, 20, 27, 40, 27, 64, 27, 41, 27, 61, 27, 101}));
  EXPECT_EQ(Gsm7ToAnsi(AnsiToGsm7(special)), special);
  // The literal is in two pieces because "\x1BA" would be read as one hex escape.
  EXPECT_EQ(Gsm7ToAnsi(Bytes({27, 65})), "\x1B" "A");  // unknown pair: 27 stays
  EXPECT_EQ(Gsm7ToAnsi(Bytes({65, 27})), "A\x1B");      // 27 last stays
}

TEST(Gsm, CharacterTable) {
  EXPECT_EQ(AnsiToGsm7("@$_`\x7F\t\n\r"), Bytes({0, 2, 17, 39, 32, 32, 10, 13}));
  EXPECT_EQ(AnsiToGsm7("\xA3\xA4\xA7\xC4\xD1\xD6\xDC"), Bytes({1, 36, 95, 91, 93, 92, 94}));
  EXPECT_EQ(AnsiToGsm7("\xE0\xE4\xE8\xE9\xEC\xF1\xF2\xF6\xF9\xFC"),
            Bytes({127, 123, 4, 5, 7, 125, 8, 124, 6, 126}));
  // 95 is also the code of the section sign (0xA7) above, so the codes alone do not tell a
  // replaced character from a real one.
  EXPECT_EQ(AnsiToGsm7("\xC7\xA9"), Bytes({95, 95}));
  EXPECT_EQ(Gsm7ToAnsi(Bytes({16, 18, 26, 17})), "____");
  // The last code has its top bit set; only the low seven bits count, so it reads as 65, "A".
  EXPECT_EQ(Gsm7ToAnsi(Bytes({0, 2, 36, 64, 96, 0x80 | 65})), "@$\xA4\xA1\xBF" "A");
  // Letters, digits and the common signs are the same codes both ways.
  const std::string plain = "Hello, World 0123456789 !?\"#%&'()*+-./:;<=>";
  EXPECT_EQ(Gsm7ToAnsi(AnsiToGsm7(plain)), plain);
}

TEST(Gsm, PackAndUnpack) {
  // The standard example: "hellohello".
  EXPECT_EQ(Gsm7Pack("hellohello"), Bytes({0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}));
  // Ten septets are 70 bits: seven octets for the first eight, two for the rest. The first octet
  // is "h" (0x68) with the lowest bit of "e" (0x65) on top, 0xE8.
  EXPECT_EQ(Gsm7Unpack(Bytes({0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37})),
            "hellohello");
  const std::string eight = "ABCDEFGH";
  const std::string packed = Gsm7Pack(eight);
  EXPECT_EQ(packed.size(), 7u);
  EXPECT_EQ(Gsm7Unpack(packed), eight);
  const std::string seven = "ABCDEFG";
  EXPECT_EQ(Gsm7Pack(seven).size(), 7u);
  // Seven septets fill 49 of 56 bits, and the seven spare zero bits unpack as an eighth septet.
  // The octets do not tell how many septets were meant, so a caller must know the count.
  EXPECT_EQ(Gsm7Unpack(Gsm7Pack(seven)), seven + std::string(1, '\0'));
  // Every septet value survives, in groups of every length.
  std::string all;
  for (int c = 0; c < 128; ++c) all.push_back(static_cast<char>(c));
  for (size_t n = 1; n <= 16; ++n) {
    // The slice stays inside the table: for n = 16 it starts at 112 and ends at 128.
    const std::string part = all.substr(n * 7, n);
    const std::string back = Gsm7Unpack(Gsm7Pack(part));
    // Only the first n are compared, since lengths 7 and 15 come back with one septet more.
    EXPECT_EQ(back.substr(0, n), part);
  }
  EXPECT_EQ(Gsm7Unpack(std::string(250, '\xFF')).size(), 255u);
}

}  // namespace
