// A VOP session on a direct serial line, its far end a pseudo-terminal the
// test holds: the peer answers the session's Ping and then stays silent.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "remote/vop/vop_test_support.h"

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

}  // namespace
