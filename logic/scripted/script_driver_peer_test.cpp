// A script-driver resource whose task talks with a TCP peer on loopback
// (the Python server of the link tests) through a LAN connection of the
// script-driver protocol on the real event loop.
#include <gtest/gtest.h>

#include <string>

#include "links/core/connexion.h"
#include "logic/blocks/script_node.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "logic/scripted/script_driver_resource.h"

namespace scripted_test {
namespace {

class ScriptDriverPeerTest : public ScriptedLanFixture {
 protected:
  // A driver on a client connection to the port, running the script.
  void Start(uint16_t port, std::string_view script) {
    cnx = AddTcp("Drv", kProtocolNumberScriptDriver, kCnxModeCustomer, port, true);
    SetL(cnx, kCnxPropTentaTempo, 1);
    cnx->SetBoolean(true);
    driver = tree.New<TNodRessScriptDriver>();
    ASSERT_NE(driver, nullptr);
    driver->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    SetB(driver, kDrvPropRxStrip, true);
    SetScript(driver->Task(), script);
  }
  static std::string Server(uint16_t port, std::string_view send, std::string_view expect) {
    return std::to_string(port) + " '" + std::string(send) + "' '" + std::string(expect) + "'";
  }

  TNodConnexionTCP* cnx = nullptr;
  TNodRessScriptDriver* driver = nullptr;
};

constexpr std::string_view kEcho =
    "VAR String L\rMyL = RxLine\rIF (MyL <> '')\rTxLine('echo:' && MyL)\rEND";

// Lines from the peer reach the script, screened (LF, NUL and ESC dropped);
// what the script writes reaches the peer; the task sees the link connected.
TEST_F(ScriptDriverPeerTest, ScriptEchoesThePeersLines) {
  const uint16_t port = ClosedPort();
  TPeerProcess peer("../system/links/peer_server.py",
                    Server(port, "hel\\x00lo\\r\\n\\x1bworld\\r\\n", "echo:world"));
  Start(port, kEcho);
  ASSERT_TRUE(RunUntil([&] { return peer.Done(); }, 30000)) << peer.Output();
  const std::string got = peer.Output();
  EXPECT_NE(got.find("echo:hello\r"), std::string::npos) << got;
  EXPECT_NE(got.find("echo:world\r"), std::string::npos) << got;
}

// The script's Disconnect ends the session (and so the link); the peer
// sees the end.
TEST_F(ScriptDriverPeerTest, DisconnectEndsTheLink) {
  const uint16_t port = ClosedPort();
  TPeerProcess peer("../system/links/peer_server.py", Server(port, "bye\\r\\n", "never"));
  Start(port,
        "VAR String L\rMyL = RxLine\rIF (MyL = 'bye')\rTxLine('ciao')\rDisconnect\rEND");
  ASSERT_TRUE(RunUntil([&] { return driver->Task()->Channel().Connected; }, 30000));
  ASSERT_TRUE(RunUntil([&] { return peer.Done(); }, 30000)) << peer.Output();
  EXPECT_EQ(peer.Output(), "ciao\r");
  ASSERT_TRUE(RunUntil([&] { return !driver->Task()->Channel().Connected; }, 30000));
}

}  // namespace
}  // namespace scripted_test
