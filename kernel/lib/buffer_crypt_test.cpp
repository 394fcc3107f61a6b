/*
 * Checks TBuffer's Encrypt and Decrypt together with the AES, MD5 and HMAC-MD5 routines below
 * them. Published examples fix the raw ciphers and digests, and the buffer tests then build on
 * those: they take encrypted contents apart with AesDecryptBlocks to see the padding and the
 * stored length. Round trips run with and without the substitution table. The remaining tests make
 * calls fail through bad keys, damaged data or refused memory, and check that content and position
 * stay as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/buffer_test_support.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/mem_hooks.h"

namespace {

using buffer_test::RefuseMemory;
using buffer_test::Str;

// Reads two digits at a time and ignores an odd last one; std::stoi throws when a pair does not
// start with a hex digit, so a mistyped constant shows up at once.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // The cast comes first because char may be signed: a byte from 0x80 up would otherwise shift
    // to a negative index.
    out.push_back(digits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(digits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// The bytes run 1, 8, 15 and on, modulo 256. As 7 is odd, 256 neighbouring bytes are all
// different, so a moved or repeated block would show.
std::string Counting(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

// Key and expected cipher text in hex; the plain text is kFipsPlain for each entry.
struct Fips197 {
  const char* key;
  const char* cipher;
};
const Fips197 kFips197[] = {
    {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089"},
};
const char* kFipsPlain = "00112233445566778899aabbccddeeff";

TEST(Aes, Fips197Examples) {
  for (const Fips197& v : kFips197) {
    TAesKey key;
    ASSERT_TRUE(AesKeyFromText(FromHex(v.key), key));
    // Each hex digit stands for 4 bits: 32, 48 and 64 digits must select 128, 192 and 256 bits.
    EXPECT_EQ(key.Bits, std::string_view(v.key).size() * 4);
    std::string block = FromHex(kFipsPlain);
    auto* data = reinterpret_cast<uint8_t*>(block.data());
    ASSERT_TRUE(AesEncryptBlocks(key, data, 16));
    EXPECT_EQ(ToHex(block), v.cipher);
    // Works in place on the cipher text left by the encryption above, so it has to follow that
    // step.
    ASSERT_TRUE(AesDecryptBlocks(key, data, 16));
    EXPECT_EQ(ToHex(block), kFipsPlain);
  }
}

// A 16-byte content encrypts to two blocks: the first is the plain AES of the
// content, the second holds the zero padding and the length.
TEST(BufferEncrypt, FirstBlockIsPlainAesAndTrailerHoldsTheLength) {
  for (const Fips197& v : kFips197) {
    TBuffer b;
    b.SetStr(FromHex(kFipsPlain));
    ASSERT_TRUE(b.Encrypt(FromHex(v.key)));
    // Content and length take 16 + 4 = 20 bytes, which round up to 32.
    ASSERT_EQ(b.Count(), 32u);
    EXPECT_EQ(ToHex(Str(b).substr(0, 16)), v.cipher);
    TAesKey key;
    AesKeyFromText(FromHex(v.key), key);
    // The second block is decrypted alone, without the first. That gives the expected bytes only
    // because no block depends on the one before it.
    std::string tail = Str(b).substr(16);
    AesDecryptBlocks(key, reinterpret_cast<uint8_t*>(tail.data()), 16);
    // Twelve zero bytes, then the length 16 as four bytes with the lowest first.
    EXPECT_EQ(ToHex(tail), "000000000000000000000000" "10000000");
  }
  // The same layout, made by hand and encrypted by the openssl tool:
  // "hello", zeros, 05 00 00 00 under "abc" padded to 16 bytes.
  TBuffer b;
  b.SetStr("hello");
  ASSERT_TRUE(b.Encrypt("abc"));
  EXPECT_EQ(ToHex(Str(b)), "8e89f85cdb880e1fce8a5ab02ff4f071");
}

TEST(BufferEncrypt, PaddedSizesAndRoundTrip) {
  struct Case {
    uint32_t n, m;
  };
  // The sizes sit on both sides of the block edges. 11 + 4 = 15 fits into 16, but 12 + 4 = 16
  // already takes 32: a length that ends exactly on an edge still adds a whole block. Likewise 27
  // gives 32 and 28 gives 48.
  for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{11, 16}, Case{12, 32}, Case{27, 32},
                        Case{28, 48}, Case{1000, 1008}}) {
    EXPECT_EQ(AesPaddedSize(c.n), c.m) << c.n;
    // The table replaces byte for byte, so sizes and round trips must be the same with it and
    // without it.
    for (const uint8_t* subst : {static_cast<const uint8_t*>(nullptr), AesSubstTable()}) {
      TBuffer b;
      const std::string content = Counting(c.n);
      b.SetStr(content);
      // Puts the position in the middle, to show that a successful Encrypt returns it to 0.
      b.Seek(c.n / 2);
      ASSERT_TRUE(b.Encrypt("key", subst)) << c.n;
      EXPECT_EQ(b.Count(), c.m) << c.n;
      EXPECT_EQ(b.Position(), 0u);
      ASSERT_TRUE(b.Decrypt("key", subst)) << c.n;
      EXPECT_EQ(Str(b), content) << c.n;
      EXPECT_EQ(b.Position(), 0u);
    }
  }
}

// The padding must be zero even when the block held earlier content there.
TEST(BufferEncrypt, PaddingIsZeroNotStaleMemory) {
  TBuffer b(0, 256);
  b.SetStr(std::string(64, '\xAA'));
  ASSERT_TRUE(b.SetLength(5, false));  // the old bytes stay in the block
  ASSERT_TRUE(b.Encrypt("k"));
  ASSERT_EQ(b.Count(), 16u);
  TAesKey key;
  AesKeyFromText("k", key);
  std::string plain = Str(b);
  AesDecryptBlocks(key, reinterpret_cast<uint8_t*>(plain.data()), 16);
  // Five content bytes, seven zeros and the length 5 fill the 16 bytes; an 0xAA among the zeros
  // would be a leftover of the first content.
  EXPECT_EQ(ToHex(plain), "aaaaaaaaaa" "00000000000000" "05000000");

  // The raw routine zeroes the padding of whatever memory it is given.
  std::string raw(32, '\x55');
  auto* data = reinterpret_cast<uint8_t*>(raw.data());
  // 12 bytes pad to 32, so after the content come 16 zero bytes and the 4 bytes of the length;
  // none of the 0x55 filling may remain.
  ASSERT_TRUE(AesEncryptData(data, 12, 32, nullptr, "k"));
  AesDecryptBlocks(key, data, 32);
  EXPECT_EQ(ToHex(raw.substr(12)), std::string(32, '0') + "0c000000");
}

TEST(BufferEncrypt, KeyRule) {
  const std::string content = "The quick brown fox";
  // Encrypts the same content under a given key, so that equal results mean equal effective keys.
  // EXPECT is used since ASSERT cannot return from a function with a result.
  auto encrypted = [&](std::string_view key) {
    TBuffer b;
    b.SetStr(content);
    EXPECT_TRUE(b.Encrypt(key));
    return Str(b);
  };
  // A short key is padded with zeros to 16 bytes.
  EXPECT_EQ(encrypted("abcde"), encrypted(std::string("abcde") + std::string(11, '\0')));
  // 16 bytes and the same padded to 24 are different keys (another size).
  const std::string k16 = "0123456789abcdef";
  const std::string k24 = k16 + std::string(8, '\0');
  EXPECT_NE(encrypted(k16), encrypted(k24));
  TBuffer b;
  b.SetStr(encrypted(k16));
  const std::string before = Str(b);
  // The refused attempt must not touch the bytes, or the right key two lines on could not bring
  // the content back.
  EXPECT_FALSE(b.Decrypt(k24));
  EXPECT_EQ(Str(b), before);
  EXPECT_TRUE(b.Decrypt(k16));
  EXPECT_EQ(Str(b), content);
  // Bytes past 32 are ignored.
  const std::string k32(32, 'z');
  EXPECT_EQ(encrypted(k32), encrypted(k32 + "extra"));
}

TEST(BufferEncrypt, SubstitutionLayer) {
  const uint8_t* table = AesSubstTable();
  // Our own table: a permutation without fixed points, pinned by its CRC so
  // that files written in mode 2 stay readable.
  std::vector<uint8_t> sorted(table, table + kAesSubstSize);
  // Sorted, a permutation of the byte values is 0, 1, 2 and on. Without this property two bytes
  // would share a substitute and decryption could not tell them apart.
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < kAesSubstSize; ++i) {
    ASSERT_EQ(sorted[i], i);
    EXPECT_NE(table[i], i);
  }
  // Sorting cannot notice two swapped entries, but the CRC can.
  EXPECT_EQ(Crc32Update(kCrc32Start, table, kAesSubstSize), 0x9437A73Cu);

  const std::string content = Counting(100);
  TBuffer plain, layered;
  plain.SetStr(content);
  layered.SetStr(content);
  ASSERT_TRUE(plain.Encrypt("secret"));
  ASSERT_TRUE(layered.Encrypt("secret", table));
  ASSERT_EQ(plain.Count(), layered.Count());
  // Each layered byte is the position of the plain AES byte in the table.
  for (uint32_t i = 0; i < plain.Count(); ++i) {
    // Looking up a layered byte gives the plain AES byte, so encryption uses the inverse of the
    // table and decryption the table itself.
    ASSERT_EQ(table[layered.Data()[i]], plain.Data()[i]) << i;
  }
  const std::string before = Str(layered);
  EXPECT_FALSE(layered.Decrypt("secret"));  // without the table
  EXPECT_EQ(Str(layered), before);
  EXPECT_FALSE(plain.Decrypt("secret", table));  // with a table it never had
  EXPECT_TRUE(layered.Decrypt("secret", table));
  EXPECT_EQ(Str(layered), content);
}

TEST(BufferEncrypt, RefusalsLeaveTheContent) {
  TBuffer b;
  b.SetStr("content");
  b.Seek(3);
  // The empty key is refused before the length or the position is touched.
  EXPECT_FALSE(b.Encrypt(""));
  EXPECT_EQ(Str(b), "content");
  EXPECT_EQ(b.Position(), 3u);

  struct Case {
    const char* name;
    std::string content;
    std::string key;
  };
  TBuffer good;
  good.SetStr("some content here");
  ASSERT_TRUE(good.Encrypt("key"));
  std::string damaged = Str(good);
  // One changed bit scrambles the whole decrypted block. The 17 content bytes pad to 32, so that
  // block holds the last content byte, 11 zeros and the length.
  damaged[damaged.size() - 1] ^= 1;  // the block holding the length
  for (const Case& c : {Case{"empty key", Str(good), ""}, Case{"not whole blocks", "0123456789", "key"},
                        Case{"empty", "", "key"}, Case{"wrong key", Str(good), "kez"},
                        Case{"damaged length block", damaged, "key"}}) {
    TBuffer d;
    d.SetStr(c.content);
    // Position 1 tells an untouched position from a reset one; an empty content has only position
    // 0.
    if (!c.content.empty()) d.Seek(1);
    EXPECT_FALSE(d.Decrypt(c.key)) << c.name;
    EXPECT_EQ(Str(d), c.content) << c.name;
    EXPECT_EQ(d.Position(), c.content.empty() ? 0u : 1u) << c.name;
  }
}

TEST(BufferEncrypt, FailsWhenTheBufferCannotGrow) {
  TBuffer b(0, 0);
  b.SetStr("0123456789abcdef");
  // If the block already had room for the 32 bytes, Encrypt would need no memory and the refusal
  // below would test nothing.
  ASSERT_LT(b.Capacity(), AesPaddedSize(16));
  // Comes after SetStr, which needs memory itself.
  RefuseMemory refuse;
  EXPECT_FALSE(b.Encrypt("key"));
  EXPECT_EQ(Str(b), "0123456789abcdef");
}

TEST(Md5, Rfc1321Suite) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // MD5 adds one marker byte and 8 length bytes: 55 + 9 = 64 just fills a block, while 56 needs a
  // second one.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {std::string(80, '0').replace(0, 80, "1234567890123456789012345678901234567890"
                                           "1234567890123456789012345678901234567890"),
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Around the 56- and 64-byte block edges.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
  };
  for (const Case& c : cases) {
    const std::string digest = Md5Str(c.text);
    ASSERT_EQ(digest.size(), kMd5DigestSize);
    EXPECT_EQ(ToHex(digest), c.digest) << c.text.size();
    // The three steps, fed in pieces, give the same digest.
    TMd5Context context;
    ASSERT_TRUE(Md5Init(context));
    // 7 does not divide 64, so in the longer texts a piece crosses the block edge (bytes 63 to
    // 69). The empty text gets no update at all and goes straight from Init to Final.
    for (size_t at = 0; at < c.text.size(); at += 7) {
      const std::string part = c.text.substr(at, 7);
      ASSERT_TRUE(Md5Update(context, part.data(), part.size()));
    }
    uint8_t raw[kMd5DigestSize];
    ASSERT_TRUE(Md5Final(context, raw));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), kMd5DigestSize), digest);
  }
}

// RFC 2202's HMAC-MD5 cases (a key longer than the block is hashed first)
// and the CRAM-MD5 example of RFC 2195.
TEST(Md5, HmacRfc2202AndCramMd5) {
  struct Case {
    std::string key;
    std::string message;
    const char* digest;
  };
  // The 80-byte key exceeds the 64-byte block and takes the hashing path; the shorter keys are
  // filled up with zeros instead.
  const std::vector<Case> cases = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {"tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>",
       "b913a602c7eda7a495b4e6e7334d3890"},
  };
  for (const Case& c : cases) {
    const std::string digest = HmacMd5Str(c.key, c.message);
    ASSERT_EQ(digest.size(), kMd5DigestSize) << c.message;
    EXPECT_EQ(ToHex(digest), c.digest) << c.message;
  }
}

}  // namespace
