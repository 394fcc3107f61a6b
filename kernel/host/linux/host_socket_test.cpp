/*
 * Exercises the socket functions against the real kernel over loopback, with THostLoop supplying
 * the waits. TListener provides a listening end on a port the kernel picks, so tests need no fixed
 * port. The connection tests share one path: start a connect, accept from a loop callback, then
 * exchange data and close. Waits are bounded by kWaitMs, and each callback stores its result in a
 * local variable that the RunUntil condition reads. The error table and the route parser are
 * tested without a connection.
 */
#include "kernel/host/host_socket.h"

#include <errno.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/host/host_loop.h"
#include "kernel/host/linux/host_wait_test_support.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;
using host_test::kWaitMs;

// A listening socket on a free loopback port.
struct TListener {
  // Stays or returns to -1 when setup fails. A constructor cannot use the ASSERT macros, so each
  // test checks this field first.
  int fd = -1;
  uint16_t port = 0;
  explicit TListener(int backlog = 16) {
    fd = HostSocketOpen(false);
    if (fd < 0) return;
    THostSockAddr local;
    // Binds to port 0 and reads the chosen port back; the order matters, as the port is known just
    // after the bind.
    if (!HostSocketBind(fd, kLoopback, 0) || !HostSocketListen(fd, backlog) ||
        !HostSocketLocalAddress(fd, local)) {
      HostSocketClose(fd);
      fd = -1;
      return;
    }
    port = local.Port;
  }
  ~TListener() { HostSocketClose(fd); }
};

// Covers each result code of the table, the zero case and one errno the table does not list.
TEST(HostSocketErrors, OneTableGivesNumberAndResult) {
  struct Case {
    int err;
    int code;
    uint8_t result;
  };
  const Case cases[] = {
      {0, 0, 0},
      {ECONNREFUSED, 10061, 12},
      {ETIMEDOUT, 10060, 13},
      {EADDRINUSE, 10048, 5},
      {EISCONN, 10056, 5},
      {ENOBUFS, 10055, 6},
      {EADDRNOTAVAIL, 10049, 8},
      {EFAULT, 10014, 8},
      {EDESTADDRREQ, 10039, 8},
      {ECONNRESET, 10054, 10},
      {ECONNABORTED, 10053, 10},
      {EHOSTUNREACH, 10065, 10},
      {EAGAIN, 10035, 10},
  };
  for (const Case& c : cases) {
    const THostSocketErrorInfo info = HostSocketErrorOf(c.err);
    EXPECT_EQ(info.Code, c.code) << c.err;
    EXPECT_EQ(info.ResultCode, c.result) << c.err;
  }
  // An errno the table does not list keeps its number visible.
  EXPECT_EQ(HostSocketErrorOf(EIO).Code, 0x7FFF0000 + EIO);
  EXPECT_EQ(HostSocketErrorOf(EIO).ResultCode, 10);
}

TEST(HostSocket, ConnectAcceptExchangeAndPeerClose) {
  TListener listener;
  ASSERT_GE(listener.fd, 0);
  const int client = HostSocketOpen(false);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(HostSocketSetKeepAlive(client, true));
  // Done and in progress are both fine here: the kernel completes the handshake for a listening
  // socket before anyone accepts.
  ASSERT_NE(HostSocketConnect(client, kLoopback, listener.port), THostConnect::kFailed);

  auto loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  int accepted = -1;
  THostSockAddr peer;
  ASSERT_TRUE(loop->Watch(listener.fd, kFdRead, [&](int fd, uint32_t) {
    accepted = HostSocketAccept(fd, &peer);
  }));
  ASSERT_EQ(loop->RunUntil([&] { return accepted >= 0; }, kWaitMs), THostLoop::TRunEnd::kDone);
  loop->Unwatch(listener.fd);
  EXPECT_EQ(peer.Address, kLoopback);
  // Zero here shows that the connect, perhaps still in progress above, has succeeded.
  EXPECT_EQ(HostSocketPendingError(client), 0);

  THostSockAddr local;
  THostSockAddr remote;
  ASSERT_TRUE(HostSocketLocalAddress(client, local));
  ASSERT_TRUE(HostSocketPeerAddress(client, remote));
  EXPECT_EQ(remote.Port, listener.port);
  // Both ends must name the same port: what the client calls its own is what accept reported as
  // the peer.
  EXPECT_EQ(local.Port, peer.Port);
  EXPECT_GT(HostSocketSendBufferSize(client), 0);
  EXPECT_GT(HostSocketReceiveBufferSize(accepted), 0);

  ASSERT_EQ(HostSocketSend(client, "hello", 5), 5);
  char buf[16];
  int64_t got = -1;
  ASSERT_TRUE(loop->Watch(accepted, kFdRead, [&](int fd, uint32_t) {
    got = HostSocketReceive(fd, buf, sizeof buf);
  }));
  ASSERT_EQ(loop->RunUntil([&] { return got >= 0; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "hello");

  // Nothing more waits: "not now", not a failure.
  THostError error;
  EXPECT_EQ(HostSocketReceive(accepted, buf, sizeof buf, &error), -1);
  EXPECT_TRUE(HostSocketWouldBlock(error));

  // The peer ends its side: a receive of 0 bytes.
  HostSocketClose(client);
  // The watch on the accepted socket is still in place, so the same callback records the end of
  // the stream as 0.
  got = -1;
  ASSERT_EQ(loop->RunUntil([&] { return got == 0; }, kWaitMs), THostLoop::TRunEnd::kDone);
  loop->Unwatch(accepted);
  // Sending to a closed peer fails without SIGPIPE.
  int64_t sent = 0;
  // The first byte may still be taken, because the closed peer answers it with a reset afterwards.
  // Later sends then fail, so the loop tries up to 100 times and stops at the first -1.
  for (int i = 0; i < 100 && sent >= 0; ++i) sent = HostSocketSend(accepted, "x", 1, &error);
  EXPECT_EQ(sent, -1);
  HostSocketClose(accepted);
}

// What the host took is not yet what the peer has: bytes stay counted
// while a peer that reads nothing has no room, and none once it has read
// them.
TEST(HostSocket, UnacknowledgedBytesStayCountedUntilThePeerTakesThem) {
  TListener listener;
  ASSERT_GE(listener.fd, 0);
  const int client = HostSocketOpen(false);
  ASSERT_GE(client, 0);
  ASSERT_NE(HostSocketConnect(client, kLoopback, listener.port), THostConnect::kFailed);
  auto loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  int accepted = -1;
  ASSERT_TRUE(loop->Watch(listener.fd, kFdRead,
                          [&](int fd, uint32_t) { accepted = HostSocketAccept(fd); }));
  ASSERT_EQ(loop->RunUntil([&] { return accepted >= 0; }, kWaitMs), THostLoop::TRunEnd::kDone);
  loop->Unwatch(listener.fd);
  EXPECT_EQ(HostSocketUnacknowledged(client), 0);

  // The peer reads nothing: once the host takes no more, what it took is
  // still waiting for the peer.
  const std::string block(65536, 'x');
  int64_t taken = 0;
  THostError error;
  // A bound, not an expected count: 10000 blocks of 65536 bytes are 625 MiB, far more than the
  // socket buffers should hold. The loop normally ends when a send gives 0.
  for (int i = 0; i < 10000; ++i) {
    const int64_t n = HostSocketSend(client, block.data(), block.size(), &error);
    if (n <= 0) break;
    taken += n;
  }
  // Shows that the loop stopped for lack of room and not because of a broken connection.
  ASSERT_TRUE(HostSocketWouldBlock(error));
  EXPECT_GT(HostSocketUnacknowledged(client), 0);

  // The peer reads it all: nothing is left unacknowledged.
  std::string buf(65536, '\0');
  int64_t read = 0;
  // Each callback reads at most one block, so the total builds up over repeated callbacks.
  ASSERT_TRUE(loop->Watch(accepted, kFdRead, [&](int fd, uint32_t) {
    const int64_t n = HostSocketReceive(fd, buf.data(), buf.size());
    if (n > 0) read += n;
  }));
  // Waits for both conditions, since the last acknowledgement can reach the client a little after
  // the peer has read the bytes.
  ASSERT_EQ(loop->RunUntil([&] { return read == taken && HostSocketUnacknowledged(client) == 0; },
                           kWaitMs),
            THostLoop::TRunEnd::kDone)
      << read << " of " << taken << ", unacknowledged " << HostSocketUnacknowledged(client);
  loop->Unwatch(accepted);
  // A listening socket has no such count.
  EXPECT_EQ(HostSocketUnacknowledged(listener.fd), -1);
  HostSocketClose(accepted);
  HostSocketClose(client);
}

TEST(HostSocket, ConnectToClosedPortIsRefused) {
  uint16_t port = 0;
  {
    // The listener lives just for this block: its destructor frees the port, which leaves a number
    // where nobody listens.
    TListener gone;
    ASSERT_GE(gone.fd, 0);
    port = gone.port;
  }
  const int client = HostSocketOpen(false);
  ASSERT_GE(client, 0);
  THostError error;
  const THostConnect state = HostSocketConnect(client, kLoopback, port, &error);
  // Holds the errno if the connect failed at once; when it is in progress, the callback below
  // replaces it.
  int err = error.Errno;
  if (state == THostConnect::kInProgress) {
    auto loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    bool done = false;
    // A failed connect makes the socket writable too, so writability alone does not mean success
    // and the pending error decides.
    ASSERT_TRUE(loop->Watch(client, kFdWrite, [&](int fd, uint32_t) {
      err = HostSocketPendingError(fd);
      done = true;
    }));
    ASSERT_EQ(loop->RunUntil([&] { return done; }, kWaitMs), THostLoop::TRunEnd::kDone);
    loop->Unwatch(client);
  } else {
    EXPECT_EQ(state, THostConnect::kFailed);
  }
  EXPECT_EQ(err, ECONNREFUSED);
  EXPECT_EQ(HostSocketErrorOf(err).ResultCode, 12);
  HostSocketClose(client);
}

TEST(HostSocket, BindTakenPortIsBusyAndReuseAddressAllowsRestart) {
  TListener first;
  ASSERT_GE(first.fd, 0);
  const int second = HostSocketOpen(false);
  ASSERT_GE(second, 0);
  // Reuse lets a bind pass over old connections in TIME_WAIT, but not over a socket that is still
  // listening, so the bind below must fail even with it on.
  ASSERT_TRUE(HostSocketSetReuseAddress(second, true));
  THostError error;
  EXPECT_FALSE(HostSocketBind(second, kLoopback, first.port, &error));
  EXPECT_EQ(HostSocketErrorOf(error.Errno).ResultCode, 5);
  EXPECT_EQ(error.Text(), "bind: address already in use");
  HostSocketClose(second);
}

TEST(HostSocket, DatagramSocketsAndMulticastOptions) {
  const int fd = HostSocketOpen(true);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(HostSocketSetMulticastLoop(fd, false));
  EXPECT_TRUE(HostSocketSetMulticastTtl(fd, 64));
  ASSERT_TRUE(HostSocketBind(fd, 0, 0));
  THostSockAddr local;
  ASSERT_TRUE(HostSocketLocalAddress(fd, local));
  EXPECT_NE(local.Port, 0);
  // A datagram socket has no urgent data: the first receive is refused and the count stays 0.
  EXPECT_EQ(HostSocketDropUrgent(fd), 0);
  HostSocketClose(fd);
}

TEST(HostSocket, DefaultGatewayFromTheRoutingTable) {
  const std::string path = ::testing::TempDir() + "host_socket_route";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
        f);
    std::fclose(f);
  }
  uint32_t gateway = 0;
  ASSERT_TRUE(HostDefaultGateway(gateway, path.c_str()));
  EXPECT_EQ(gateway, 0xC0A80001u);  // 192.168.0.1
  EXPECT_FALSE(HostDefaultGateway(gateway, "/nonexistent/route"));
  // The failed open must also clear the address left by the successful call.
  EXPECT_EQ(gateway, 0u);
  std::remove(path.c_str());
}

}  // namespace
