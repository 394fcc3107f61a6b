/*
 * Tests the password hashes against fixed expected texts, by round trip and by the refusal of
 * malformed texts. The expected texts need a fixed salt to be repeatable; tests that draw a random
 * salt compare only what must hold whatever the salt is.
 */
#include "tree/users/password_hash.h"

#include <gtest/gtest.h>

namespace {

// Gives the bytes 00 to 0f, which appear in the stored text as plain counting hex.
std::array<uint8_t, kPasswordSaltSize> CountingSalt() {
  std::array<uint8_t, kPasswordSaltSize> salt{};
  for (size_t i = 0; i < salt.size(); ++i) salt[i] = uint8_t(i);
  return salt;
}

// Expected texts made with an independent PBKDF2 (Python hashlib).
TEST(PasswordHash, MatchesIndependentPbkdf2AndWritesTheStoredForm) {
  struct Case {
    std::string password;
    const char* hash_hex;
  };
  const Case cases[] = {
      {".", "d648c39a41f1ee47b331ebd0f3878e7adc24d1f22ca640a88f4dd46406d8f0f9"},
      // Windows-1252 bytes go in as they are.
      {"Secret\xE9", "3b8a407ad0dac4fc8f461c6434506ec903ae7efd7903e5a3c2b38bbc339940d4"},
  };
  for (const Case& c : cases) {
    TPasswordHash h;
    ASSERT_TRUE(PasswordHashMakeWithSalt(c.password, CountingSalt(), 1000, h));
    EXPECT_EQ(PasswordHashToText(h),
              std::string("$pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$") + c.hash_hex);
    EXPECT_TRUE(PasswordHashCheck(h, c.password));
  }
}

TEST(PasswordHash, ChecksExactBytesOnly) {
  TPasswordHash h;
  ASSERT_TRUE(PasswordHashMake("Admin1", h));
  EXPECT_EQ(h.Iterations, kPasswordIterations);
  EXPECT_TRUE(PasswordHashCheck(h, "Admin1"));
  // The empty password is itself acceptable, so here it is the comparison that refuses it, not the
  // check of the password.
  for (const char* wrong : {"admin1", "Admin1 ", "Admin", ""}) {
    EXPECT_FALSE(PasswordHashCheck(h, wrong)) << wrong;
  }
  // HMAC would take a trailing zero byte as key padding: such texts never
  // match and are never hashed.
  EXPECT_FALSE(PasswordHashCheck(h, std::string_view("Admin1\0", 7)));
  TPasswordHash z;
  // The explicit length keeps the embedded zero; a view made from the literal alone would end
  // before it.
  EXPECT_FALSE(PasswordHashMake(std::string_view("a\0b", 3), z));
  // The limit is 255: one character more is refused, exactly 255 are hashed.
  EXPECT_FALSE(PasswordHashMake(std::string(256, 'x'), z));
  EXPECT_TRUE(PasswordHashMake(std::string(255, 'x'), z, 1000));
  // A default hash has zero iterations, which marks it invalid, so not even the empty password
  // matches.
  EXPECT_FALSE(PasswordHashCheck(TPasswordHash{}, ""));
}

TEST(PasswordHash, EverySaltIsFresh) {
  TPasswordHash a, b;
  ASSERT_TRUE(PasswordHashMake(".", a));
  ASSERT_TRUE(PasswordHashMake(".", b));
  EXPECT_NE(a.Salt, b.Salt);
  // The password is the same in both, so differing hashes show that the salt enters the digest.
  EXPECT_NE(a.Hash, b.Hash);
}

TEST(PasswordHash, StoredTextRoundTrips) {
  TPasswordHash h, back;
  ASSERT_TRUE(PasswordHashMake("x", h));
  const std::string text = PasswordHashToText(h);
  EXPECT_EQ(text.size(), 118u);
  ASSERT_TRUE(PasswordHashFromText(text, back));
  EXPECT_EQ(back, h);
  EXPECT_TRUE(PasswordHashCheck(back, "x"));
}

TEST(PasswordHash, RefusesEveryOtherText) {
  const std::string good =
      "$pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
      "d648c39a41f1ee47b331ebd0f3878e7adc24d1f22ca640a88f4dd46406d8f0f9";
  TPasswordHash h;
  ASSERT_TRUE(PasswordHashFromText(good, h));
  // In the good text the prefix fills characters 0 to 14 and "1000$" 15 to 19. The salt therefore
  // starts at 20, its closing '$' is character 52 and the hash starts at 53. The last entry keeps
  // that '$' and adds another at the end, which makes the hash part too long.
  const std::string bad[] = {
      "",
      ".",
      "$pbkdf2-sha256$",
      good.substr(0, good.size() - 1),                // short hash
      good + "0",                                     // long hash
      "$pbkdf2-sha256$999$" + good.substr(20),        // too few iterations
      "$pbkdf2-sha256$01000$" + good.substr(20),      // leading zero
      "$pbkdf2-sha256$1000000000$" + good.substr(20),  // too many iterations
      "$pbkdf2-sha256$-1000$" + good.substr(20),
      "$pbkdf2-sha1$1000$" + good.substr(20),
      "$pbkdf2-sha256$1000$000102030405060708090A0B0C0D0E0F$" + good.substr(53),  // upper case
      "$pbkdf2-sha256$1000$00010203040506070809$" + good.substr(53),  // short salt
      "$pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f" + good.substr(52) + "$",
  };
  // h enters the loop valid, so the first refusal also proves that the output is cleared.
  for (const std::string& text : bad) {
    EXPECT_FALSE(PasswordHashFromText(text, h)) << text;
    EXPECT_FALSE(h.Valid());
  }
  EXPECT_TRUE(PasswordHashLooksStored(good));
  EXPECT_FALSE(PasswordHashLooksStored("pbkdf2"));
}

}  // namespace
