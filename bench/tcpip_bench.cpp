// Throughput of one TCP connection through the station's own stack, over a
// TUN device whose other side is the Linux kernel, set beside the same
// transfer over the kernel's loopback (what a program on the host's own
// stack gets). The station sends 1 MB and closes; a client thread of the
// bench reads it to the end through a kernel socket in both cases.
//
// The own stack's inherent cap: it sends at most one segment per tick of
// the station (10 ms), keeps at most three segments outstanding and offers
// a 10,000-byte window; with 1,460-byte segments that is at most about
// 146 KB/s whatever the link.
//
// The TUN half needs root (a network namespace and /dev/net/tun): without
// them it reports "skipped".
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kernel/host/host_loop.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/tcpip_node.h"
#include "tests/system/tcpip/tun_link.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

constexpr size_t kTransfer = 1 << 20;
constexpr uint32_t kStation = 0x0A090002;  // 10.9.0.2; the kernel is 10.9.0.1
constexpr uint16_t kPort = 5001;

// Reads a connection to its end: the bytes received, 0 on failure.
size_t ReadAll(uint32_t address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  size_t total = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buf[65536];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      total += size_t(n);
    }
  }
  close(fd);
  return total;
}

// The station's end: sends kTransfer bytes once a peer has connected, then
// closes.
class TSender : public TSocketOwner {
 public:
  void SocketEvent(TTCPIPSocket* socket, int event) override {
    if (event == kSockClosed || event == kSockDestroyed) {
      done = true;
      return;
    }
    TBuffer* tx = socket->TxBuffer();
    if (tx == nullptr || socket->State < kTcpEstablished) return;
    const uint32_t room = tx->MinCapacity() > tx->Count() ? tx->MinCapacity() - tx->Count() : 0;
    const size_t n = std::min<size_t>(room, kTransfer - sent);
    if (n != 0) {
      const std::string chunk(n, 'x');
      tx->AppendStr(chunk);
      sent += n;
    }
    if (sent == kTransfer && !closing) {
      closing = true;
      socket->Close();
    }
  }
  size_t sent = 0;
  bool closing = false;
  bool done = false;
};

// The own stack on a TUN device in a network namespace of the bench.
class TTunStation {
 public:
  TTunStation() {
    why_ = tcpip_test::EnterTestNamespace();
    if (!why_.empty()) return;
    RegisterLinksCoreClasses();
    RegisterLinksTcpipClasses();
    RegisterNodClass(tcpip_test::TNodNetTun::StaticClass());
    KernelClock().SetSource(&clock_);
    loop_ = THostLoop::Create();
    SetLinkHostLoop(loop_.get());
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    root_->RunTasks();
    stack_ = static_cast<TNodTCPIP*>(root_->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true));
    net_ = static_cast<tcpip_test::TNodNetTun*>(
        root_->AddChild(tcpip_test::TNodNetTun::StaticClass(), "Tun", true));
    const int fd = tcpip_test::OpenTun("tunbench0");
    if (fd < 0 ||
        std::system("ip addr add 10.9.0.1/24 dev tunbench0 && ip link set tunbench0 up") != 0) {
      why_ = "the TUN device could not be made";
      return;
    }
    net_->SetBoolean(true);
    root_->RunTasks();
    net_->Bind(fd, kStation, 0xFFFFFF00);
    root_->RunTasks();
    loop_->SetTickHandler([this] {
      clock_.Advance(THostLoop::kTickPeriodMs);
      ClockTick();
      root_->RunTasks();
      net_->Pump();
    });
  }
  ~TTunStation() {
    if (loop_) loop_->SetTickHandler(nullptr);
    root_.reset();
    if (loop_) loop_->DrainDeferred();
    SetLinkHostLoop(nullptr);
    KernelClock().SetSource(nullptr);
  }
  const std::string& Why() const { return why_; }

  // One transfer; the bytes the client read.
  size_t Transfer() {
    TSender sender;
    TTCPIPSocket* socket = nullptr;
    if (stack_->OpenSocket(net_->InterfaceNumber(), {{kStation, kPort}, {}}, socket, &sender,
                           true, kIpKindTcp) != kComOk) {
      return 0;
    }
    std::atomic<size_t> got{0};
    std::atomic<bool> finished{false};
    std::thread client([&] {
      got = ReadAll(kStation, kPort);
      finished = true;
    });
    loop_->RunUntil([&] { return finished.load(); }, 120000);
    client.join();
    // The socket lingers (TIME_WAIT); the next transfer listens anew.
    if (!sender.done && socket != nullptr) socket->SetOwner(nullptr);
    return got;
  }

 private:
  std::string why_;
  TManualClockSource clock_;
  std::unique_ptr<THostLoop> loop_;
  TNodRootPtr root_;
  TNodTCPIP* stack_ = nullptr;
  tcpip_test::TNodNetTun* net_ = nullptr;
};

void BM_OwnStackOverTun(benchmark::State& state) {
  static TTunStation station;
  if (!station.Why().empty()) {
    state.SkipWithError(("skipped: " + station.Why()).c_str());
    return;
  }
  for (auto _ : state) {
    if (station.Transfer() != kTransfer) {
      state.SkipWithError("the transfer came back short");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTransfer));
}
BENCHMARK(BM_OwnStackOverTun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same transfer on the host's stack: a server thread writes 1 MB on an
// accepted loopback connection and closes it.
void BM_KernelLoopback(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    state.SkipWithError("no loopback socket");
    if (listener >= 0) close(listener);
    return;
  }
  const uint16_t port = ntohs(a.sin_port);
  const std::string data(kTransfer, 'x');
  for (auto _ : state) {
    std::thread server([&] {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      size_t off = 0;
      while (off < data.size()) {
        const ssize_t n = write(fd, data.data() + off, data.size() - off);
        if (n <= 0) break;
        off += size_t(n);
      }
      close(fd);
    });
    const size_t got = ReadAll(INADDR_LOOPBACK, port);
    server.join();
    if (got != kTransfer) {
      state.SkipWithError("the transfer came back short");
      break;
    }
  }
  close(listener);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTransfer));
}
BENCHMARK(BM_KernelLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
