// A VOP session on a direct serial line, its far end a pseudo-terminal the
// test holds: the peer answers the session's Ping and then stays silent.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "kernel/lib/vod.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_test_support.h"
#include "tree/core/node.h"
#include "tree/values/variables.h"

namespace {

class VOPSerialLine : public vop_test::VOPFixture {
 protected:
  void SetUp() override {
    VOPFixture::SetUp();
    RegisterLinksSerialClasses();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const char* name = ptsname(master);
    ASSERT_NE(name, nullptr);
    auto* net = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "COM", true));
    ASSERT_NE(net, nullptr);
    net->SetChildText(kComPropFormat, std::string(name) + "|9600|None|8|1");
    net->SetBoolean(true);
    cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
    ASSERT_NE(cnx, nullptr);
    cnx->Setup(true, 1, ":", "", "", kProtocolVOPNumber, kCnxModeCustomer);
    cnx->SetBoolean(true);
  }
  void TearDown() override {
    if (cnx != nullptr) cnx->SetBoolean(false);
    Pass();
    if (master >= 0) close(master);
    VOPFixture::TearDown();
  }
  // Bytes the session wrote on the line, taken into the reassembler.
  void Drain() {
    char bytes[512];
    for (ssize_t n; (n = read(master, bytes, sizeof bytes)) > 0;) in.Feed(std::string_view(bytes, size_t(n)));
  }
  void Say(const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string frame, all;
    while (out.NextFrame(1024, frame)) all += frame;
    ASSERT_EQ(write(master, all.data(), all.size()), ssize_t(all.size()));
  }
  // The next message from the session other than a Ping; empty on
  // time-out.
  std::string NextReply() {
    std::string got;
    RunUntil([&] {
      Drain();
      for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
        if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 != kVOPPing) {
          got = in.Message();
          return true;
        }
      }
      return false;
    });
    return got;
  }
  // The session's next Ping; empty on time-out.
  std::string NextPing() {
    std::string ping;
    RunUntil([&] {
      Drain();
      for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
        if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 == kVOPPing) {
          ping = in.Message();
          return true;
        }
      }
      return false;
    });
    return ping;
  }

  int master = -1;
  TNodConnexion* cnx = nullptr;
  TVOPReassembler in;
};

TEST_F(VOPSerialLine, ALinkedLineThatCarriesNothingEndsAfterItsIdleTime) {
  tick_ms = 100;
  const std::string ping = NextPing();
  ASSERT_FALSE(ping.empty()) << int(cnx->Error());
  auto* session = dynamic_cast<TSocketVOP*>(cnx->Session());
  ASSERT_NE(session, nullptr);
  Say(VOPPong(uint8_t(ping[0]) & 0x0F, "PEER", kVOPOk));
  ASSERT_TRUE(RunUntil([&] { return session->LinkState() == kVOPLinkOpen; }));
  // Linked, with nothing to ask: the line stays open a while...
  const int32_t linked = UptimeSecs();
  ASSERT_TRUE(RunUntil([&] { return UptimeSecs() >= linked + 10; }));
  EXPECT_EQ(cnx->Session(), session);
  // ...and ends 17 s after the last frame (AutoStart opens it again).
  TComResult ended = kComOk;
  ASSERT_TRUE(RunUntil([&] {
    if (cnx->Session() != nullptr) return false;
    ended = cnx->Error();
    return true;
  }));
  EXPECT_GE(UptimeSecs(), linked + kVOPIdleSecs - 1);
  EXPECT_LE(UptimeSecs(), linked + kVOPIdleSecs + 2);
  EXPECT_EQ(ended, kComEnd);
}

// The owner of the line's session follows a long reply going out, frame by
// frame, in percent of its length.
TEST_F(VOPSerialLine, ALongReplyGoingOutIsReportedInPercent) {
  TNod* big = root->AddChild(TNodFolder::StaticClass(), "Big", true);
  for (int i = 0; i < 30; ++i)
    big->AddChild(TNodVarString::StaticClass(), "S" + std::to_string(i), true)
        ->SetText(std::string(100, char('a' + i % 26)));
  std::vector<int32_t> progress;
  cnx->SetHandler({+[](void* data, TNodConnexion*, TNetSocket* session, TSocketEventRecord&, int kind) {
                     auto* vop = dynamic_cast<TSocketVOP*>(session);
                     if (kind == kVOPCnxEvent && vop != nullptr &&
                         vop->Reported().SubKind == kVOPEventProgress)
                       static_cast<std::vector<int32_t>*>(data)->push_back(vop->Reported().Progress);
                   },
                   &progress});
  const std::string ping = NextPing();
  ASSERT_FALSE(ping.empty()) << int(cnx->Error());
  Say(VOPPong(uint8_t(ping[0]) & 0x0F, "PEER", kVOPOk));
  Say(VOPPing(1, "PEER", "Admin:.", ""));
  TVOPMessage m;
  ASSERT_EQ(VOPParseMessage(NextReply(), m), TVOPParse::kOk);
  ASSERT_EQ(m.Kind, kVOPPong);
  ASSERT_EQ(m.Status, kVOPOk);
  TVOD records;
  ASSERT_TRUE(VOPSubTreeRecords(*big, kVOPFullRecords, kVOPMessageMaxDefault, records));
  auto* session = dynamic_cast<TSocketVOP*>(cnx->Session());
  ASSERT_NE(session, nullptr);
  const size_t room = VOPSegmentRoom(uint32_t(session->Cv()->SendBufferSize()));
  const size_t message = 2 + records.Count();
  ASSERT_GT(message, 3 * room);
  progress.clear();
  Say(VOPReadVOD(2, kVOPFullRecords, ":Big"));
  ASSERT_EQ(VOPParseMessage(NextReply(), m), TVOPParse::kOk);
  ASSERT_EQ(m.Kind, kVOPRepVOD);
  EXPECT_EQ(m.Records, records.View());
  // The request came in as one frame without announcement (its bytes plus
  // 101), then one report a frame of the reply.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 101 + int32_t(VOPReadVOD(2, kVOPFullRecords, ":Big").size()));
  const std::vector<int32_t> out(progress.begin() + 1, progress.end());
  ASSERT_EQ(out.size(), 1 + (message - (room - 6) + room - 2) / (room - 1));
  EXPECT_EQ(out.front(), int32_t((room - 6) * 100 / message));
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
  EXPECT_EQ(out.back(), 100);
}

}  // namespace
