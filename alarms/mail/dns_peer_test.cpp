// The DNS session (protocol 12) against a responder on loopback that
// answers well or badly (tests/peers/dns_responder.py): each bad answer is
// refused and none leaves the session waiting for ever.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/vod_record.h"
#include "links/core/lan_test_support.h"
#include "links/core/net_ip.h"
#include "links/tcpip/dns_client.h"
#include "logic/scripted/scripted_peer_process.h"

namespace {

using scripted_test::TPeerProcess;

class DnsPeerTest : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterProtocolClass(TMessagerieDNS::StaticClass());
  }
  static void Requester(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                        int kind) {
    auto* self = static_cast<DnsPeerTest*>(data);
    if (kind == kCnxEventAttached) record.Text = "smtp.site.test";
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->result = record.ResultCode;
      self->address = record.Address;
    }
  }
  bool closed = false;
  TComResult result = kComOk;
  uint32_t address = 0;
};

TEST_F(DnsPeerTest, AnswersWellAndBadly) {
  struct Case {
    const char* mode;
    TComResult result;
    uint32_t address;
  };
  const Case cases[] = {
      {"good", kComOk, 0x0A010203},
      {"wrong-id-good", kComOk, 0x0A010203},
      {"stranger-good", kComOk, 0x0A010203},
      {"self-pointer", kComNoConnexion, 0},
      {"truncated", kComNoConnexion, 0},
      {"nx", kComNo, 0},
      {"alias-only", kComNo, 0},
      // Only a wrong answer comes: the query times out (30 s on the LAN).
      {"wrong-id", kComTimeOut, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TPeerProcess peer("dns_responder.py", std::string("--mode ") + c.mode);
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    closed = false;
    auto* cnx = AddTcp("Dns", kProtocolDNS, kCnxModeCustomer, peer.Port(), false);
    cnx->SetHandler({&DnsPeerTest::Requester, this});
    cnx->SetBoolean(true);
    cnx->SetStatus(1);
    ASSERT_TRUE(RunUntil([&] { return peer.Done(); }, 20000)) << peer.Output();
    EXPECT_NE(peer.Output().find("Q: smtp.site.test id="), std::string::npos) << peer.Output();
    // Simulated seconds pass quickly from here: a session still waiting
    // meets its time-out.
    RunUntil([&] { return closed; }, 500);
    tick_ms = 2000;
    ASSERT_TRUE(RunUntil([&] { return closed; }, 20000));
    tick_ms = 10;
    EXPECT_EQ(result, c.result) << peer.Output();
    EXPECT_EQ(address, c.address);
    lan->DeleteChild(cnx);
  }
}

}  // namespace
