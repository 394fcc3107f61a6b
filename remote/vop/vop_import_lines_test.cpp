// The import's line reader: the carry-over rules older stations rely on.
#include "remote/vop/vop_import_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line read as "letter type name|label|value", the header first.
std::vector<std::string> Read(std::string_view text, TVOPImportHeader* header = nullptr) {
  TVOPImportReader reader;
  TVOPImportHeader h;
  std::vector<std::string> out;
  if (!reader.Start(text, h)) return {"no header"};
  if (header != nullptr) *header = h;
  TVOPImportLine line;
  while (reader.Next(line)) {
    out.push_back(std::string(1, line.Kind.Letter) + std::to_string(line.Kind.Type) + " " +
                  line.Name + "|" + line.Label + "|" + line.Value);
  }
  return out;
}

TEST(VOPImportLines, TheHeaderNamesTheSiteItsCredentialsAndProduct) {
  TVOPImportHeader h;
  Read("  STATION-B  \tinst:Pw\t2E77\t3600\tFalse\t\r", &h);
  EXPECT_EQ(h.SiteKey, "STATION-B");
  EXPECT_EQ(h.Login, "inst:Pw");
  EXPECT_EQ(h.Product, "2E");
  EXPECT_EQ(Read(""), std::vector<std::string>{"no header"});
  EXPECT_EQ(Read("\rX\t\t\t\tV1WR.\tTrue\r"), std::vector<std::string>{"no header"});
  EXPECT_EQ(Read("no line end"), std::vector<std::string>{"no header"});
  std::string user, password;
  VOPSplitCredentials("inst:a:b", user, password);
  EXPECT_EQ(user, "inst");
  EXPECT_EQ(password, "a:b");
}

TEST(VOPImportLines, EmptyFieldsCarryOverAsOlderStationsWriteThem) {
  const std::string text =
      "B\t\t2C\t0\tFalse\t\r"
      "20260101120000\t:P.A\tPump\tV1WR.\tTrue\r"
      // Kind column of four characters: V1 stays; empty date and label kept.
      "\t:P.B\t\tV1W\tFalse\r"
      // An empty value for a kind and name other than those of the last
      // empty-value line (none yet): the value empties.
      "\t:P.B\t\t\t\r"
      // An LF left at the start of a line is part of it.
      "\n\t:P.C\tLevel\tV4.R.\t42\r"
      // Everything empty: name, kind and label carried over, value empty.
      "\t\t\t\t\r"
      // A type digit outside 1..7 skips the line, and the next keeps it.
      "\t:P.D\tX\tV9.R.\t7\r"
      "\t:P.E\tY\t\t8\r"
      "\r"
      // The last line without its CR is read too.
      "\t:P.F\tZ\tV7.R.\tlast";
  const std::vector<std::string> got = Read(text);
  ASSERT_EQ(got.size(), 6u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0], "V1 :P.A|Pump|True");
  EXPECT_EQ(got[1], "V1 :P.B|Pump|False");
  EXPECT_EQ(got[2], "V1 :P.B|Pump|");
  EXPECT_EQ(got[3], "V4 :P.C|Level|42");
  EXPECT_EQ(got[4], "V4 :P.C|Level|");
  EXPECT_EQ(got[5], "V7 :P.F|Z|last");
}

TEST(VOPImportLines, AnEmptyValueRepeatsThePreviousOnlyForTheSameKindAndName) {
  const std::string text =
      "B\t\t2C\t0\tFalse\t\r"
      "\t:P.A\tA\tV4.R.\t\r"   // remembered: V :P.A, value empty
      "\t:P.A\tA\tV4.R.\t5\r"  // 5
      "\t:P.A\tA\tV4.R.\t\r"   // same kind and name as remembered: 5 kept
      "\t:P.B\tB\tV4.R.\t\r";  // another name: empty
  const std::vector<std::string> got = Read(text);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1], "V4 :P.A|A|5");
  EXPECT_EQ(got[2], "V4 :P.A|A|5");
  EXPECT_EQ(got[3], "V4 :P.B|B|");
}

TEST(VOPImportLines, DatesAndLongFieldsAreBounded) {
  std::string text = "B\t\t2C\t0\tFalse\t\r20260315081500\t" + std::string(5000, 'N') +
                     "\tL\tV7.R.\t" + std::string(400, 'v') + "\r";
  TVOPImportReader reader;
  TVOPImportHeader h;
  ASSERT_TRUE(reader.Start(text, h));
  TVOPImportLine line;
  // A line past 1023 bytes is cut there: its kind column is lost with it,
  // and with no type yet the line is passed over.
  EXPECT_FALSE(reader.Next(line));
  text = "B\t\t2C\t0\tFalse\t\r20260315081500\t" + std::string(300, 'N') + "\tL\tV7.R.\t" +
         std::string(400, 'v') + "\r";
  ASSERT_TRUE(reader.Start(text, h));
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.Name.size(), kVOPImportNameMax);
  EXPECT_EQ(line.Value.size(), kVOPImportValueMax);
  EXPECT_GT(line.Time, 0);
}

}  // namespace
