// The station side of the benchmarks that talk to the LAN over host sockets
// (links_lan_bench, web_bench): the host loop, a root, the LAN network and
// one server connection of a protocol on a free loopback port, ticked by
// the loop as the station is. Client and server share the one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "kernel/host/host_loop.h"
#include "kernel/lib/clock.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"

namespace lan_bench {

inline constexpr uint32_t kLoopback = 0x7F000001;

class TLanStation {
 public:
  // The classes of the link layer are registered (and the benchmark's own,
  // register_classes), then the root and the LAN made; the server
  // connection (named, of the protocol, any port) is set up and populate
  // adds what the benchmark serves (given the root and the connection)
  // before the connection starts listening.
  TLanStation(std::string_view connection, uint8_t protocol,
              const std::function<void()>& register_classes,
              const std::function<void(TNod& root, TNodConnexionTCP& server)>& populate) {
    RegisterLinksCoreClasses();
    if (register_classes) register_classes();
    loop_ = THostLoop::Create();
    SetLinkHostLoop(loop_.get());
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    root_->RunTasks();
    lan_ = static_cast<TNodNetTCPEthernet*>(
        root_->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan_->SetBoolean(true);
    root_->RunTasks();
    server_ = static_cast<TNodConnexionTCP*>(
        lan_->AddChild(TNodConnexionTCP::StaticClass(), connection, true));
    server_->Setup(true, 2, ":", lan_->FullPath(), "", protocol, kCnxModeMultiServer);
    server_->SetHotePort(0);
    if (populate) populate(*root_, *server_);
    server_->SetBoolean(true);
    loop_->SetTickHandler([this] {
      ClockTick();
      root_->RunTasks();
    });
    loop_->RunUntil([this] { return Port() != 0; }, 5000);
  }
  ~TLanStation() {
    loop_->SetTickHandler(nullptr);
    root_.reset();
    loop_->DrainDeferred();
    SetLinkHostLoop(nullptr);
  }
  TLanStation(const TLanStation&) = delete;
  TLanStation& operator=(const TLanStation&) = delete;

  THostLoop& Loop() { return *loop_; }
  // The listening port; 0 until the connection listens.
  uint16_t Port() const {
    TNetSocket* s = server_->Session();
    auto* cv = s != nullptr ? dynamic_cast<TCvTCPWin*>(s->Cv()) : nullptr;
    return cv != nullptr ? cv->Addresses().Local.Port : 0;
  }
  // Accepted connections alive (agent channels of the listener).
  size_t Agents() const {
    TNetSocket* s = server_->Session();
    return s != nullptr && s->Cv() != nullptr ? s->Cv()->Agents().size() : 0;
  }

 private:
  std::unique_ptr<THostLoop> loop_;
  TNodRootPtr root_;
  TNodNetTCPEthernet* lan_ = nullptr;
  TNodConnexionTCP* server_ = nullptr;
};

}  // namespace lan_bench
