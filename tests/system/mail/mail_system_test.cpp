// The station program mails an alarm: the analog point Boiler is driven
// into alarm, the user Bob (every diffusion group, his first entry bound to
// the mail agent T001 with the address ops@site.test) gets it by mail.
//
// The station starts with:
// - the mail agent on the LAN connection "Mail" (protocol 9), whose server
//   is named "smtp.site.test": the station's own name cache resolves it
//   through the LAN connection "Dns" (protocol 12) asking dnsmasq on a test
//   port;
// - the station's address station@site.test and mail password, which
//   aiosmtpd (tests/peers/smtp_mailbox.py, AUTH LOGIN and PLAIN required)
//   checks;
// - the subject template "Alarm ^5 at ^8" and the default body.
// The password is then looked for everywhere it must not be: the pages of
// the System node, the agent, the connection and its traffic monitor, the
// configuration page, and what the program wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "alarms/core/tele_folder.h"
#include "alarms/mail/mail_agent.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "links/tcpip/tcpip_node.h"
#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "resources/ress_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "Mb0x-Secret-Pw";
constexpr const char* kSender = "station@site.test";
constexpr const char* kRecipient = "ops@site.test";
constexpr const char* kServerName = "smtp.site.test";

class MailSystem : public TSharedStationHttpTest<MailSystem> {
 public:
  static constexpr const char* kIdentity = "MAILTEST";

  static bool Prepare(const TStationDir& dir) {
    if (!HaveProgram("dnsmasq")) {
      missing_ = "dnsmasq is not installed";
      return true;
    }
    dns_log_ = dir.Dir() + "/dnsmasq.log";
    smtp_log_ = dir.Dir() + "/smtp.log";
    const uint16_t dns_port = FreePort();
    dns_ = new TBackground("dnsmasq -k -C /dev/null --no-resolv --no-hosts --bind-interfaces "
                           "--listen-address=127.0.0.1 --log-facility=- --log-queries --port=" +
                               std::to_string(dns_port) + " --address=/" + kServerName +
                               "/127.0.0.1",
                           dns_log_);
    smtp_ = new TBackground(std::string("python3 ") + PEERS_DIR + "/smtp_mailbox.py --user " +
                                kSender + " --password " + kPassword + " --sessions 20",
                            smtp_log_);
    if (!WaitForText(smtp_log_, "ready ", 30s)) {
      missing_ = ReadLog(smtp_log_).find("missing aiosmtpd") != std::string::npos
                     ? "python3-aiosmtpd is not installed"
                     : "";
      return !missing_.empty();
    }
    if (!WaitForText(dns_log_, "started", 30s)) return false;
    const std::string log = ReadLog(smtp_log_);
    const uint16_t smtp_port = uint16_t(std::stoi(log.substr(log.find("ready ") + 6)));
    return EditSavedTree(dir, [&](TNodRoot& root) { return Build(root, dns_port, smtp_port); });
  }
  static void TearDownTestSuite() {
    TSharedStationHttpTest<MailSystem>::TearDownTestSuite();
    delete dns_;
    delete smtp_;
    dns_ = smtp_ = nullptr;
  }

 protected:
  void SetUp() override {
    if (!missing_.empty()) GTEST_SKIP() << missing_;
    TSharedStationHttpTest<MailSystem>::SetUp();
    BindBob();
  }
  // Bob's first entry bound to the agent with the recipient, on his page
  // as the administrator does it, once per suite.
  static void BindBob() {
    if (bound_) return;
    bound_ = true;
    const std::string prefix = LogIn();
    ASSERT_FALSE(prefix.empty());
    const std::string url = Url(prefix + bob_path_ + "-1");
    std::string token = Token(Curl(url));
    ASSERT_FALSE(token.empty());
    Curl("--data-urlencode 'VTOK=" + token + "' --data-urlencode '" + bob_field_ +
         ".Agent=" + agent_full_path_ + "' " + url);
    token = Token(Curl(url));
    Curl("--data-urlencode 'VTOK=" + token + "' --data-urlencode '" + bob_field_ + ".Param=" +
         kRecipient + "' " + url);
    const std::string page = Curl(url);
    ASSERT_NE(page.find(std::string("value=\"") + kRecipient), std::string::npos) << page;
  }
  // A page as the administrator sees it (HTTP basic log-in).
  static std::string Page(const std::string& path) {
    return Shell("curl -sS --max-time 10 -u 'Admin:.' " + Url(path));
  }
  // The first mail aiosmtpd delivered, once it came (a second attempt
  // included).
  static std::string DeliveredMail() {
    if (!WaitForText(smtp_log_, "delivered", 150s)) return {};
    return ReadLog(smtp_log_);
  }

 private:
  static bool Build(TNodRoot& root, uint16_t dns_port, uint16_t smtp_port) {
    TNodTCPIP* stack = TNodTCPIP::Instance();
    TNodFolderTelegestion* folder = TelegestionFolder();
    TNod* system = root.FindByPath(":System");
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNod* points = root.FindByPath(":brix.RESS");
    if (stack == nullptr || folder == nullptr || system == nullptr || users == nullptr ||
        points == nullptr) {
      ADD_FAILURE() << "the station tree lacks a part";
      return false;
    }
    stack->SetDnsServer(1, 0x7F000001);
    stack->SetDnsServer(2, 0);
    // The LAN's own SMTP and DNS connections, as an installer sets them.
    auto* dns = NodCast<TNodConnexionTCP>(root.FindByPath(":Net.LAN.DNS"));
    auto* mail = NodCast<TNodConnexionTCP>(root.FindByPath(":Net.LAN.SMTP"));
    if (dns == nullptr || mail == nullptr) {
      ADD_FAILURE() << "no SMTP or DNS connection on the LAN";
      return false;
    }
    dns->SetHotePort(0);
    dns->SetDestPort(dns_port);
    dns->SetBoolean(true);
    mail->SetHotePort(0);
    mail->SetDestPort(smtp_port);
    mail->SetDestIPText(kServerName);
    mail->SetBoolean(true);
    // Its traffic monitor keeps the dialogue, for the secrets check.
    mail->PropertyNode(kCnxPropMonitor)->SetText("1");
    mail_path_ = mail->WebPath();
    system->PropertyNode(kSysPropMail)->SetText(kSender);
    system->PropertyNode(kSysPropMailPassword)->SetText(kPassword);

    auto* agent =
        NodCast<TNodAgentTeleAlarmMail>(folder->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
    if (agent == nullptr) return false;
    agent->ConnexionAlias()->SetTargetPath(mail->FullPath());
    agent->PropertyNode(kMailAgentPropHyperObject)->SetText("Alarm ^5 at ^8");
    // A first attempt lost to a loaded machine is tried again within the wait.
    agent->PropertyNode(kAgentPropDelayTenta)->SetText("10");
    agent->SetBoolean(true);
    agent_path_ = agent->WebPath();
    agent_full_path_ = agent->FullPath();

    TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    if (bob == nullptr) return false;
    std::string groups;
    for (int g = 0; g < 256; ++g) groups += std::to_string(g) + ";";
    bob->PropertyNode(kUserPropGroupDiff)->SetText(groups);
    TVODRecord mode;
    MakeValueSmall(mode, 2);  // priority: the first entry of one is active
    bob->SetProperty(kUserPropDiffType, mode);
    bob_path_ = bob->WebPath();
    bob_field_ = bob->DiffArg(1)->FullPath();

    // Boiler: 50, above its threshold of 10, journalled with its events to
    // broadcast.
    TNod* boiler = points->AddChild(TNodRessAnalog::StaticClass(), "Boiler", true);
    if (boiler == nullptr) return false;
    for (auto [n, v] : {std::pair<int32_t, const char*>{kAnaPropMaxLimit, "100"},
                        {kAnaPropWMax, "10"},
                        {kAnaPropManual, "1"},
                        {kAnaPropManualVal, "50"},
                        {kRessPropWAlarm, "1"},
                        {kRessPropJrnl, "5"}})
      if (TNod* p = boiler->PropertyNode(n)) p->SetText(v);
    return true;
  }

 protected:
  static inline std::string missing_;
  static inline std::string dns_log_;
  static inline std::string smtp_log_;
  static inline std::string agent_path_;
  static inline std::string agent_full_path_;
  static inline bool bound_ = false;
  static inline std::string mail_path_;
  static inline std::string bob_path_;
  static inline std::string bob_field_;
  static inline TBackground* dns_ = nullptr;
  static inline TBackground* smtp_ = nullptr;
};

TEST_F(MailSystem, TheAlarmReachesTheMailboxThroughTheServersName) {
  const std::string log = DeliveredMail();
  ASSERT_FALSE(log.empty()) << ReadLog(smtp_log_) << "\n"
                            << Describe(*station_) << "\nactions " << agent_path_ << ":\n"
                            << Page(agent_path_ + "-2") << "\nconnection " << mail_path_ << ":\n"
                            << Page(mail_path_) << "\ndns:\n"
                            << ReadLog(dns_log_);
  EXPECT_NE(log.find(std::string("AUTH ok ") + kSender), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("MAIL FROM <") + kSender + ">"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("RCPT TO <") + kRecipient + ">"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("L: To: ") + kRecipient), std::string::npos) << log;
  // The subject: the event's status and the station's identity.
  const size_t subject = log.find("L: Subject: Alarm ");
  ASSERT_NE(subject, std::string::npos) << log;
  EXPECT_NE(log.find(" at MAILTEST\n", subject), std::string::npos) << log;
  // The body: one line of the event by the default template, its source
  // among its fields.
  EXPECT_NE(log.find("Content-Type: text/plain; charset=windows-1252;"), std::string::npos) << log;
  EXPECT_NE(log.find("\tBoiler\t"), std::string::npos) << log;
  // The name was asked of dnsmasq by the station.
  EXPECT_NE(ReadLog(dns_log_).find(std::string("query[A] ") + kServerName), std::string::npos)
      << ReadLog(dns_log_);
}

TEST_F(MailSystem, ThePasswordIsInNoPageTraceOrOutput) {
  ASSERT_FALSE(DeliveredMail().empty());
  struct Shown {
    std::string what;
    std::string text;
    std::string expected;  // proof that the page is the one meant
  } shown[] = {
      {"System page", Page("/System"), "MAILTEST"},
      {"agent parameters", Page(agent_path_), "Notification"},
      {"agent format", Page(agent_path_ + "-4"), "value=\"Alarm ^5"},
      {"connection", Page(mail_path_), kServerName},
      {"traffic monitor", Page(mail_path_ + "-7"), "LAN.SMTP"},
      {"configuration", Page("/System/Config"), ""},
      {"program output", station_->Output() + station_->Errors(), ""},
  };
  // The password and the base64 form AUTH LOGIN carries.
  const std::string forms[] = {kPassword, "TWIweC1TZWNyZXQtUHc"};
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.what);
    EXPECT_NE(s.text.find(s.expected), std::string::npos) << s.text;
    for (const std::string& form : forms) EXPECT_EQ(s.text.find(form), std::string::npos) << s.text;
  }
}

}  // namespace
}  // namespace station_system
