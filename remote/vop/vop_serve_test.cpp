// A peer's requests served by the station: reads, writes and edits of a
// logged-in peer on loopback, with the refusals that keep it inside its
// path root, its user's rights and away from secrets.
#include <string>

#include "kernel/lib/vod.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_push_receiver.h"
#include "remote/vop/vop_test_support.h"
#include "tree/core/node.h"
#include "tree/system/memory_hard_for_tests.h"
#include "tree/system/system_node.h"
#include "tree/values/variables.h"

namespace {

using links_test::TPeer;

// Plays both ends of a VOP session on loopback: the station with a small tree, and a bare peer
// that sends request bytes and reads the replies. The fixture never calls the serving methods
// itself, so a status seen by a test has passed through parsing, rights and path lookup.
class VOPServe : public vop_test::VOPFixture {
 protected:
  void SetUp() override {
    VOPFixture::SetUp();
    system = root->AddChild(TNodSystem::StaticClass(), "System", true);
    ASSERT_NE(system, nullptr);
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    level = NodCast<TNodVarLong>(plant->AddChild(TNodVarLong::StaticClass(), "Level", true));
    ASSERT_NE(level, nullptr);
    level->SetLong(42);
    // Both flags matter to the requests: a served read goes through GetValueIfReadable and a
    // served write through SetValueIfSettable.
    level->SetFlags(uint8_t(level->RawFlags() | kNodSettable | kNodReadable));
    server = StartServer();
    ASSERT_TRUE(peer.Connect(ListenPort(server)));
    // The peer's connection is up before the station has a session to answer on it, so the tests
    // start only once that session exists.
    ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  }
  void TearDown() override {
    // A receiver registered by a test lives on that test's stack and is gone by now, so the
    // station must lose its pointer before anything else runs.
    SetVOPPushReceiver(nullptr);
    VOPFixture::TearDown();
  }
  // The low four bits of a request's first byte are its sequence number, and the reply has to
  // bring the same number back: a request numbered 4 must be answered by a reply numbered 4. The
  // next message heard is taken as the answer, so a stray one shows up as a wrong number.
  TVOPMessage Ask(const std::string& request) {
    Say(peer, request);
    TVOPMessage reply;
    EXPECT_EQ(VOPParseMessage(Hear(peer, in), reply), TVOPParse::kOk);
    EXPECT_EQ(reply.Seq, uint8_t(request[0]) & 0x0F);
    return reply;
  }
  uint8_t StatusOf(const std::string& request) {
    const TVOPMessage reply = Ask(request);
    EXPECT_EQ(reply.Kind, kVOPStatus);
    // 0xFF stands in when the reply is no Status, so that the caller's comparison fails too
    // instead of reading an unset field.
    return reply.Kind == kVOPStatus ? reply.Status : 0xFF;
  }
  // A failed ASSERT leaves this helper alone, not the test that called it; the requests after it
  // would then run as a guest and fail in turn.
  void LogIn(const std::string& login) {
    const TVOPMessage pong = Ask(VOPPing(1, "PEER", login, ""));
    ASSERT_EQ(pong.Kind, kVOPPong);
    ASSERT_EQ(pong.Status, kVOPOk);
  }
  // Falls back on the node itself rather than null, so callers can use the result in a path at
  // once. A test that relies on a declared child has to check that it got something other than the
  // node.
  static TNod* DeclaredChild(TNod* node) {
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (c->IsDeclared()) return c;
    }
    return node;
  }
  TNodUser* AddUser(const char* name, uint8_t kind, const char* password) {
    auto* user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), name, true));
    user->PropertyNode(kUserPropIdentity)->SetText(name);
    user->PropertyNode(kUserPropKind)->SetLong(kind);
    user->PropertyNode(kUserPropPSW)->SetText(password);
    // The user node's own boolean is the account's enabled state; a test disables the account
    // later by clearing it.
    user->SetBoolean(true);
    return user;
  }

  TNod* system = nullptr;
  TNod* plant = nullptr;
  TNodVarLong* level = nullptr;
  TNodConnexionTCP* server = nullptr;
  TPeer peer;
  TVOPReassembler in;
};

// The table runs in order and its rows build on each other: Made is created, renamed to Named,
// then killed under that name. Numbers 1 and 2 go to the log-in and the first read, and the rows
// use 3 to 15, which is the highest that four bits hold, so a further row would have to reuse one.
TEST_F(VOPServe, ALoggedInPeerReadsWritesAndEditsInsideItsRoot) {
  LogIn("Admin:.");
  TVODRecord value;
  MakeValueLong(value, 7);

  // ReadValue: the value back in a RepValue.
  TVOPMessage rep = Ask(VOPReadValue(2, ":Plant.Level"));
  ASSERT_EQ(rep.Kind, kVOPRepValue);
  TVODRecord got;
  TVOD stream;
  stream.SetStr(rep.Records);
  ASSERT_TRUE(stream.ReadRecord(got));
  // The value is still the 42 of SetUp, because the write of 7 comes later in the table.
  EXPECT_EQ(got.LongValue(), 42);

  struct TCase {
    const char* what;
    std::string request;
    uint8_t status;
  } cases[] = {
      {"read of a missing path", VOPReadValue(3, ":Plant.Nothing"), kVOPNotFound},
      {"value write", VOPWriteValue(4, ":Plant.Level", value), kVOPOk},
      {"the push path in other letters is a plain write", VOPWriteValue(5, "vopimport", value),
       kVOPNotFound},
      {"child made", VOPEdite(6, kVOPChildCreate, 2 /* folder */, ":Plant", "Made"), kVOPOk},
      {"rename", VOPEdite(7, kVOPRename, 0, ":Plant.Made", "Named"), kVOPOk},
      {"no command 13", VOPEdite(8, kVOPGetValue, 0, ":Plant", ""), kVOPErrTrame},
      {"Kill on the root", VOPEdite(9, kVOPKill, 0, ":", ""), kVOPNotPermiss},
      {"Kill of System", VOPEdite(10, kVOPKill, 0, system->FullPath(), ""), kVOPNotPermiss},
      {"child made under the users", VOPEdite(11, kVOPChildCreate, 10, ":User", "Eve"),
       kVOPNotPermiss},
      {"sub-tree inserted under the users", VOPWriteVOD(12, 0, ":User", ""), kVOPNotPermiss},
      {"above the root", VOPReadValue(13, ".."), kVOPNotFound},
      {"Kill of a declared property", VOPEdite(14, kVOPKill, 0, DeclaredChild(server)->FullPath(), ""),
       kVOPNotPermiss},
      {"Kill", VOPEdite(15, kVOPKill, 0, ":Plant.Named", ""), kVOPOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StatusOf(c.request), c.status);
  }
  // The 7 comes from the row that writes Plant.Level; the write to the path in small letters found
  // no node and changed nothing.
  EXPECT_EQ(level->AsLong(), 7);
  EXPECT_FALSE(system->DeletePending());
  EXPECT_FALSE(DeclaredChild(server)->DeletePending());
  // Proves that the Kill of a declared property was aimed at a real property and not at the
  // server, which the helper returns when it finds none.
  EXPECT_NE(DeclaredChild(server), server);
  EXPECT_EQ(root->FindByPath(":User.Eve"), nullptr);
  // Kill only marks the node for deletion. The pass frees it, and without it the lookup of Named
  // could still find the node.
  Pass();
  EXPECT_EQ(plant->FindByPath("Named"), nullptr);
  EXPECT_EQ(plant->FindByPath("Made"), nullptr);
}

// Paths outside the domain are answered as not found rather than not permitted, since the lookup
// from the served root yields no node. Plant itself can be reached, so its Kill gets as far as the
// rights check and is refused there as the session's own root.
TEST_F(VOPServe, ADomainConfinesEveryPathEvenAbsoluteOnes) {
  TNod* other = root->AddChild(TNodFolder::StaticClass(), "Other", true);
  other->AddChild(TNodVarLong::StaticClass(), "Secret", true)->SetLong(5);
  // The session is already open here; the served root is asked for at each request, so the new
  // domain holds for those that follow.
  server->DomainAlias()->SetTargetPath(":Plant");
  LogIn("Admin:.");
  struct TCase {
    const char* what;
    std::string request;
    uint8_t status;
  } cases[] = {
      {"absolute path outside", VOPReadValue(2, ":Other.Secret"), kVOPNotFound},
      {"climbing out", VOPReadValue(3, "..Other.Secret"), kVOPNotFound},
      {"Kill of the served root", VOPEdite(4, kVOPKill, 0, ":Plant", ""), kVOPNotPermiss},
      {"sub-tree of the root", VOPReadVOD(5, 0, ":"), kVOPNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StatusOf(c.request), c.status);
  }
  // A relative path starts at the served root, so this finds Plant.Level and shows that the
  // refusals above do not come from a session that serves nothing.
  EXPECT_EQ(Ask(VOPReadValue(6, ".Level")).Kind, kVOPRepValue);
}

TEST_F(VOPServe, ReadVODCarriesTheSubTreeButNoPassword) {
  AddUser("Bob", kUserLevelUser, "swordfish");
  LogIn("Admin:.");
  TVOPMessage rep = Ask(VOPReadVOD(2, kVOPFullRecords, ":User"));
  ASSERT_EQ(rep.Kind, kVOPRepVOD);
  EXPECT_EQ(rep.Flags, kVOPFullRecords);
  TVOD stream;
  stream.SetStr(rep.Records);
  TVODRecord rec;
  int records = 0;
  bool bob_listed = false;
  while (stream.ReadRecord(rec)) {
    ++records;
    if (rec.Name() == "Bob") bob_listed = true;
  }
  EXPECT_TRUE(bob_listed);
  EXPECT_GT(records, 10);
  // The raw bytes of the reply are searched, not the decoded values, so a password left in any
  // record would be found, in clear or as a hash.
  for (const char* part : {"swordfish", "$pbkdf2"})
    EXPECT_EQ(rep.Records.find(part), std::string::npos) << part;
  // Children only: the node and its direct children.
  rep = Ask(VOPReadVOD(3, kVOPChildrenOnly, ":Plant"));
  ASSERT_EQ(rep.Kind, kVOPRepVOD);
  stream.SetStr(rep.Records);
  records = 0;
  while (stream.ReadRecord(rec)) ++records;
  // Two records: Plant itself, which heads the stream even with this flag, and Level.
  EXPECT_EQ(records, 2);
  // Asked for directly, a secret is refused even to the administrator, whereas in a sub-tree it
  // keeps its record with an empty value.
  EXPECT_EQ(StatusOf(VOPReadValue(4, ":User.Bob.PSW")), kVOPNotPermiss);
}

TEST_F(VOPServe, ASubTreeThatWouldPassTheLimitIsRefused) {
  for (int i = 0; i < 20; ++i) plant->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true);
  TVOD all;
  ASSERT_TRUE(VOPSubTreeRecords(*plant, kVOPFullRecords, 1u << 20, all));
  TVOD cut;
  // One byte less than the whole stream needs: if that is N bytes, the record that brings the
  // count to N is the first to pass N - 1, so the refusal comes at the last record.
  EXPECT_FALSE(VOPSubTreeRecords(*plant, kVOPFullRecords, all.Count() - 1, cut));
  TVOD children;
  ASSERT_TRUE(VOPSubTreeRecords(*root, kVOPChildrenOnly, 1u << 20, children));
  TVODRecord rec;
  int records = 0;
  while (children.ReadRecord(rec)) ++records;
  // The extra one is the record of the root, which precedes those of its children.
  EXPECT_EQ(records, 1 + root->CountChildren());
}

// The name Code is secret under a user but not under Plant, while GSMPin and MailPassword are
// secret under Plant as well.
TEST_F(VOPServe, SecretsAreKnownByKindAndName) {
  TNodUser* bob = AddUser("Bob", kUserLevelUser, "pw");
  TNod* other_code = plant->AddChild(TNodVarString::StaticClass(), "Code", true);
  struct TCase {
    const char* what;
    TNod* node;
    bool secret;
  } cases[] = {
      {"a user's password", bob->PropertyNode(kUserPropPSW), true},
      {"a user's terminal code", bob->PropertyNode(kUserPropCode), true},
      {"a variable named Code elsewhere", other_code, false},
      {"a GSM PIN", plant->AddChild(TNodVarString::StaticClass(), "GSMPin", true), true},
      {"a mail password", plant->AddChild(TNodVarString::StaticClass(), "MailPassword", true), true},
      {"a value", level, false},
      {"a user", bob, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.node, nullptr);
    EXPECT_EQ(VOPIsSecretNode(*c.node), c.secret);
  }
}

TEST_F(VOPServe, APeerActsWithItsUsersLevelAsItStandsNow) {
  TNodUser* inst = AddUser("Inst", kUserLevelInstaller, "pw");
  // The edit level now stands above the installer's, so the first write is refused by the node's
  // own setting, not by the log-in.
  level->SetEditLevel(kUserLevelAdministrator);
  LogIn("Inst:pw");
  TVODRecord value;
  MakeValueLong(value, 9);
  EXPECT_EQ(StatusOf(VOPWriteValue(2, ":Plant.Level", value)), kVOPNotPermiss);
  level->SetEditLevel(0);
  EXPECT_EQ(StatusOf(VOPWriteValue(3, ":Plant.Level", value)), kVOPOk);
  // Disabled after the log-in: a guest from then on.
  inst->SetBoolean(false);
  // No new log-in takes place: the station looks the user up again at each request, finds the
  // account disabled and gives it no level.
  EXPECT_EQ(StatusOf(VOPWriteValue(4, ":Plant.Level", value)), kVOPNotPermiss);
  EXPECT_EQ(level->AsLong(), 9);
}

using vop_test::TakeLoggedIn;

TEST_F(VOPServe, APushIsTakenOnlyByTheImportFromALoggedInSession) {
  TBuffer text;
  text.SetStr("B\t\t2C\t3600\tFalse\t\r");
  TVODRecord blob;
  MakeValueBLOB(blob, &text);
  // No import: refused, logged in or not.
  EXPECT_EQ(StatusOf(VOPWriteValue(1, "VOPImport", blob)), kVOPNotPermiss);
  TakeLoggedIn receiver;
  SetVOPPushReceiver(&receiver);
  // This Ping names the peer but carries no log-in, so the session stays a guest and the next push
  // is refused by the receiver.
  const TVOPMessage pong = Ask(VOPPing(2, "PEER", "", ""));
  ASSERT_EQ(pong.Kind, kVOPPong);
  EXPECT_EQ(StatusOf(VOPWriteValue(3, "VOPImport", blob)), kVOPNotPermiss);
  LogIn("Admin:.");
  EXPECT_EQ(StatusOf(VOPWriteValue(4, "VOPImport", blob)), kVOPOk);
  // Two calls, since the guest's push reaches the receiver too and is refused there. The push sent
  // before the receiver was registered is not among them.
  EXPECT_EQ(receiver.calls, 2);
  EXPECT_EQ(receiver.text, "B\t\t2C\t3600\tFalse\t\r");
  EXPECT_EQ(receiver.peer, "PEER");
}

// The bound on a received message is the station's setting VOPMessageMax:
// a message past it is dropped unanswered and the session serves the next.
class VOPServeBounded : public VOPServe {
 protected:
  // The setting has to be in place before the base SetUp starts the server and its session; set
  // afterwards, it could miss them.
  void SetUp() override {
    hard = THard::Create<TMemoryHard>();
    hard->IniWriteInt(kVOPSettingsSection, kVOPMessageMaxKey, 70000);
    VOPServe::SetUp();
  }
  void TearDown() override {
    VOPServe::TearDown();
    hard.reset();
  }
  THardPtr<TMemoryHard> hard;
};

TEST_F(VOPServeBounded, AMessagePastTheSettingIsDroppedAndTheNextServed) {
  LogIn("Admin:.");
  EXPECT_EQ(dynamic_cast<TMessagerieVOP*>(Answering(server)->Instance())->MessageMax(), 70000u);
  TBuffer bytes;
  TVODRecord blob;
  // Below the bound: served.
  bytes.SetStr(std::string(60000, 'x'));
  MakeValueBLOB(blob, &bytes);
  // Only the size matters here: the long variable accepts the write of a blob, and Ok shows that
  // the message got through.
  EXPECT_EQ(StatusOf(VOPWriteValue(2, ":Plant.Level", blob)), kVOPOk);
  // Past it: no answer; the read after it is the next thing the peer hears.
  bytes.SetStr(std::string(80000, 'x'));
  MakeValueBLOB(blob, &bytes);
  // Say and not Ask, because no reply will come to wait for.
  Say(peer, VOPWriteValue(3, ":Plant.Level", blob));
  const TVOPMessage rep = Ask(VOPReadValue(4, ":Plant.Level"));
  EXPECT_EQ(rep.Kind, kVOPRepValue);
  // Had message 3 been answered, its reply would have been heard first and carried the number 3.
  EXPECT_EQ(rep.Seq, 4);
}

// A value too small is raised to the least and one too large is cut to the most, but a negative
// one counts as no setting and gives the default.
TEST(VOPMessageMaxSetting, TheSettingIsKeptWithinItsBounds) {
  EXPECT_EQ(ReadVOPMessageMax(), kVOPMessageMaxDefault);  // no hardware object
  auto hard = THard::Create<TMemoryHard>();
  const struct {
    const char* ini;
    uint32_t max;
  } cases[] = {
      {"", kVOPMessageMaxDefault},
      {"COM.VOPMessageMax=1000000\r", 1000000},
      {"COM.VOPMessageMax=10\r", kVOPMessageMaxLeast},
      {"COM.VOPMessageMax=2000000000\r", kVOPMessageMaxMost},
      {"COM.VOPMessageMax=-1\r", kVOPMessageMaxDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    hard->SetIniText(c.ini);
    EXPECT_EQ(ReadVOPMessageMax(), c.max);
  }
}

}  // namespace
