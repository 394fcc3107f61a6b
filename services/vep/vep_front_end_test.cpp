/*
 * Runs whole request bodies through VepServeExchange against a real session table and a scripted
 * unit directory, then parses the reply body back into records to check it. Post is the path the
 * fixture tests share: it serves the body, reads the reply and returns whether one was sent.
 * Sessions and noted calls live in the fixture, so successive posts within one test build on each
 * other, and the uptime passed in stands in for a clock.
 */
#include "services/vep/vep_front_end.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/records/vca_text.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_test_support.h"

namespace {

using vep_test::BirthArg;
using vep_test::Record;

// Units that answer what the test sets and note what they were handed.
class FakeUnits : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession& session, const VepRecord&) override {
    identified.push_back(session.VID);
    return identify_status;
  }
  // The reply carries only the handler's own part, so a "1|own" seen by a test proves that the
  // front end put the returned status and the bar before it. Command 8, the EVENT of the first
  // test, returns 2 to show that each record keeps its own status.
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    handled.push_back(std::string(VepCmdName(request.Cmd)));
    reply.St = "own";
    reply.Arg = request.Arg;
    return request.Cmd == 8 ? 2 : 1;
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    reply.Arg = "|";
    return end_status;
  }
  uint8_t identify_status = 1;
  uint8_t end_status = 1;
  std::vector<uint32_t> identified;
  std::vector<std::string> handled;
};

struct Reply {
  bool sent;
  std::vector<VepRecord> records;
};

class FrontEndTest : public ::testing::Test {
 protected:
  Reply Post(const std::string& body, uint32_t uptime = 100) {
    TBuffer out;
    Reply r{VepServeExchange(body, sessions_, units_, uptime, kNow, out), {}};
    TVepBodyReader reader(out.View());
    VepRecord rec;
    while (reader.Next(rec, data_)) r.records.push_back(rec);
    // A refused exchange must leave the reply buffer empty, not half written.
    if (!r.sent) EXPECT_EQ(out.Count(), 0u);
    return r;
  }
  // A request with a key carries no birth text, so it can succeed only through a session that is
  // still alive.
  std::string Vid(uint32_t vid, std::string_view key = {}) {
    return Record("U1", "VID", "20260101120000|" + std::string(key), key.empty() ? BirthArg(vid) : "");
  }

  static constexpr int32_t kNow = 851688000;  // 2026-12-27 12:00:00 from 2000
  TVACSessionTable sessions_;
  FakeUnits units_;
  TBuffer data_;
};

TEST_F(FrontEndTest, AnIdentifiedRequestIsAnsweredVidFirst) {
  const Reply r = Post(Vid(42) + Record("P1", "PTVAL", "", "t1|k|") + Record("E1", "EVENT"));
  ASSERT_TRUE(r.sent);
  ASSERT_EQ(r.records.size(), 3u);
  const VepRecord& vid = r.records[0];
  EXPECT_EQ(vid.ID, "U1");
  EXPECT_EQ(VepCmdName(vid.Cmd), "VID");
  // Status, time and key, each followed by "|": 30 characters.
  EXPECT_EQ(vid.St.size(), 30u);
  EXPECT_EQ(VepField(vid.St, 1), "1");
  // The time takes 14 of the 30 characters: 1 for the status, 14, 12 for the key and 3 bars.
  EXPECT_EQ(VepField(vid.St, 2), TimeToCompactText(kNow));
  EXPECT_EQ(VepField(vid.St, 3).size(), 12u);
  EXPECT_EQ(vid.Arg, "|");
  EXPECT_EQ(r.records[1].ID, "P1");
  EXPECT_EQ(r.records[1].St, "1|own");
  EXPECT_EQ(r.records[1].Arg, "t1|k|");
  EXPECT_EQ(r.records[2].St, "2|own");
  EXPECT_EQ(units_.identified, std::vector<uint32_t>{42});
}

TEST_F(FrontEndTest, TheReplyKeyStandsForTheBirthTextFor120Seconds) {
  const Reply first = Post(Vid(42), 100);
  ASSERT_TRUE(first.sent);
  const std::string key(VepField(first.records[0].St, 3));
  EXPECT_TRUE(Post(Vid(42, key), 150).sent);
  // Refreshed at 150: alive through 270, gone at its 121st second.
  EXPECT_TRUE(Post(Vid(42, key), 270).sent);
  // The post at 270 refreshed the session again, so it lives through 390 and 391 is the first
  // second without it.
  EXPECT_FALSE(Post(Vid(42, key), 391).sent);
  EXPECT_TRUE(Post(Vid(42), 391).sent);  // with its birth text again
}

// The fake unit accepts identification throughout, so each refusal comes from the front end
// itself. The oversized body starts with a valid VID, which leaves its length as the sole reason
// to refuse it.
TEST_F(FrontEndTest, RequestsThatGetNoReply) {
  const std::string ptval = Record("P1", "PTVAL", "", "t1|k|");
  const std::string big(kVepMaxBody + 1, ' ');
  struct Case {
    std::string body;
    const char* why;
  } cases[] = {
      {ptval + Vid(42), "first record is not a VID"},
      {Record("U1", "VID", "20260101120000|", BirthArg(0)), "unit identifier 0"},
      {Record("U1", "VID", "20260101120000|", BirthArg(5, 7, 1u << 24)), "flag bit 24"},
      {Record("U1", "VID", "20260101120000|UNKNOWNKEY12", ""), "unknown key, no birth text"},
      {Record("U1", "VID", "20260101120000|", "00"), "bad birth text"},
      {"", "empty body"},
      {Vid(42) + big, "body too large"},
  };
  for (const auto& c : cases) {
    units_.identified.clear();
    EXPECT_FALSE(Post(c.body).sent) << c.why;
  }
  EXPECT_TRUE(units_.handled.empty());
}

TEST_F(FrontEndTest, IdentificationOutcomes) {
  // A refused identification drops the session and answers nothing.
  units_.identify_status = 2;
  EXPECT_FALSE(Post(Vid(42)).sent);
  EXPECT_EQ(sessions_.Count(), 0u);
  // A unit switched off: reading stops, the session stays, the VID reply
  // carries the end status.
  units_.identify_status = 3;
  units_.end_status = 2;
  const Reply r = Post(Vid(42) + Record("P1", "PTVAL"));
  ASSERT_TRUE(r.sent);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(VepField(r.records[0].St, 1), "2");
  EXPECT_TRUE(units_.handled.empty());
  EXPECT_EQ(sessions_.Count(), 1u);
  // 10 and 16 go on.
  units_.identify_status = 10;
  EXPECT_EQ(Post(Vid(42) + Record("P1", "PTVAL")).records.size(), 2u);
}

// Both units are identified, yet one session remains, and the key in the leading VID reply must be
// the one that finds it.
TEST_F(FrontEndTest, ASecondVidEndsTheFirstOnesSession) {
  const Reply r = Post(Vid(42) + Vid(43) + Record("P1", "PTVAL"));
  ASSERT_TRUE(r.sent);
  EXPECT_EQ(units_.identified, (std::vector<uint32_t>{42, 43}));
  EXPECT_EQ(sessions_.Count(), 1u);
  EXPECT_NE(sessions_.Find(VepField(r.records[0].St, 3)), nullptr);
}

// The PF record gives 5000 in its DATA while only a few characters follow. P2 is therefore not
// reached, and the reply holds the VID and P1 records.
TEST_F(FrontEndTest, AMalformedRecordEndsTheReadingButTheRecordsBeforeItAreAnswered) {
  const Reply r = Post(Vid(42) + Record("P1", "PTVAL") +
                       "\r<VEP CMD=\"PF\" ID=\"F1\" DATA=\"5000|B|\"/>AAAA" + Record("P2", "PTVAL"));
  ASSERT_TRUE(r.sent);
  EXPECT_EQ(units_.handled, std::vector<std::string>{"PTVAL"});
  EXPECT_EQ(r.records.size(), 2u);
}

TEST_F(FrontEndTest, SessionsAreCapped) {
  TVACSessionTable small(2);
  TBuffer out;
  EXPECT_TRUE(VepServeExchange(Vid(1), small, units_, 100, kNow, out));
  EXPECT_TRUE(VepServeExchange(Vid(2), small, units_, 100, kNow, out));
  EXPECT_FALSE(VepServeExchange(Vid(3), small, units_, 100, kNow, out));
  // At 221 the two sessions of second 100 are 121 seconds old, one past their life, so the full
  // table has room for the unit it refused before.
  EXPECT_TRUE(VepServeExchange(Vid(3), small, units_, 221, kNow, out));
}

}  // namespace
