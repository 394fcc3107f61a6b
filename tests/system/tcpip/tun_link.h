// A test-only link for the station's own stack: an IP network whose
// datagrams go through a Linux TUN device, so that the kernel's own stack is
// the peer (ping, nc, curl). Not part of the station program.
//
// The test process first moves into a network namespace of its own
// (unshare), so the device and its addresses exist only there; programs it
// starts inherit that namespace.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/host/linux/tun_device_for_tests.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "links/tcpip/tcpip_node.h"

namespace tcpip_test {

// Why the TUN tests cannot run here; empty when they can. Moves the process
// into a fresh network namespace.
inline std::string EnterTestNamespace() {
  static std::string why = [] {
    if (geteuid() != 0) return std::string("not root: no network namespace or TUN device");
    if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET) refused");
    if (access("/dev/net/tun", R_OK | W_OK) != 0) return std::string("no /dev/net/tun");
    if (std::system("command -v ip >/dev/null 2>&1") != 0) return std::string("no ip (iproute2)");
    std::system("ip link set lo up");
    return std::string();
  }();
  return why;
}

// Opens the TUN device (no packet information: bare IP datagrams); -1 on
// failure.
inline int OpenTun(const char* name) { return host_test::OpenTunDevice(name); }

// The own-stack network bound to a TUN device.
class TNodNetTun : public TNodNetIPVumo {
  BRIXY_NOD_CLASS(TNodNetTun)

 public:
  ~TNodNetTun() override {
    if (fd_ >= 0) close(fd_);
  }
  void Bind(int fd, uint32_t address, uint32_t mask) {
    fd_ = fd;
    SetInterfaceAddress(address, mask, 0);
    LinkUp();
  }
  // Datagrams in from the device, then what the stack has to send out.
  void Pump() {
    TNodTCPIP* stack = TNodTCPIP::Instance();
    if (fd_ < 0 || stack == nullptr) return;
    std::array<uint8_t, 65536> buf;
    for (;;) {
      const ssize_t n = read(fd_, buf.data(), buf.size());
      if (n <= 0) break;
      stack->ReceiveDatagram({buf.data(), size_t(n)}, InterfaceNumber());
    }
    for (;;) {
      const size_t n = stack->TakeFragment(InterfaceNumber(), {buf.data(), stack->Mtu()});
      if (n == 0) break;
      if (write(fd_, buf.data(), n) < 0) break;
    }
  }

 protected:
  TNodNetTun() = default;

 private:
  int fd_ = -1;
};
inline BRIXY_NOD_CLASS_DEFINE(TNodNetTun, TNodNetIPVumo)

}  // namespace tcpip_test
