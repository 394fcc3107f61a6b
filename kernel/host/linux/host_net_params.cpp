/*
 * Collects the host name, domain, DNS servers and IPv4 interfaces into one structure.
 * HostNetworkParams takes the name from gethostname, passes the resolver file's text through
 * ParseResolvConf, and walks the getifaddrs list. The name and interface calls can fail the whole
 * request, while an unreadable resolver file cannot.
 */
#include "kernel/host/host_net_params.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kernel/host/host_files.h"

namespace {

constexpr size_t kMaxDnsServers = 16;

// The words are views into the line, so they last only as long as its text. At most eight are
// taken.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size() && words.size() < 8) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsIPv4Text(std::string_view text) {
  if (text.size() > 15) return false;
  in_addr a{};
  return inet_pton(AF_INET, std::string(text).c_str(), &a) == 1;
}

uint32_t HostOrder(const sockaddr* sa) {
  if (sa == nullptr || sa->sa_family != AF_INET) return 0;
  return ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
}

}  // namespace

// The last domain line wins, but the first search line, of which just the first name is kept.
// Search serves only when no domain was found, whichever came first.
void ParseResolvConf(std::string_view text, std::vector<std::string>& dns, std::string& domain) {
  dns.clear();
  domain.clear();
  std::string search;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // A comment sign cuts the line wherever it stands, so a remark after an address is dropped
    // too.
    const size_t comment = line.find_first_of("#;");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    const std::vector<std::string_view> w = Words(line);
    if (w.size() < 2) continue;
    if (w[0] == "nameserver" && IsIPv4Text(w[1]) && dns.size() < kMaxDnsServers) {
      dns.emplace_back(w[1]);
    } else if (w[0] == "domain" && w[1].size() < 256) {
      domain = std::string(w[1]);
    } else if (w[0] == "search" && search.empty() && w[1].size() < 256) {
      search = std::string(w[1]);
    }
  }
  if (domain.empty()) domain = search;
}

bool HostNetworkParams(THostNetParams& out, THostError* error, const std::string& resolv_conf) {
  out = {};
  char name[256] = {};
  // The last byte of the zeroed buffer is never offered, so the name is terminated even when cut.
  if (gethostname(name, sizeof name - 1) != 0) return HostFail("gethostname", error);
  const std::string full = name;
  const size_t dot = full.find('.');
  out.HostName = full.substr(0, dot);
  std::string text;
  std::string resolv_domain;
  // A host without a resolver file simply has no DNS servers.
  if (HostReadFileText(resolv_conf, text, 65536)) ParseResolvConf(text, out.DnsServers, resolv_domain);
  // "pc.example.org" gives host "pc" and domain "example.org"; a name without a dot takes the
  // resolver file's domain.
  out.DomainName = dot != std::string::npos ? full.substr(dot + 1) : resolv_domain;

  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return HostFail("getifaddrs", error);
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface may have no address at all; one with several IPv4 addresses gives an entry for
    // each.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    THostInterface itf;
    itf.Name = i->ifa_name != nullptr ? i->ifa_name : "";
    itf.Address = HostOrder(i->ifa_addr);
    itf.Mask = HostOrder(i->ifa_netmask);
    itf.Up = (i->ifa_flags & IFF_UP) != 0;
    itf.Loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    out.Interfaces.push_back(std::move(itf));
  }
  freeifaddrs(list);
  return true;
}
