// For tests only: a Linux TUN device that carries bare IP datagrams, so
// that the kernel's own stack can be the peer of the station's (ping, nc,
// curl). Not part of the station program.
#pragma once

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace host_test {

// Opens the TUN device of that name (no packet information: bare IP
// datagrams), non-blocking; -1 on failure.
inline int OpenTunDevice(const char* name) {
  const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq ifr{};
  ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
  std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
  if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace host_test
