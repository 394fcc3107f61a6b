// The mail agent against aiosmtpd on loopback, the whole road inside one
// tree on the real event loop: a journal event of a user's groups, the
// agent's action, the SMTP connection started for it, the session taking
// the action's mail, the server's answer. A mail with the right password
// is delivered with the user's event and its journal file, and the cursors
// move; a refused
// password ends the session before MAIL FROM and the action fails with 8
// ("Parameters"), reported to the user's entry; a refused recipient fails
// with 8 and the address.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/mail/mail_action.h"
#include "alarms/mail/mail_agent.h"
#include "alarms/mail/mail_peer_test_support.h"

namespace mail_test {
namespace {

using namespace alarm_test;

constexpr const char* kPassword = "Agent-Pw-4242";

class MailAgentPeerTest : public MailPeerFixture {
 protected:
  void SetUp() override {
    RegisterAlarmTestClasses();
    RegisterMailAgents();
    SetJrnlLinks(&links);
    MailPeerFixture::SetUp();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(TeleActionFolder(), folder);
    // The journal's first run.
    ASSERT_TRUE(RunUntil([&] { return jrnl->Loaded(); }, 15000));
    StationTexts().SetMail("station@site.test");
    StationTexts().SetMailPassword(kPassword);
  }
  void TearDown() override {
    StationTexts().SetMail("");
    MailPeerFixture::TearDown();
    SetJrnlLinks(nullptr);
  }

  // The mail agent on an SMTP connection to the peer, and Bob bound to it
  // with the recipient as his entry's parameter.
  void Prepare(TPeerProcess& peer, std::string_view recipient) {
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    cnx = AddTcp("Mail", kProtocolSMTP, kCnxModeCustomer, peer.Port(), false);
    cnx->SetBoolean(true);
    agent =
        NodCast<TNodAgentTeleAlarmMail>(folder->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
    ASSERT_NE(agent, nullptr);
    agent->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    agent->SetBoolean(true);
    bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
    bob->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    TAlarmTestTree::Bind(bob, agent);
    TVODRecord mode;
    MakeValueSmall(mode, 2);
    bob->SetProperty(kUserPropDiffType, mode);
    bob->SelectDiffArg();
    bob->DiffArg(1)->PropertyNode(2)->SetText(recipient);
  }
  // The event, with a journal file when a name is given.
  int32_t AddEvent(std::string_view status, std::string_view file = {},
                   std::string_view content = {}) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    if (!file.empty()) {
      TBuffer bytes;
      bytes.AppendStr(content);
      EXPECT_TRUE(jrnl->AttachFile(jrnl->LastId(), file, bytes));
    }
    RunUntil([&] { return false; }, 50);  // the journal takes it on its next run
    return jrnl->LastId();
  }
  TATActionTeleAlarmMail* Action() const {
    return dynamic_cast<TATActionTeleAlarmMail*>(folder->FindAction(agent, bob));
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* source = nullptr;
  TNodAgentTeleAlarmMail* agent = nullptr;
  TNodUser* bob = nullptr;
};

TEST_F(MailAgentPeerTest, AnEventReachesTheMailboxAndTheCursorsMove) {
  TPeerProcess peer("smtp_mailbox.py", std::string("--user station@site.test --password ") +
                                           kPassword);
  Prepare(peer, "ops@site.test");
  if (Has(peer.Output(), "missing aiosmtpd")) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  const int32_t id = AddEvent("Tank 3 high", "level.txt", "level 97 %\n");
  ASSERT_TRUE(RunUntil([&] { return Action() != nullptr && Action()->State() == kActionConfirmed; },
                       20000))
      << peer.Output();
  EXPECT_EQ(bob->LastEventIdTx(), id);
  RunUntil([&] { return peer.Done(); }, 10000);
  const std::string log = peer.Output();
  EXPECT_TRUE(Has(log, "AUTH ok station@site.test")) << log;
  EXPECT_TRUE(Has(log, "RCPT TO <ops@site.test>")) << log;
  EXPECT_TRUE(Has(log, "\tTank 3 high\t")) << log;
  // The event's journal file, base64 in its own part.
  EXPECT_TRUE(Has(log, "L: Content-Disposition: attachment; filename=level.txt\n")) << log;
  EXPECT_TRUE(Has(log, "L: bGV2ZWwgOTcgJQo=\n")) << log;
  EXPECT_TRUE(Has(log, "delivered")) << log;
  EXPECT_FALSE(Has(traffic, kPassword)) << traffic;
}

TEST_F(MailAgentPeerTest, ARefusedPasswordEndsTheSessionAndTheActionFailsWithEight) {
  TPeerProcess peer("smtp_mailbox.py", "--user station@site.test --password other-pw");
  Prepare(peer, "ops@site.test");
  if (Has(peer.Output(), "missing aiosmtpd")) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  AddEvent("Tank 3 high");
  ASSERT_TRUE(RunUntil([&] { return bob->DiffArg(1)->ResultState() == uint8_t(kComErrorParam); },
                       20000))
      << peer.Output();
  TATActionTeleAlarmMail* action = Action();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Detail(), "Parameters");
  EXPECT_EQ(action->Mark(kMarkLog), kMarkFailed);
  EXPECT_EQ(bob->LastEventIdTx(), 0);  // the event stays pending
  RunUntil([&] { return peer.Done(); }, 10000);
  const std::string log = peer.Output();
  EXPECT_TRUE(Has(log, "AUTH bad")) << log;
  EXPECT_FALSE(Has(log, "MAIL FROM")) << log;
  EXPECT_FALSE(Has(log, "delivered")) << log;
}

TEST_F(MailAgentPeerTest, ARefusedRecipientFailsWithEightAndTheAddress) {
  TPeerProcess peer("smtp_mailbox.py", std::string("--user station@site.test --password ") +
                                           kPassword + " --refuse nobody@site.test");
  Prepare(peer, "nobody@site.test");
  if (Has(peer.Output(), "missing aiosmtpd")) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  AddEvent("Tank 3 high");
  ASSERT_TRUE(RunUntil([&] { return bob->DiffArg(1)->ResultState() == uint8_t(kComErrorParam); },
                       20000))
      << peer.Output();
  EXPECT_EQ(Action()->Detail(), "MAIL TO:\"nobody@site.test\"");
  EXPECT_NE(Action()->StatusText().find("(MAIL TO:\"nobody@site.test\")"), std::string::npos)
      << Action()->StatusText();
}

}  // namespace
}  // namespace mail_test
