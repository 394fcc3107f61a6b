/*
 * Checks the mask table and the listing reader on literal text, including names that must not
 * become local files.
 */
#include "drivers/ftp/ftp_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Covers a star at either end and at both ends of the name part, ignored case, and the two masks
// that take everything.
TEST(FtpMask, TheMaskTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.csv", "a.csv", true},     {"*.csv", "B.CSV", true},    {"*.csv", "a.txt", false},
      {"rep*.*", "report.txt", true}, {"rep*.*", "xreport.txt", false},
      {"x.csv", "x.csv", true},     {"x.csv", "y.csv", false},   {"*ort.txt", "report.txt", true},
      {"*po*.txt", "report.txt", true}, {"*po*.txt", "report.csv", false},
      {"*.*", "anything", true},    {"", "anything", true},      {"data.*", "data.bin", true},
      {"data.*", "date.bin", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TFtpMask(c.mask).Matches(c.name), c.match) << c.mask << " " << c.name;
  }
}

// The first three refused names fail on a slash, on being ".." and on a backslash. "short line"
// has too few columns, and the bare LF ends the listing before the last entry, which is otherwise
// valid.
TEST(FtpParseListing, NamesAfterEightColumnsAndHostileOnesRefused) {
  const std::string listing =
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 a.csv\r\n"
      "drwxr-xr-x   2 ftp ftp     4096 Mar 05 09:07 sub dir\r\n"
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 ../evil\r\n"
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 ..\r\n"
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 a\\b\r\n"
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 bare-lf\n"
      "short line\r\n"
      "\n"
      "-rw-r--r--   1 ftp ftp       12 Mar 05 09:07 after-the-end\r\n";
  std::vector<std::string> names;
  FtpParseListing(listing, [&](const TFtpListEntry& e) {
    names.push_back((e.IsDir ? "d:" : "f:") + e.Name);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"f:a.csv", "d:sub dir", "f:bare-lf"}));
}

}  // namespace
