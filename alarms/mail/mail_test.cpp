// The MIME mail: header lines, parts, boundaries, base64 lines, and the
// header values that come from outside (templates, event texts, settings).
#include "alarms/mail/mail.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"

namespace {

std::string Text(const TMail& m) { return std::string(m.View()); }

// 2026-12-15 10:20:30 UTC is a Tuesday.
int32_t Secs() { return EncodeSecs(2026, 12, 15, 10, 20, 30); }

// With false as its second argument, Create builds a mail without MIME parts. AddPart, Close and
// AppendContent must then refuse and leave the text as it was.
TEST(Mail, PlainMailHoldsTheFourHeaderLinesOnly) {
  auto fixed = TMail::Create("station@site.fr", false, "Level high", "ops@site.fr");
  ASSERT_NE(fixed, nullptr);
  const std::string text = Text(*fixed);
  // The expected date is taken from the mail's own CreationTime, so the result does not depend on
  // the clock.
  const std::string date = "Date: " + MailDateText(fixed->CreationTime) + " +0000\r\n";
  EXPECT_EQ(text, "To: ops@site.fr\r\nFrom: station@site.fr\r\nSubject: Level high\r\n" + date);
  EXPECT_FALSE(fixed->AddPart(kMailPartText, ""));
  EXPECT_FALSE(fixed->Close());
  TBuffer content;
  content.AppendStr("x");
  EXPECT_FALSE(fixed->AppendContent(content));
  EXPECT_EQ(Text(*fixed), text);
  EXPECT_EQ(fixed->Status, kMailNothing);
}

// The cases cover a padded one-digit day, a Sunday at midnight and the last second of a leap day.
TEST(Mail, DateIsEnglishUtc) {
  EXPECT_EQ(MailDateText(Secs()), "Tue, 15 Dec 2026 10:20:30");
  EXPECT_EQ(MailDateText(EncodeSecs(2027, 1, 3, 0, 0, 0)), "Sun, 03 Jan 2027 00:00:00");
  EXPECT_EQ(MailDateText(EncodeSecs(2024, 2, 29, 23, 59, 59)), "Thu, 29 Feb 2024 23:59:59");
}

TEST(Mail, MultipartWithTextAndAttachment) {
  auto mail = TMail::Create("a@b.fr", true, "S", "c@d.fr");
  ASSERT_NE(mail, nullptr);
  const std::string b = mail->Boundary();
  EXPECT_EQ(b.rfind("wMailID", 0), 0u);
  const std::string head = Text(*mail);
  EXPECT_NE(head.find("MIME-Version: 1.0\r\nContent-Type: multipart/mixed;Boundary=\"" + b +
                      "\"\r\n"),
            std::string::npos);
  // The header's length is taken before the first part, so the comparison below covers just what
  // the parts and Close add.
  const size_t header_end = mail->Count();
  ASSERT_TRUE(mail->AddPart(kMailPartText, ""));
  mail->AppendStr("line 1\r\n");
  ASSERT_TRUE(mail->AddPart(kMailPartBinary, "jrnl.csv"));
  TBuffer file;
  ASSERT_TRUE(AppendBase64Lines(file, "abc"));
  ASSERT_TRUE(mail->AppendContent(file));
  ASSERT_TRUE(mail->Close());
  // Each boundary brings its own empty line before it, also after a text that already ends in a
  // line break. The three bytes of "abc" become YWJj with no padding, and the closing boundary is
  // marked by two more dashes.
  EXPECT_EQ(Text(*mail).substr(header_end),
            "\r\n\r\n--" + b +
                "\r\nContent-Type: text/plain; charset=windows-1252;"
                "\r\nContent-Disposition: inline\r\n\r\nline 1\r\n"
                "\r\n\r\n--" + b +
                "\r\nContent-Type: application/octet-stream; name=jrnl.csv"
                "\r\nContent-Disposition: attachment; filename=jrnl.csv"
                "\r\nContent-Transfer-Encoding: base64\r\n\r\nYWJj"
                "\r\n\r\n--" + b + "--\r\n");
}

TEST(Mail, BoundariesDifferAndLongNamesAreCut) {
  auto one = TMail::Create("a@b.fr", true, "", "c@d.fr");
  auto two = TMail::Create("a@b.fr", true, "", "c@d.fr");
  EXPECT_NE(one->Boundary(), two->Boundary());
  // A name of 200 characters is cut to 127 in both places where the part header shows it. The last
  // search proves that no run of 128 is left anywhere.
  const std::string name(200, 'n');
  ASSERT_TRUE(one->AddPart(kMailPartBinary, name));
  const std::string text = Text(*one);
  EXPECT_NE(text.find("; name=" + std::string(127, 'n') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("filename=" + std::string(127, 'n') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(128, 'n')), std::string::npos);
}

TEST(Mail, Base64LinesOf76) {
  std::string bytes;
  // The multiplication runs past 255 and wraps, so the 200 bytes are all different and include
  // zero and values above 127.
  for (int i = 0; i < 200; ++i) bytes.push_back(char(i * 7));
  TBuffer out;
  ASSERT_TRUE(AppendBase64Lines(out, bytes));
  const std::string text(out.View());
  // 200 bytes: 268 characters, in lines of 76, 76, 76 and 40.
  EXPECT_EQ(text.size(), 268u + 3 * 2);
  size_t at = 0;
  std::string joined;
  // A full line of 76 characters carries 57 bytes. The last line has no line break after it, so
  // find() returns npos and the length runs to the end of the text.
  for (size_t want : {76u, 76u, 76u, 40u}) {
    const size_t end = text.find("\r\n", at);
    const size_t len = (end == std::string::npos ? text.size() : end) - at;
    EXPECT_EQ(len, want);
    joined += text.substr(at, len);
    at += len + 2;
  }
  TBuffer back;
  back.AppendStr(joined);
  ASSERT_TRUE(back.Base64Decode());
  EXPECT_EQ(std::string(back.View()), bytes);
  // Empty input counts as success and writes nothing, not even a line break.
  TBuffer empty;
  ASSERT_TRUE(AppendBase64Lines(empty, ""));
  EXPECT_EQ(empty.Count(), 0u);
}

// Header values built from templates (^R ^L) and event texts cannot start
// a header line of their own.
TEST(Mail, HeaderValuesLoseControlCharacters) {
  // Each control character turns into one space: the CR LF after "Alarm" gives two and the tab
  // gives one. The injected text stays inside its own header value, and the mail still has four
  // header lines.
  auto mail = TMail::Create("st@a.fr\r\nBcc: x@evil.example", false,
                            "Alarm\r\nBcc: y@evil.example\tnow", "ops@a.fr\nX: 1");
  const std::string text = Text(*mail);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 4u) << text;
  EXPECT_EQ(text.find("\nBcc"), std::string::npos);
  EXPECT_NE(text.find("Subject: Alarm  Bcc: y@evil.example now\r\n"), std::string::npos) << text;
  // Cleaning the header does not make such an address usable: a space is left inside it, which
  // MailAddressValid refuses. The SMTP session makes the same check before it writes any command.
  EXPECT_FALSE(MailAddressValid(mail->Sender()));
  EXPECT_FALSE(MailAddressValid(mail->Recipient()));
}

TEST(Mail, AddressesTable) {
  struct Case {
    const char* address;
    bool valid;
  };
  // The table has one flaw per refused address: a missing or second @, an empty side, a space,
  // angle brackets, a quote, a line break, a dot at either end of the domain, or an 8-bit
  // character.
  const Case cases[] = {
      {"ops@site.fr", true},
      {"first.last+alarm@mail-1.example.org", true},
      {"", false},
      {"no-at.example", false},
      {"@site.fr", false},
      {"ops@", false},
      {"a@b@c.fr", false},
      {"ops @site.fr", false},
      {"ops@site.fr>", false},
      {"<ops@site.fr", false},
      {"ops@site.fr\r\nRCPT TO:<x@y.z", false},
      {"ops@si te.fr", false},
      {"ops@.site.fr", false},
      {"ops@site.fr.", false},
      {"op\"s@site.fr", false},
      {"\xe9t\xe9@site.fr", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MailAddressValid(c.address), c.valid) << c.address;
  // Each character here is allowed, but 65 in all are too long.
  EXPECT_FALSE(MailAddressValid(std::string(60, 'a') + "@b.fr"));
}

// An 8-bit subject goes out as encoded words of the station's own bytes
// (Windows-1252: the euro sign is 0x80), none longer than 75 characters.
TEST(Mail, EightBitSubjectIsEncodedAsWindows1252) {
  EXPECT_EQ(MailSubjectHeader("Plain text"), "Plain text");
  // A space is written as an underscore inside an encoded word, so a real underscore has to be
  // escaped as =5F, as the next case shows.
  EXPECT_EQ(MailSubjectHeader("Co\xfbt 5 \x80"), "=?windows-1252?Q?Co=FBt_5_=80?=");
  EXPECT_EQ(MailSubjectHeader("a=b?_\xe9"), "=?windows-1252?Q?a=3Db=3F=5F=E9?=");
  // Each of the 100 bytes takes three characters, 300 in all. A word of 75 has 56 left between its
  // 17-character prefix and the closing ?=, which holds 18 escaped bytes, so the subject must be
  // split.
  const std::string long_subject = std::string(100, '\xe9');
  const std::string folded = MailSubjectHeader(long_subject);
  size_t words = 0;
  size_t at = 0;
  for (;;) {
    // Words are joined by CR LF and a space, the folding of a long header line. Those three
    // characters are skipped to reach the next word.
    const size_t end = folded.find("\r\n ", at);
    const std::string word = folded.substr(at, end == std::string::npos ? end : end - at);
    EXPECT_LE(word.size(), 75u);
    EXPECT_EQ(word.rfind("=?windows-1252?Q?", 0), 0u);
    EXPECT_EQ(word.substr(word.size() - 2), "?=");
    ++words;
    if (end == std::string::npos) break;
    at = end + 3;
  }
  EXPECT_GE(words, 5u);
  // The trailing CR LF becomes two spaces before the encoding and so ends up as two underscores.
  auto mail = TMail::Create("a@b.fr", false, "\xc9tat\r\n", "c@d.fr");
  EXPECT_NE(Text(*mail).find("Subject: =?windows-1252?Q?=C9tat__?=\r\n"), std::string::npos);
}

TEST(Mail, FailPhaseTwoSetsParameters) {
  auto mail = TMail::Create("a@b.fr", false, "", "c@d.fr");
  mail->Status = kMailToSend;
  // A skipped recipient leaves the status alone, while a refused one moves the mail to
  // kMailParameters.
  mail->SetFailPhase(kMailFailRecipientSkipped);
  EXPECT_EQ(mail->Status, kMailToSend);
  mail->SetFailPhase(kMailFailRecipientRefused);
  EXPECT_EQ(mail->Status, kMailParameters);
  EXPECT_EQ(MailStatusText(kMailParameters), "Parameters");
  EXPECT_EQ(MailStatusText(kMailFull), "Full");
  EXPECT_EQ(MailStatusText(99), "Unknown");
}

}  // namespace
