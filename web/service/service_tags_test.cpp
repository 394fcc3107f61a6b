// Tagged lines and Base64 blocks of the web service.
#include "web/service/service_tags.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"

namespace {

// Blocks are written as standard Base64: the short last group has zero
// bits and "=" padding, as strict decoders want (the figures are Python's
// base64.b64encode); the reader reads them back.
TEST(ServiceTags, Base64IsStandardAndRoundTrips) {
  struct TCase {
    std::string Bytes;
    std::string Text;
  };
  const TCase cases[] = {
      {"", ""},
      {std::string("\x00", 1), "AA=="},
      {"M", "TQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"Man", "TWFu"},
      {std::string("\x00\x01\x02\x03", 4), "AAECAw=="},
      {std::string("\xff\xfe\xfd\xfc\xfb", 5), "//79/Ps="},
  };
  for (const TCase& c : cases) {
    const std::string text = Base64Standard(c.Bytes);
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(Base64Loose(text), c.Bytes) << text;
  }
  // Every length and byte value: the same text as the buffer's own encoder.
  std::string bytes;
  for (int n = 0; n < 300; ++n) {
    TBuffer b;
    b.AppendStr(bytes);
    ASSERT_TRUE(b.Base64Encode());
    ASSERT_EQ(Base64Standard(bytes), b.View()) << n;
    ASSERT_EQ(Base64Loose(Base64Standard(bytes)), bytes) << n;
    bytes += char(n * 37 + 11);
  }
}

TEST(ServiceTags, Base64ReaderTakesLinesPaddingAndStrayCharacters) {
  EXPECT_EQ(Base64Loose("TWFu\r\nTWE="), "ManMa");
  EXPECT_EQ(Base64Loose("TW\nFu"), "Man");
  // A character outside the alphabet shortens its group.
  EXPECT_EQ(Base64Loose("TW*u").size(), 2u);
  EXPECT_EQ(Base64Loose("****"), "");
}

TEST(ServiceTags, ExtractTagBlockCopiesMovesOrKeepsTheInside) {
  TBuffer source;
  source.AppendStr("head<vumo_ascii>inner</VUMO_ASCII>tail");
  TBuffer out;
  ASSERT_TRUE(ExtractTagBlock(source, "VUMO_ASCII", &out, false));
  EXPECT_EQ(out.View(), "inner");
  EXPECT_EQ(source.View(), "head<vumo_ascii>inner</VUMO_ASCII>tail");
  ASSERT_TRUE(ExtractTagBlock(source, "VUMO_ASCII", &out, true));
  EXPECT_EQ(out.View(), "inner");
  EXPECT_EQ(source.View(), "headtail");

  TBuffer self;
  self.AppendStr("x<A>keep</A>y");
  ASSERT_TRUE(ExtractTagBlock(self, "A", &self, false));
  EXPECT_EQ(self.View(), "keep");

  TBuffer open_only;
  open_only.AppendStr("<A>never closed");
  EXPECT_FALSE(ExtractTagBlock(open_only, "A", &out, true));
  EXPECT_EQ(open_only.View(), "<A>never closed");
  // The closing tag counts only after the opening one.
  TBuffer reversed;
  reversed.AppendStr("</A>x<A>");
  EXPECT_FALSE(ExtractTagBlock(reversed, "A", nullptr, false));
}

TEST(ServiceTags, FieldsAreWrittenAndRead) {
  TBuffer out;
  WriteField(out, "Libelle", "Station>1\r\n");
  EXPECT_EQ(out.View(), "<!Libelle\tStation 1  >\r\n");
  EXPECT_EQ(ReadTaggedField(out, "libelle", 255), "\tStation 1  ");
  EXPECT_EQ(ReadTaggedField(out, "libelle", 4), "\tSta");
  EXPECT_EQ(ReadTaggedField(out, "Other", 255), "");
}

TEST(ServiceTags, BlobBlockAndItsDecoding) {
  TBuffer value;
  value.AppendStr(std::string("\x00\x01\x02\x03", 4));
  TBuffer out;
  WriteBlobData64(out, &value);
  // The last byte is coded with zero bits after it and padded; a block of
  // the blank-filled form ("y" for "w", no padding) still reads back.
  EXPECT_EQ(out.View(), "<BIN>\r\n<DATA64>\r\nAAECAw==</DATA64>\r\n</BIN>\r\n");
  EXPECT_EQ(Base64Loose("AAECAy"), std::string("\x00\x01\x02\x03", 4));
  TBuffer none;
  WriteBlobData64(none, nullptr);
  EXPECT_EQ(none.View(), "<BIN>\r\n<DATA64>\r\n</DATA64>\r\n</BIN>\r\n");

  TBuffer posted;
  posted.AppendStr("<DATA64>\r\nAAEC\r\nAw\r\n</DATA64>");
  auto bytes = DecodeData64Block(posted);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->View(), std::string("\x00\x01\x02\x03", 4));
  TBuffer without;
  without.AppendStr("AAECAw");
  EXPECT_EQ(DecodeData64Block(without), nullptr);
}

}  // namespace
