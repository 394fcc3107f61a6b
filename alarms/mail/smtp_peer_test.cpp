// The SMTP session against real servers on loopback: aiosmtpd with AUTH
// LOGIN and PLAIN (tests/peers/smtp_mailbox.py), and a scripted server for
// the replies a well-behaved server seldom sends (tests/peers/smtp_scripted.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/mail/mail_peer_test_support.h"
#include "links/core/tele_action.h"

namespace mail_test {
namespace {

constexpr const char* kSmtpPassword = "s3cr3t-Mail-pw";

bool AiosmtpdMissing(TPeerProcess& peer) {
  for (int i = 0; i < 200 && !peer.Done() && peer.Port() == 0; ++i) usleep(50000);
  return Has(peer.Output(), "missing aiosmtpd");
}

class SmtpPeerTest : public MailPeerFixture {};

// The alarm layer as the session sees it: a telegestion folder whose queued
// actions deliver mail.
class TMailAction : public TATAction, public TMailSource {
 public:
  TMail* BuildMail() override {
    ++built;
    return mail;
  }
  TMail* mail = nullptr;
  int built = 0;
};

class TMailActionFolder : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TMailActionFolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }
  TATAction* FindAction(uint32_t id) override {
    for (TATAction* a : actions) {
      if (a->Id == id) return a;
    }
    return nullptr;
  }
  std::vector<TATAction*> actions;

 protected:
  TMailActionFolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(TMailActionFolder, TNodTeleActionFolder)

// A mail reaches aiosmtpd's mailbox through AUTH LOGIN: the lone "." line
// and the line that begins with "." arrive as written (stuffed on the wire,
// unstuffed by the server). No trace line of the link holds the password or
// its base64 form.
TEST_F(SmtpPeerTest, AiosmtpdReceivesTheMailAfterAuthLogin) {
  TPeerProcess peer("smtp_mailbox.py",
                    std::string("--user station@site.test --password ") + kSmtpPassword);
  if (AiosmtpdMissing(peer)) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  StationTexts().SetMailPassword(kSmtpPassword);
  MakeMail();
  Send(peer);
  const std::string log = peer.Output();
  EXPECT_TRUE(Has(log, "AUTH ok station@site.test")) << log;
  EXPECT_TRUE(Has(log, "MAIL FROM <station@site.test>\nRCPT TO <ops@site.test>\n")) << log;
  EXPECT_TRUE(Has(log, "L: Subject: Level high\n")) << log;
  EXPECT_TRUE(Has(log, "L: Tank 3\tHigh level\nL: .\nL: .end\n")) << log;
  EXPECT_TRUE(Has(log, "delivered")) << log;
  EXPECT_EQ(mail->Status, kMailSent);
  EXPECT_EQ(reason, kComOk);
  const std::string ring = Ring();
  EXPECT_TRUE(Has(ring, "EHLO Pump_Station__1")) << ring;
  EXPECT_TRUE(Has(ring, "AUTH")) << ring;
  EXPECT_FALSE(Has(ring, kSmtpPassword)) << ring;
  EXPECT_FALSE(Has(ring, "czNjcjN0LU1haWwtcHc")) << ring;  // base64 of the password
  // The traffic monitor shows the channel's bytes: the dialogue is there,
  // the credentials are not.
  EXPECT_TRUE(Has(traffic, "MAIL FROM:<station@site.test>")) << traffic;
  EXPECT_TRUE(Has(traffic, "334")) << traffic;
  EXPECT_TRUE(Has(traffic, "(L:")) << traffic;  // the channel's own data lines
  EXPECT_FALSE(Has(traffic, kSmtpPassword)) << traffic;
  EXPECT_FALSE(Has(traffic, "czNjcjN0LU1haWwtcHc")) << traffic;
}

// A wrong password ends the session: the server never sees MAIL FROM.
TEST_F(SmtpPeerTest, AiosmtpdRefusedPasswordEndsTheSession) {
  TPeerProcess peer("smtp_mailbox.py", "--user station@site.test --password other");
  if (AiosmtpdMissing(peer)) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  StationTexts().SetMailPassword(kSmtpPassword);
  MakeMail();
  Send(peer);
  const std::string log = peer.Output();
  EXPECT_TRUE(Has(log, "AUTH bad")) << log;
  EXPECT_FALSE(Has(log, "MAIL FROM")) << log;
  EXPECT_EQ(mail->Status, kMailParameters);
  EXPECT_EQ(reason, kComErrorParam);
  EXPECT_FALSE(Has(Ring(), kSmtpPassword));
}

// A refused recipient: status "Parameters", failure phase 2, reason 8.
TEST_F(SmtpPeerTest, AiosmtpdRefusedRecipient) {
  TPeerProcess peer("smtp_mailbox.py", "--refuse nobody@site.test");
  if (AiosmtpdMissing(peer)) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  MakeMail("station@site.test", "nobody@site.test");
  Send(peer);
  EXPECT_FALSE(Has(peer.Output(), "delivered")) << peer.Output();
  EXPECT_EQ(mail->Status, kMailParameters);
  EXPECT_EQ(mail->FailPhase(), kMailFailRecipientRefused);
  EXPECT_EQ(reason, kComErrorParam);
}

// The scripted server's replies and what the session makes of them.
TEST_F(SmtpPeerTest, ScriptedRepliesTable) {
  struct Case {
    const char* name;
    std::string script;
    const char* password;
    uint8_t status;
    TComResult reason;
    std::vector<std::string> seen;      // in the server's log
    std::vector<std::string> not_seen;  // never in it
  };
  const std::string ok_tail = "250 from\n250 rcpt\n354 go\n250 queued\n221 bye\n";
  const std::vector<Case> cases = {
      {"multi-line EHLO offering LOGIN and PLAIN: LOGIN is chosen",
       "220 hi\n250-mail.test\\n250-AUTH LOGIN PLAIN\\n250 SIZE 1000\n334 VXNlcm5hbWU6\n"
       "334 UGFzc3dvcmQ6\n235 ok\n" ,
       kSmtpPassword, kMailSent, kComOk,
       {"C: AUTH LOGIN\n", "C: c3RhdGlvbkBzaXRlLnRlc3Q=\n", "C: MAIL FROM:<station@site.test>\n",
        "C: QUIT\n"},
       {}},
      {"PLAIN alone", "220 hi\n250-mail.test\\n250 AUTH PLAIN\n334 \n235 ok\n", kSmtpPassword,
       kMailSent, kComOk,
       // base64 of NUL station@site.test NUL s3cr3t-Mail-pw
       {"C: AUTH PLAIN\n", "C: AHN0YXRpb25Ac2l0ZS50ZXN0AHMzY3IzdC1NYWlsLXB3\n"},
       {}},
      {"CRAM-MD5 answers the 334 challenge",
       "220 hi\n250-mail.test\\n250 AUTH CRAM-MD5\n"
       "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\n235 ok\n",
       kSmtpPassword, kMailSent, kComOk, {"C: AUTH CRAM-MD5\n", "CRAM ok"}, {}},
      {"DIGEST-MD5 answers the challenge, then the server's rspauth with an empty line",
       "220 hi\n250-mail.test\\n250 AUTH DIGEST-MD5 GSSAPI\n"
       "334 cmVhbG09InNpdGUudGVzdCIsbm9uY2U9ImFiYzEyMyIscW9wPSJhdXRoIixjaGFyc2V0PXV0Zi04LGFsZ29y"
       "aXRobT1tZDUtc2Vzcw==\n"
       "334 cnNwYXV0aD0wMTIzNDU2Nzg5YWJjZGVmMDEyMzQ1Njc4OWFiY2RlZg==\n235 ok\n",
       kSmtpPassword, kMailSent, kComOk, {"C: AUTH DIGEST-MD5\n", "DIGEST ok", "C: \nC: MAIL FROM"},
       {"DIGEST bad"}},
      {"no mail password: the AUTH line is ignored",
       "220 hi\n250-mail.test\\n250 AUTH LOGIN\n", "", kMailSent, kComOk,
       {"C: MAIL FROM:<station@site.test>\n"}, {"C: AUTH"}},
      {"AUTH=LOGIN offers nothing", "220 hi\n250-mail.test\\n250-AUTH=LOGIN\\n250 OK\n",
       kSmtpPassword, kMailSent, kComOk, {"C: MAIL FROM:"}, {"C: AUTH"}},
      {"535 to EHLO goes on with MAIL FROM", "220 hi\n535 no\n", kSmtpPassword, kMailSent, kComOk,
       {"C: MAIL FROM:"}, {}},
      {"refused log-in ends the session",
       "220 hi\n250 AUTH LOGIN\n334 VXNlcm5hbWU6\n334 UGFzc3dvcmQ6\n535 bad credentials\n221 bye\n",
       kSmtpPassword, kMailParameters, kComErrorParam, {"C: QUIT\n"}, {"C: MAIL FROM"}},
      {"AUTH mechanism refused at once",
       "220 hi\n250 AUTH LOGIN\n504 unrecognised\n221 bye\n", kSmtpPassword, kMailParameters,
       kComErrorParam, {"C: QUIT\n"}, {"C: MAIL FROM"}},
      {"greeting 421", "421 busy\n", "", kMailToSend, kComErrorParam, {}, {"C: EHLO"}},
      {"EHLO 500", "220 hi\n500 what\n221 bye\n", "", kMailParameters, kComErrorParam,
       {"C: QUIT\n"}, {"C: MAIL FROM"}},
      {"451 to RCPT TO", "220 hi\n250 ok\n250 from\n451 later\n221 bye\n", "", kMailTimeOut,
       kComErrorMedia, {"C: QUIT\n"}, {"C: DATA"}},
      {"452 to RCPT TO still sends DATA",
       "220 hi\n250 ok\n250 from\n452 too many\n354 go\n250 queued\n221 bye\n", "", kMailSent,
       kComOk, {"C: DATA\n", "L: .."}, {}},
      {"552 after the content: storage full",
       "220 hi\n250 ok\n250 from\n250 rcpt\n354 go\n552 full\n221 bye\n", "", kMailFull, kComFull,
       {"C: QUIT\n"}, {}},
      {"554 after the content", "220 hi\n250 ok\n250 from\n250 rcpt\n354 go\n554 no\n221 bye\n",
       "", kMailTimeOut, kComErrorMedia, {"C: QUIT\n"}, {}},
      {"550 to RCPT TO", "220 hi\n250 ok\n250 from\n550 unknown\n221 bye\n", "", kMailParameters,
       kComErrorParam, {"C: RCPT TO:<ops@site.test>\n", "C: QUIT\n"}, {"C: DATA"}},
      {"421 to MAIL FROM", "220 hi\n250 ok\n421 closing\n221 bye\n", "", kMailParameters,
       kComErrorParam, {"C: QUIT\n"}, {"C: RCPT"}},
      {"dot-stuffing", "220 hi\n250 ok\n" + ok_tail, "", kMailSent, kComOk,
       {"L: Tank 3\tHigh level\nL: ..\nL: ..end\n"}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = c.script;
    // Cases that reach MAIL FROM go on with the usual tail.
    if (c.status == kMailSent && !Has(script, "354")) script += ok_tail;
    const std::string path = Script("case" + std::to_string(n++), script);
    TPeerProcess peer("smtp_scripted.py",
                      "--script " + path + " --cram-password " + std::string(kSmtpPassword));
    StationTexts().SetMailPassword(c.password);
    closed = false;
    MakeMail();
    Send(peer);
    const std::string log = peer.Output();
    EXPECT_EQ(mail->Status, c.status) << log;
    EXPECT_EQ(reason, c.reason) << log;
    for (const std::string& s : c.seen) EXPECT_TRUE(Has(log, s)) << s << "\n" << log;
    for (const std::string& s : c.not_seen) EXPECT_FALSE(Has(log, s)) << s << "\n" << log;
    EXPECT_FALSE(Has(log, "CRAM bad")) << log;
    EXPECT_FALSE(Has(log, "DIGEST bad")) << log;
    EXPECT_FALSE(Has(Ring(), kSmtpPassword));
    // No credential line, whatever the mechanism, in any trace line.
    for (const char* secret : {kSmtpPassword, "czNjcjN0LU1haWwtcHc",
                               "AHN0YXRpb25Ac2l0ZS50ZXN0AHMzY3IzdC1NYWlsLXB3"}) {
      EXPECT_FALSE(Has(traffic, secret)) << secret << "\n" << traffic;
    }
    const size_t auth = traffic.find("AUTH");
    if (auth != std::string::npos) {
      // What followed AUTH up to MAIL FROM shows masked.
      const std::string after = traffic.substr(auth, traffic.find("MAIL FROM", auth) - auth);
      EXPECT_FALSE(Has(after, "c3RhdGlvbkBzaXRlLnRlc3Q")) << after;  // base64 of the user
    }
    traffic.clear();
    lan->DeleteChild(cnx);
    cnx = nullptr;
  }
}

// Silent servers, on the simulated clock: no answer after EHLO times the
// mail out (status 4, reason 13); no answer to QUIT after the mail went
// keeps it "Sent" and closes with 13.
TEST_F(SmtpPeerTest, SilentServerTimesOut) {
  struct Case {
    const char* name;
    const char* script;
    uint8_t status;
    TComResult reason;
  };
  const Case cases[] = {
      {"no answer to EHLO", "220 hi\n<silent>\n", kMailTimeOut, kComTimeOut},
      {"no greeting", "<silent>\n", kMailToSend, kComTimeOut},
      {"no answer to QUIT", "220 hi\n250 ok\n250 a\n250 b\n354 go\n250 queued\n<silent>\n",
       kMailSent, kComTimeOut},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Script("silent" + std::to_string(n++), c.script);
    TPeerProcess peer("smtp_scripted.py", "--script " + path);
    closed = false;
    MakeMail();
    tick_ms = 10;
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0; }, 20000));
    // Ten seconds a tick once the exchange has had time to reach its wait.
    cnx = AddTcp("Mail", kProtocolSMTP, kCnxModeCustomer, peer.Port(), false);
    cnx->SetHandler({&MailPeerFixture::Requester, this});
    cnx->SetBoolean(true);
    cnx->SetStatus(1);
    const std::string last = c.status == kMailSent ? "C: QUIT" : (c.reason == kComTimeOut &&
                                                                  c.status == kMailToSend)
                                                                     ? "ready"
                                                                     : "C: EHLO";
    ASSERT_TRUE(RunUntil([&] { return Has(peer.Output(), last); }, 20000)) << peer.Output();
    RunUntil([&] { return false; }, 300);
    tick_ms = 10000;
    ASSERT_TRUE(RunUntil([&] { return closed; }, 20000)) << peer.Output();
    tick_ms = 10;
    EXPECT_EQ(mail->Status, c.status) << peer.Output();
    EXPECT_EQ(reason, c.reason);
    lan->DeleteChild(cnx);
    cnx = nullptr;
    RunUntil([&] { return peer.Done(); }, 70000);
  }
}

// A sender or recipient that is not a plain address ends the session before
// a single command is sent.
TEST_F(SmtpPeerTest, BadAddressSendsNothing) {
  const std::string path = Script("badaddress", "220 hi\n250 ok\n250 a\n250 b\n");
  TPeerProcess peer("smtp_scripted.py", "--script " + path);
  MakeMail("station@site.test", "ops@site.test> NOTIFY=NEVER");
  Send(peer);
  EXPECT_FALSE(Has(peer.Output(), "C: ")) << peer.Output();
  EXPECT_EQ(mail->Status, kMailParameters);
  EXPECT_EQ(mail->FailPhase(), kMailFailRecipientRefused);
  EXPECT_EQ(reason, kComErrorParam);
}

// The mail of a queued action: asked once, sent; an action that goes away
// while its mail is on the way ends the session ("End"), the mail no
// longer touched.
TEST_F(SmtpPeerTest, TheQueuedActionsMail) {
  auto* folder = NodCast<TMailActionFolder>(
      root->AddChild(TMailActionFolder::StaticClass(), "Telegestion", true));
  ASSERT_NE(folder, nullptr);
  TMailAction action;
  action.Id = 41;
  folder->actions.push_back(&action);
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "action lost" : "action kept");
    const std::string path =
        Script(lost ? "lost" : "kept", lost ? "220 hi\n<silent>\n"
                                            : "220 hi\n250 ok\n250 a\n250 b\n354 go\n"
                                              "250 queued\n221 bye\n");
    TPeerProcess peer("smtp_scripted.py", "--script " + path);
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0; }, 20000));
    MakeMail();
    action.mail = mail.get();
    action.built = 0;
    closed = false;
    cnx = AddTcp("Mail", kProtocolSMTP, kCnxModeCustomer, peer.Port(), false);
    cnx->SetBoolean(true);
    // Only the action's own handler-less start: the record carries its id.
    TCnxRequest record = cnx->Record();
    record.ActionId = 41;
    cnx->SetHandler({&MailPeerFixture::Requester, this});
    cnx->StartWithRecord(1, record);
    if (lost) {
      ASSERT_TRUE(RunUntil([&] { return Has(peer.Output(), "C: EHLO"); }, 20000));
      folder->actions.clear();
    }
    ASSERT_TRUE(RunUntil([&] { return closed; }, 20000)) << peer.Output();
    EXPECT_EQ(action.built, 1);
    EXPECT_EQ(mail->Status, lost ? kMailToSend : kMailSent) << peer.Output();
    EXPECT_EQ(reason, lost ? kComEnd : kComOk);
    RunUntil([&] { return peer.Done(); }, 20000);
    lan->DeleteChild(cnx);
    cnx = nullptr;
  }
}

}  // namespace
}  // namespace mail_test
