// The host's network parameters (host name, domain, DNS servers, its IPv4
// addresses), for the hardware node and the TCP/IP stack node.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_net_params.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/host_error.h"

struct THostInterface {
  std::string Name;
  uint32_t Address = 0;  // IPv4, first octet in the high byte
  uint32_t Mask = 0;
  bool Up = false;
  bool Loopback = false;
};

struct THostNetParams {
  std::string HostName;    // the host part, before the first "."
  std::string DomainName;  // the rest of the host name, else resolv.conf's
  std::vector<std::string> DnsServers;  // dotted IPv4 texts, in file order
  std::vector<THostInterface> Interfaces;  // IPv4 addresses only
};

// gethostname, getifaddrs and the resolver file (normally /etc/resolv.conf).
bool HostNetworkParams(THostNetParams& out, THostError* error = nullptr,
                       const std::string& resolv_conf = "/etc/resolv.conf");

// The IPv4 name servers (at most 16 characters each) and the domain of a
// resolver file: "nameserver" lines, then "domain", else the first "search"
// entry. Comments ("#", ";") and other lines are skipped; bounded.
void ParseResolvConf(std::string_view text, std::vector<std::string>& dns, std::string& domain);
