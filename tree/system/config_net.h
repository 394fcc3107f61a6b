// TConfigNet: how Config.ini's network settings reach the nodes that hold
// them.
//
// Contract. ConfigNet() is never nil: it gives the registered
// implementation, or the built-in TConfigNetTree, which goes through the
// tree (property 21 of ":Net.LAN.HTTP", properties 3 and 4 of ":Net.TCPIP"),
// so this layer needs no link classes. The assembly may register its own
// (SetConfigNet; nil restores the built-in one), usually derived from
// TConfigNetTree to keep the operations it does not change.
// - SetHttpPort: gives the LAN's "HTTP" connection its port; false without
//   one;
// - HttpPort: that connection's port; 0 without one;
// - SetDnsServer: DNS server 1 or 2 of the TCP/IP stack; false without the
//   stack.
#pragma once

#include <cstdint>

class TConfigNet {
 public:
  virtual ~TConfigNet() = default;
  virtual bool SetHttpPort(uint16_t port) = 0;
  virtual uint16_t HttpPort() = 0;
  virtual bool SetDnsServer(int which, uint32_t address) = 0;
};

class TConfigNetTree : public TConfigNet {
 public:
  bool SetHttpPort(uint16_t port) override;
  uint16_t HttpPort() override;
  bool SetDnsServer(int which, uint32_t address) override;
};

void SetConfigNet(TConfigNet* net);
TConfigNet* ConfigNet();
