// The owner of a VOP session (its connection's handler) reads a sub-tree or
// a value of the peer and hears the answers, the progress of long messages
// and of the wait, and the requests that came to nothing: between two
// connections of one station on loopback, and against a raw peer that
// frames its replies as a station with a 1,024-byte send buffer does.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/vod.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_test_support.h"
#include "tree/core/node.h"
#include "tree/values/variables.h"

namespace {

using links_test::TPeer;

// What the owner heard.
struct TOwnerLog {
  std::vector<int32_t> progress;
  std::vector<uint8_t> no_reply;
  std::vector<std::string> vods;  // record streams as handed over
  std::vector<uint8_t> vod_flags;
  std::vector<std::string> vod_names;  // the names read from the last one
  std::vector<int32_t> values;
  // Index in progress of the last progress before each RepVOD.
  std::vector<size_t> progress_before_vod;
  // Called with each RepVOD, from inside the event.
  std::function<void(TSocketVOP&)> then;

  static void Hook(void* data, TNodConnexion*, TNetSocket* session, TSocketEventRecord&, int kind) {
    auto* vop = dynamic_cast<TSocketVOP*>(session);
    if (kind != kVOPCnxEvent || vop == nullptr) return;
    static_cast<TOwnerLog*>(data)->Take(*vop);
  }
  void Take(TSocketVOP& vop) {
    const TVOPEvent& e = vop.Reported();
    switch (e.SubKind) {
      case kVOPEventProgress:
        progress.push_back(e.Progress);
        break;
      case kVOPEventNoReply:
        no_reply.push_back(e.Status);
        break;
      case kVOPEventRepVOD: {
        ASSERT_NE(e.Records, nullptr);
        vods.emplace_back(e.Records->View());
        vod_flags.push_back(e.Flags);
        progress_before_vod.push_back(progress.size());
        vod_names.clear();
        TVODRecord rec;
        while (e.Records->ReadRecord(rec)) vod_names.emplace_back(rec.Name());
        if (then) then(vop);
        break;
      }
      case kVOPEventRepValue:
        ASSERT_NE(e.Value, nullptr);
        ASSERT_NE(e.Records, nullptr);
        values.push_back(ValueAsLong(*e.Value));
        break;
      default:
        ADD_FAILURE() << "event " << e.SubKind;
    }
  }
};

class VOPOwner : public vop_test::VOPFixture {
 protected:
  void SetUp() override {
    VOPFixture::SetUp();
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    level = NodCast<TNodVarLong>(plant->AddChild(TNodVarLong::StaticClass(), "Level", true));
    ASSERT_NE(level, nullptr);
    level->SetLong(42);
    level->SetFlags(uint8_t(level->RawFlags() | kNodReadable));
    TNod* pumps = plant->AddChild(TNodFolder::StaticClass(), "Pumps", true);
    for (int i = 0; i < 40; ++i) {
      TNod* v = pumps->AddChild(TNodVarString::StaticClass(), "P" + std::to_string(i), true);
      v->SetText("pump " + std::to_string(i) + std::string(size_t(2 * i), '#'));
    }
  }
  void Own(TNodConnexion* cnx) { cnx->SetHandler({&TOwnerLog::Hook, &log}); }
  // The calling side's session owned by the test, on the station's own
  // answering connection, as Admin (logged in once it asks); nil when it is
  // not ready.
  TSocketVOP* Calling() {
    server = StartServer();
    client = AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
    client->SetChildText(kCnxPropLogin, "Admin");
    client->SetChildText(kCnxPropPSW, ".");
    Own(client);
    client->SetBoolean(true);
    TSocketVOP* calling = nullptr;
    const bool ready = RunUntil([&] {
      calling = dynamic_cast<TSocketVOP*>(client->Session());
      return calling != nullptr && calling->Ready();
    });
    return ready ? calling : nullptr;
  }
  // Both ends off and every channel closed.
  void Hang() {
    client->SetBoolean(false);
    server->SetBoolean(false);
    EXPECT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
  }
  std::string Records(TNod& top, uint8_t flags) {
    TVOD stream;
    EXPECT_TRUE(VOPSubTreeRecords(top, flags, kVOPMessageMaxDefault, stream));
    return std::string(stream.View());
  }
  // Waits until the session takes the owner's request.
  bool Ask(TSocketVOP* s, const std::function<bool(TSocketVOP&)>& request) {
    return RunUntil([&] { return s->Ready() && request(*s); });
  }
  // A raw peer on the station's answering connection, whose session (the
  // one the test owns) knows it once it has answered the session's Ping.
  TSocketVOP* RawPeer(TPeer& peer, TVOPReassembler& in) {
    server = StartServer();
    Own(server);
    EXPECT_TRUE(peer.Connect(ListenPort(server)));
    TSocketVOP* s = nullptr;
    EXPECT_TRUE(RunUntil([&] {
      peer.Pump();
      in.Feed(peer.got);
      peer.got.clear();
      for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
        if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 == kVOPPing)
          Say(peer, VOPPong(uint8_t(in.Message()[0]) & 0x0F, "PEER", kVOPOk));
      }
      s = Answering(server);
      return s != nullptr && s->Ready();
    }));
    return s;
  }

  TNod* plant = nullptr;
  TNodVarLong* level = nullptr;
  TOwnerLog log;
  TNodConnexionTCP* server = nullptr;
  TNodConnexionTCP* client = nullptr;
};

TEST_F(VOPOwner, ASubTreeReadByTheCallingSideReachesItsOwnerWithTheRecordsIntact) {
  TSocketVOP* calling = Calling();
  ASSERT_NE(calling, nullptr);
  EXPECT_FALSE(calling->RequestReadVOD(0, std::string(256, 'x')));
  // A guest is refused: the owner hears it while the session logs in.
  ASSERT_TRUE(calling->RequestReadVOD(kVOPFullRecords, ":Plant"));
  EXPECT_FALSE(calling->RequestReadVOD(kVOPFullRecords, ":Plant")) << "one request at a time";
  ASSERT_TRUE(RunUntil([&] { return !log.no_reply.empty(); }));
  EXPECT_EQ(log.no_reply, std::vector<uint8_t>{kVOPNotPermiss});
  EXPECT_TRUE(log.vods.empty());
  // Logged in, asked again: the sub-tree as the answering side encodes it,
  // byte for byte; a second request made from inside the event reads the
  // children only.
  log.then = [&](TSocketVOP& s) {
    log.then = nullptr;
    EXPECT_TRUE(s.RequestReadVOD(kVOPChildrenOnly | kVOPFullRecords, ":Plant"));
  };
  ASSERT_TRUE(
      Ask(calling, [](TSocketVOP& s) { return s.RequestReadVOD(kVOPFullRecords, ":Plant"); }));
  EXPECT_EQ(calling->LinkState(), kVOPLinkLoggedIn);
  ASSERT_TRUE(RunUntil([&] { return log.vods.size() == 2; }));
  EXPECT_EQ(log.vods[0], Records(*plant, kVOPFullRecords));
  EXPECT_EQ(log.vod_flags[0], kVOPFullRecords);
  EXPECT_EQ(log.vods[1], Records(*plant, kVOPChildrenOnly | kVOPFullRecords));
  EXPECT_EQ(log.vod_flags[1], kVOPChildrenOnly | kVOPFullRecords);
  EXPECT_EQ(log.vod_names, (std::vector<std::string>{"Plant", "Level", "Pumps"}));
  // A path that names nothing.
  ASSERT_TRUE(Ask(calling, [](TSocketVOP& s) { return s.RequestReadVOD(0, ":Plant.Nothing"); }));
  ASSERT_TRUE(RunUntil([&] { return log.no_reply.size() == 2; }));
  EXPECT_EQ(log.no_reply[1], kVOPNotFound);
  EXPECT_EQ(log.vods.size(), 2u);
  EXPECT_EQ(calling->TimeOuts(), 0);
  // Outside the events the session reports nothing.
  EXPECT_EQ(calling->Reported().SubKind, 0);
  Hang();
}

TEST_F(VOPOwner, AValueReadByTheOwnerComesBackAsItsRecord) {
  TSocketVOP* calling = Calling();
  ASSERT_NE(calling, nullptr);
  // Refused to the guest, then read once logged in.
  ASSERT_TRUE(calling->RequestReadValue(":Plant.Level"));
  ASSERT_TRUE(RunUntil([&] { return !log.no_reply.empty(); }));
  ASSERT_TRUE(Ask(calling, [](TSocketVOP& s) { return s.RequestReadValue(":Plant.Level"); }));
  ASSERT_TRUE(RunUntil([&] { return !log.values.empty(); }));
  EXPECT_EQ(log.values, std::vector<int32_t>{42});
  EXPECT_EQ(log.no_reply, std::vector<uint8_t>{kVOPNotPermiss});
  level->SetLong(-7);
  ASSERT_TRUE(Ask(calling, [](TSocketVOP& s) { return s.RequestReadValue(":Plant.Level"); }));
  ASSERT_TRUE(RunUntil([&] { return log.values.size() == 2; }));
  EXPECT_EQ(log.values[1], -7);
  Hang();
}

TEST_F(VOPOwner, ALongReplyIsReportedInPercentAsItsSegmentsArrive) {
  TPeer peer;
  TVOPReassembler in;
  TSocketVOP* s = RawPeer(peer, in);
  ASSERT_NE(s, nullptr);
  const std::string records = Records(*plant, kVOPFullRecords);
  ASSERT_GT(records.size(), 2u * VOPSegmentRoom(1024)) << "the reply takes three segments and more";
  log.progress.clear();
  ASSERT_TRUE(s->RequestReadVOD(kVOPFullRecords, ":Plant"));
  // The request went out in one frame of a few bytes: no announcement.
  ASSERT_FALSE(log.progress.empty());
  EXPECT_GT(log.progress.back(), 101);
  TVOPMessage request;
  ASSERT_EQ(VOPParseMessage(HearAnswering(peer, in), request), TVOPParse::kOk);
  ASSERT_EQ(request.Kind, kVOPReadVOD);
  EXPECT_EQ(request.Path, ":Plant");
  EXPECT_EQ(request.Flags, kVOPFullRecords);
  const size_t before = log.progress.size();
  Say(peer, VOPRepVOD(request.Seq, kVOPFullRecords, records));
  ASSERT_TRUE(RunUntil([&] { return !log.vods.empty(); }));
  EXPECT_EQ(log.vods[0], records);
  // One report a segment, in percent of the announced length, rising to
  // 100 before the records are handed over.
  const std::vector<int32_t> got(log.progress.begin() + long(before),
                                 log.progress.begin() + long(log.progress_before_vod[0]));
  const size_t message = 2 + records.size();
  const size_t room = VOPSegmentRoom(1024);
  // The first segment carries the announcement (5 bytes) and the counter,
  // the others a counter of one byte.
  const size_t first = room - 6;
  ASSERT_EQ(got.size(), 1 + (message - first + room - 2) / (room - 1));
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  EXPECT_EQ(got.front(), int32_t((room - 6) * 100 / message));
  EXPECT_EQ(got.back(), 100);
  EXPECT_TRUE(log.no_reply.empty());
  // The session is free again.
  EXPECT_TRUE(s->Ready());
}

TEST_F(VOPOwner, TheWaitIsReportedAndARequestWithoutReplyEndsInTime) {
  tick_ms = 100;
  TPeer peer;
  TVOPReassembler in;
  TSocketVOP* s = RawPeer(peer, in);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->RequestReadValue(":Plant.Level"));
  log.progress.clear();
  TVOPMessage request;
  ASSERT_EQ(VOPParseMessage(HearAnswering(peer, in), request), TVOPParse::kOk);
  ASSERT_EQ(request.Kind, kVOPReadValue);
  // The peer stays silent: after 2 s of the 15 s the wait is reported, as
  // minus the part gone, until the time-out.
  ASSERT_TRUE(RunUntil([&] { return !log.no_reply.empty(); }, 20000));
  EXPECT_EQ(log.no_reply, std::vector<uint8_t>{kVOPTimeLimit});
  EXPECT_EQ(s->EventRecord().ResultCode, kComTimeOut);
  ASSERT_FALSE(log.progress.empty());
  EXPECT_TRUE(std::is_sorted(log.progress.rbegin(), log.progress.rend()));
  EXPECT_LE(log.progress.front(), -13);
  EXPECT_GE(log.progress.back(), -100);
  EXPECT_LE(log.progress.back(), -90);
  // Asked again: the peer's answer ends the wait.
  ASSERT_TRUE(Ask(s, [](TSocketVOP& v) { return v.RequestReadValue(":Plant.Level"); }));
  ASSERT_EQ(VOPParseMessage(HearAnswering(peer, in), request), TVOPParse::kOk);
  TVODRecord rec;
  MakeValueLong(rec, 1234);
  Say(peer, VOPRepValue(request.Seq, rec));
  ASSERT_TRUE(RunUntil([&] { return !log.values.empty(); }))
      << int(request.Kind) << " " << int(request.Seq) << " state " << int(s->SessionState())
      << " no_reply " << log.no_reply.size();
  EXPECT_EQ(log.values, std::vector<int32_t>{1234});
  EXPECT_EQ(s->TimeOuts(), 0);
}

TEST_F(VOPOwner, AMalformedOrMisnumberedReplyIsNoAnswer) {
  TPeer peer;
  TVOPReassembler in;
  TSocketVOP* s = RawPeer(peer, in);
  ASSERT_NE(s, nullptr);
  const std::string records = Records(*plant, kVOPFullRecords);
  const std::string cut_short = records.substr(0, records.size() - 3);
  struct TCase {
    const char* what;
    bool vod;
    // The reply, given the request's number.
    std::function<std::string(uint8_t)> reply;
    size_t no_replies;  // the owner's count after it
  } cases[] = {
      {"records cut short", true,
       [&](uint8_t seq) { return VOPRepVOD(seq, kVOPFullRecords, cut_short); }, 1},
      {"a value that does not decode", false,
       [](uint8_t seq) { return std::string(1, char(VOPHeader(kVOPRepValue, seq))) + "\x03"; }, 2},
      {"garbage after the records", true,
       [&](uint8_t seq) { return VOPRepVOD(seq, 0, records + "\x06"); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Ask(s, [&](TSocketVOP& v) {
      return c.vod ? v.RequestReadVOD(kVOPFullRecords, ":Plant")
                   : v.RequestReadValue(":Plant.Level");
    }));
    TVOPMessage request;
    ASSERT_EQ(VOPParseMessage(HearAnswering(peer, in), request), TVOPParse::kOk);
    // Another number first: traced and dropped, the request still waits.
    Say(peer, VOPRepVOD(uint8_t((request.Seq + 1) & 0x0F), kVOPFullRecords, records));
    Say(peer, c.reply(request.Seq));
    ASSERT_TRUE(RunUntil([&] { return log.no_reply.size() == c.no_replies; }));
    EXPECT_EQ(log.no_reply.back(), kVOPErrTrame);
    EXPECT_TRUE(log.vods.empty());
    EXPECT_TRUE(log.values.empty());
  }
  // And a good reply still comes through.
  ASSERT_TRUE(Ask(s, [](TSocketVOP& v) { return v.RequestReadVOD(kVOPFullRecords, ":Plant"); }));
  TVOPMessage request;
  ASSERT_EQ(VOPParseMessage(HearAnswering(peer, in), request), TVOPParse::kOk);
  Say(peer, VOPRepVOD(request.Seq, kVOPFullRecords, records));
  ASSERT_TRUE(RunUntil([&] { return log.vods.size() == 1; }));
  EXPECT_EQ(log.vods[0], records);
}

}  // namespace
