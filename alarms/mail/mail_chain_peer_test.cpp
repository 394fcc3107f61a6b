// The whole road of a mail on the host's LAN: the SMTP connection names its
// server by a host name, the station's own name cache resolves it through a
// DNS connection (protocol 12) asking dnsmasq on a test port, and the mail
// reaches aiosmtpd with AUTH LOGIN.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "alarms/mail/mail_peer_test_support.h"
#include "links/core/net_ip.h"
#include "links/tcpip/dns_client.h"
#include "links/tcpip/links_tcpip_subsystem.h"
#include "links/tcpip/tcpip_node.h"

namespace mail_test {
namespace {

// dnsmasq on 127.0.0.1 answering smtp.site.test, as a daemon of its own.
class TDnsmasq {
 public:
  // dnsmasq puts itself in the background by default, so the shell command returns once the daemon
  // is set up, and exit code 0 means it runs. The pid file name carries this process's id, so that
  // test runs side by side do not share a file.
  explicit TDnsmasq(uint16_t port) {
    pid_file_ = testing::TempDir() + "mail-dnsmasq-" + std::to_string(getpid()) + ".pid";
    const std::string command =
        "dnsmasq -C /dev/null --no-resolv --no-hosts --bind-interfaces "
        "--listen-address=127.0.0.1 --port=" + std::to_string(port) +
        " --address=/smtp.site.test/127.0.0.1 --pid-file=" + pid_file_ + " 2>&1";
    started_ = std::system(command.c_str()) == 0;
  }
  // The daemon is not a child of the test, so the pid file is the only way to find it again. Only
  // a pid above 0 is signalled, because kill() takes 0 and negative values as process groups.
  ~TDnsmasq() {
    FILE* f = std::fopen(pid_file_.c_str(), "r");
    if (f == nullptr) return;
    int pid = 0;
    if (std::fscanf(f, "%d", &pid) == 1 && pid > 0) kill(pid, SIGTERM);
    std::fclose(f);
    std::remove(pid_file_.c_str());
  }
  bool Started() const { return started_; }

 private:
  std::string pid_file_;
  bool started_ = false;
};

class MailChainTest : public MailPeerFixture {
 protected:
  void SetUp() override {
    MailPeerFixture::SetUp();
    RegisterLinksTcpipClasses();
    kLinksTcpipSubsystem.Register();
  }
  void TearDown() override {
    // The name hooks are cleared before the base fixture takes the LAN down, so neither stays set
    // for a later test.
    SetLinkNameResolver(nullptr);
    SetLinkNameLookupAbort(nullptr);
    MailPeerFixture::TearDown();
  }
};

TEST_F(MailChainTest, MailToAServerNamedByDns) {
  if (std::system("command -v dnsmasq >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dnsmasq";
  const uint16_t dns_port = ClosedPort();
  ASSERT_NE(dns_port, 0);
  TDnsmasq dnsmasq(dns_port);
  if (!dnsmasq.Started()) GTEST_SKIP() << "dnsmasq could not start";
  TPeerProcess peer("smtp_mailbox.py", "--user station@site.test --password pw-chain");
  // A peer that ends early never reports a port, so Done() also stops the wait. The check for the
  // missing module comes before the port assertion, which would otherwise fail instead of
  // skipping.
  ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
  if (Has(peer.Output(), "missing aiosmtpd")) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  ASSERT_NE(peer.Port(), 0) << peer.Output();

  auto* stack = static_cast<TNodTCPIP*>(root->AddChild(TNodTCPIP::StaticClass(), "TCPIP", true));
  ASSERT_NE(stack, nullptr);
  stack->SetDnsServer(1, links_test::kLoopback);
  stack->SetDnsServer(2, 0);
  auto* dns = AddTcp("Dns", kProtocolDNS, kCnxModeCustomer, dns_port, false);
  dns->SetBoolean(true);

  // The session notes the server's AUTH offer only while a password is set, so this must come
  // before the dialogue. The mail's sender serves as the log-in name and has to match the peer's
  // --user.
  StationTexts().SetMailPassword("pw-chain");
  MakeMail();
  cnx = AddTcp("Mail", kProtocolSMTP, kCnxModeCustomer, peer.Port(), false);
  cnx->SetDestIPText("smtp.site.test");
  cnx->SetHandler({&MailPeerFixture::Requester, this});
  cnx->SetBoolean(true);
  cnx->SetStatus(1);
  ASSERT_TRUE(RunUntil([&] { return closed; }, 30000)) << peer.Output();
  // The session can close before the peer has ended, so its log is read only after this wait.
  RunUntil([&] { return peer.Done(); }, 20000);
  const std::string log = peer.Output();
  EXPECT_TRUE(Has(log, "AUTH ok station@site.test")) << log;
  EXPECT_TRUE(Has(log, "delivered")) << log;
  EXPECT_EQ(mail->Status, kMailSent);
  EXPECT_EQ(reason, kComOk);
  uint32_t address = 0;
  EXPECT_TRUE(stack->Names().PeekResolve("smtp.site.test", address));
  EXPECT_EQ(address, links_test::kLoopback);
}

}  // namespace
}  // namespace mail_test
