// Test support of links/core: a network on a fake medium, its channel kind, a
// single-session test protocol that records what it sees, a connection
// class for that network, and a fixture with a tree on a manual clock, the
// host loop installed for deferred frees and the trace switch on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/host_loop.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_node.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"

namespace links_test {

inline uint32_t LiveBuffers() {
  uint32_t count = 0;
  uint64_t net = 0;
  uint64_t gross = 0;
  TBufferStats(count, net, gross);
  return count;
}

// A session that logs its events and lets the test act inside them.
class TTestSocket : public TSocketMono {
  BRIXY_SOCKET_CLASS(TTestSocket)

 public:
  void Event(TTeleEvent kind) override {
    events.push_back(kind);
    if (kind == kTeleTick && on_tick) on_tick(this);
  }
  TComResult Receive(TBuffer& buffer) override {
    received += std::string(buffer.View());
    buffer.Clear();
    if (on_receive) on_receive(this);
    return kComOk;
  }
  std::vector<TTeleEvent> events;
  std::string received;
  std::function<void(TTestSocket*)> on_tick;
  std::function<void(TTestSocket*)> on_receive;

 protected:
  TTestSocket() = default;
};

class TTestMessagerie : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TTestMessagerie)

 public:
  static void Descriptor(TProtocolDescriptor& d) {
    SetMessagerieDescriptor("TestProto", 7, TTestSocket::StaticClass(), d);
  }

 protected:
  TTestMessagerie() = default;
};

// A channel on a fake medium: connects at once (or stays starting), keeps
// what is sent.
class TTestCv : public TCv {
 public:
  TTestCv() = default;
  std::string_view ClassName() const override { return "TTestCv"; }
  // Each connection gets a channel of its own unless told to share.
  bool Match(const TCnxRequest& record) const override { return shared && TCv::Match(record); }
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override {
    if (on_open_socket) on_open_socket();
    if (FirstInstance() == nullptr) {
      TMessagerie::Create(TTestMessagerie::StaticClass(), record, this);
    }
    TMessagerie* m = FirstInstance();
    if (m == nullptr) return kComErrorParam;
    const TComResult r = m->OpenSocket(connection, record);
    if (r != kComOk) return r;
    if (connect_at_once) {
      SetState(kTeleRunning);
      return kComOk;
    }
    SetState(kTeleStarting);
    return kComWait;
  }
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override {
    (void)instance;
    sent += std::string(buffer.View());
    buffer.Clear();
    return kComOk;
  }
  void Event(TTeleEvent kind) override {
    TCv::Event(kind);
    if (kind == kTeleTick && !Closed()) {
      if (TMessagerie* m = FirstInstance()) m->Event(kTeleTick);
    }
  }
  bool connect_at_once = true;
  bool shared = false;
  std::string sent;
  std::function<void()> on_open_socket;
};

class TTestNet : public TNodNet {
  BRIXY_NOD_CLASS(TTestNet)

 public:
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override {
    (void)error;
    status = on ? kNetStart : kNetStop;
  }
  TCv* CreateCv(const TCnxRequest& record) override {
    if (refuse_channels) return nullptr;
    auto* cv = MakeCv<TTestCv>(record, this);
    cv->connect_at_once = connect_at_once;
    cv->on_open_socket = on_open_socket;
    return cv;
  }
  std::function<void()> on_open_socket;
  bool refuse_channels = false;
  bool connect_at_once = true;

 protected:
  TTestNet() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestNet, TNodNet)

class TTestConnexion : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TTestConnexion)

 public:
  const TNodClass& NetClass() const override { return TTestNet::StaticClass(); }

 protected:
  TTestConnexion() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestConnexion, TNodConnexionAbstract)

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLinksCoreClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    SetNetTraceOn(true);
    ResetScratchBuffer();  // a process-wide buffer, made once
    WarmUp();
    buffers_at_start = LiveBuffers();
    root = TNodRoot::CreateRoot();
    root->RunTasks();  // the first pass starts the tree
  }
  void TearDown() override {
    root.reset();
    loop->DrainDeferred();
    EXPECT_EQ(loop->DeferredCount(), 0u);
    EXPECT_EQ(loop->WatchCount(), 0u);
    SetLinkHostLoop(nullptr);
    loop.reset();
    SetNetTraceOn(false);
    SetNetTraceHook(nullptr);
    KernelClock().SetSource(nullptr);
    if (check_buffers) {
      // Fewer is no leak: one an earlier test of the program kept was freed.
      EXPECT_LE(LiveBuffers(), buffers_at_start) << "buffers left alive";
    }
  }
  // Builds and frees a small link tree once, so that what the process makes
  // on first use does not count as left alive.
  void WarmUp() {
    static bool done = false;
    if (done) return;
    done = true;
    TNodRootPtr warm = TNodRoot::CreateRoot();
    warm->RunTasks();
    auto* net = static_cast<TTestNet*>(warm->AddChild(TTestNet::StaticClass(), "N", true));
    net->SetBoolean(true);
    auto* cnx = static_cast<TTestConnexion*>(net->AddChild(TTestConnexion::StaticClass(), "C", true));
    cnx->Setup(false, 2, ":", "", "", 2, kCnxModeCustomer);
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    warm->RunTasks();
    warm.reset();
    loop->DrainDeferred();
  }
  // Advances the clock, runs one pass, frees what closed.
  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
    loop->DrainDeferred();
  }
  // Passes until seconds of simulated time went by.
  void PassSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) Pass(1000);
  }
  TTestNet* AddNet(std::string_view name = "Net1") {
    auto* net = static_cast<TTestNet*>(root->AddChild(TTestNet::StaticClass(), name, true));
    net->SetBoolean(true);
    Pass();
    return net;
  }
  TTestConnexion* AddCnx(TNod* parent, std::string_view name, uint8_t kind = kCnxModeCustomer) {
    auto* cnx =
        static_cast<TTestConnexion*>(parent->AddChild(TTestConnexion::StaticClass(), name, true));
    cnx->Setup(false, 2, ":", "", "", 2, kind);
    return cnx;
  }

  TManualClockSource clock;
  std::unique_ptr<THostLoop> loop;
  TNodRootPtr root;
  uint32_t buffers_at_start = 0;
  // Off only for a warm-up run whose first-use objects stay for the process.
  bool check_buffers = true;
};

}  // namespace links_test
