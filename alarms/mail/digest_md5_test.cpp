// The DIGEST-MD5 answer against RFC 2831's own example, and the reading of
// a challenge's directives.
#include "alarms/mail/digest_md5.h"

#include <gtest/gtest.h>

namespace {

// The digest can be compared with a fixed text only because the client nonce is a parameter and
// not drawn inside.
TEST(DigestMd5, Rfc2831Example) {
  const std::string challenge =
      "realm=\"elwood.innosoft.com\",nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\","
      "algorithm=md5-sess,charset=utf-8";
  const std::string response = DigestMd5Response(challenge, "chris", "secret",
                                                  "imap/elwood.innosoft.com", "OA6MHXh6VqTrRk");
  EXPECT_EQ(response,
            "charset=utf-8,username=\"chris\",realm=\"elwood.innosoft.com\","
            "nonce=\"OA6MG9tEQGm2hh\",nc=00000001,cnonce=\"OA6MHXh6VqTrRk\","
            "digest-uri=\"imap/elwood.innosoft.com\",response=d388dad90d4bbd760a152321f2143af7,"
            "qop=auth");
}

TEST(DigestMd5, DirectivesTable) {
  // Covers an escaped quote and a comma inside quotes, a blank before a separator, and a last
  // directive without a value.
  const std::string challenge = "nonce=\"a\\\"b,c\" , qop=\"auth-int,auth\",maxbuf=1024,realm=";
  EXPECT_EQ(DigestMd5Directive(challenge, "nonce"), "a\"b,c");
  // Names match whatever their case.
  EXPECT_EQ(DigestMd5Directive(challenge, "QOP"), "auth-int,auth");
  EXPECT_EQ(DigestMd5Directive(challenge, "maxbuf"), "1024");
  EXPECT_EQ(DigestMd5Directive(challenge, "realm"), "");
  EXPECT_EQ(DigestMd5Directive(challenge, "stale"), "");
  // Without a closing quote the value runs to the end of the challenge.
  EXPECT_EQ(DigestMd5Directive("nonce=\"unterminated", "nonce"), "unterminated");
  EXPECT_EQ(DigestMd5Directive("garbage", "nonce"), "");
  // No nonce, or no "auth" protection offered: no answer.
  EXPECT_EQ(DigestMd5Response("qop=auth", "u", "p", "smtp/h", "c"), "");
  // "auth-conf" begins with "auth" but is another protection, so it must not count.
  EXPECT_EQ(DigestMd5Response("nonce=x,qop=\"auth-conf\"", "u", "p", "smtp/h", "c"), "");
  // A missing qop, unlike an unsuitable one, still gets an answer.
  EXPECT_NE(DigestMd5Response("nonce=x", "u", "p", "smtp/h", "c"), "");
  EXPECT_EQ(DigestMd5Cnonce().size(), 32u);
  EXPECT_NE(DigestMd5Cnonce(), DigestMd5Cnonce());
}

}  // namespace
