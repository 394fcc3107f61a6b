// The reader of the mail server's reply lines and of the AUTH capability.
#include "alarms/mail/smtp_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"

namespace {

TEST(SmtpReply, OneLinePerCallWithItsCode) {
  TBuffer in;
  in.AppendStr("220 mail.test ESMTP\r\n250-mail.test\r\n250-AUTH LOGIN PLAIN\r\n250 SIZE\r\n354\r\n"
               "2500 x\r\nabc def\r\n25");
  struct Want {
    int32_t code;
    const char* line;
    const char* text;
  };
  const Want wants[] = {
      {220, "220 mail.test ESMTP", "mail.test ESMTP"},
      {0, "250-mail.test", "mail.test"},
      {0, "250-AUTH LOGIN PLAIN", "AUTH LOGIN PLAIN"},
      {250, "250 SIZE", "SIZE"},
      {354, "354", ""},
      {0, "2500 x", " x"},
      {0, "abc def", "def"},
  };
  for (const Want& w : wants) {
    const TSmtpReply r = TakeSmtpReply(in);
    ASSERT_TRUE(r.Got) << w.line;
    EXPECT_EQ(r.Code, w.code) << w.line;
    EXPECT_EQ(r.Line, w.line);
    EXPECT_EQ(r.Text, w.text);
  }
  // "25" has no CR yet: nothing this time, the bytes stay (with the LF of
  // the line before, dropped with the next line).
  EXPECT_FALSE(TakeSmtpReply(in).Got);
  EXPECT_EQ(std::string(in.View()), "\n25");
  in.AppendStr("1 ok\r\n");
  EXPECT_EQ(TakeSmtpReply(in).Code, 251);
}

// A line longer than 512 bytes comes in pieces; a stream without CR never
// makes the reader wait for more than 512 bytes.
TEST(SmtpReply, LongLinesComeInPieces) {
  TBuffer in;
  in.AppendStr("250-" + std::string(700, 'x') + "\r\n250 OK\r\n");
  TSmtpReply r = TakeSmtpReply(in);
  ASSERT_TRUE(r.Got);
  EXPECT_EQ(r.Line.size(), 512u);
  EXPECT_EQ(r.Code, 0);
  r = TakeSmtpReply(in);
  EXPECT_EQ(r.Line, std::string(192, 'x'));
  r = TakeSmtpReply(in);
  EXPECT_EQ(r.Code, 250);
  EXPECT_EQ(in.Count(), 1u);  // the LF of the last line
}

TEST(SmtpReply, AuthCapabilityTable) {
  struct Case {
    const char* text;
    bool is_auth;
    uint8_t methods;
  };
  const Case cases[] = {
      {"AUTH LOGIN PLAIN", true, kSmtpAuthLogin | kSmtpAuthPlain},
      {"auth cram-md5  digest-md5", true, kSmtpAuthCramMd5 | kSmtpAuthDigestMd5},
      {"AUTH", true, 0},
      {"AUTH GSSAPI NTLM", true, 0},
      {"AUTH=LOGIN", false, 0},
      {"SIZE 1000", false, 0},
      {"", false, 0},
      {"  AUTH PLAIN", true, kSmtpAuthPlain},
  };
  for (const Case& c : cases) {
    uint8_t methods = 0xFF;
    EXPECT_EQ(ParseSmtpAuthLine(c.text, methods), c.is_auth) << c.text;
    if (c.is_auth) EXPECT_EQ(methods, c.methods) << c.text;
  }
}

}  // namespace
