// Radio telegrams: the keystream and both decryptions against vectors made
// by a separate implementation of the same rules (no other program speaks
// this scheme), the key trial that keeps the key that worked, the fields of
// a maker's body and of a controller's block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meters/mbus/mbus_radio.h"

#include "kernel/lib/dictionary.h"
#include "meters/mbus/mbus_texts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Version 1 keeps this sender out of the letter form, so the seed uses version, medium and
// identifier, and the receiver address of 0 plays no part.
const TMBusRadioSender kSender{0x2C2D, 1, 7, 0x12345678, 0};
// The first five bytes equal those of the encrypted body because the header travels in clear. The
// bytes from offset 5 sum to 0x64 modulo 256, and with bit 4 set that is the 0x74 at offset 4.
const Bytes kPlain7A = {0x7A, 0x21, 0x00, 0x00, 0x74, 0x04, 0x13, 0x10, 0x27, 0x00, 0x00, 0x02, 0xFD, 0x17, 0x00, 0x00};
const Bytes kBody7AKey2 = {0x7A, 0x21, 0x00, 0x00, 0x74, 0xBE, 0x5C, 0xE1, 0x25, 0x7B, 0xEE, 0x0F, 0xFF, 0x6D, 0x0A, 0x7D};
// Forty bytes, long enough to cross both restarts, at offsets 15 and 31.
const Bytes kBodyA2Key1 = {0xA2, 0x33, 0x1B, 0x00, 0x13, 0x00, 0x65, 0xA8, 0xF4, 0x35, 0x24, 0x2A, 0x65, 0x58,
                           0x4D, 0x44, 0x73, 0xBE, 0xEE, 0x2F, 0x3A, 0x34, 0x7F, 0x42, 0x5B, 0xEF, 0x0A, 0x27,
                           0xF9, 0xE4, 0x3D, 0x54, 0x43, 0x8E, 0xDE, 0x1F, 0x0A, 0x04, 0x4F, 0x72};

TEST(MBusRadio, KeystreamAndKeyWords) {
  TMBusKeystream stream(0x12345678);
  Bytes got;
  for (int i = 0; i < 8; ++i) got.push_back(stream.Next());
  EXPECT_EQ(got, (Bytes{0x61, 0xF0, 0x56, 0x36, 0x5E, 0xF6, 0xD6, 0x1F}));
  uint32_t high = 0;
  uint32_t low = 0;
  // Lower case and a dash in the middle must give the same words as the plain upper-case key.
  MBusKeyWords("c4e7a2b9-5f1d0b6a", high, low);
  EXPECT_EQ(high, 0xC4E7A2B9u);
  EXPECT_EQ(low, 0x5F1D0B6Au);
  MBusKeyWords("12", high, low);
  EXPECT_EQ(high, 0x12000000u) << "missing digits are 0";
  EXPECT_EQ(low, 0u);
  MBusKeyWords("xyz-", high, low);
  EXPECT_EQ(high, 0u) << "found by the fuzz target: a shift by 64";
  EXPECT_EQ(low, 0u);
}

TEST(MBusRadio, AShortHeaderBodyDecryptsWithItsKeyAndItsSumChecks) {
  Bytes body = kBody7AKey2;
  EXPECT_EQ(MBusRadioDecrypt(body, kSender, kMBusKey2), EMBusRadioMode::Records);
  EXPECT_EQ(body, kPlain7A);
  // The body is reloaded before each try because decryption works in place.
  body = kBody7AKey2;
  EXPECT_EQ(MBusRadioDecrypt(body, kSender, kMBusKey1), EMBusRadioMode::None);
  body = kBody7AKey2;
  // 0x72 is neither 0x7A nor in 0xA0 to 0xA7, so the call returns before it looks at the key.
  body[0] = 0x72;
  EXPECT_EQ(MBusRadioDecrypt(body, kSender, kMBusKey2), EMBusRadioMode::None) << "no radio CI";
}

TEST(MBusRadio, TheKeyThatWorksIsKeptSoTheNextTelegramSucceedsFirst) {
  struct TCase {
    std::string key;
    EMBusRadioMode mode;
    std::string kept;
  };
  // The first case goes straight from key 1 to key 2. The third matches neither default, so key 1
  // is tried and fails before key 2 works. In the second the site's key succeeds at once, which is
  // why its lower-case spelling survives.
  const TCase cases[] = {
      {std::string(kMBusKey1), EMBusRadioMode::Records, std::string(kMBusKey2)},
      {"7e3a0c9d4b2f6e15", EMBusRadioMode::Records, "7e3a0c9d4b2f6e15"},  // already key 2, any case
      {"0000000000000000", EMBusRadioMode::Records, std::string(kMBusKey2)},
  };
  for (const TCase& c : cases) {
    Bytes body = kBody7AKey2;
    std::string key = c.key;
    EXPECT_EQ(MBusRadioDecryptTryKeys(body, kSender, key), c.mode) << c.key;
    EXPECT_EQ(key, c.kept) << c.key;
    EXPECT_EQ(body, kPlain7A) << c.key;
  }
  // No key works: the key stays, nothing decodes.
  Bytes body = kBody7AKey2;
  // Only the check byte changes, from 0x74 to 0x75. It is not part of the seed, so key 2 still
  // produces the right plain bytes but their sum no longer matches.
  body[4] ^= 0x01;
  std::string key = "0011223344556677";
  EXPECT_EQ(MBusRadioDecryptTryKeys(body, kSender, key), EMBusRadioMode::None);
  EXPECT_EQ(key, "0011223344556677");
}

TEST(MBusRadio, AMakersBodyRestartsTheKeystreamEvery16BytesFrom15) {
  Bytes body = kBodyA2Key1;
  // An assertion that stops the test, since the fields read below would be meaningless in a body
  // that did not decrypt.
  ASSERT_EQ(MBusRadioDecrypt(body, kSender, kMBusKey1), EMBusRadioMode::MakerBlock);
  EXPECT_EQ(body[5], 0x4B);
  // Each plain byte equals its own offset, so a keystream restarted at the wrong place shows up at
  // the exact byte.
  for (size_t i = 6; i < body.size(); ++i) EXPECT_EQ(body[i], i) << i;
  // Its fields: the current value (VIF 0x13, litres), the remaining
  // lifetime from byte 2 (0x1B: 13 years), the end-of-month value and date.
  std::vector<MBusRecord> fields;
  const int n = MBusDecodeRadioCiBlock(body, 1, [&fields](int number, const MBusRecord& r) {
    EXPECT_EQ(number, int(fields.size()) + 1);
    fields.push_back(r);
  });
  ASSERT_EQ(n, 4);
  EXPECT_EQ(fields[0].description, "Volume");
  // Bytes 6 to 9 hold 06 07 08 09, low byte first: 151521030 litres, scaled to 151521.03 cubic
  // metres.
  EXPECT_DOUBLE_EQ(MBusScaledValue(fields[0]), 0x09080706 * 0.001);
  EXPECT_DOUBLE_EQ(MBusScaledValue(fields[1]), 13);
  EXPECT_EQ(fields[1].unit, "Year");
  EXPECT_EQ(MBusText(fields[1].description), "Dur\xE9" "e de vie r\xE9" "siduelle");
  EXPECT_EQ(fields[2].description, "Valeur fin de mois") << "joined in the current language";
  EXPECT_EQ(fields[3].value_kind, EMBusValueKind::Date);
  SetLanguage(kLangEnglish);
  fields.clear();
  // The body is decoded again because joined texts are fixed in the language current at decoding;
  // switching afterwards would not change the stored description.
  MBusDecodeRadioCiBlock(body, 1, [&fields](int, const MBusRecord& r) { fields.push_back(r); });
  // The language outlives the test, so French returns before the assertion below can leave the
  // function early.
  SetLanguage(kLangFrench);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[2].description, "Value end of month");
}

TEST(MBusRadio, EveryMakersBodyNamesItsFieldsFromTheDictionary) {
  struct TCase {
    uint8_t ci;
    std::vector<std::string> english;
  };
  const TCase cases[] = {
      {0xA0, {"Volume", "Remaining lifetime"}},
      {0xA1, {"Volume", "Remaining lifetime", "Value end of year", "Date"}},
      {0xA3, {"Volume", "Remaining lifetime", "Value end of week", "Date"}},
      {0xA4, {"Volume", "Remaining lifetime", "Back", "Date"}},
      {0xA5, {"Volume", "Remaining lifetime", "Back Total", "Date"}},
      {0xA7, {"Volume", "Remaining lifetime", "Value end of day", "Date"}},
      {0xA6, {"Energy", "Return Temperature", "Temperature Difference"}},
  };
  SetLanguage(kLangEnglish);
  for (const TCase& c : cases) {
    // Twenty bytes reach the last field of every case: the date at 14 and 15, and the single byte
    // at 16 for 0xA6.
    Bytes body(20, 0);
    body[0] = c.ci;
    // VIF 0x13 makes the first field "Volume"; 0xA6 ignores that description and names its own
    // fields.
    body[4] = 0x13;
    std::vector<std::string> got;
    MBusDecodeRadioCiBlock(body, 1, [&got](int, const MBusRecord& r) { got.push_back(MBusText(r.description)); });
    EXPECT_EQ(got, c.english) << int(c.ci);
  }
  SetLanguage(kLangFrench);
}

TEST(MBusRadio, ForwardedRecordsDecryptAfterTheFirstRecord) {
  // Byte 10 announces 6 encrypted bytes, byte 11 is their check 0x5E, and the clear first record
  // fills offsets 12 to 17.
  Bytes data = {0x78, 0x56, 0x34, 0x12, 0x30, 0x4C, 0x01, 0x07, 0x05, 0x00, 0x06, 0x5E,
                0x0C, 0x78, 0x11, 0x22, 0x33, 0x44, 0x72, 0x86, 0x03, 0x1F, 0x58, 0x17};
  EXPECT_EQ(MBusRadioFrameKind(data), 3);
  // The wrong key is tried on a copy, as a failed decryption would spoil the data needed for the
  // right one.
  Bytes copy = data;
  EXPECT_FALSE(MBusDecryptForwarded(copy, kMBusKey2));
  ASSERT_TRUE(MBusDecryptForwarded(data, kMBusKey1));
  EXPECT_EQ(Bytes(data.begin() + 18, data.end()), (Bytes{0x04, 0x13, 0x10, 0x27, 0x00, 0x00}));
  // Plain data and the fixed receiver layouts are not decrypted.
  data[11] = 0x0E;
  // 0x0E has bit 4 clear, so the data counts as plain although the count in byte 10 is still 6.
  EXPECT_EQ(MBusRadioFrameKind(data), 0);
  Bytes layout(56, 0);
  // Count and flag are set as in a kind-3 response, so the results 1 and 2 also show that the
  // fixed layouts take precedence.
  layout[12] = 0x0C, layout[13] = 0x78, layout[10] = 1, layout[11] = 0x10;
  auto put = [&layout](size_t at, Bytes b) { std::copy(b.begin(), b.end(), layout.begin() + long(at)); };
  put(18, {0x03, 0xFD, 0x2C});
  put(24, {0x42, 0xFD, 0x62});
  put(29, {0x02, 0xFD, 0x24});
  put(34, {0x01, 0xFD, 0x6F});
  put(38, {0x02, 0xFD, 0x17});
  put(43, {0x0F, 'P', 'R', 'I', 'O', 'S', '1', '0', '0'});
  EXPECT_EQ(MBusRadioFrameKind(layout), 1);
  // The longer record moves the name from 44 to 48, and these 13 bytes end exactly at the buffer's
  // size of 56.
  put(43, {0x01, 0xFD, 0x0F, 0x00, 0x0F, 'P', 'R', 'I', 'O', 'S', '1', '0', '0'});
  EXPECT_EQ(MBusRadioFrameKind(layout), 2);
}

TEST(MBusRadio, AControllersBlockGivesItsSettingsWritableAndItsFlags) {
  // Thirteen bytes is the shortest block the decoder accepts.
  Bytes block(13, 0);
  block[1] = 0xFE;  // -2
  block[3] = 21;
  block[12] = 0x05;
  std::vector<std::pair<MBusRecord, bool>> fields;
  // Eleven byte values followed by four flags.
  ASSERT_EQ(MBusDecodeControllerBlock(block, 1, [&fields](int, const MBusRecord& r, bool writable) {
              fields.emplace_back(r, writable);
            }),
            15);
  EXPECT_EQ(fields[0].first.description, "Seuil Bas");
  // Every field is titled from the dictionary.
  SetLanguage(kLangEnglish);
  EXPECT_EQ(MBusText(fields[0].first.description), "Low threshold");
  EXPECT_EQ(MBusText(fields[14].first.description), "DHW high temp.");
  SetLanguage(kLangFrench);
  // An id of 0 would mean that the dictionary has no entry for the description.
  for (const auto& [field, writable] : fields) EXPECT_NE(MBusTextId(field.description), 0u) << field.description;
  EXPECT_DOUBLE_EQ(MBusScaledValue(fields[0].first), -2) << "signed bytes";
  EXPECT_DOUBLE_EQ(MBusScaledValue(fields[2].first), 21);
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].second, i < 6) << i;
  // 0x05: "Rupture Sonde 2" and "Temp. Haute ECS" on, the other two off.
  const bool expected[] = {false, true, false, true};
  // The flags follow the eleven byte values, so they start at index 11.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(MBusDecodeValue(fields[11 + i].first).flag, expected[i]) << fields[11 + i].first.description;
  }
}

}  // namespace
