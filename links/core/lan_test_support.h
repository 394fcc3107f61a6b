// Test support for the LAN on host sockets: a fixture with a "LAN" node on
// the real event loop (the manual clock advances with each loop tick), and a
// blocking-free peer socket for the test's side of a connection.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kernel/host/host_socket.h"
#include "links/core/console_drivers.h"
#include "links/core/links_test_support.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"

namespace links_test {

inline constexpr uint32_t kLoopback = 0x7F000001;
// Every wait on the real loop is bounded: a run that stops delivering fails
// the test instead of hanging it.
inline constexpr int64_t kWaitMs = 5000;

// The test's own end of a TCP connection (non-blocking; reads wait on the
// fixture's loop).
struct TPeer {
  int fd = -1;
  std::string got;
  bool eof = false;
  TPeer() = default;
  TPeer(const TPeer&) = delete;
  TPeer& operator=(const TPeer&) = delete;
  ~TPeer() { HostSocketClose(fd); }
  bool Connect(uint16_t port) {
    fd = HostSocketOpen(false);
    return fd >= 0 && HostSocketConnect(fd, kLoopback, port) != THostConnect::kFailed;
  }
  // Sends all (small texts: loopback takes them at once).
  bool Send(std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
      const int64_t n = HostSocketSend(fd, text.data() + done, text.size() - done);
      if (n < 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads what waits; true when something came or the peer ended.
  bool Pump() {
    char buf[65536];
    bool any = false;
    for (;;) {
      THostError error;
      const int64_t n = HostSocketReceive(fd, buf, sizeof buf, &error);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
        any = true;
        continue;
      }
      if (n == 0) {
        eof = true;
        any = true;
      }
      return any;
    }
  }
};

class LanFixture : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    lan = static_cast<TNodNetTCPEthernet*>(
        root->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    ASSERT_NE(lan, nullptr);
    lan->SetBoolean(true);
    Pass();
    ASSERT_EQ(lan->NetStatus(), kNetStart);
    loop->SetTickHandler([this] {
      clock.Advance(tick_ms);
      ClockTick();
      root->RunTasks();
    });
  }
  void TearDown() override {
    loop->SetTickHandler(nullptr);
    LinkFixture::TearDown();
  }
  // Runs the loop until done answers true; false on time-out.
  bool RunUntil(const std::function<bool()>& done, int64_t ms = kWaitMs) {
    return loop->RunUntil(done, ms) == THostLoop::TRunEnd::kDone;
  }
  // A connection below the LAN; servers listen on a free port (0).
  TNodConnexionTCP* AddTcp(std::string_view name, uint8_t protocol, uint8_t kind,
                           uint16_t port = 0, bool autostart = true) {
    auto* cnx = static_cast<TNodConnexionTCP*>(
        lan->AddChild(TNodConnexionTCP::StaticClass(), name, true));
    cnx->Setup(autostart, 2, ":", lan->FullPath(), "", protocol, kind);
    if (kind == kCnxModeCustomer) {
      cnx->SetDestIPText("127.0.0.1");
      cnx->SetDestPort(port);
    } else {
      cnx->SetHotePort(port);
    }
    return cnx;
  }
  // The listening channel of a server connection and its port.
  TCvTCPWin* Listener(TNodConnexion* cnx) {
    TNetSocket* s = cnx->Session();
    return s != nullptr ? dynamic_cast<TCvTCPWin*>(s->Cv()) : nullptr;
  }
  uint16_t ListenPort(TNodConnexion* cnx) {
    TCvTCPWin* cv = Listener(cnx);
    return cv != nullptr ? cv->Addresses().Local.Port : 0;
  }
  // A free loopback port nobody listens on. Taken below the kernel's range
  // of ephemeral ports (32768 and up), which other test programs running
  // beside this one get from bind(0) and would then listen on.
  static uint16_t ClosedPort() {
    static uint32_t next = std::random_device{}() % 12000;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const uint16_t port = uint16_t(20000 + (next++ % 12000));
      const int fd = HostSocketOpen(false);
      if (fd < 0) break;
      const bool free = HostSocketBind(fd, kLoopback, port);
      HostSocketClose(fd);
      if (free) return port;
    }
    return 0;
  }

  TNodNetTCPEthernet* lan = nullptr;
  int64_t tick_ms = 10;
};

}  // namespace links_test
