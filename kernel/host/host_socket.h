// Non-blocking IPv4 sockets for the link layer: the raw calls, and the one
// table that turns an errno into the link's socket error number and result
// code.
//
// Every socket made here is non-blocking and close-on-exec. Addresses and
// ports cross this interface in host order (an address has its first octet
// in the high byte). Nothing here blocks and nothing throws: a failing call
// answers false or -1 and fills the optional THostError with the call's name
// and errno, so a trace reads "connect: connection refused".
//
// Readiness comes from the caller's THostLoop watch; these functions only do
// the one call they are named for.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_socket.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/host/host_error.h"

struct THostSockAddr {
  uint32_t Address = 0;  // first octet in the high byte
  uint16_t Port = 0;
};

// ---- Error mapping -----------------------------------------------------------

// The socket error numbers of the link layer (the numbering its error texts
// are keyed by) and the result codes they give when a connect or a socket
// event fails. One table (host_socket.cpp) holds both for every errno the
// socket calls report; errnos it does not list give 10 ("Error Media") and
// the number 0x7FFF0000 + errno, which the texts show as "Socket (N)".
struct THostSocketErrorInfo {
  int Code = 0;           // socket error number; 0 for no error
  uint8_t ResultCode = 0; // result code of a failed connect
};
THostSocketErrorInfo HostSocketErrorOf(int err);
// The result code of a socket error number (the same table, read by
// number); 0 for 0, 10 ("Error Media") for a number it does not hold.
uint8_t HostSocketResultOfCode(int code);

// Socket error numbers the link code tests by name.
enum : int {
  kSockErrNone = 0,
  kSockErrAccess = 10013,     // EACCES, EPERM: a port that needs a right
  kSockErrNoFiles = 10024,    // EMFILE, ENFILE: no descriptor left
  kSockErrWouldBlock = 10035,
  kSockErrAddressInUse = 10048,
  kSockErrNoBuffers = 10055,  // ENOBUFS, ENOMEM
  kSockErrAborted = 10053,
  kSockErrReset = 10054,
  kSockErrTimedOut = 10060,
  kSockErrRefused = 10061,
};

// ---- Making and ending ---------------------------------------------------------

// A new non-blocking TCP (or UDP) socket; -1 on failure.
int HostSocketOpen(bool udp, THostError* error = nullptr);
// Closes the fd: what is queued still goes out, then the connection ends.
// -1 does nothing.
void HostSocketClose(int fd);
// Shuts the receiving direction down (the peer has ended its side).
bool HostSocketShutdownRead(int fd, THostError* error = nullptr);
// Shuts the sending direction down: the peer reads an end (a half-close).
bool HostSocketShutdownWrite(int fd, THostError* error = nullptr);

// ---- Options -------------------------------------------------------------------

bool HostSocketSetKeepAlive(int fd, bool on, THostError* error = nullptr);
// SO_REUSEADDR, so a restarted listener binds a port whose old connections
// are still in TIME_WAIT.
bool HostSocketSetReuseAddress(int fd, bool on, THostError* error = nullptr);
// SO_SNDBUF / SO_RCVBUF as the host reports them; 0 when they cannot be read.
int HostSocketSendBufferSize(int fd);
int HostSocketReceiveBufferSize(int fd);
// The pending error of the socket (SO_ERROR), which also clears it; the
// errno of getsockopt itself when that fails.
int HostSocketPendingError(int fd);
// Multicast: loop-back of own datagrams, time-to-live, and membership of a
// group on the interface of a local address (0: any).
bool HostSocketSetMulticastLoop(int fd, bool on, THostError* error = nullptr);
bool HostSocketSetMulticastTtl(int fd, int ttl, THostError* error = nullptr);
bool HostSocketJoinMulticast(int fd, uint32_t group, uint32_t interface_address,
                             THostError* error = nullptr);

// ---- Addresses and connections -------------------------------------------------

bool HostSocketBind(int fd, uint32_t address, uint16_t port, THostError* error = nullptr);
bool HostSocketListen(int fd, int backlog, THostError* error = nullptr);

enum class THostConnect : uint8_t {
  kDone,        // connected at once (loopback may do that)
  kInProgress,  // the result comes as write readiness; read it with PendingError
  kFailed,      // error filled
};
THostConnect HostSocketConnect(int fd, uint32_t address, uint16_t port,
                               THostError* error = nullptr);

// The next waiting connection as a new non-blocking socket, with its peer;
// -1 when none waits (error->Errno EAGAIN) or the call failed.
int HostSocketAccept(int fd, THostSockAddr* peer = nullptr, THostError* error = nullptr);

bool HostSocketLocalAddress(int fd, THostSockAddr& out, THostError* error = nullptr);
bool HostSocketPeerAddress(int fd, THostSockAddr& out, THostError* error = nullptr);

// ---- Moving bytes --------------------------------------------------------------

// Bytes received (> 0), 0 when the peer ended its side, -1 when nothing
// waits (error->Errno EAGAIN) or the call failed.
int64_t HostSocketReceive(int fd, void* data, size_t size, THostError* error = nullptr);
// Bytes taken by the host (>= 0; 0 with error->Errno EAGAIN when it has no
// room), -1 when the call failed. Never raises SIGPIPE.
int64_t HostSocketSend(int fd, const void* data, size_t size, THostError* error = nullptr);
// Up to size bytes of the file at path, from offset on, straight from the
// host's file cache to the socket (no copy through the program): the bytes
// taken (>= 0; 0 with error->Errno EAGAIN when the socket has no room), -1
// when the file cannot be opened or ends before the range, or the socket
// failed. Never raises SIGPIPE.
int64_t HostSocketSendFile(int fd, const std::string& path, uint64_t offset, size_t size,
                           THostError* error = nullptr);
// One datagram with its sender: its bytes (>= 0; an empty datagram gives 0),
// -1 when nothing waits (error->Errno EAGAIN) or the call failed.
int64_t HostSocketReceiveFrom(int fd, void* data, size_t size, THostSockAddr& from,
                              THostError* error = nullptr);
// One datagram to an address: as HostSocketSend.
int64_t HostSocketSendTo(int fd, const void* data, size_t size, const THostSockAddr& to,
                         THostError* error = nullptr);
// Bytes of a stream socket that the peer has not acknowledged yet (taken
// by the host and still queued or on their way); -1 when the host cannot
// tell.
int64_t HostSocketUnacknowledged(int fd);
// Reads and drops urgent (out-of-band) data, so level-triggered priority
// readiness does not fire again for it; the number of bytes dropped.
int64_t HostSocketDropUrgent(int fd);

// True when the error only says "not now" (EAGAIN / EWOULDBLOCK).
bool HostSocketWouldBlock(const THostError& error);

// ---- Routes --------------------------------------------------------------------

// The gateway of the host's default IPv4 route (from the kernel's routing
// table, /proc/net/route); false when there is none.
bool HostDefaultGateway(uint32_t& gateway, const char* route_file = "/proc/net/route");
