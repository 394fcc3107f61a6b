#include "web/server/http_coding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "kernel/lib/link_params.h"

namespace {

struct TAcceptCase {
  const char* Header;
  bool Gzip;
  bool Deflate;
};

TEST(HttpCoding, AcceptEncodingAllowsACodingOnlyWithAPositiveQ) {
  static const TAcceptCase kCases[] = {
      {"", false, false},  // no header: identity only
      {"gzip", true, false},
      {"gzip, deflate, br", true, true},
      {"GZIP", true, false},
      {"x-gzip", true, false},
      {"br", false, false},
      {"identity", false, false},
      {"gzip;q=0", false, false},
      {"gzip; q=0.000", false, false},
      {"gzip;q=0.", false, false},
      {"gzip;q=0.001", true, false},
      {"gzip;Q=1", true, false},
      {"gzip;q=1.0, deflate;q=0.5", true, true},
      {"*", true, true},
      {"*;q=0", false, false},
      {"*, gzip;q=0", false, true},  // named refusal beats the wildcard
      {"gzip;q=0, *", false, true},
      {"deflate, gzip;q=0, gzip", false, true},  // a refusal anywhere stands
      {"gzip;q=junk", false, false},              // unreadable q: not forced
      {" gzip ; q=0.5 ,deflate", true, true},
      {"gzipx, xgzip", false, false},
      {"gzip;level=1", true, false},  // other parameters do not matter
  };
  for (const TAcceptCase& c : kCases) {
    EXPECT_EQ(AcceptsCoding(c.Header, "gzip"), c.Gzip) << '"' << c.Header << '"';
    EXPECT_EQ(AcceptsCoding(c.Header, "deflate"), c.Deflate) << '"' << c.Header << '"';
  }
}

TEST(HttpCoding, CodingNamesOfTheDecodableCodes) {
  EXPECT_EQ(CodingName(kContentEncodingGzip), "gzip");
  EXPECT_EQ(CodingName(kContentEncodingDeflate), "deflate");
  EXPECT_EQ(CodingName(0), "");
  EXPECT_EQ(CodingName(kContentEncodingGzip2), "");
}

// The text compressed by zlib itself: gzip (window bits 31) or zlib (15).
std::string Compressed(const std::string& text, bool gzip) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, uLong(text.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A text larger than the decoder's window, not too regular.
std::string Sample(size_t n) {
  std::string text;
  uint32_t x = 12345;
  while (text.size() < n) {
    x = x * 1103515245u + 12345u;
    text += "line " + std::to_string(x % 1000) + " of the sample;\n";
  }
  text.resize(n);
  return text;
}

TEST(HttpCoding, DecodesGzipAndZlibBodiesWithRoomForTheHeader) {
  for (size_t size : {size_t{1}, size_t{1000}, size_t{200000}}) {
    const std::string text = Sample(size);
    for (bool gzip : {true, false}) {
      TBuffer body;
      body.AppendStr(Compressed(text, gzip));
      ASSERT_TRUE(DecodeBody(body, gzip ? kContentEncodingGzip : kContentEncodingDeflate, 1024))
          << size << (gzip ? " gzip" : " zlib");
      EXPECT_EQ(body.View(), text);
      // Without room asked for in front (a zlib stream gives no size hint).
      TBuffer bare;
      bare.AppendStr(Compressed(text, gzip));
      ASSERT_TRUE(DecodeBody(bare, gzip ? kContentEncodingGzip : kContentEncodingDeflate, 0));
      EXPECT_EQ(bare.View(), text);
      if (gzip) {
        EXPECT_GE(body.FreeSpace(), 1024u) << size;
      }
    }
  }
}

TEST(HttpCoding, DecodesGzipMembersInTurn) {
  TBuffer body;
  body.AppendStr(Compressed("first part, ", true) + Compressed("second part", true));
  ASSERT_TRUE(DecodeBody(body, kContentEncodingGzip, 0));
  EXPECT_EQ(body.View(), "first part, second part");
}

TEST(HttpCoding, RefusesWhatIsNotAWholeStreamAndLeavesTheBodyAlone) {
  const std::string text = Sample(50000);
  const std::string gz = Compressed(text, true);
  struct TCase {
    const char* Name;
    std::string Bytes;
    int32_t Code;
    uint32_t Max;
  };
  const TCase kCases[] = {
      {"cut short", gz.substr(0, gz.size() / 2), kContentEncodingGzip, kHttpDecodedMax},
      {"trailer missing", gz.substr(0, gz.size() - 4), kContentEncodingGzip, kHttpDecodedMax},
      {"not gzip", text.substr(0, 500), kContentEncodingGzip, kHttpDecodedMax},
      {"gzip read as zlib", gz, kContentEncodingDeflate, kHttpDecodedMax},
      {"garbage behind", gz + "junk", kContentEncodingGzip, kHttpDecodedMax},
      {"past the cap", gz, kContentEncodingGzip, 49999},
      {"empty", "", kContentEncodingGzip, kHttpDecodedMax},
      {"unknown coding", gz, kContentEncodingGzip2, kHttpDecodedMax},
  };
  for (const TCase& c : kCases) {
    TBuffer body;
    body.AppendStr(c.Bytes);
    EXPECT_FALSE(DecodeBody(body, c.Code, 0, c.Max)) << c.Name;
    EXPECT_EQ(body.View(), c.Bytes) << c.Name;
  }
  TBuffer exact;
  exact.AppendStr(gz);
  EXPECT_TRUE(DecodeBody(exact, kContentEncodingGzip, 0, 50000));
}

// A gzip member whose trailer claims 4 GB is decoded into what it really
// holds: the size hint never reserves past the cap.
TEST(HttpCoding, ALyingSizeTrailerReservesNoMoreThanTheCap) {
  std::string gz = Compressed("small", true);
  gz[gz.size() - 1] = '\xFF';
  TBuffer body;
  body.AppendStr(gz);
  EXPECT_FALSE(DecodeBody(body, kContentEncodingGzip, 0, 4096));  // trailer check fails
  EXPECT_EQ(body.View(), gz);
}

// The cache answers only for the very same compressed bytes: a body that
// differs in one byte (same size, same trailer) is decoded on its own, and
// fails when it is damaged; many different bodies in turn all come out right.
TEST(HttpCoding, TheDecodeCacheAnswersOnlyTheSameBytes) {
  const std::string text = Sample(30000);
  const std::string gz = Compressed(text, true);
  for (int round = 0; round < 3; ++round) {
    TBuffer body;
    body.AppendStr(gz);
    ASSERT_TRUE(DecodeBodyCached(body, kContentEncodingGzip, 1024)) << round;
    EXPECT_EQ(body.View(), text);
    EXPECT_GE(body.FreeSpace(), 1024u);
  }
  std::string damaged = gz;
  damaged[damaged.size() / 2] ^= 0x55;
  TBuffer bad;
  bad.AppendStr(damaged);
  EXPECT_FALSE(DecodeBodyCached(bad, kContentEncodingGzip, 0));
  EXPECT_EQ(bad.View(), damaged);
  // The same bytes read as another coding are not the kept decoding.
  TBuffer other;
  other.AppendStr(gz);
  EXPECT_FALSE(DecodeBodyCached(other, kContentEncodingDeflate, 0));
  // More bodies than entries, twice over, and one too large to keep.
  for (int round = 0; round < 2; ++round) {
    for (size_t n = 0; n < kHttpDecodeCacheEntries + 3; ++n) {
      const std::string t = Sample(1000 + n) + std::to_string(n);
      TBuffer b;
      b.AppendStr(Compressed(t, n % 2 == 0));
      ASSERT_TRUE(DecodeBodyCached(b, n % 2 == 0 ? kContentEncodingGzip : kContentEncodingDeflate, 0))
          << round << " " << n;
      EXPECT_EQ(b.View(), t) << n;
    }
  }
  const std::string big = Sample(kHttpDecodeCacheOut + 10);
  for (int round = 0; round < 2; ++round) {
    TBuffer b;
    b.AppendStr(Compressed(big, true));
    ASSERT_TRUE(DecodeBodyCached(b, kContentEncodingGzip, 0));
    EXPECT_EQ(b.View(), big);
  }
}

}  // namespace
