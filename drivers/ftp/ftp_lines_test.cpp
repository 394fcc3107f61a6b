/*
 * Checks the FTP line readers and writers against literal wire bytes, with no socket or session
 * behind them. The reader tests put their bytes into a TBuffer first, because the readers take
 * what they read out of it. Table cases print their input on failure, so a new case needs only one
 * more row.
 */
#include "drivers/ftp/ftp_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"

namespace {

// Reads until FtpReadCommand refuses and notes each command as number:argument. The LF left behind
// the last CR completes no line, so it ends the loop.
std::vector<std::string> ReadAll(std::string_view bytes) {
  TBuffer in;
  in.AppendStr(bytes);
  std::vector<std::string> lines;
  TFtpCommand c;
  while (FtpReadCommand(in, c)) lines.push_back(std::to_string(c.Number) + ":" + c.Argument);
  return lines;
}

TEST(FtpReadCommand, LinesEndAtTheirCarriageReturn) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"USER Admin\r\n", {"2:Admin"}},
      {"user admin\r\nPASS x y\r\n", {"2:admin", "3:x y"}},
      // A NOOP followed by another line is consumed without an answer.
      {"NOOP\r\nPWD\r\n", {"24:"}},
      // The last NOOP is answered, even with the LF of its line behind it.
      {"NOOP\r\n", {"28:"}},
      {"FEAT\r\n", {"1:"}},
      {"nlst sub/dir\r\n", {"31:sub/dir"}},
      // No CR yet: nothing is read.
      {"PWD\n", {}},
      {"RETR a.txt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.bytes;
}

TEST(FtpReadCommand, AnEndlessLineIsDropped) {
  TBuffer in;
  in.AppendStr(std::string(400, 'A'));
  TFtpCommand c;
  EXPECT_FALSE(FtpReadCommand(in, c));
  EXPECT_EQ(in.Count(), 0u);
  // The CR is byte 306 (5 + 300 + 1), past the limit of 255: a command must still come out, with
  // its line cut to the limit.
  in.AppendStr("STOR " + std::string(300, 'b') + "\r\n");
  ASSERT_TRUE(FtpReadCommand(in, c));
  EXPECT_EQ(c.Number, kFtpCmdStor);
  EXPECT_LE(c.Line.size(), kFtpLineMax);
}

TEST(FtpReadReply, MultiLineRepliesAndEitherLineEnd) {
  struct Case {
    const char* bytes;
    int32_t code;
  } cases[] = {
      {"220-Welcome\r\n220-more\r\n220 Ready\r\n", 220},
      {"331 Password\n", 331},
      {"230 In\r", 230},
      {"150 Opening", 0},
      {"22", 0},
  };
  for (const Case& c : cases) {
    TBuffer in;
    in.AppendStr(c.bytes);
    int32_t code = 0;
    std::string line;
    // The return value is not looked at: code must stay 0 unless a final reply was read.
    FtpReadReply(in, code, line);
    EXPECT_EQ(code, c.code) << c.bytes;
  }
}

TEST(FtpHostPort, SixNumbersOnly) {
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_TRUE(FtpParseHostPort("192,168,1,10,39,16", address, port));
  EXPECT_EQ(address, 0xC0A8010Au);
  // The port's high byte comes first: 39 * 256 + 16 = 10000.
  EXPECT_EQ(port, 10000);
  EXPECT_EQ(FtpHostPortText(address, port), "192,168,1,10,39,16");
  for (const char* bad : {"1,2,3,4,5", "1,2,3,4,5,6,7", "1,2,3,4,5,256", "a,b,c,d,e,f", "", "1,,2,3,4,5"}) {
    EXPECT_FALSE(FtpParseHostPort(bad, address, port)) << bad;
  }
}

TEST(FtpListPath, OptionWordsBeforeThePathAreLeftOut) {
  struct Case {
    const char* argument;
    const char* path;
  } cases[] = {
      {"", ""},
      {"-a", ""},
      {"-l -a", ""},
      {"-a sub", "sub"},
      {"/WEB/a b.txt ", "/WEB/a b.txt"},
      {"  sub", "sub"},
      {"sub -a", "sub -a"},
  };
  for (const Case& c : cases) EXPECT_EQ(FtpListPath(c.argument), c.path) << c.argument;
  EXPECT_EQ(FtpNameLine("a.txt"), "a.txt\r\n");
}

TEST(FtpListingLine, FixedColumns) {
  // The size 12 gets seven blanks in front to fill its 9 columns. Eight blank-separated columns
  // stand before the name, as many as FtpParseListing skips.
  EXPECT_EQ(FtpListingLine('-', 12, "Mar", 5, 9, 7, "a.txt"),
            "-rwxrwxrwx   1    3    2       12 Mar 05 09:07 a.txt\r\n");
}

}  // namespace
