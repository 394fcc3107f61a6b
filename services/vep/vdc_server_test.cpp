/*
 * Drives the server with whole request bodies and checks the replies and the units left behind.
 * The fixture builds VID, PTPAR and PTVAL records, Post serves them at a fixed time and an
 * adjustable uptime, and the reply is split back into records. Tests then act as the operator
 * directly on the unit found by its identifier, and post again to see what the caller is told. The
 * server and its sessions last for the whole test, so each post builds on the earlier ones.
 */
#include "services/vep/vdc_server.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/lib/number_text.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_test_support.h"

namespace {

using vep_test::BirthArg;
using vep_test::Record;

using vep_test::kCan;

// The two vectors run in parallel: data[i] is the content that came with records[i], and index 0
// is the VID reply. Key() takes the session key from that reply's third status field; at() throws
// when nothing was answered.
struct Answer {
  bool sent = false;
  std::vector<VepRecord> records;
  std::vector<std::string> data;
  std::string Key() const { return std::string(VepField(records.at(0).St, 3)); }
  int Status(size_t i) const { return VepReplyStatus(records.at(i).St); }
};

class VdcServerTest : public ::testing::Test {
 protected:
  // Switched on from the start. The reader knows the names in files_ and returns nullopt for
  // others.
  VdcServerTest() {
    server_.SetOn(true);
    server_.SetFileReader([this](std::string_view name) -> std::optional<std::string> {
      const auto it = files_.find(std::string(name));
      if (it == files_.end()) return std::nullopt;
      return it->second;
    });
  }
  Answer Post(const std::string& body) {
    TBuffer out;
    Answer a;
    a.sent = server_.Serve(body, uptime_, 851688000, out);
    TVepBodyReader reader(out.View());
    VepRecord r;
    TBuffer d;
    while (reader.Next(r, d)) {
      a.records.push_back(r);
      a.data.emplace_back(d.View());
    }
    return a;
  }
  // Without a key the record carries birth parameters, which open a new session. With a key it
  // carries none, so the caller is known by a live session alone.
  std::string Vid(uint32_t vid = kVid, const std::string& key = {}) {
    return Record("ID1", "VID", "20261227120000|" + key, key.empty() ? BirthArg(vid) : "",
                  "SoftName=Unit\tSoftVersion=2.1\tIdentity=Boiler room\t");
  }
  // Describes a point: the argument holds its name, kind code and description stamp, and the data
  // holds the description's lines.
  static std::string Ptpar(std::string_view name, uint32_t code, std::string_view stamp,
                           std::string_view lines) {
    return Record("P", "PTPAR", "", std::string(name) + "|" + std::to_string(code) + "|" +
                                        std::string(stamp), lines);
  }
  // Sends a point's value. The stamp must repeat the one of its PTPAR, and the key is that of the
  // command being confirmed, empty when there is none.
  static std::string Ptval(std::string_view name, std::string_view stamp, std::string_view key,
                           std::string_view line) {
    return Record("V", "PTVAL", "",
                  std::string(name) + "|" + std::string(stamp) + "|" + std::string(key), line);
  }

  static constexpr uint32_t kVid = 0x00A1B2C3;
  TVdcServer server_{4};
  uint32_t uptime_ = 1000;
  std::map<std::string, std::string> files_{{"Offer.bin", std::string(1000, 'o')},
                                            {"Config.ini", "[COM]"}};
};

TEST_F(VdcServerTest, AUnitAppearsWithItsPointsAndValues) {
  // The code is kind 2 with bit 24 set, the bit that makes a point commandable in the P1 test. The
  // two values differ in their stamp: S1 matches the description just sent, S0 does not and is
  // answered 10.
  const Answer a = Post(Vid() + Ptpar("Temp", 2 | (1u << 24), "S1", "Outside\r\r\r\r0\r0\t\t\t-30|50|1|C\t\r") +
                        Ptval("Temp", "S1", "", "0\t12,34\t\r") + Ptval("Temp", "S0", "", "0\t99\t"));
  ASSERT_TRUE(a.sent);
  ASSERT_EQ(a.records.size(), 4u);
  EXPECT_EQ(a.Status(0), 1);
  EXPECT_EQ(a.Status(1), 1);
  EXPECT_EQ(a.Status(2), 1);
  EXPECT_EQ(a.Status(3), 10);  // stale description stamp
  TVepUnit* unit = server_.FindUnit(kVid);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Title(), "Boiler room");
  EXPECT_EQ(unit->Header().Values[kSoftName], "Unit");
  EXPECT_EQ(unit->CountExchange(), 1u);
  // Described as Temp and found as TEMP: the lookup ignores case.
  TSharedPoint* p = unit->FindPoint("TEMP");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Title(), "Outside");
  EXPECT_EQ(p->Kind().ClassId, 705);
  // The text 12,34 uses a decimal comma and reads back as 12.3.
  EXPECT_EQ(p->Number(41), 12.3);
  EXPECT_EQ(server_.UnitsMadeByCallers(), std::vector<TVepUnit*>{unit});
}

TEST_F(VdcServerTest, AUnitWithoutIdentityIsNamedByItsVid) {
  ASSERT_TRUE(Post(Record("ID1", "VID", "20261227120000|", BirthArg(kVid))).sent);
  EXPECT_EQ(server_.FindUnit(kVid)->Title(), "UTL [" + SerialToText(kVid) + "]");
}

TEST_F(VdcServerTest, TheKeyStandsFor120SecondsAfterTheLastVid) {
  const std::string key = Post(Vid()).Key();
  // The session made at 1000 expires at 1120, and that second still counts. The VID sent then
  // moves the expiry to 1240, so at 1241 Second() drops it. The old key alone is then not
  // answered, while birth parameters open a new session.
  uptime_ += 120;
  ASSERT_TRUE(Post(Vid(kVid, key)).sent);
  uptime_ += 121;
  server_.Second(uptime_);
  EXPECT_FALSE(Post(Vid(kVid, key)).sent);
  EXPECT_TRUE(Post(Vid()).sent);
}

TEST_F(VdcServerTest, NothingIsAnsweredWhileOffOrBeforeAVid) {
  server_.SetOn(false);
  EXPECT_FALSE(Post(Vid()).sent);
  EXPECT_EQ(server_.UnitCount(), 0u);
  server_.SetOn(true);
  // A value ahead of the VID ends the exchange, so the valid VID behind it makes no unit either.
  EXPECT_FALSE(Post(Ptval("Temp", "", "", "0\t") + Vid()).sent);
  EXPECT_EQ(server_.UnitCount(), 0u);
}

TEST_F(VdcServerTest, CallersPastTheCapOfUnitsAreRefused) {
  // Identifiers 1 to 4 fill the cap. For 5, Add returns nil and Identify refuses, so no reply goes
  // out. Unit 1 is found before Add is reached, which is why a full server still answers it.
  for (uint32_t vid = 1; vid <= 4; ++vid) ASSERT_TRUE(Post(Vid(vid)).sent) << vid;
  EXPECT_FALSE(Post(Vid(5)).sent);
  EXPECT_EQ(server_.UnitCount(), 4u);
  // An operator removes one; the caller then gets its place.
  ASSERT_TRUE(server_.RemoveUnit(2));
  EXPECT_TRUE(Post(Vid(5)).sent);
  EXPECT_TRUE(Post(Vid(1)).sent);  // known units still come in
}

TEST_F(VdcServerTest, ParameterUploadAskedByTheOperator) {
  ASSERT_TRUE(Post(Vid()).sent);
  TVepUnit* unit = server_.FindUnit(kVid);
  // Not asked for: refused, nothing kept.
  Answer a = Post(Vid() + Record("F", "PF", "1", "PARAM|1000|0", std::string(400, 'x')));
  EXPECT_EQ(a.Status(1), 15);
  EXPECT_EQ(unit->Upload.State(), kVepTransferIdle);

  unit->Upload.Ask();
  a = Post(Vid());
  // The VID reply is how the unit learns of the request: its argument names the command to send
  // and the file wanted.
  EXPECT_EQ(a.records[0].Arg, "|PF|PARAM|");
  const std::string file(1000, 'p');
  std::vector<int> statuses;
  std::vector<std::string> counts;
  // Three blocks of 400, 400 and 200 bytes at offsets 0, 400 and 800. Each reply counts the bytes
  // received so far, and the block that completes the 1000 is answered 4 instead of 1.
  a = Post(Vid(kVid, a.Key()) + Record("F", "PF", "1", "PARAM|1000|0", file.substr(0, 400)) +
           Record("F", "PF", "1", "PARAM|1000|400", file.substr(400, 400)) +
           Record("F", "PF", "1", "PARAM|1000|800", file.substr(800)));
  for (size_t i = 1; i < a.records.size(); ++i) {
    statuses.push_back(a.Status(i));
    counts.emplace_back(VepField(a.records[i].Arg, 2));
  }
  EXPECT_EQ(statuses, (std::vector<int>{1, 1, 4}));
  EXPECT_EQ(counts, (std::vector<std::string>{"400", "800", "1000"}));
  EXPECT_EQ(unit->Upload.Received(), file);
}

TEST_F(VdcServerTest, FileFetchServesOnlyTheOfferedFile) {
  ASSERT_TRUE(Post(Vid()).sent);
  TVepUnit* unit = server_.FindUnit(kVid);
  // Config.ini exists in files_, so the 4 comes from the missing offer and not from a missing
  // file.
  Answer a = Post(Vid() + Record("G", "GF", "3", "Config.ini|0|4000"));
  EXPECT_EQ(a.Status(1), 4);
  EXPECT_EQ(a.data[1], "");
  unit->Offer.SetName("Offer.bin");
  unit->Offer.Offer();
  a = Post(Vid());
  EXPECT_EQ(a.records[0].Arg, "|GF|Offer.bin|");
  // Of the 1000 bytes offered, the first request gets 600 and the third the remaining 400. The
  // second names a file that the reader could supply but that is not on offer.
  a = Post(Vid() + Record("G", "GF", "3", "Offer.bin|0|600") + Record("G", "GF", "3", "Config.ini|0|600") +
           Record("G", "GF", "3", "Offer.bin|600|600") + Record("G", "GF", "3", "Offer.bin|1000|600"));
  ASSERT_EQ(a.records.size(), 5u);
  EXPECT_EQ(a.Status(1), 1);
  EXPECT_EQ(a.data[1].size(), 600u);
  EXPECT_EQ(a.Status(2), 4);
  EXPECT_EQ(a.data[2], "");
  EXPECT_EQ(a.Status(3), 1);
  EXPECT_EQ(a.data[3].size(), 400u);
  EXPECT_EQ(a.Status(4), 4);  // at the file's end: no data
  EXPECT_EQ(a.data[4], "");
}

TEST_F(VdcServerTest, RebuildAnswers10AndInvalidatesUntilTheNextDescription) {
  Post(Vid() + Ptpar("D1", 1, "S", "Pump\r\r\r\r0\r") + Ptpar("D2", 1, "S", "Fan\r\r\r\r0\r"));
  TVepUnit* unit = server_.FindUnit(kVid);
  // The request is used up by one reply: this VID answers 10 and marks both points invalid, the
  // next answers 1 again. A value with the right stamp makes D1 valid, so RemoveInvalid() takes D2
  // alone.
  unit->RebuildAsked = true;
  Answer a = Post(Vid());
  EXPECT_EQ(a.Status(0), 10);
  EXPECT_FALSE(unit->FindPoint("D1")->Valid());
  EXPECT_FALSE(unit->FindPoint("D2")->Valid());
  a = Post(Vid() + Ptval("D1", "S", "", "0\t1\t"));
  EXPECT_EQ(a.Status(0), 1);
  EXPECT_TRUE(unit->FindPoint("D1")->Valid());
  EXPECT_FALSE(unit->FindPoint("D2")->Valid());
  unit->RemoveInvalid();
  EXPECT_EQ(unit->Points().size(), 1u);
}

TEST_F(VdcServerTest, APtparOfAnotherKindReplacesThePoint) {
  Post(Vid() + Ptpar("P1", 2, "S", "Analog\r"));
  TVepUnit* unit = server_.FindUnit(kVid);
  ASSERT_EQ(unit->FindPoint("P1")->Kind().Kind, 2);
  Post(Vid() + Ptpar("P1", 2 | (1u << 24), "S", "Analog\r"));  // same kind: code only
  EXPECT_TRUE(unit->FindPoint("P1")->Commandable());
  // Kind 1 needs another class than kind 2, so the point is replaced under its name and the count
  // stays at 1.
  Post(Vid() + Ptpar("P1", 1, "S", "Digital\r"));
  ASSERT_EQ(unit->Points().size(), 1u);
  EXPECT_EQ(unit->FindPoint("P1")->Kind().ClassId, 704);
  EXPECT_EQ(Post(Vid() + Ptpar("P2", 23, "S", "x\r")).Status(1), 2);
  EXPECT_EQ(Post(Vid() + Ptpar("P2", 7, "S", "x\r")).Status(1), 2);  // no shared class
}

TEST_F(VdcServerTest, ACommandPreparedByTheOperatorReachesTheUnit) {
  Post(Vid() + Ptpar("Relay", 1 | (1u << 24), "S", "Relay\r\r\r\r0\r"));
  TSharedPoint* p = server_.FindUnit(kVid)->FindPoint("Relay");
  // The value to send goes into property 43, and RequestSend() queues it. It travels in the reply
  // to the point's next PTVAL, whose argument is the command's key. Confirmation comes when the
  // unit sends a value with that key, and that value then shows in property 41.
  p->SetProp(43, "1");
  p->RequestSend();
  const std::string key = p->CmdKey();
  Answer a = Post(Vid() + Ptval("Relay", "S", "", "0\t0\t"));
  EXPECT_EQ(a.records[1].Arg, key + "|");
  EXPECT_EQ(a.data[1], std::string(3, kCan) + "1\t\r");
  Post(Vid() + Ptval("Relay", "S", key, "0\t1\t"));
  EXPECT_EQ(p->CmdState(), kPtsCmdConfirmed);
  EXPECT_EQ(p->Number(41), 1);
}

TEST_F(VdcServerTest, WinkAndSaveAreToldInTheVidReply) {
  Post(Vid());
  TVepUnit* unit = server_.FindUnit(kVid);
  unit->Wink = true;
  unit->SaveParAsked = true;
  Answer a = Post(Vid());
  EXPECT_EQ(a.data[0], "Wink=\tSavePar=1\t");
  a = Post(Vid());
  // Wink is repeated until someone clears it, while the request to save parameters is told once.
  EXPECT_EQ(a.data[0], "Wink=\t");
  // A switched-off unit: reading stops after the VID, which answers 2.
  unit->SetActive(false);
  a = Post(Vid() + Ptval("X", "", "", "0\t"));
  ASSERT_TRUE(a.sent);
  EXPECT_EQ(a.records.size(), 1u);
  EXPECT_EQ(a.Status(0), 2);
}

TEST_F(VdcServerTest, TheWitnessRisesAfterTheWatchDelay) {
  Post(Vid());
  TVepUnit* unit = server_.FindUnit(kVid);
  // The exchange took place at 851688000 and the default delay is 900 seconds, so 900 is still in
  // time and 901 is late. A delay of 0 turns the watch off.
  EXPECT_FALSE(unit->WitnessActive(851688000 + 900));
  EXPECT_TRUE(unit->WitnessActive(851688000 + 901));
  unit->SetWatchDelay(0);
  EXPECT_FALSE(unit->WitnessActive(851688000 + 100000));
}

}  // namespace
