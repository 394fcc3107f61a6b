/*
 * Runs the text and parsing functions of the exchange on fixed inputs, with records and birth
 * arguments built by helpers of the support header. ReadAll drives a body reader until it refuses
 * to go on and keeps what it produced, so the body tests can compare whole outcomes row by row.
 * The birth refusals pair each bad argument with a reason that is printed on failure.
 */
#include "services/vep/vep_exchange.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/codes/id_code.h"
#include "services/vep/vep_test_support.h"

namespace {

using vep_test::BirthArg;
using vep_test::Record;

TEST(VepExchange, FieldsOfStAndArg) {
  EXPECT_EQ(VepField("1|20260101000000|KEY|", 1), "1");
  EXPECT_EQ(VepField("1|20260101000000|KEY|", 3), "KEY");
  // The third bar is the last character, so field 4 starts exactly at the end of the text and
  // comes out empty.
  EXPECT_EQ(VepField("1|20260101000000|KEY|", 4), "");
  EXPECT_EQ(VepField("name|400", 2), "400");
  EXPECT_EQ(VepField("", 1), "");
  EXPECT_EQ(VepField("a|b", 0), "");
  EXPECT_EQ(VepField("a|b", 9), "");
}

TEST(VepExchange, ReplyStatusText) {
  EXPECT_EQ(VepReplySt(1, ""), "1|");
  // "4|" and forty characters make 42, which the cut brings down to 31.
  EXPECT_EQ(VepReplySt(4, std::string(40, 'x')).size(), 31u);
  EXPECT_EQ(VepReplyStatus("10|"), 10);
  EXPECT_EQ(VepReplyStatus("99|"), 15);  // above 16 reads as an error
}

// What the reader makes of a body: the ids of the records read and whether
// it stopped on a malformed one.
struct Read {
  std::vector<std::string> ids;
  std::vector<std::string> data;
  bool malformed;
};
// Record and buffer are reused by each Next call, so id and data are copied out before the next
// round. Malformed is asked only after the loop, once the reader has stopped.
Read ReadAll(std::string_view body) {
  TVepBodyReader reader(body);
  VepRecord r;
  TBuffer data;
  Read out{{}, {}, false};
  while (reader.Next(r, data)) {
    out.ids.push_back(r.ID);
    out.data.emplace_back(data.View());
  }
  out.malformed = reader.Malformed();
  return out;
}

TEST(VepExchange, BodyReaderStopsAtTheFirstBadRecordAndNeverReadsPastTheBody) {
  const std::string a = Record("A1", "PTVAL", "", "p1", "xyz");
  const std::string b = Record("B2", "PTVAL");
  struct Case {
    std::string body;
    std::vector<std::string> ids;
    bool malformed;
  } cases[] = {
      {a + b, {"A1", "B2"}, false},
      {"", {}, false},
      {"garbage only", {}, false},
      // DATA length beyond the body: the records before it stand.
      {b + "\r<VEP CMD=\"PF\" ID=\"C3\" DATA=\"500|N|\"/>short", {"B2"}, true},
      {b + "\r<VEP CMD=\"PF\" ID=\"C3\" DATA=\"99999999999|N|\"/>", {"B2"}, true},
      // A tag closed by a bare ">" or not closed at all.
      {b + "\r<VEP CMD=\"PF\" ID=\"C3\">" + a, {"B2"}, true},
      {b + "\r<VEP CMD=\"PF\" ID=\"C3\"", {"B2"}, true},
      // Codings: only N, H and B are read.
      {"\r<VEP ID=\"N1\" DATA=\"2|N|\"/>ok" + b, {"N1", "B2"}, false},
      {"\r<VEP ID=\"R1\" DATA=\"2|R|\"/>ok" + b, {}, true},
      {"\r<VEP ID=\"Q1\" DATA=\"2|Q|\"/>ok" + b, {}, true},
      {"\r<VEP ID=\"L1\" DATA=\"2|\"/>ok" + b, {}, true},
      // A tag too long to be one.
      {"\r<VEP ID=\"" + std::string(400, 'x') + "\"/>" + b, {}, true},
  };
  // The ids are checked for malformed bodies too: they show that B2 stands before the break and
  // that nothing after it is picked up again, such as the whole record A1 behind the bare ">".
  for (const auto& c : cases) {
    const Read r = ReadAll(c.body);
    EXPECT_EQ(r.ids, c.ids) << c.body;
    EXPECT_EQ(r.malformed, c.malformed) << c.body;
  }
  EXPECT_EQ(ReadAll(a).data, std::vector<std::string>{"xyz"});
}

TEST(VepExchange, BodyReaderReadsABoundedNumberOfRecords) {
  std::string body;
  // Ten records above the limit, so reading stops at 256 of 266.
  for (int i = 0; i < TVepBodyReader::kMaxRecords + 10; ++i) body += Record("R1", "EVENT");
  EXPECT_EQ(ReadAll(body).ids.size(), size_t(TVepBodyReader::kMaxRecords));
}

TEST(VepExchange, BirthTextOfAVid) {
  TVepBirth birth;
  ASSERT_TRUE(VepReadBirth(BirthArg(0x12345678, 99), birth));
  EXPECT_EQ(birth.VID, 0x12345678u);
  EXPECT_EQ(birth.VAC, 99u);

  struct Case {
    std::string arg;
    const char* why;
  } refused[] = {
      {BirthArg(0), "unit identifier 0"},
      {BirthArg(0xFFFFFFFFu), "unit identifier all ones"},
      {BirthArg(5, 7, 1u << 24), "flag bit 24"},
      {BirthArg(5).substr(0, 122), "short"},
      {BirthArg(5) + "00", "long"},
      {std::string(124, 'g'), "not hexadecimal"},
      {"", "empty"},
  };
  for (const auto& c : refused) EXPECT_FALSE(VepReadBirth(c.arg, birth)) << c.why;
  // Swapping one digit for a different hexadecimal one keeps length and decoding intact, so the
  // refusal comes from unscrambling.
  std::string tampered = BirthArg(5);
  tampered[40] = tampered[40] == '0' ? '1' : '0';
  EXPECT_FALSE(VepReadBirth(tampered, birth)) << "check value";
}

TEST(VepExchange, SessionKeysAreTwelveCharactersAndDoNotRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string key = VepNewSessionKey();
    // An empty key, which is what a failing random source yields, ends the test here.
    ASSERT_EQ(key.size(), kIdCodeLength);
    EXPECT_TRUE(seen.insert(key).second) << key;
  }
}

}  // namespace
