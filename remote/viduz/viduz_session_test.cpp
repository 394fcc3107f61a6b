// The VidUZ sockets on a fake channel in a tree on a manual clock: the
// answering side's reception rules, its watchdog, the request queue of the
// calling side, and the traces of a whole session, which never show a
// password.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_server.h"
#include "remote/viduz/viduz_test_support.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"
#include "tree/users/user_key_records.h"
#include "tree/core/service_guard.h"

namespace {

using links_test::LinkFixture;
using viduz_test::Replies;
using viduz_test::Request;
using viduz_test::TVidUZTestConnexion;
using viduz_test::TVidUZTestCv;
using viduz_test::TVidUZTestNet;

class VidUZSession : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    users_test::RegisterAll();
    RegisterVidUZProtocols();
    InstallVidUZServer();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    net = static_cast<TVidUZTestNet*>(root->AddChild(TVidUZTestNet::StaticClass(), "VNet", true));
    net->SetBoolean(true);
    Pass();
  }
  void TearDown() override {
    SetNetTraceHook(nullptr);
    LinkFixture::TearDown();
  }
  // An answering connection of the protocol, switched on; its channel.
  // The answering session once it served a first request (its instance
  // then exists), and a modem connection beside it: the two ends of a
  // terminal pass-through.
  TMessagerieVidUZ* ServedBesideAModem(TVidUZTestCv*& cv, TVidUZTestConnexion*& modem) {
    cv = Answering();
    if (cv == nullptr) return nullptr;
    cv->Feed(Request("IDENT?"));
    Pass();
    if (Socket() == nullptr) return nullptr;
    modem = static_cast<TVidUZTestConnexion*>(
        net->AddChild(TVidUZTestConnexion::StaticClass(), "Modem", true));
    return Socket()->VidUZ();
  }
  TVidUZTestCv* Answering(uint8_t protocol = kProtocolVidUZNumber) {
    cnx = static_cast<TVidUZTestConnexion*>(
        net->AddChild(TVidUZTestConnexion::StaticClass(), "VZ", true));
    cnx->Setup(false, 2, ":", "", "", protocol, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");  // the answering side
    cnx->SetChildText(kCnxPropLogin, "oper");
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    return net->cv;
  }
  // The connection's session (nil once it closed).
  TSocketVidUZ* Socket() const {
    return cnx != nullptr ? dynamic_cast<TSocketVidUZ*>(cnx->Session()) : nullptr;
  }

  TNodFolderUser* users = nullptr;
  TVidUZTestNet* net = nullptr;
  TVidUZTestConnexion* cnx = nullptr;
};

TEST_F(VidUZSession, TwoLinesOfOneReceptionAreBothAnsweredWithoutMoreBytes) {
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("IDENT?") + Request("DATE?"));
  EXPECT_EQ(Replies(cv->sent, true).size(), 1u) << "one line per reception";
  Pass();
  const auto replies = Replies(cv->sent, true);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].rfind("IDENT=|", 0), 0u) << replies[0];
  EXPECT_EQ(replies[1].rfind("DATE=|", 0), 0u) << replies[1];
}

// Lines for another station, and lines for every station ("*", which only
// a terminal pass-through collects), get no answer; the next line without
// station field does.
TEST_F(VidUZSession, LinesForOtherStationsAndForEveryStationAreNotAnswered) {
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  for (const char* station : {"*", "NOT-THIS-ONE"}) {
    TBuffer b;
    b.SetStr("IDENT?");
    TVidUZFraming f;
    f.Station = station;
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Pass();
  }
  EXPECT_EQ(Replies(cv->sent, true).size(), 0u) << cv->sent;
  cv->Feed(Request("DATE?"));
  Pass();
  const auto replies = Replies(cv->sent, true);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].rfind("DATE=|", 0), 0u) << replies[0];
}

// A framed line as the far station sends it (no wake-up byte).
std::string FarLine(std::string_view payload, int32_t number) {
  TBuffer b;
  b.SetStr(payload);
  TVidUZFraming f;
  f.Number = number;
  VidUZFrameLine(b, f);
  return std::string(b.View());
}

// The modem connection's terminal tick: what the modem line brought in,
// and what the pass-through gives it to send.
std::string ModemTick(TNodConnexion* modem, std::string_view received) {
  TSocketEventRecord record;
  record.Text.assign(received);
  modem->SocketEvent(nullptr, kCnxEventTerminal, record);
  return record.Text;
}

// A terminal pass-through: lines to "*" go to the modem line without their
// station field, after the wake-up text, never answered; the modem line's
// lines (however long, in pieces) come back to the peer one a tick, a
// damaged one dropped; a log-in below administrator ends it.
TEST_F(VidUZSession, LinesToEveryStationPassThroughTheModemLineAndBack) {
  TVidUZTestCv* cv = nullptr;
  TVidUZTestConnexion* modem = nullptr;
  TMessagerieVidUZ* m = ServedBesideAModem(cv, modem);
  ASSERT_NE(m, nullptr);
  const size_t answered = Replies(cv->sent, true).size();

  // Without a pass-through a "*" line is dropped.
  TBuffer star;
  star.SetStr("ETAT?\t0\t1");
  TVidUZFraming to_all;
  to_all.Station = "*";
  to_all.Number = 7;
  to_all.WakeUp = true;
  VidUZFrameLine(star, to_all);
  const std::string star_line(star.View());
  cv->Feed(star_line);
  Pass();
  EXPECT_EQ(m->CollectedCount(), 0u);

  ASSERT_TRUE(m->StartPassThrough(modem));
  EXPECT_EQ(ModemTick(modem, ""), "\n\r     \x1bW06") << "the wake-up text first";
  cv->Feed(star_line);
  Pass();
  EXPECT_EQ(Replies(cv->sent, true).size(), answered) << "never answered";
  EXPECT_EQ(ModemTick(modem, ""), "\r" + FarLine("ETAT?\t0\t1", 7));
  // Lines leave whole while they fit in a tick's text.
  for (const char* payload : {"ETAT?\t0\t100", "ETAT?\t100\t100", "ETAT?\t200\t100"}) {
    TBuffer b;
    b.SetStr(std::string(payload) + "\t" + std::string(70, 'p'));
    VidUZFrameLine(b, to_all);
    cv->Feed(b.View());
    Pass();
  }
  const std::string two = ModemTick(modem, "");
  EXPECT_EQ(two.rfind("\r#00007\tETAT?\t0\t100\t", 0), 0u) << two;
  EXPECT_NE(two.find("\r\r#00007\tETAT?\t100\t100\t"), std::string::npos) << two;
  EXPECT_EQ(two.find("\tETAT?\t200"), std::string::npos) << "two lines of the three: " << two;
  EXPECT_EQ(two.back(), '\r');
  EXPECT_EQ(ModemTick(modem, "").rfind("\r#00007\tETAT?\t200\t100\t", 0), 0u);
  // A "*" line keeps the socket for 120 s (its watchdog is 60 s).
  PassSeconds(90);
  ASSERT_NE(Socket(), nullptr);

  // The far station's reply comes back as it was sent; a damaged line does
  // not; a line longer than a terminal tick's text comes back whole.
  const std::string reply = FarLine("ETAT=\t000\tA\t1", 7);
  ModemTick(modem, reply.substr(0, 5));
  Pass();
  EXPECT_EQ(Replies(cv->sent, true).size(), answered) << "half a line waits";
  ModemTick(modem, reply.substr(5));
  Pass();
  std::string damaged = FarLine("ETAT=\t001\tA\t1", 7);
  damaged[8] = 'X';
  ModemTick(modem, damaged);
  const std::string long_reply = FarLine("J=\t" + std::string(600, 'x'), 8);
  for (size_t at = 0; at < long_reply.size(); at += 255)
    ModemTick(modem, long_reply.substr(at, 255));
  for (int i = 0; i < 4; ++i) Pass();
  auto replies = Replies(cv->sent, true);
  ASSERT_EQ(replies.size(), answered + 2) << cv->sent;
  EXPECT_EQ(replies[answered], "ETAT=|000|A|1");
  EXPECT_EQ(replies[answered + 1], "J=|" + std::string(600, 'x'));
  EXPECT_NE(cv->sent.find(reply), std::string::npos) << "its number kept";

  // A log-in below administrator ends it: "*" lines are dropped again.
  cv->Feed(Request("ACCES\t"));
  Pass();
  EXPECT_FALSE(m->PassingThrough());
  EXPECT_TRUE(modem->PassThrough().IsNil());
  cv->Feed(star_line);
  Pass();
  EXPECT_EQ(m->CollectedCount(), 0u);
}

// The modem call's end, or the modem connection going away, ends the
// pass-through; the instance going away releases the hook.
TEST_F(VidUZSession, APassThroughEndsWithTheModemCallOrEitherSide) {
  TVidUZTestCv* cv = nullptr;
  TVidUZTestConnexion* modem = nullptr;
  TMessagerieVidUZ* m = ServedBesideAModem(cv, modem);
  ASSERT_NE(m, nullptr);
  modem->SetBoolean(true);
  modem->SetStatus(kNetStart);
  ASSERT_NE(modem->Session(), nullptr);
  ASSERT_TRUE(m->StartPassThrough(modem));
  modem->Session()->Close(kComEnd);
  EXPECT_FALSE(m->PassingThrough());
  EXPECT_TRUE(modem->PassThrough().IsNil());

  ASSERT_TRUE(m->StartPassThrough(modem));
  TNod::Free(modem);
  Pass();
  EXPECT_FALSE(m->PassingThrough());
  EXPECT_EQ(m->CollectedCount(), 0u);

  auto* other = static_cast<TVidUZTestConnexion*>(
      net->AddChild(TVidUZTestConnexion::StaticClass(), "Modem2", true));
  ASSERT_TRUE(m->StartPassThrough(other));
  cnx->SetBoolean(false);  // the answering side's channel and instance go
  Pass();
  EXPECT_TRUE(other->PassThrough().IsNil());
}

TEST_F(VidUZSession, AnsweringWatchdogClosesAnIdleSocket) {
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("IDENT?"));
  ASSERT_NE(Socket(), nullptr);
  EXPECT_EQ(Socket()->SessionState(), kVidUZAnswering);
  EXPECT_EQ(Socket()->WatchdogPeriod(), 60);  // CycleWD 0 gives 60 s
  PassSeconds(30);
  cv->Feed(Request("IDENT?"));  // an answer re-arms it
  PassSeconds(45);
  ASSERT_NE(Socket(), nullptr);
  EXPECT_EQ(Socket()->SessionState(), kVidUZAnswering);
  PassSeconds(20);
  EXPECT_EQ(Socket(), nullptr) << "closed by the watchdog";
  EXPECT_EQ(cnx->Error(), kComTimeOut);
}

// A request item that asks for one line per queued code.
class TProbeItem : public TVidUZItem {
 public:
  using TVidUZItem::TVidUZItem;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override {
    buffer.AppendStr("ETAT?\t" + std::to_string(code));
    return true;
  }
};

TEST_F(VidUZSession, QueueHoldsAHundredAndKeepsTheRequestInFlightFirst) {
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("IDENT?"));
  TSocketVidUZ* s = Socket();
  ASSERT_NE(s, nullptr);
  TVidUZItem* item = s->AddItem(std::make_unique<TProbeItem>(*s));
  for (int32_t code = 1; code <= 101; ++code) item->Queue(code, false);
  EXPECT_EQ(s->QueueCount(), kVidUZQueueMax) << "the 101st is ignored";
  EXPECT_EQ(s->QueueEntry(99).Code, 100);
  // In flight: a request queued at the front goes behind it.
  ASSERT_TRUE(s->BuildRequest());
  EXPECT_TRUE(s->Outstanding());
  s->RemoveEntry(100);
  item->Queue(500, true);
  EXPECT_EQ(s->QueueEntry(0).Code, 1);
  EXPECT_EQ(s->QueueEntry(1).Code, 500);
  // Without one in flight it goes first.
  s->RemoveEntry(1);
  EXPECT_FALSE(s->Outstanding());
  item->Queue(600, true);
  EXPECT_EQ(s->QueueEntry(0).Code, 600);
  // A reply while nothing is outstanding gives 12 and touches nothing.
  uint8_t result = kVidUZOk;
  s->DeliverReply(TVidUZLine{}, false, result);
  EXPECT_EQ(result, kVidUZNoReply);
  EXPECT_EQ(s->QueueEntry(0).Code, 600);
  s->FreeItem(item);
  EXPECT_EQ(s->QueueCount(), 0u);
}

TEST_F(VidUZSession, PlusNumbersRepliesAndPlainVidUZEchoesTheRequestsNumber) {
  TVidUZTestCv* cv = Answering(kProtocolVidUZPlusNumber);
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("IDENT?"));
  TBuffer stream;
  stream.SetStr(cv->sent);
  TVidUZLine line;
  ASSERT_EQ(VidUZCutLine(stream, line), TVidUZCut::kLine);
  VidUZTakeHeader(line, "");
  EXPECT_EQ(line.Number, 0) << "VIDUZ+ numbers a reply to an unnumbered request 0";
}

// Every trace line of a session that logs in three ways: the password never
// shows, in clear or with parity bits.
TEST_F(VidUZSession, PasswordsNeverReachTheTrace) {
  const std::string password = "Zq7-secret";
  TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
  ASSERT_NE(oper, nullptr);
  ASSERT_TRUE(oper->SetPassword(password));
  std::vector<std::string> lines;
  SetNetTraceHook(
      [&lines](TNodNet*, uint8_t, TNod*, int, std::string_view text) { lines.emplace_back(text); });
  net->SetMonitor(true);  // the channel's traffic and the sessions' lines
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("ACCES\toper:" + password));
  Pass();
  cv->Feed(Request("ACCES\t" + password));
  Pass();
  cv->Feed(Request("acces\toper:wrong" + password));
  Pass();
  cv->Feed(Request("IDENT?"));
  Pass();
  const auto replies = Replies(cv->sent, true);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0], "STATUT|000|Ok");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[2], "STATUT|132|Err.Acces");
  ASSERT_FALSE(lines.empty()) << "the session was traced";
  // The log-in lines are there, masked.
  size_t masked = 0;
  for (const std::string& l : lines) {
    if (StrUpper(l).find("ACCES\t****") != std::string::npos) ++masked;
  }
  EXPECT_GE(masked, 3u);
  std::string with_parity = password;
  for (char& c : with_parity) {
    if (__builtin_popcount(uint8_t(c)) % 2 != 0) c = char(uint8_t(c) | 0x80);
  }
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find(password), std::string::npos) << l;
    EXPECT_EQ(l.find(with_parity), std::string::npos) << l;
    EXPECT_EQ(l.find("Zq7"), std::string::npos) << l;
  }
}

// The anonymous account answers only when the connection lets it in, and
// then reads only.
TEST_F(VidUZSession, AnonymousIsOffByDefaultAndReadOnly) {
  ASSERT_NE(users->AnonymousUser(), nullptr);
  users->AnonymousUser()->SetBoolean(true);
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  cv->Feed(Request("EVEN?"));
  Pass();
  EXPECT_EQ(Replies(cv->sent, true), std::vector<std::string>{"STATUT|132|Err.Acces"});
  cnx->SetChildBoolean(kCnxPropSysAcces, true);
  cnx->CloseLink(kComEnd);
  Pass();
  net->cv = nullptr;
  cnx->SetStatus(kNetStart);
  TVidUZTestCv* second = net->cv;
  ASSERT_NE(second, nullptr);
  for (const char* r : {"EVEN?", "MEMOIRE!", "TIME!\t10:00:00"}) {
    second->Feed(Request(r));
    Pass();
  }
  const auto replies = Replies(second->sent, true);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], "STATUT|001|End");  // a user: there is just nothing to send
  EXPECT_EQ(replies[1], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[2], "STATUT|132|Err.Acces");
}

// A calling item that records the replies it is handed.
class TRecordingItem : public TVidUZItem {
 public:
  using TVidUZItem::TVidUZItem;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override {
    buffer.AppendStr("ETAT?\t" + std::to_string(code) + "\t1");
    return true;
  }
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override {
    (void)keep;
    replies.push_back(std::to_string(code) + ":" + std::to_string(result) + ":" + line.Keyword());
  }
  std::vector<std::string> replies;
};

// The calling side wakes the line, then sends the head of its queue with
// the wake-up CR and a request number (VIDUZ+), takes the reply with that
// number, drops one with another, and gives a request without reply
// result 12 after the connection's waiting time.
TEST_F(VidUZSession, CallingSideSendsItsQueueAndMatchesReplyNumbers) {
  cnx = static_cast<TVidUZTestConnexion*>(
      net->AddChild(TVidUZTestConnexion::StaticClass(), "VC", true));
  cnx->Setup(false, 2, ":", "", "", kProtocolVidUZPlusNumber, kCnxModeCustomer);
  cnx->SetChildText(kCnxPropProtocolMode, "1");
  cnx->SetChildText(kCnxPropWaitDelay, "3");
  cnx->SetBoolean(true);
  cnx->SetStatus(kNetStart);
  TVidUZTestCv* cv = net->cv;
  ASSERT_NE(cv, nullptr);
  Pass();
  EXPECT_EQ(cv->sent, "    \x03\x1bW06") << "the wake-up sequence";
  cv->sent.clear();
  // An item made while the line settles, with two requests; the start-up
  // item asks first (IDENT?; no site here, so no log-in follows).
  TSocketVidUZ* s = Socket();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SessionState(), kVidUZSettling);
  auto* item = static_cast<TRecordingItem*>(s->AddItem(std::make_unique<TRecordingItem>(*s)));
  item->Queue(7, false);
  item->Queue(8, false);
  PassSeconds(3);
  EXPECT_EQ(s->SessionState(), kVidUZWaitReply);
  ASSERT_FALSE(cv->sent.empty());
  EXPECT_EQ(cv->sent[0], '\r') << "the wake-up byte before a request";
  TBuffer stream;
  stream.SetStr(cv->sent);
  TVidUZLine sent;
  ASSERT_EQ(VidUZCutLine(stream, sent), TVidUZCut::kLine);
  VidUZTakeHeader(sent, "");
  EXPECT_EQ(sent.Number, 0);
  EXPECT_EQ(sent.Payload, "IDENT?\t");
  cv->sent.clear();
  auto reply = [](int32_t number, std::string_view payload) {
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.Number = number;
    VidUZFrameLine(b, f);
    return std::string(b.View());
  };
  cv->Feed(reply(0, "IDENT=\tNOWHERE\t1.0\t20"));
  Pass();  // ACCES has no site's password to send: dropped
  Pass();
  stream.SetStr(cv->sent);
  ASSERT_EQ(VidUZCutLine(stream, sent), TVidUZCut::kLine);
  VidUZTakeHeader(sent, "");
  EXPECT_EQ(sent.Number, 1);
  EXPECT_EQ(sent.Payload, "ETAT?\t7\t1\t");
  cv->sent.clear();
  // A reply with another number is dropped; the right one is taken.
  cv->Feed(reply(5, "ETAT=\t007\tA\tON"));
  EXPECT_TRUE(item->replies.empty());
  cv->Feed(reply(1, "ETAT=\t007\tA\tON"));
  ASSERT_EQ(item->replies.size(), 1u);
  EXPECT_EQ(item->replies[0], "7:0:ETAT=");
  EXPECT_EQ(s->QueueCount(), 1u);
  // The next request goes out numbered 1 and gets no reply: result 12
  // after the waiting time, and the request is kept for another try.
  Pass();
  stream.SetStr(cv->sent);
  ASSERT_EQ(VidUZCutLine(stream, sent), TVidUZCut::kLine);
  VidUZTakeHeader(sent, "");
  EXPECT_EQ(sent.Number, 2);
  PassSeconds(4);
  ASSERT_EQ(item->replies.size(), 2u);
  EXPECT_EQ(item->replies[1], "8:12:");
  EXPECT_EQ(s->QueueCount(), 1u);
  EXPECT_EQ(s->ConsecutiveErrors(), 1);
}

// A trace store of two blocks: 3 "Flow" (analog, five samples one minute
// apart) and 12 "Door" (digital, none).
class TFakeTraces : public TVidUZTraceSource {
 public:
  void Blocks(std::vector<TBlock>& out) override {
    out = {{3, false, true, "Flow", "Flow"}, {12, true, false, "Door", "Door"}};
  }
  bool Samples(int32_t id, uint32_t start, int32_t n, int32_t& held,
               std::vector<TSample>& out) override {
    out.clear();
    if (id != 3 && id != 12) return false;
    held = id == 3 ? 5 : 0;
    for (int32_t i = 0; i < held && i < n; ++i) {
      const uint32_t t = kFirst + uint32_t(60 * i);
      if (t > start) out.push_back({t, std::to_string(i) + ",5"});
    }
    return true;
  }
  // 02/03/2024 10:00:00
  static constexpr uint32_t kFirst = 762602400 + 86400;
};

TEST_F(VidUZSession, TracesAnswerNewestFirstAfterTheNewestDate) {
  TFakeTraces traces;
  SetVidUZTraceSource(&traces);
  TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
  ASSERT_TRUE(oper->SetPassword("Tr-pw1"));
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  for (const char* r : {"T?\t3\t0", "ACCES\toper:Tr-pw1", "T?\t3\t0", "T?\t3\t2", "T?\t12\t0",
                        "T?\t4\t0", "TP?\t0", "TP?\t12", "TP?\t5"}) {
    cv->Feed(Request(r));
    Pass();
  }
  SetVidUZTraceSource(nullptr);
  const auto replies = Replies(cv->sent, true);
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  EXPECT_EQ(replies[2],
            "T=|03|2|A|0|02|03|2024|10|04|00|20240302100400=4,5|20240302100300=3,5|"
            "20240302100200=2,5|20240302100100=1,5|20240302100000=0,5");
  EXPECT_EQ(replies[3], "T=|03|2|A|0|02|03|2024|10|01|00|20240302100100=1,5|20240302100000=0,5");
  EXPECT_EQ(replies[4], "STATUT|001|End");
  EXPECT_EQ(replies[5], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[6], "TP=|003|A|Flow|0|5|0|||2|Flow|012|M|Door|0|5|0|||1|Door");
  EXPECT_EQ(replies[7], "TP=|012|M|Door|0|5|0|||1|Door");
  EXPECT_EQ(replies[8], "STATUT|001|End");
}

}  // namespace

namespace {

// A key base of three positions that answers as the key folder does.
class TFakeKeyBase : public TUserKeyRecords {
 public:
  void KeyRecord(TNodUser*, const uint8_t*, uint32_t) override {}
  bool HasKeyBase() const override { return true; }
  int32_t KeyCapacity() const override { return 3; }
  void ClearKeys() override {
    for (auto& k : keys) k.reset();
  }
  int32_t FindKeyPosition(std::string_view code) override {
    for (int32_t i = 0; i < 3; ++i)
      if (keys[size_t(i)] && keys[size_t(i)]->Code == StrUpper(code)) return i + 1;
    return 0;
  }
  bool ReadKey(int32_t position, TKeyBadge& out) override {
    if (position < 1 || position > 3 || !keys[size_t(position - 1)]) return false;
    out = *keys[size_t(position - 1)];
    return true;
  }
  int32_t AddEnabledKey(std::string_view code) override {
    for (int32_t i = 0; i < 3; ++i) {
      if (keys[size_t(i)]) continue;
      keys[size_t(i)] = TKeyBadge{};
      keys[size_t(i)]->Code = StrUpper(code);  // stored cleaned, as the store does
      keys[size_t(i)]->Status = "Enabled";
      return i + 1;
    }
    return 0;
  }
  bool WriteKey(int32_t position, const TKeyBadgeWrite& in) override {
    TKeyBadge& k = *keys[size_t(position - 1)];
    if (in.Label) k.Label = *in.Label;
    if (in.Groups) k.Groups = *in.Groups;
    if (in.FirstGroups) k.Groups.Words[0] = *in.FirstGroups;
    if (in.Applic) k.Applic = *in.Applic;
    if (in.UseLimit) k.UseLimit = *in.UseLimit;
    return true;
  }
  bool DeleteKey(int32_t position) override {
    keys[size_t(position - 1)].reset();
    return true;
  }
  std::optional<TKeyBadge> keys[3];
};

// The badge commands of an administrator on the key base: read by code or
// position, add, write the short and the full record, delete, empty; a
// station without key base refuses them.
TEST_F(VidUZSession, BadgeCommandsReadAndWriteTheKeyBase) {
  TNodUser* admin = users->GetOrCreateUser("oper", kUserLevelAdministrator, false);
  ASSERT_NE(admin, nullptr);
  ASSERT_TRUE(admin->SetPassword("Bdg-pw1"));
  TFakeKeyBase base;
  TServiceGuard<TUserKeyRecords> guard(SetUserKeyRecords, UserKeyRecords, &base);
  TVidUZTestCv* cv = Answering();
  ASSERT_NE(cv, nullptr);
  const char* requests[] = {
      "ACCES\toper:Bdg-pw1",
      "BDG?\tNOBODY",
      "BDG!\tcard 7\tAlice\t0000000E\tdkCAz",
      "BDG?\tCARD7",
      "BDG+!\t#0\t\t1-3;40\t\tDallas\t0\t0\t5\t2",
      "BDG+?\t#0\t2",
      "BDG!\t#0\t\x7f",
      "BDG?\tCARD7",
      "BDG!\t#1\tNobody there",
      "BDG!\tNEW1",
      "BDG?\t#CLEAR_ALL#",
      "BDG?\tNEW1",
  };
  for (const char* r : requests) {
    cv->Feed(Request(r));
    Pass();
  }
  const std::string ok = "STATUT|000|Ok";
  const std::string refused = "STATUT|132|Err.Acces";
  const std::vector<std::string> expected = {
      ok,
      refused,  // no such key
      ok,
      "BDG=|CARD7|Alice|0000000E|dkCAz|",
      ok,
      // The second position holds no key: eight TABs.
      "BDG+=|CARD7|Alice|1-3;40;|dkCAz||0|0|5|Enabled|||||||||",
      ok,       // deleted
      refused,  // gone
      refused,  // nothing at the position and no code to add
      ok,
      ok,
      refused,  // emptied
  };
  EXPECT_EQ(Replies(cv->sent, true), expected);
}

}  // namespace
