// The VOP tests' station: a LAN, a users folder, an answering VOP
// connection, and a raw peer's side of the framing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/core/lan_test_support.h"
#include "links/core/protocol_registry.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_push_receiver.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace vop_test {

// The header line of station B's texts.
inline constexpr const char* kHeaderB = "STATION-B\t\t2C\t3600\tFalse\t\r";

using links_test::TPeer;

class VOPFixture : public links_test::LanFixture {
 public:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterVOPProtocol();
    StationTexts().SetIdentity("STATION-A");
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    users->ApplyAction(kActStart);
  }
  void TearDown() override {
    UnregisterProtocolClass(kProtocolVOPNumber);
    StationTexts().ResetAll();
    LanFixture::TearDown();
  }

  TNodConnexionTCP* StartServer() {
    TNodConnexionTCP* server = AddTcp("VOPIN", kProtocolVOPNumber, kCnxModeMultiServer);
    server->SetBoolean(true);
    EXPECT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
    return server;
  }
  // The session of the first client the server accepted.
  TSocketVOP* Answering(TNodConnexion* server) {
    TCvTCPWin* listener = Listener(server);
    if (listener == nullptr || listener->Agents().empty()) return nullptr;
    TMessagerie* m = listener->Agents().front()->FirstInstance();
    return m != nullptr ? dynamic_cast<TSocketVOP*>(m->FirstSocket()) : nullptr;
  }

  // The raw peer's side of the framing.
  void Say(TPeer& peer, const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string frame;
    while (out.NextFrame(1024, frame)) {
    }
    ASSERT_TRUE(peer.Send(frame));
  }
  // The next message from the station that is not a Ping (the station
  // pings the raw peer too); empty on time-out. With answer_pings, each Ping
  // gets its Pong as a station gives it (the peer it plays is then known:
  // its site is polled, its session owned).
  std::string Hear(TPeer& peer, TVOPReassembler& in, std::vector<std::string>* pings = nullptr,
                   bool answer_pings = false) {
    std::string got;
    RunUntil([&] {
      peer.Pump();
      in.Feed(peer.got);
      peer.got.clear();
      for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
        if (r != TVOPReceived::kMessage) continue;
        const std::string message = in.Message();
        if (uint8_t(message[0]) >> 4 == kVOPPing) {
          if (pings != nullptr) pings->push_back(message);
          if (answer_pings) Say(peer, VOPPong(uint8_t(message[0]) & 0x0F, "PEER", kVOPOk));
          continue;
        }
        got = message;
        return true;
      }
      return false;
    });
    return got;
  }
  std::string HearAnswering(TPeer& peer, TVOPReassembler& in) {
    return Hear(peer, in, nullptr, true);
  }

  TNodFolderUser* users = nullptr;
};

// A receiver standing for the import: takes pushes from logged-in users.
class TakeLoggedIn : public TVOPPushReceiver {
 public:
  uint8_t ReceivePush(const TVOPPushFrom& from, const TVODRecord& rec) override {
    ++calls;
    if (from.UserLevel < kUserLevelInstaller) return kVOPNotPermiss;
    text = rec.ValueType == kVtBLOB && rec.Blob != nullptr ? std::string(rec.Blob->View()) : "";
    peer = from.PeerIdentity;
    return kVOPOk;
  }
  int calls = 0;
  std::string text, peer;
};

}  // namespace vop_test
