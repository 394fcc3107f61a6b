/*
 * Runs the resolver parser on fixed texts, then queries the real host with a temporary resolver
 * file in place of the system's, so the expected servers are known.
 */
#include "kernel/host/host_net_params.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel/host/host_files.h"

namespace {

TEST(HostNetParams, ResolverFileGivesServersAndDomain) {
  std::vector<std::string> dns;
  std::string domain;
  ParseResolvConf(
      "# generated\n"
      "search example.org other.org\n"
      "nameserver 192.168.1.1\n"
      "nameserver\t8.8.8.8   # google\n"
      "nameserver fe80::1\n"
      "nameserver 999.1.1.1\n"
      ";nameserver 10.0.0.1\n"
      "options ndots:2\r\n"
      "nameserver 1.1.1.1\r\n",
      dns, domain);
  EXPECT_EQ(dns, (std::vector<std::string>{"192.168.1.1", "8.8.8.8", "1.1.1.1"}));
  EXPECT_EQ(domain, "example.org");
  // The same variables are passed again, so this also shows that old results are cleared.
  ParseResolvConf("search a.b\ndomain c.d\n", dns, domain);
  EXPECT_TRUE(dns.empty());
  EXPECT_EQ(domain, "c.d") << "domain wins over search";
  ParseResolvConf("", dns, domain);
  EXPECT_TRUE(domain.empty());
}

TEST(HostNetParams, TheHostAnswers) {
  char tmpl[] = "/tmp/brixy-resolv-XXXXXX";
  // mkstemp writes the unique name into tmpl. The descriptor is not needed, as the file is then
  // written by name.
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string text = "nameserver 10.1.2.3\n";
  ASSERT_TRUE(HostWriteFileAtomic(tmpl, text.data(), text.size()));
  THostNetParams p;
  THostError error;
  ASSERT_TRUE(HostNetworkParams(p, &error, tmpl)) << error.Text();
  HostDeleteFile(tmpl);
  EXPECT_FALSE(p.HostName.empty());
  EXPECT_EQ(p.HostName.find('.'), std::string::npos);
  EXPECT_EQ(p.DnsServers, std::vector<std::string>{"10.1.2.3"});
  bool loopback = false;
  for (const THostInterface& i : p.Interfaces) {
    if (i.Loopback && i.Address == 0x7F000001u) loopback = true;
  }
  EXPECT_TRUE(loopback) << "127.0.0.1 is among the addresses";
  // A missing resolver file means no DNS servers, not a failure.
  ASSERT_TRUE(HostNetworkParams(p, &error, "/nonexistent/resolv.conf"));
  EXPECT_TRUE(p.DnsServers.empty());
}

}  // namespace
