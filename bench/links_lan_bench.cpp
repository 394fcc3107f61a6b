// The LAN on host sockets against a minimal epoll server written here (the
// host loop's watches and the host socket calls, no link objects), which is
// what a program without the link layer would write, in the same run:
// - idle connections held open: heap bytes per connection (1,000 clients);
// - accepts per second: a client connects, is accepted (an agent channel, a
//   protocol instance and a session for the link layer; a watched fd for the
//   minimal server) and leaves;
// - echo round trips per second: a line sent, the answer read back, through
//   the script driver with an echoing resource and through the minimal server.
// Client and servers share the one thread and loop, as the station does.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/lan_bench_support.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/host_socket.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/console_drivers.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"

namespace {

using lan_bench::kLoopback;

size_t HeapInUse() { return mallinfo2().uordblks; }

// A script-driver resource that answers each received line with itself.
class TEchoResource : public TNodFolder, public TScriptDriverPort {
  BRIXY_NOD_CLASS(TEchoResource)

 public:
  TComResult ReceiveData(TBuffer& buffer) override {
    out.TakeFrom(&buffer, false);
    return kComOk;
  }
  bool TransmitData(TBuffer*& buffer) override {
    buffer = &out;
    return true;
  }
  TBuffer out;

 protected:
  TEchoResource() = default;
};
BRIXY_NOD_CLASS_DEFINE(TEchoResource, TNodFolder)

// The minimal server: accepts and echoes, one watch per socket.
class TMinimalServer {
 public:
  explicit TMinimalServer(THostLoop& loop) : loop_(loop) {
    listener_ = HostSocketOpen(false);
    HostSocketSetReuseAddress(listener_, true);
    HostSocketBind(listener_, kLoopback, 0);
    HostSocketListen(listener_, 200);
    THostSockAddr local;
    HostSocketLocalAddress(listener_, local);
    port_ = local.Port;
    loop_.Watch(listener_, kFdRead, [this](int fd, uint32_t) { Accept(fd); });
  }
  ~TMinimalServer() {
    for (int fd : clients_) {
      if (fd >= 0) CloseClient(fd);
    }
    loop_.Unwatch(listener_);
    HostSocketClose(listener_);
  }
  uint16_t Port() const { return port_; }
  size_t Accepted() const { return accepted_; }
  size_t Open() const { return open_; }

 private:
  void Accept(int listener) {
    for (;;) {
      const int fd = HostSocketAccept(listener);
      if (fd < 0) return;
      ++accepted_;
      ++open_;
      if (static_cast<size_t>(fd) >= clients_.size()) clients_.resize(fd + 1, -1);
      clients_[fd] = fd;
      loop_.Watch(fd, kFdRead, [this](int client, uint32_t) { Echo(client); });
    }
  }
  void Echo(int fd) {
    char buf[4096];
    const int64_t n = HostSocketReceive(fd, buf, sizeof buf);
    if (n > 0) {
      HostSocketSend(fd, buf, static_cast<size_t>(n));
      return;
    }
    if (n == 0) CloseClient(fd);
  }
  void CloseClient(int fd) {
    loop_.Unwatch(fd);
    HostSocketClose(fd);
    clients_[fd] = -1;
    --open_;
  }

  THostLoop& loop_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<int> clients_;
  size_t accepted_ = 0;
  size_t open_ = 0;
};

// The link layer: a LAN with a script-driver server and its echo resource.
class TStation : public lan_bench::TLanStation {
 public:
  TStation()
      : TLanStation("Echo", kProtocolScriptDriver, nullptr,
                    [](TNod& root, TNodConnexionTCP& server) {
          auto* resource =
              static_cast<TEchoResource*>(root.AddChild(TEchoResource::StaticClass(), "R", true));
          auto* alias = static_cast<TNodAliasConnexion*>(
              resource->AddChild(TNodAliasConnexion::StaticClass(), "Link", true));
          alias->SetTargetPath(server.FullPath());
        }) {}
};

int Connect(uint16_t port) {
  const int fd = HostSocketOpen(false);
  HostSocketConnect(fd, kLoopback, port);
  return fd;
}

// A line out, its echo back, on the one loop.
bool RoundTrip(THostLoop& loop, int fd, const std::string& line, size_t answer) {
  if (HostSocketSend(fd, line.data(), line.size()) != static_cast<int64_t>(line.size())) {
    return false;
  }
  size_t got = 0;
  char buf[256];
  while (got < answer) {
    loop.RunOnce(100);
    for (;;) {
      const int64_t n = HostSocketReceive(fd, buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  }
  return true;
}

template <class Server>
void HoldIdle(benchmark::State& state, Server& server, THostLoop& loop,
              const std::function<size_t()>& open) {
  constexpr size_t kClients = 1000;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    std::vector<int> clients;
    // One at a time, so no connection waits on a full listen queue.
    for (size_t i = 0; i < kClients; ++i) {
      clients.push_back(Connect(server.Port()));
      loop.RunUntil([&] { return open() == i + 1; }, 5000);
    }
    state.counters["heap_bytes_per_connection"] =
        static_cast<double>(HeapInUse() - before) / kClients;
    for (int fd : clients) HostSocketClose(fd);
    loop.RunUntil([&] { return open() == 0; }, 10000);
  }
}

void BM_IdleConnections_LinkLayer(benchmark::State& state) {
  TStation station;
  HoldIdle(state, station, station.Loop(), [&] { return station.Agents(); });
}
BENCHMARK(BM_IdleConnections_LinkLayer)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IdleConnections_MinimalEpoll(benchmark::State& state) {
  auto loop = THostLoop::Create();
  TMinimalServer server(*loop);
  HoldIdle(state, server, *loop, [&] { return server.Open(); });
}
BENCHMARK(BM_IdleConnections_MinimalEpoll)->Iterations(3)->Unit(benchmark::kMillisecond);

// Each iteration: 100 clients connect and are accepted (timed); they leave
// and their channels are cleaned up outside the timing.
template <class Open>
void AcceptBatches(benchmark::State& state, THostLoop& loop, uint16_t port, const Open& open) {
  constexpr size_t kBatch = 100;
  for (auto _ : state) {
    std::vector<int> clients;
    for (size_t i = 0; i < kBatch; ++i) clients.push_back(Connect(port));
    loop.RunUntil([&] { return open() == kBatch; }, 5000);
    state.PauseTiming();
    for (int fd : clients) HostSocketClose(fd);
    loop.RunUntil([&] { return open() == 0; }, 5000);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_Accepts_LinkLayer(benchmark::State& state) {
  TStation station;
  AcceptBatches(state, station.Loop(), station.Port(), [&] { return station.Agents(); });
}
BENCHMARK(BM_Accepts_LinkLayer)->Unit(benchmark::kMicrosecond);

void BM_Accepts_MinimalEpoll(benchmark::State& state) {
  auto loop = THostLoop::Create();
  TMinimalServer server(*loop);
  AcceptBatches(state, *loop, server.Port(), [&] { return server.Open(); });
}
BENCHMARK(BM_Accepts_MinimalEpoll)->Unit(benchmark::kMicrosecond);

void BM_EchoRoundTrip_ScriptDriver(benchmark::State& state) {
  TStation station;
  const int fd = Connect(station.Port());
  station.Loop().RunUntil([&] { return station.Agents() > 0; }, 5000);
  const std::string line = "ping 0123456789\n";
  for (auto _ : state) RoundTrip(station.Loop(), fd, line, line.size());
  state.SetItemsProcessed(state.iterations());
  HostSocketClose(fd);
}
BENCHMARK(BM_EchoRoundTrip_ScriptDriver);

void BM_EchoRoundTrip_MinimalEpoll(benchmark::State& state) {
  auto loop = THostLoop::Create();
  TMinimalServer server(*loop);
  const int fd = Connect(server.Port());
  loop->RunUntil([&] { return server.Open() > 0; }, 5000);
  const std::string line = "ping 0123456789\n";
  for (auto _ : state) RoundTrip(*loop, fd, line, line.size());
  state.SetItemsProcessed(state.iterations());
  HostSocketClose(fd);
  loop->RunUntil([&] { return server.Open() == 0; }, 5000);
}
BENCHMARK(BM_EchoRoundTrip_MinimalEpoll);

}  // namespace
