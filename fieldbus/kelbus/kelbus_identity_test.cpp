/*
 * Checks the text form of the identity record. One test writes a record, compares its digits and
 * reads them back; the other runs a table of accepted and refused texts against a record that
 * already holds a VID.
 */
#include "fieldbus/kelbus/kelbus_identity.h"

#include <gtest/gtest.h>

#include "fieldbus/kelbus/kelbus_catalogue.h"

namespace {

TEST(KelBusIdentity, StoredAsFiftySixUpperCaseDigits) {
  TKelBusIdentity id = KelBusMakeIdentity(0x0A0B0C0D, 0x12, 2, 2, 3, 1, 0, 6);
  id.Bytes[TKelBusIdentity::kSlots + 2] = 2;  // slot 3 holds a 4-DO module
  const std::string hex = KelBusIdentityHex(id);
  EXPECT_EQ(hex,
            "0D0C0B0A"
            "12"
            "0202030100"
            "00"
            "00"
            "00000200000000000000000000000000");
  TKelBusIdentity back;
  ASSERT_TRUE(KelBusIdentityFromHex(hex, back));
  EXPECT_EQ(back, id);
  EXPECT_EQ(back.VID(), 0x0A0B0C0Du);
}

TEST(KelBusIdentity, TextsReadOrRefused) {
  // The record starts with VID 77, so a refused text shows as 77 still in place.
  const TKelBusIdentity start = KelBusIdentityOf(1, 77);
  struct TCase {
    const char* what;
    std::string text;
    bool ok;
    uint32_t vid;
  };
  const TCase cases[] = {
      {"eight digits set the VID and clear the rest", "0d0c0b0a", true, 0x0A0B0C0D},
      {"the whole record", std::string("01000000") + std::string(48, '0'), true, 1},
      {"odd length", "0D0C0B0", false, 77},
      {"a letter that is not hex", "0D0C0B0G", false, 77},
      {"fifty-four digits", std::string(54, '0'), false, 77},
      {"empty", "", false, 77},
  };
  for (const TCase& c : cases) {
    TKelBusIdentity id = start;
    EXPECT_EQ(KelBusIdentityFromHex(c.text, id), c.ok) << c.what;
    EXPECT_EQ(id.VID(), c.vid) << c.what;
    if (c.ok) {
      // Both accepted texts must leave bytes 4 to 27 at 0: the short one clears them, the long one
      // carries 48 zero digits.
      for (size_t i = 4; i < TKelBusIdentity::kSize; ++i)
        EXPECT_EQ(id.Bytes[i], 0) << c.what << " " << i;
    } else {
      EXPECT_EQ(id, start) << c.what;
    }
  }
}

}  // namespace
