// A paging session against a peer of tests/peers on loopback, served by a
// loose action that is a pager feed: the connection is started with the
// action's id in its record, as an agent's action starts it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarms/paging/pager_feed.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "links/core/tele_action.h"
#include "logic/scripted/scripted_peer_process.h"

namespace paging_test {

using scripted_test::TPeerProcess;

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Hands out its messages in turn and counts what was delivered.
class TFeedAction : public TATAction, public TPagerFeed {
 public:
  bool NextMessage(TPagerMessage& m) override {
    if (next >= messages.size()) return false;
    m = messages[next++];
    return true;
  }
  void MessageDelivered(const TPagerMessage& m) override { delivered.push_back(m.text); }
  TEspaCodes EspaCodes() const override { return codes; }
  TTapLogon TapLogon() const override { return logon; }
  std::string UcpOriginator() const override { return originator; }

  std::vector<TPagerMessage> messages;
  size_t next = 0;
  std::vector<std::string> delivered;
  TEspaCodes codes{2, 3, 4, 1};
  TTapLogon logon;
  std::string originator;
};

class TFeedFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TFeedFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  TATAction* FindAction(uint32_t id) override { return id == action->Id ? action : nullptr; }
  TATAction* action = nullptr;

 protected:
  TFeedFolder() = default;
};

class PagingPeerFixture : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    tick_ms = 100;  // the loop's clock runs ten times as fast as the wall's
    folder = NodCast<TFeedFolder>(root->AddChild(TFeedFolder::StaticClass(), "Telegestion", true));
    ASSERT_NE(folder, nullptr);
    NewAction();
  }
  // A fresh action for the next session.
  TFeedAction& NewAction() {
    owned = std::make_unique<TFeedAction>();
    owned->Id = 41 + uint32_t(sessions);
    folder->action = owned.get();
    return *owned;
  }
  // A feed of a test's own kind in place of the plain one.
  TFeedAction& Adopt(std::unique_ptr<TFeedAction> action) {
    owned = std::move(action);
    owned->Id = 41 + uint32_t(sessions);
    folder->action = owned.get();
    return *owned;
  }
  TFeedAction& action() { return *owned; }

  // One session of the protocol against the peer; the connection's
  // settings are made by `setup` before it starts.
  void Run(TPeerProcess& peer, uint8_t protocol,
           const std::function<void(TNodConnexionTCP&)>& setup = {}) {
    closed = false;
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    cnx = AddTcp("Pager" + std::to_string(++sessions), protocol, kCnxModeCustomer, peer.Port(),
                 false);
    ASSERT_NE(cnx, nullptr);
    if (setup) setup(*cnx);
    cnx->SetBoolean(true);
    cnx->SetHandler({&PagingPeerFixture::Handler, this});
    TCnxRequest record = cnx->Record();
    record.ActionId = int32_t(owned->Id);
    cnx->StartWithRecord(1, record);
    ASSERT_TRUE(RunUntil([&] { return closed; }, 120000)) << peer.Output();
    cnx->SetStatus(0);
    RunUntil([&] { return peer.Done(); }, 30000);
    cnx->SetBoolean(false);
  }

  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    auto* self = static_cast<PagingPeerFixture*>(data);
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->reason = record.ResultCode;
    }
  }

  TFeedFolder* folder = nullptr;
  std::unique_ptr<TFeedAction> owned;
  TNodConnexionTCP* cnx = nullptr;
  int sessions = 0;
  bool closed = false;
  TComResult reason = kComWait;
};

}  // namespace paging_test
