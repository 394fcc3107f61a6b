/*
 * Wraps IPv4 TCP and UDP sockets in free functions that take a plain descriptor and report
 * failures through THostError. Addresses and ports are in host byte order at the interface and are
 * swapped next to the system calls. Sockets are opened and accepted non-blocking and
 * close-on-exec, so a caller waits in its event loop and must expect "not now": a receive then
 * gives -1 with EAGAIN, a send gives 0. One macro table drives both the errno mapping and the
 * lookup from socket error number to result code. No state is kept between calls; the caller owns
 * each descriptor until HostSocketClose.
 */
#include "kernel/host/host_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// The result codes this table gives (the link layer's shared codes).
constexpr uint8_t kResultBusy = 5;
constexpr uint8_t kResultFull = 6;
constexpr uint8_t kResultErrorParam = 8;
constexpr uint8_t kResultErrorMedia = 10;
constexpr uint8_t kResultRefused = 12;
constexpr uint8_t kResultTimeOut = 13;

// errno, socket error number, result code of a failed connect. The numbers
// are those the link layer's error texts are keyed by.
#define HOST_SOCKET_ERRORS(X)                           \
  X(EINTR, 10004, kResultErrorMedia)                    \
  X(EBADF, 10009, kResultErrorMedia)                    \
  X(EACCES, 10013, kResultErrorMedia)                   \
  X(EPERM, 10013, kResultErrorMedia)                    \
  X(EFAULT, 10014, kResultErrorParam)                   \
  X(EINVAL, 10022, kResultErrorMedia)                   \
  X(EMFILE, 10024, kResultErrorMedia)                   \
  X(ENFILE, 10024, kResultErrorMedia)                   \
  X(EAGAIN, 10035, kResultErrorMedia)                   \
  X(EINPROGRESS, 10036, kResultErrorMedia)              \
  X(EALREADY, 10037, kResultErrorMedia)                 \
  X(ENOTSOCK, 10038, kResultErrorMedia)                 \
  X(EDESTADDRREQ, 10039, kResultErrorParam)             \
  X(EMSGSIZE, 10040, kResultErrorMedia)                 \
  X(EPROTOTYPE, 10041, kResultErrorMedia)               \
  X(ENOPROTOOPT, 10042, kResultErrorMedia)              \
  X(EPROTONOSUPPORT, 10043, kResultErrorMedia)          \
  X(ESOCKTNOSUPPORT, 10044, kResultErrorMedia)          \
  X(EOPNOTSUPP, 10045, kResultErrorMedia)               \
  X(EPFNOSUPPORT, 10046, kResultErrorMedia)             \
  X(EAFNOSUPPORT, 10047, kResultErrorMedia)             \
  X(EADDRINUSE, 10048, kResultBusy)                     \
  X(EADDRNOTAVAIL, 10049, kResultErrorParam)            \
  X(ENETDOWN, 10050, kResultErrorMedia)                 \
  X(ENETUNREACH, 10051, kResultErrorMedia)              \
  X(ENETRESET, 10052, kResultErrorMedia)                \
  X(ECONNABORTED, 10053, kResultErrorMedia)             \
  X(ECONNRESET, 10054, kResultErrorMedia)               \
  X(EPIPE, 10054, kResultErrorMedia)                    \
  X(ENOBUFS, 10055, kResultFull)                        \
  X(ENOMEM, 10055, kResultFull)                         \
  X(EISCONN, 10056, kResultBusy)                        \
  X(ENOTCONN, 10057, kResultErrorMedia)                 \
  X(ESHUTDOWN, 10058, kResultErrorMedia)                \
  X(ETOOMANYREFS, 10059, kResultErrorMedia)             \
  X(ETIMEDOUT, 10060, kResultTimeOut)                   \
  X(ECONNREFUSED, 10061, kResultRefused)                \
  X(ELOOP, 10062, kResultErrorMedia)                    \
  X(ENAMETOOLONG, 10063, kResultErrorMedia)             \
  X(EHOSTDOWN, 10064, kResultErrorMedia)                \
  X(EHOSTUNREACH, 10065, kResultErrorMedia)             \
  X(ENOTEMPTY, 10066, kResultErrorMedia)                \
  X(EUSERS, 10068, kResultErrorMedia)                   \
  X(EDQUOT, 10069, kResultErrorMedia)                   \
  X(ESTALE, 10070, kResultErrorMedia)                   \
  X(EREMOTE, 10071, kResultErrorMedia)

// Takes host byte order: 0x7F000001 becomes the bytes 7F 00 00 01, which is 127.0.0.1. Address 0
// is the wildcard address.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

void ReadAddress(const sockaddr_in& sa, THostSockAddr& out) {
  out.Address = ntohl(sa.sin_addr.s_addr);
  out.Port = ntohs(sa.sin_port);
}

// The call text names the option as well as setsockopt, so that the error tells which option was
// refused.
bool SetIntOption(int fd, int level, int name, int value, const char* call, THostError* error) {
  if (setsockopt(fd, level, name, &value, sizeof value) != 0) return HostFail(call, error);
  return true;
}

// A failed query gives 0, which a caller cannot tell from an option whose value is 0.
int GetIntOption(int fd, int level, int name) {
  int value = 0;
  socklen_t len = sizeof value;
  if (getsockopt(fd, level, name, &value, &len) != 0) return 0;
  return value;
}

}  // namespace

// The table becomes the cases of a switch, so an errno value may stand in it just once: a second
// name for the same number would not compile.
THostSocketErrorInfo HostSocketErrorOf(int err) {
  if (err == 0) return {};
  switch (err) {
#define HOST_SOCKET_ERROR_CASE(e, code, result) \
  case e:                                       \
    return {code, result};
    HOST_SOCKET_ERRORS(HOST_SOCKET_ERROR_CASE)
#undef HOST_SOCKET_ERROR_CASE
    default:
      // An unlisted errno stays readable in the low part: EIO, 5 on Linux, gives 0x7FFF0005. Linux
      // errno values are far below 0xFFFF, so the sum fits an int.
      return {0x7FFF0000 + err, kResultErrorMedia};
  }
}

// A chain of comparisons, because several errno values share one number (EACCES and EPERM are both
// 10013) and a switch would reject the repeated case. The first match wins; rows that share a
// number must therefore carry the same result. Unlisted numbers, including the 0x7FFF0000 range,
// fall through to the media error.
uint8_t HostSocketResultOfCode(int code) {
  if (code == 0) return 0;
#define HOST_SOCKET_RESULT_CASE(e, c, result) \
  if (code == (c)) return result;
  HOST_SOCKET_ERRORS(HOST_SOCKET_RESULT_CASE)
#undef HOST_SOCKET_RESULT_CASE
  return kResultErrorMedia;
}

int HostSocketOpen(bool udp, THostError* error) {
  const int type = (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) HostFail("socket", error);
  return fd;
}

void HostSocketClose(int fd) {
  // Lets a caller pass the -1 of an open that failed.
  if (fd < 0) return;
  // close alone ends the connection as a shutdown would (queued bytes still
  // go, then FIN): every socket here is opened close-on-exec, so no other
  // process holds it open. One system call less per connection.
  close(fd);
}

bool HostSocketShutdownRead(int fd, THostError* error) {
  if (shutdown(fd, SHUT_RD) != 0) return HostFail("shutdown", error);
  return true;
}

// Ends just the sending direction: queued bytes still go out before the FIN, and the socket can go
// on receiving.
bool HostSocketShutdownWrite(int fd, THostError* error) {
  if (shutdown(fd, SHUT_WR) != 0) return HostFail("shutdown", error);
  return true;
}

bool HostSocketSetKeepAlive(int fd, bool on, THostError* error) {
  return SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0, "setsockopt SO_KEEPALIVE", error);
}

bool HostSocketSetReuseAddress(int fd, bool on, THostError* error) {
  return SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0, "setsockopt SO_REUSEADDR", error);
}

// Linux reports twice the size that was set with SO_SNDBUF, since it counts its own bookkeeping. A
// result of 0 means the query failed.
int HostSocketSendBufferSize(int fd) { return GetIntOption(fd, SOL_SOCKET, SO_SNDBUF); }

int HostSocketReceiveBufferSize(int fd) { return GetIntOption(fd, SOL_SOCKET, SO_RCVBUF); }

// Gives the outcome of a connect that was in progress, once the socket turns writable; 0 means
// connected. Reading SO_ERROR also clears it, so keep the value: a second call would give 0. If
// the query itself fails, its own errno is returned in the same way.
int HostSocketPendingError(int fd) {
  int value = 0;
  socklen_t len = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &len) != 0) return errno;
  return value;
}

bool HostSocketSetMulticastLoop(int fd, bool on, THostError* error) {
  return SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0,
                      "setsockopt IP_MULTICAST_LOOP", error);
}

// The kernel takes 0 to 255, or -1 for its default, and refuses other values with EINVAL.
bool HostSocketSetMulticastTtl(int fd, int ttl, THostError* error) {
  return SetIntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL, ttl, "setsockopt IP_MULTICAST_TTL", error);
}

// With an interface address of 0 the kernel picks the interface by its routes. The membership
// belongs to the socket and ends when it is closed.
bool HostSocketJoinMulticast(int fd, uint32_t group, uint32_t interface_address,
                             THostError* error) {
  ip_mreq request;
  std::memset(&request, 0, sizeof request);
  request.imr_multiaddr.s_addr = htonl(group);
  request.imr_interface.s_addr = htonl(interface_address);
  if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0) {
    return HostFail("setsockopt IP_ADD_MEMBERSHIP", error);
  }
  return true;
}

// Port 0 lets the kernel choose a free port, which HostSocketLocalAddress then reads back.
bool HostSocketBind(int fd, uint32_t address, uint16_t port, THostError* error) {
  const sockaddr_in sa = MakeAddress(address, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    return HostFail("bind", error);
  }
  return true;
}

bool HostSocketListen(int fd, int backlog, THostError* error) {
  if (listen(fd, backlog) != 0) return HostFail("listen", error);
  return true;
}

THostConnect HostSocketConnect(int fd, uint32_t address, uint16_t port, THostError* error) {
  const sockaddr_in sa = MakeAddress(address, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) {
    return THostConnect::kDone;
  }
  // The usual answer for a non-blocking TCP connect. The error is left untouched; the caller waits
  // until the socket is writable and then asks HostSocketPendingError.
  if (errno == EINPROGRESS) return THostConnect::kInProgress;
  HostFail("connect", error);
  return THostConnect::kFailed;
}

// An empty queue also ends as -1, with EAGAIN in the error, so test it with HostSocketWouldBlock
// before treating it as a failure. The peer may be null when its address is not wanted.
int HostSocketAccept(int fd, THostSockAddr* peer, THostError* error) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  const int client =
      accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client < 0) {
    HostFail("accept", error);
    return -1;
  }
  if (peer != nullptr) ReadAddress(sa, *peer);
  return client;
}

bool HostSocketLocalAddress(int fd, THostSockAddr& out, THostError* error) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    return HostFail("getsockname", error);
  }
  ReadAddress(sa, out);
  return true;
}

bool HostSocketPeerAddress(int fd, THostSockAddr& out, THostError* error) {
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    return HostFail("getpeername", error);
  }
  ReadAddress(sa, out);
  return true;
}

// On a stream, 0 means the peer has ended its side. No data yet is -1 with EAGAIN in the error,
// unlike the sends, where 0 stands for "no room now".
int64_t HostSocketReceive(int fd, void* data, size_t size, THostError* error) {
  for (;;) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    HostFail("recv", error);
    return -1;
  }
}

// May take fewer bytes than offered; the caller sends the rest later. A full buffer returns 0 and
// still fills the error, so the return value decides, not the error alone. MSG_NOSIGNAL turns a
// closed peer into a plain EPIPE instead of a SIGPIPE.
int64_t HostSocketSend(int fd, const void* data, size_t size, THostError* error) {
  for (;;) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // Read before HostFail runs, since a later library call may change errno.
    const bool full = errno == EAGAIN;
    HostFail("send", error);
    return full ? 0 : -1;
  }
}

// Sends up to size bytes of the file from offset and returns how many the socket took. A count
// below size means the socket filled up, the file ended or an error came after some progress; the
// caller goes on from offset plus the count, and a lasting failure shows on that call as -1. With
// nothing taken, a full socket gives 0 and any other stop gives -1. A size of 0 returns 0.
int64_t HostSocketSendFile(int fd, const std::string& path, uint64_t offset, size_t size,
                           THostError* error) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    HostFail("open", error);
    return -1;
  }
  // sendfile has no MSG_NOSIGNAL: a SIGPIPE it raises on a closed peer is
  // held back for this thread and taken away before it is let through.
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // Remembers a SIGPIPE that was waiting before this call, so that the cleanup below does not
  // swallow a signal it did not cause.
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  int64_t taken = 0;
  off_t at = off_t(offset);
  while (size_t(taken) < size) {
    // sendfile advances at by itself, so a next pass continues where this one stopped. The
    // remaining size shrinks in step with taken.
    const ssize_t n = sendfile(fd, file, &at, size - size_t(taken));
    if (n > 0) {
      taken += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (taken == 0) HostFail("sendfile", error);
      break;
    }
    // The file ended before the range, or the socket failed.
    if (taken == 0) {
      if (n == 0) {
        // End of file is no error to sendfile and sets no errno, so EIO is supplied for an offset
        // at or past the end.
        HostFailWith("sendfile", EIO, error);
      } else {
        HostFail("sendfile", error);
      }
      taken = -1;
    }
    break;
  }
  // The cleanup calls below can overwrite errno: sigtimedwait sets EAGAIN when no signal waits.
  const int saved = errno;
  if (!was_pending) {
    const timespec none{0, 0};
    // The zero timeout makes this a poll: it takes a pending SIGPIPE and ends as soon as none is
    // left. It must run before the old mask returns, or the signal would be delivered then.
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(file);
  errno = saved;
  return taken;
}

// For a datagram socket 0 is an empty datagram, not an end, and bytes beyond size are lost with
// the datagram. The sender's address is written just on success.
int64_t HostSocketReceiveFrom(int fd, void* data, size_t size, THostSockAddr& from,
                              THostError* error) {
  for (;;) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    // Set anew for each attempt, because recvfrom uses it both as the room given and the length
    // returned.
    socklen_t len = sizeof sa;
    const ssize_t n = recvfrom(fd, data, size, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0) {
      ReadAddress(sa, from);
      return n;
    }
    if (errno == EINTR) continue;
    HostFail("recvfrom", error);
    return -1;
  }
}

int64_t HostSocketSendTo(int fd, const void* data, size_t size, const THostSockAddr& to,
                         THostError* error) {
  const sockaddr_in sa = MakeAddress(to.Address, to.Port);
  for (;;) {
    const ssize_t n = sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                             sizeof sa);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    const bool full = errno == EAGAIN;
    HostFail("sendto", error);
    return full ? 0 : -1;
  }
}

// Gives -1 where the socket has no such count, for example while it is listening.
int64_t HostSocketUnacknowledged(int fd) {
  // SIOCOUTQ on a TCP socket: sent and not yet acknowledged, plus not sent.
  int queued = 0;
  if (ioctl(fd, SIOCOUTQ, &queued) != 0) return -1;
  return queued;
}

// Reads urgent bytes one at a time until the kernel refuses, and returns how many went. Any
// refusal ends the loop, so a socket without urgent data, or a datagram socket, gives 0.
int64_t HostSocketDropUrgent(int fd) {
  int64_t dropped = 0;
  char byte;
  while (recv(fd, &byte, 1, MSG_OOB) == 1) ++dropped;
  return dropped;
}

bool HostSocketWouldBlock(const THostError& error) {
  return error.Errno == EAGAIN;  // EWOULDBLOCK is the same number here
}

// Finds the first route that is up, goes through a gateway and has destination 0. The result is in
// host byte order; gateway is 0 whenever false is returned.
bool HostDefaultGateway(uint32_t& gateway, const char* route_file) {
  gateway = 0;
  FILE* f = std::fopen(route_file, "re");
  if (f == nullptr) return false;
  char line[256];
  bool found = false;
  // Lines: interface, destination, gateway, flags, ... in hexadecimal, the
  // addresses in network byte order as the host stores them.
  if (std::fgets(line, sizeof line, f) != nullptr) {
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
      char name[64];
      unsigned destination = 0;
      unsigned gw = 0;
      unsigned flags = 0;
      // The width 63 leaves room for the terminating zero in name. A line without all four fields
      // is skipped.
      if (std::sscanf(line, "%63s %x %x %x", name, &destination, &gw, &flags) != 4) continue;
      constexpr unsigned kRouteUp = 0x1;
      constexpr unsigned kRouteGateway = 0x2;
      if (destination == 0 && (flags & kRouteUp) && (flags & kRouteGateway)) {
        // The file shows the stored word as a number: on a little-endian machine 0100A8C0 lies in
        // memory as C0 A8 00 01, and ntohl makes it 0xC0A80001, which is 192.168.0.1.
        gateway = ntohl(gw);
        found = true;
      }
    }
  }
  std::fclose(f);
  return found;
}
