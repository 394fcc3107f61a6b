/*
 * Checks the hex, Base64 and URL codings of TBuffer and the lookup of query parameters. Small
 * fixed texts pin the exact output and the treatment of odd lengths, foreign characters and empty
 * contents, while seeded random contents go through a full round trip. Base64 is also compared
 * with OpenSSL as an independent reference. One test limits the memory gate to show that a coding
 * that fails keeps the old content.
 */
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/byte_string_test_support.h"
#include "kernel/lib/mem_hooks.h"

namespace {

using byte_string::Bytes;

// Keeps the low 8 bits of each draw; a fixed seed gives the same bytes on each run, so a failure
// can be repeated.
std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Refuses every block of 64 bytes or more while it lives.
class TBigBlocksRefused {
 public:
  // The former gate is kept and put back by the destructor, so the refusal ends with the scope
  // even when a test returns early.
  TBigBlocksRefused() { old_ = SetHostMemGate([](size_t size) { return size < 64; }); }
  ~TBigBlocksRefused() { SetHostMemGate(old_); }

 private:
  HostMemGate old_;
};

TEST(BufferHex, EncodeAndDecode) {
  TBuffer b;
  b.AppendStr(Bytes({0x00, 0xAB}));
  EXPECT_TRUE(b.HexEncode());
  EXPECT_EQ(b.View(), "00AB");
  b.SetStr("00ab");
  EXPECT_TRUE(b.HexDecode());
  EXPECT_EQ(b.View(), Bytes({0x00, 0xAB}));
  b.SetStr("00A");
  EXPECT_TRUE(b.HexDecode());
  EXPECT_EQ(b.View(), Bytes({0x00}));
  b.SetStr("x1Zf");  // other characters count as 0
  EXPECT_TRUE(b.HexDecodeStr(true));
  EXPECT_EQ(b.View(), Bytes({0x01, 0x0F}));
  EXPECT_EQ(b.Position(), 0u);
}

TEST(BufferHex, EmptyAndLarge) {
  TBuffer b;
  EXPECT_TRUE(b.HexEncode());
  EXPECT_FALSE(b.HexDecode());
  std::mt19937 rng(3);
  const std::string data = RandomBytes(rng, 5000);
  b.AppendStr(data);
  // Moves the position off the start, so that the check for 0 after encoding means something.
  b.Seek(10);
  ASSERT_TRUE(b.HexEncode());
  EXPECT_EQ(b.Count(), 10000u);
  EXPECT_EQ(b.Position(), 0u);
  ASSERT_TRUE(b.HexDecode());
  EXPECT_EQ(b.View(), data);
}

TEST(BufferBase64, KnownTexts) {
  struct Case {
    std::string plain;
    std::string coded;
  } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
  for (const auto& c : cases) {
    TBuffer b;
    b.AppendStr(c.plain);
    EXPECT_TRUE(b.Base64Encode());
    EXPECT_EQ(b.View(), c.coded);
    EXPECT_TRUE(b.Base64Decode());
    EXPECT_EQ(b.View(), c.plain);
  }
  TBuffer b;
  b.SetStr("YQ");  // no padding
  EXPECT_TRUE(b.Base64Decode());
  EXPECT_EQ(b.View(), "a");
}

TEST(BufferBase64, MatchesOpenSslOnLargeContents) {
  std::mt19937 rng(11);
  // The lengths leave remainders 1, 2 and 0 when divided by 3, so each form of padding is met.
  for (const size_t n : {1u, 2u, 3u, 190u, 1000u, 4097u, 100000u}) {
    const std::string data = RandomBytes(rng, n);
    // EVP_EncodeBlock also writes a closing zero byte, hence the + 1; its result m does not count
    // that byte.
    std::vector<unsigned char> ref(4 * ((n + 2) / 3) + 1);
    const int m = EVP_EncodeBlock(ref.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                  static_cast<int>(n));
    TBuffer b;
    b.AppendStr(data);
    ASSERT_TRUE(b.Base64Encode());
    ASSERT_EQ(b.View(), std::string_view(reinterpret_cast<const char*>(ref.data()), m));
    ASSERT_TRUE(b.Base64Decode());
    ASSERT_EQ(b.View(), data);
  }
}

TEST(BufferCodings, ContentKeptWhenTheWorkBufferCannotBeMade) {
  const std::string text(100, 'Q');  // every work buffer needs 64 bytes or more
  TBuffer b;
  b.SetStr(text);
  // Set only after b holds its text, since SetStr needs a block of its own. The work buffers ask
  // for 200 bytes (hex), 140 (Base64), 300 (URL) and 79 (Base64 decoding).
  TBigBlocksRefused refuse;
  EXPECT_FALSE(b.HexEncode());
  EXPECT_FALSE(b.Base64Encode());
  EXPECT_FALSE(b.UrlEncode());
  EXPECT_FALSE(b.Base64Decode());
  EXPECT_EQ(b.View(), text);
}

TEST(BufferUrl, EncodeAndDecode) {
  TBuffer b;
  b.SetStr("a~b c");
  EXPECT_TRUE(b.UrlEncode());
  EXPECT_EQ(b.View(), "a%7Eb%20c");
  b.SetStr("a+b%41");
  EXPECT_TRUE(b.UrlDecode());
  EXPECT_EQ(b.View(), "a bA");
  b.SetStr("ab%4");
  EXPECT_TRUE(b.UrlDecode());
  EXPECT_EQ(b.View(), "ab");
  // "%zz" decodes to 0 << 4 | 0, one zero byte; the lone "%" after it is a cut-off escape and ends
  // the text.
  b.SetStr("%zz%");  // other characters count as 0
  EXPECT_TRUE(b.UrlDecode());
  EXPECT_EQ(b.View(), Bytes({0}));
  b.Clear();
  EXPECT_FALSE(b.UrlEncode());
  EXPECT_FALSE(b.UrlDecode());

  std::mt19937 rng(5);
  const std::string data = RandomBytes(rng, 3000);
  b.SetStr(data);
  ASSERT_TRUE(b.UrlEncode());
  // Decoding turns a plus into a blank, so a plus left unescaped would break the round trip.
  for (const char c : b.View()) EXPECT_NE(c, '+');
  ASSERT_TRUE(b.UrlDecode());
  EXPECT_EQ(b.View(), data);
}

TEST(BufferUrl, QueryParameters) {
  TBuffer q;
  q.SetStr("x=1&name=A%20B&flag&&v=&a%3Db=c&+sp+ace+=1");
  std::string name;
  struct Case {
    int32_t n;
    bool found;
    std::string name;
    std::string value;
  } cases[] = {
      {1, true, "x", "1"},
      {2, true, "name", "A B"},
      {3, true, "", "flag"},     // no "=": the whole field
      {4, false, "", ""},        // empty field
      {5, true, "v", ""},        // empty value
      {6, true, "a=b", "c"},     // an escaped "=" stays in the name
      {7, true, "sp ace", "1"},  // name trimmed
      {8, false, "", ""},
      {0, false, "", ""},
  };
  for (const auto& c : cases) {
    // A leftover name shows whether the call clears it, also when no parameter is found.
    name = "old";
    const std::unique_ptr<TBuffer> value = q.ExtractQueryParam(c.n, name);
    ASSERT_EQ(value != nullptr, c.found) << c.n;
    EXPECT_EQ(name, c.name) << c.n;
    if (value) {
      EXPECT_EQ(value->View(), c.value) << c.n;
    }
  }
  // The limit cuts the decoded name "name" to two characters; the value is not affected.
  const std::unique_ptr<TBuffer> cut = q.ExtractQueryParam(2, name, 2);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(name, "na");
  TBuffer empty;
  EXPECT_EQ(empty.ExtractQueryParam(1, name), nullptr);
}

}  // namespace
