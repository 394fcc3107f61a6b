// The TAP and EMI/UCP sessions against a paging service and an SMS centre
// written from their protocols (tests/peers/tap_service.py,
// tests/peers/ucp_centre.py) on a TCP connection of loopback, standing for
// the data call of a modem: the action's mark 0 is set as the modem action
// sets it once the call is connected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/paging/paging_peer_fixture.h"
#include "alarms/paging/tap_block.h"
#include "alarms/paging/tap_driver.h"
#include "alarms/paging/ucp_driver.h"
#include "kernel/lib/encodings.h"
#include "links/core/link_runtime.h"

namespace {

using namespace paging_test;

class TapPeerTest : public PagingPeerFixture {
 protected:
  void SetUp() override {
    PagingPeerFixture::SetUp();
    RegisterTapProtocol();
    RegisterUcpProtocol();
  }
  // A call connected, with two messages to send.
  TFeedAction& Connected() {
    TFeedAction& a = NewAction();
    a.messages = {{"5551234", "Pump 1\rOverheat", 1}, {"5551234", "Pump 2 ok", 2}};
    a.SetMark(kMarkLog, kMarkAsked);
    return a;
  }
};

TEST_F(TapPeerTest, ServiceAnswersDriveTheCall) {
  struct Case {
    const char* answers;
    const char* password;  // the agent's
    bool eight_bits;
    int logons;
    int blocks;
    int first_blocks;  // blocks of the first message
    int delivered;
    uint8_t mark;
  };
  const std::vector<Case> cases = {
      {"ack", "secret", false, 1, 2, 1, 2, kMarkDone},
      {"ack", "secret", true, 1, 2, 1, 2, kMarkDone},
      // The prompt without its line end is taken as well.
      {"bare", "secret", false, 1, 2, 1, 2, kMarkDone},
      {"nak,ack,nak,ack,ack", "secret", false, 2, 3, 2, 2, kMarkDone},
      {"ack,silent,ack,ack", "secret", false, 1, 3, 2, 2, kMarkDone},
      // The tries are shared by the steps between two messages.
      {"nak,nak,nak", "secret", false, 3, 0, 0, 0, kMarkFailed},
      {"ack,rs,rs,rs", "secret", false, 1, 3, 3, 0, kMarkFailed},
      {"ack,ack,eot", "secret", false, 1, 2, 1, 1, kMarkFailed},
      // A wrong password: the service hangs up.
      {"ack", "wrong", false, 1, 0, 0, 0, kMarkFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers + std::string(c.eight_bits ? " 8 bits " : " 7 bits ") + c.password);
    TFeedAction& a = Connected();
    a.logon = {c.eight_bits, c.password};
    TPeerProcess peer("tap_service.py", std::string("0 tcp ") + c.answers + " secret" +
                                            (c.eight_bits ? " 8bit" : ""));
    Run(peer, kProtocolTAP);
    const std::string log = peer.Output();
    EXPECT_EQ(Count(log, "wake\n"), 1) << log;
    EXPECT_EQ(Count(log, "logon "), c.logons) << log;
    EXPECT_EQ(Count(log, "V: ok\n"), c.blocks) << log;
    EXPECT_EQ(Count(log, "V: "), c.blocks) << log;  // checksum and parity right
    // A line end from the template stays inside the message: two fields.
    EXPECT_EQ(Count(log, "fields"), 0) << log;
    EXPECT_EQ(Count(log, "B: 5551234|Pump 1 Overheat\n"), c.first_blocks) << log;
    EXPECT_EQ(Count(log, "B: 5551234|Pump 2 ok\n"), c.blocks - c.first_blocks) << log;
    EXPECT_EQ(int(a.delivered.size()), c.delivered);
    EXPECT_EQ(Count(log, "logoff\n"), c.mark == kMarkDone ? 1 : 0) << log;
    EXPECT_EQ(a.Mark(kMarkLog), c.mark);
  }
}

// A feed whose third message comes a while after the first two went.
class TLateFeed : public TFeedAction {
 public:
  bool NextMessage(TPagerMessage& m) override {
    last_ask = UptimeSecs();
    if (next == 2 && !late_given) {
      if (first_empty == 0) first_empty = last_ask;
      if (last_ask - first_empty < 4) return false;
      late_given = true;
      messages.push_back({"5551234", "Pump 3 late", 3});
    }
    return TFeedAction::NextMessage(m);
  }
  void MessageDelivered(const TPagerMessage& m) override {
    TFeedAction::MessageDelivered(m);
    delivered_at = UptimeSecs();
  }
  int32_t first_empty = 0;
  int32_t last_ask = 0;
  int32_t delivered_at = 0;
  bool late_given = false;
};

TEST_F(TapPeerTest, TheCallLogsOffOnlyAtTheDeadlineOfItsLastBlock) {
  auto late = std::make_unique<TLateFeed>();
  TLateFeed& a = *late;
  Adopt(std::move(late));
  a.messages = {{"5551234", "Pump 1", 1}, {"5551234", "Pump 2", 2}};
  a.logon = {false, "secret"};
  a.SetMark(kMarkLog, kMarkAsked);
  TPeerProcess peer("tap_service.py", "0 tcp ack secret");
  Run(peer, kProtocolTAP);
  const std::string log = peer.Output();
  // The message that came 4 s after the others went in the same call.
  EXPECT_EQ(Count(log, "logon "), 1) << log;
  EXPECT_EQ(Count(log, "V: ok\n"), 3) << log;
  EXPECT_EQ(Count(log, "B: 5551234|Pump 3 late\n"), 1) << log;
  EXPECT_EQ(a.delivered.size(), 3u);
  EXPECT_EQ(Count(log, "logoff\n"), 1) << log;
  EXPECT_EQ(a.Mark(kMarkLog), kMarkDone);
  // Nothing left: the log-off waited for the last block's 12 s.
  EXPECT_GE(a.last_ask - a.delivered_at, kTapAnswerSecs - 1);
}

// The log-on's password never reaches a trace line; the rest of the
// dialogue does.
TEST_F(TapPeerTest, ThePasswordIsMaskedInTraces) {
  std::string trace;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    trace += text;
    trace += '\n';
  });
  lan->SetMonitor(true);
  TFeedAction& a = Connected();
  a.logon = {true, "Zq9secret"};
  TPeerProcess peer("tap_service.py", "0 tcp ack Zq9secret 8bit");
  Run(peer, kProtocolTAP);
  EXPECT_EQ(a.Mark(kMarkLog), kMarkDone) << peer.Output();
  EXPECT_NE(trace.find("<ESC><PG1>****<CR>"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Zq9secret"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(BytesToHexText("Zq9secret", false)), std::string::npos) << trace;
  lan->SetMonitor(false);
  SetNetTraceHook(nullptr);
}

TEST_F(TapPeerTest, ABlockTheServiceChecksOnA7BitLine) {
  // The letter C (three bits set) goes with bit 7 set, A (two) without.
  std::string c = "C";
  TapEvenParity(c);
  EXPECT_EQ(uint8_t(c[0]), 0xC3);
  std::string a = "A";
  TapEvenParity(a);
  EXPECT_EQ(uint8_t(a[0]), 0x41);
  const std::string block = TapBlock("12", "AB");
  EXPECT_EQ(block, std::string("\x02") + "12\rAB\r\x03" + TapChecksum("\x02" "12\rAB\r\x03") + "\r");
  // 0x02 + '1' + '2' + CR + 'A' + 'B' + CR + 0x03 = 2+49+50+13+65+66+13+3 = 261 = 0x105.
  EXPECT_EQ(TapChecksum("\x02" "12\rAB\r\x03"), "105");
  EXPECT_EQ(TapLogon(std::string(20, 'p')), "\x1bPG1" + std::string(15, 'p') + "\r");
  EXPECT_EQ(TapLogon(""), "\x1bPG1\r");
  // A long message is cut, its CR kept: STX through that CR is 255 bytes.
  const std::string cut = TapBlock("12", std::string(300, 'm'));
  EXPECT_EQ(cut.size(), 255u + 5);
  EXPECT_EQ(cut.substr(252, 4), "mm\r\x03");
}

TEST_F(TapPeerTest, CentreResultsDriveTheSubmission) {
  struct Case {
    const char* answers;
    int frames;
    int delivered;
    uint8_t mark;
  };
  const std::vector<Case> cases = {
      {"ack", 1, 1, kMarkDone},
      {"silent,ack", 2, 1, kMarkDone},
      // A result with a wrong checksum is dropped; its time-out repeats.
      {"badsum,ack", 2, 1, kMarkDone},
      {"nak", 1, 0, kMarkFailed},
      {"other", 1, 0, kMarkFailed},
      // The fourth submission is not made.
      {"silent", 3, 0, kMarkFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TFeedAction& a = Connected();
    a.originator = "0612345678";
    a.messages = {{"+33 6/77", "A/B", 9}};
    TPeerProcess peer("ucp_centre.py", std::string("0 tcp ") + c.answers);
    Run(peer, kProtocolUCP);
    const std::string log = peer.Output();
    EXPECT_EQ(Count(log, "V: ok\n"), c.frames) << log;
    EXPECT_EQ(Count(log, "V: "), c.frames) << log;
    EXPECT_EQ(Count(log, "fields 15\n"), c.frames) << log;
    EXPECT_EQ(Count(log, "S: +33 677|0612345678|A/B\n"), c.frames) << log;
    EXPECT_EQ(int(a.delivered.size()), c.delivered);
    EXPECT_EQ(a.Mark(kMarkLog), c.mark);
    // One message a call.
    EXPECT_EQ(a.next, 1u);
  }
}

TEST(UcpFrame, SubmissionFieldsLengthAndChecksum) {
  EXPECT_EQ(UcpData("0611", "", "AB"), "0611/////////4142");
  const std::string data(20, 'x');
  const std::string frame = UcpSubmission(data);
  EXPECT_EQ(frame.substr(0, 12), "\x02" "01/00037/O/");
  const std::string text = frame.substr(1, frame.size() - 2);
  EXPECT_EQ(text.size(), 37u);
  EXPECT_EQ(text.substr(35), UcpChecksum(text.substr(0, 35)));
  EXPECT_EQ(UcpData("1", "2", std::string(300, 'z')).size(), kUcpDataMost);
}

TEST(UcpFrame, ReaderTakesResultsWithARightChecksumOnly) {
  const auto wrap = [](std::string body) { return "\x02" + body + UcpChecksum(body) + "\x03"; };
  TUcpReader reader;
  std::string bad = wrap("01/00019/R/30/A//0000:/");
  bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
  reader.Append("noise" + bad + "zz" + wrap("01/00022/R/30/N/02/") + wrap("01/00019/R/30/A//x/"));
  std::string text;
  ASSERT_TRUE(reader.Next(text));
  EXPECT_EQ(UcpReadResult(text).verdict, TUcpVerdict::kNak);
  ASSERT_TRUE(reader.Next(text));
  EXPECT_EQ(UcpReadResult(text).verdict, TUcpVerdict::kAck);
  EXPECT_FALSE(reader.Next(text));
  EXPECT_EQ(reader.Dropped(), 1u);
  EXPECT_EQ(UcpReadResult("01/00019/O/30/A//").verdict, TUcpVerdict::kNone);
  for (int i = 0; i < 10; ++i) reader.Append(std::string(1000, '\x02'));
  EXPECT_EQ(reader.Held(), kUcpHeldMost);
}

// Lines of the service: cut at CR, and a line past the bound given in
// pieces of the bound even when its CR has come (the fuzz target found a
// long line with its CR given whole).
TEST(TapLines, CutAtCrAndAtTheBound) {
  TTapLineReader reader;
  const std::string longer(kTapLineMost + 10, 'x');
  reader.Append("ID=\r\n" + longer + "\r" + "pend");
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "ID=");
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.size(), kTapLineMost);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, std::string(10, 'x'));
  EXPECT_FALSE(reader.Next(line)) << "a line without its CR waits";
  EXPECT_EQ(reader.Partial(), "pend");
}

}  // namespace
