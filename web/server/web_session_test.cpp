/*
 * Exercises the life of a web session from random id to sweep, kill or teardown of the node tree.
 * Tests open sessions directly on the fixture's folder or through a page's SetSessionUser, then
 * play later requests with fresh page buffers that share nothing but the session id. The request
 * tests follow the dispatcher's order, binding before syncing flags or touching, because those
 * steps look the session up from the page. The folder owns the sessions, so a TSessionItem pointer
 * is dead once its session ends; tests that go on after an end look the id up again.
 */
#include "web/server/web_session.h"

#include <gtest/gtest.h>

#include <set>

#include "kernel/lib/number_text.h"
#include "web/server/session_key.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_text.h"

using session_test::kAddrA;
using session_test::SessionFixture;

namespace {

// Adds nothing to the shared fixture; it exists to give these tests their own suite name.
class Sessions : public SessionFixture {};

// Draws 2000 sessions so that the statistical check on the ids is reliable, then kills one and
// finally the rest, comparing the folder's count with the owner's at each stage.
TEST_F(Sessions, IdsAreRandomUniqueThirtyOneBitAndFoundByHash) {
  std::set<uint32_t> ids;
  uint32_t high_bit_30 = 0;
  for (int i = 0; i < 2000; ++i) {
    TSessionItem* s = folder->CreateSession(Admin());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->Id(), 0u);
    // A clear bit 31 keeps the id positive as an int32_t, which the conversion to decimal text
    // relies on. The largest id, 2147483647, still fits the ten digits of the prefix.
    EXPECT_EQ(s->Id() & 0x80000000u, 0u);
    // Collects bit 30 over the whole run. Half of all 31-bit values have it, so 2000 random ids
    // without it would be a 1 in 2^2000 event.
    high_bit_30 |= s->Id() & 0x40000000u;
    EXPECT_TRUE(ids.insert(s->Id()).second);
    EXPECT_EQ(s->Token().size(), 32u);
  }
  // Random ids reach the top bit; address- or clock-made ones would not vary so.
  EXPECT_NE(high_bit_30, 0u);
  EXPECT_EQ(folder->SessionCount(), 2000u);
  TVODRecord rec;
  ASSERT_TRUE(folder->GetValue(rec));
  // The folder's node value is its live session count, so it must agree with SessionCount.
  EXPECT_EQ(ValueAsLong(rec), 2000);
  const uint32_t some = *ids.begin();
  ASSERT_NE(FindSessionEntry(some), nullptr);
  EXPECT_EQ(FindSessionEntry(some)->Id(), some);
  EXPECT_EQ(FindSessionEntry(0), nullptr);
  EXPECT_TRUE(folder->KillSession(some));
  // The first kill removed the id, so a repeated one finds nothing and returns false.
  EXPECT_FALSE(folder->KillSession(some));
  EXPECT_EQ(FindSessionEntry(some), nullptr);
  EXPECT_EQ(Admin()->SessionCount(), 1999);
  // No session has id 0, so sparing 0 spares none and this ends them all.
  folder->KillAllBut(0);
  EXPECT_EQ(folder->SessionCount(), 0u);
  EXPECT_EQ(Admin()->SessionCount(), 0);
}

TEST_F(Sessions, PrefixIsTenDigits) {
  TSessionItem* s = folder->CreateSession(Admin());
  const std::string prefix = SessionPrefixOf(s->Id());
  // Five characters of "/VSID" plus ten digits, zero-padded, which lets the prefix be cut off at a
  // fixed length.
  ASSERT_EQ(prefix.size(), 15u);
  EXPECT_EQ(prefix.substr(0, 5), "/VSID");
  std::string path = prefix + "/a/b";
  uint32_t id = 0;
  EXPECT_TRUE(StripSessionPrefix(path, &id));
  EXPECT_EQ(id, s->Id());
  EXPECT_EQ(path, "/a/b");
}

// Each block presents the session in another form and checks two results: the id returned, and
// what is left of the path or query for the page to see.
TEST_F(Sessions, SessionOfRequestForms) {
  TSessionItem* s = folder->CreateSession(Admin());
  {
    // Ten zeros give id 0, which means no session, so the text does not count as a prefix and the
    // path stays whole. An unknown but non-zero id, as in the last block, is stripped.
    auto page = Request("/VSID0000000000/a/b");
    EXPECT_EQ(SessionOfRequest(*page), 0u);
    EXPECT_EQ(page->RequestPath, "/VSID0000000000/a/b");
  }
  const std::string key = SessionCookieName(s->Id()) + "=" + s->Key();
  {
    auto page = Request(SessionPrefixOf(s->Id()) + "/a/b");
    page->CookieHeader = key;
    EXPECT_EQ(SessionOfRequest(*page), s->Id());
    EXPECT_EQ(page->RequestPath, "/a/b");
  }
  {
    // The id alone opens nothing; the prefix still goes.
    auto page = Request(SessionPrefixOf(s->Id()) + "/a/b");
    EXPECT_EQ(SessionOfRequest(*page), 0u);
    EXPECT_EQ(page->RequestPath, "/a/b");
  }
  {
    // The API form carries the id in the query instead of the path, with the same ten-digit
    // padding, and still needs the key cookie.
    auto page = Request("/brix/ria/Grph/x", "vsid=VSID" + IntToTextPadded(int32_t(s->Id()), 10));
    page->CookieHeader = key;
    EXPECT_EQ(SessionOfRequest(*page), s->Id());
  }
  {
    // VLOG logs in and never stays in the query (it holds a password); the
    // answer gives the browser the new session's key.
    auto page = Request("/system", "A=1&VLOG=Admin:.&B=2");
    const uint32_t id = SessionOfRequest(*page);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(FindSessionEntry(id)->Owner(), Admin());
    EXPECT_EQ(page->QueryText, "A=1&B=2&");
    ASSERT_EQ(page->SetCookies.size(), 1u);
    // rfind with position 0 tests for a leading match. The ";" in the expected text proves that
    // the cookie value ends right after the key.
    EXPECT_EQ(page->SetCookies[0].rfind(SessionCookieName(id) + "=" + FindSessionEntry(id)->Key() +
                                            ";", 0), 0u);
  }
  {
    // A failed log-in must remove the parameter too, or the password would stay in the query.
    auto page = Request("/system", "VLOG=Admin:wrong");
    EXPECT_EQ(SessionOfRequest(*page), 0u);
    EXPECT_EQ(page->QueryText, "");
  }
  {
    // A well-formed id that no live session has: the prefix still goes, and
    // the request names no session.
    auto page = Request("/VSID0123456789/a/b", {}, kHttpGet, session_test::kAddrB);
    EXPECT_EQ(SessionOfRequest(*page), 0u);
    EXPECT_EQ(page->RequestPath, "/a/b");
  }
}

// One browser's requests over time: (seconds later, kind). Kinds: 'a' a
// user's page request, 'p' the keep-alive ping, 'r' a self-refreshing page.
struct IdleCase {
  // Also selects the code path: the polling case is recognised by this exact text, and its first
  // letter goes into the user name.
  const char* what;
  // Idle limit in minutes, so 30 means 1800 seconds without activity; 0 switches the ending off.
  int16_t session_tl;
  std::vector<std::pair<int32_t, char>> requests;
  int32_t alive_until;  // seconds after log-in the session is still there
  int32_t gone_by;      // and by when it is gone (0: never)
};

TEST_F(Sessions, IdleLimitsEndSessionsOnTheSweep) {
  // Silence ends a session after 930 seconds, and the sweep runs once a minute: the silent browser
  // is alive at 900 and gone by 990, which is 930 plus 60. In the last case the gaps of 800 stay
  // below 930, while their sum of 2400 exceeds 1800, so the session survives only if actions
  // restart the idle limit.
  const IdleCase cases[] = {
      // Pings and refreshes keep the browser "there" but are no action.
      {"polling without action", 30, {}, 0, 0},
      {"silent browser", 30, {}, 900, 990},
      {"never ends", 0, {}, 5000, 0},
      {"actions keep it", 30, {{800, 'a'}, {800, 'a'}, {800, 'a'}}, 3000, 0},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Number and first letter keep the names distinct within the one tree: u30p, u30s, u0n and
    // u30a.
    TNodUser* user = NewUser("u" + std::to_string(c.session_tl) + c.what[0], kUserLevelUser, "pw");
    ASSERT_NE(user, nullptr);
    user->SetChildLong(kUserPropSessionTL, c.session_tl);
    auto login = Request("/");
    ASSERT_TRUE(login->SetSessionUser(user));
    const uint32_t id = login->SessionId;
    // Stands for the log-in request itself. Touching takes the time limit from the user's
    // SessionTL, which is why that was set before.
    TouchRequestSession(*login, kHttpPost);
    int32_t elapsed = 0;
    // Plays one later request of the browser on a fresh page. A failed ASSERT in here leaves just
    // the lambda, not the test.
    auto request = [&](char kind) {
      auto page = Request("/a");
      ASSERT_TRUE(page->AttachSession(id));
      EXPECT_FALSE(page->SessionActive);  // binding alone is no activity
      if (kind == 'p') page->MarkAutomatic();
      if (kind == 'r') page->RefreshSecs = 10;
      TouchRequestSession(*page, kHttpGet);
    };
    if (std::string(c.what) == "polling without action") {
      // A ping every 50 s: alive for the 30 min limit, gone a sweep later.
      while (elapsed < 1800 - 60) {
        RunFor(50);
        elapsed += 50;
        // Elapsed time grows in steps of 50, so pings (50, 150) and refreshes (100, 200)
        // alternate. The loop ends at 1750, just short of the limit of 1800.
        request(elapsed % 100 ? 'p' : 'r');
      }
      EXPECT_NE(FindSessionEntry(id), nullptr);
      while (elapsed < 1800 + 120) {
        RunFor(50);
        elapsed += 50;
        // The session may end at any step of this loop, and attaching to an ended one would fail
        // the assertion in the lambda.
        if (FindSessionEntry(id)) request('p');
      }
      EXPECT_EQ(FindSessionEntry(id), nullptr);
      continue;
    }
    for (auto [later, kind] : c.requests) {
      RunFor(later);
      elapsed += later;
      request(kind);
    }
    // Runs the remaining time without requests: for the last case 3000 - 2400 = 600 seconds. The
    // request times must therefore not add up to more than alive_until.
    RunFor(c.alive_until - elapsed);
    EXPECT_NE(FindSessionEntry(id), nullptr);
    if (c.gone_by) {
      RunFor(c.gone_by - c.alive_until);
      EXPECT_EQ(FindSessionEntry(id), nullptr);
    }
    folder->KillAllBut(0);
  }
}

TEST_F(Sessions, ActivityOfARequest) {
  struct Case {
    const char* what;
    uint8_t method;
    bool automatic;
    uint16_t refresh;
    bool marked;
    bool activity;
  };
  // An explicit mark outranks the automatic flag, as the last row shows; without a mark, the
  // method, the automatic flag and the refresh time decide.
  const Case cases[] = {
      {"page request", kHttpGet, false, 0, false, true},
      {"posted form", kHttpPost, false, 0, false, true},
      {"keep-alive ping", kHttpGet, true, 0, false, false},
      {"self-refreshing page", kHttpGet, false, 10, false, false},
      {"head", kHttpHead, false, 0, false, false},
      {"options", kHttpOptions, false, 0, false, false},
      {"synoptic refresh with a click", kHttpGet, true, 0, true, true},
  };
  TSessionItem* s = folder->CreateSession(Admin());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Moves the clock so that a new LastActivity differs from the old one. The step must stay
    // below the 930 seconds of silence, or the sweep would end the session between cases.
    RunFor(100);
    auto page = Request("/a", {}, c.method);
    ASSERT_TRUE(page->AttachSession(s->Id()));
    if (c.automatic) page->MarkAutomatic();
    page->RefreshSecs = c.refresh;
    if (c.marked) page->MarkActivity();
    const int32_t before = s->LastActivity();
    TouchRequestSession(*page, c.method);
    EXPECT_EQ(s->LastRequest(), LocalNow());
    EXPECT_EQ(s->LastActivity() != before, c.activity);
    EXPECT_EQ(s->RemoteAddress, "10.0.0.1");
  }
}

TEST_F(Sessions, AttachRefusesTheSystemAccountAndUnknownIds) {
  TNodUser* system = users->SystemUser();
  if (system == nullptr) {
    // The system account is disabled by default; it still owns nothing.
    system = NodCast<TNodUser>(users->ChildByName("System"));
  }
  ASSERT_NE(system, nullptr);
  TSessionItem* s = folder->CreateSession(system);
  // Copied because the refused attach destroys the session, after which s must not be used.
  const uint32_t id = s->Id();
  auto page = Request("/a");
  // Set beforehand to show that a refused attach also clears display flags left on the page.
  page->TScreen = true;
  EXPECT_FALSE(page->AttachSession(id));
  EXPECT_EQ(FindSessionEntry(id), nullptr);  // ended
  EXPECT_EQ(page->SessionId, 0u);
  EXPECT_EQ(page->User, nullptr);
  EXPECT_FALSE(page->TScreen);

  EXPECT_FALSE(page->AttachSession(12345));
  TSessionItem* a = folder->CreateSession(Admin());
  EXPECT_TRUE(page->AttachSession(a->Id()));
  EXPECT_EQ(page->User, Admin());
  EXPECT_EQ(page->UserLevel, kUserLevelAdministrator);
  EXPECT_TRUE(page->UserExpert);
  EXPECT_EQ(page->SessionCreatedAt(), a->Created());
}

TEST_F(Sessions, VariablesReuseFreedRecords) {
  TSessionItem* s = folder->CreateSession(Admin());
  EXPECT_TRUE(s->SetVar("One", "1"));
  EXPECT_TRUE(s->SetVar("Two", "2\r\n"));
  EXPECT_TRUE(s->SetVar("Three", "3"));
  EXPECT_EQ(s->VarRecordCount(), 3u);
  EXPECT_TRUE(s->DeleteVar("ONE"));
  EXPECT_FALSE(s->DeleteVar("one"));
  EXPECT_TRUE(s->SetVar("Four", "4"));
  EXPECT_EQ(s->VarRecordCount(), 3u);  // the freed record took it
  TBuffer text;
  s->WriteVarsText(text);
  // Records are written in store order, not in order of setting: "Four" comes first because it
  // took the record freed by "One". CR and LF each become one "_".
  EXPECT_EQ(text.View(), "Four=4\rTwo=2__\rThree=3\r");
  // Names are cut to 19 characters and found without case; values to 255.
  EXPECT_TRUE(s->SetVar(std::string(30, 'n'), std::string(300, 'v')));
  std::string v;
  EXPECT_TRUE(s->GetVar(std::string(19, 'N'), "d", 255, v));
  EXPECT_EQ(v, std::string(255, 'v'));
  // For a missing name the result is false and the default is cut to the given maximum, here 3
  // characters.
  EXPECT_FALSE(s->GetVar("none", "dflt", 3, v));
  EXPECT_EQ(v, "dfl");
  // An empty name clears the whole store, as the record count of 0 below shows, yet the call
  // returns false.
  EXPECT_FALSE(s->DeleteVar(""));
  EXPECT_EQ(s->VarRecordCount(), 0u);
}

TEST_F(Sessions, PageBufferVariablesGoToTheRequestsSession) {
  auto page = Request("/a");
  // No session is bound yet, so setting fails and reading gives the caller's default.
  EXPECT_FALSE(page->SetSessVar("X", "1"));
  EXPECT_EQ(page->GetSessVarInt("X", 7), 7);
  ASSERT_TRUE(page->SetSessionUser(Admin()));
  EXPECT_TRUE(page->SetSessVarInt("GP_1", 42));
  EXPECT_TRUE(page->SetSessVarBool("Flag", true));
  EXPECT_TRUE(page->SetSessVarStr("Txt", "a b"));
  EXPECT_TRUE(page->SetSessVarNod("Node", users));
  auto next = Request("/b");
  ASSERT_TRUE(next->AttachSession(page->SessionId));
  next->PageNode = root.get();
  EXPECT_EQ(next->GetSessVarInt("gp_1", 0), 42);
  EXPECT_TRUE(next->GetSessVarBool("Flag", false));
  EXPECT_EQ(next->GetSessVarStr("Txt", ""), "a b");
  EXPECT_EQ(next->GetSessVarNod("Node", nullptr, TNodFolderUser::StaticClass()), users);
  // The stored node is a user folder, not a TNodUser, so the class filter rejects it and the
  // default comes back.
  EXPECT_EQ(next->GetSessVarNod("Node", nullptr, TNodUser::StaticClass()), nullptr);
  // Storing a null node removes the variable and reports false.
  EXPECT_TRUE(next->SetSessVarNod("Node", nullptr) == false && !next->HasSessVar("Node"));
  EXPECT_TRUE(next->DeleteSessVar("Txt"));
  EXPECT_EQ(next->GetSessVarStr("Txt", "gone"), "gone");
}

TEST_F(Sessions, UsersFollowTheirSessions) {
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "b0b");
  // Turns on the connection log, without which the ended sessions would leave no recording to find
  // below.
  bob->SetChildLong(kUserPropLogRecord, 1);
  folder->CreateSession(bob);
  folder->CreateSession(bob);
  TSessionItem* admin = folder->CreateSession(Admin());
  EXPECT_EQ(bob->SessionCount(), 2);
  folder->KillUserSessions(bob);
  EXPECT_EQ(bob->SessionCount(), 0);
  EXPECT_EQ(folder->SessionCount(), 1u);
  // The connection log of the ended sessions is in today's recording.
  TNod* rec = nullptr;
  for (TNod* c = folder->FirstChild(); c; c = c->NextSibling())
    if (c->GetName().Str().rfind("SR", 0) == 0) rec = c;
  ASSERT_NE(rec, nullptr);
  folder->DeleteRecordings();
  EXPECT_EQ(folder->FirstChild(), nullptr);
  // A user that goes away takes its sessions with it.
  folder->CreateSession(bob);
  // Bob's pointer is dead from here on; the remaining checks use the administrator's session.
  TNod::Free(bob);
  EXPECT_EQ(folder->SessionCount(), 1u);
  EXPECT_EQ(FindSessionEntry(admin->Id()), admin);
}

TEST_F(Sessions, PostedBodiesNeedTheSessionsToken) {
  auto page = Request("/a", {}, kHttpPost);
  ASSERT_TRUE(page->SetSessionUser(Admin()));
  const std::string token = page->SessionToken();
  ASSERT_EQ(token.size(), 32u);
  struct Case {
    std::string body;
    bool kept;
  };
  // A multipart part up to its value: the header naming the field, then the blank line. The cases
  // append the token and the closing boundary.
  const std::string part = "--xyz\r\nContent-Disposition: form-data; name=\"VTOK\"\r\n\r\n";
  // The token must match in full length: 31 of its characters fail, and so does the whole token
  // with one more character behind it.
  const Case cases[] = {
      {"A=1&VTOK=" + token + "&BP_12=", true},         {"A=1&BP_12=", false},
      {"VTOK=" + token.substr(0, 31) + "&A=1", false}, {"VTOK=" + token + "0&A=1", false},
      {part + token + "\r\n--xyz--\r\n", true},        {part + "bad\r\n--xyz--\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The qualified call empties just the posted bytes. The page must keep its session, since the
    // next body is checked against the same token.
    page->TBuffer::Clear();
    page->AppendStr(c.body);
    page->PostValid = true;
    EXPECT_EQ(page->GuardPostedValues(), c.kept);
    EXPECT_EQ(page->Count() > 0, c.kept);
  }
  // Without session there is nothing to protect and nothing to check with.
  auto anonymous = Request("/a", {}, kHttpPost);
  anonymous->AppendStr("A=1");
  EXPECT_TRUE(anonymous->GuardPostedValues());
  EXPECT_EQ(anonymous->SessionToken(), "");
}

TEST_F(Sessions, DisplayFlagsKeptInTheSession) {
  auto first = Request("/a", "TScreen=1");
  ASSERT_TRUE(first->SetSessionUser(Admin()));
  first->SmallScreen = true;
  SyncSessionDisplayFlags(*first);
  EXPECT_TRUE(first->TScreen);
  // This request names neither screen flag, so both must come from the session, while NoMenu is
  // read from its own query.
  auto next = Request("/b", "NoMenu=true");
  ASSERT_TRUE(next->AttachSession(first->SessionId));
  SyncSessionDisplayFlags(*next);
  EXPECT_TRUE(next->SmallScreen);
  EXPECT_TRUE(next->TScreen);
  EXPECT_TRUE(next->NoMenu);
  auto anonymous = Request("/b", "SScreen=1");
  SyncSessionDisplayFlags(*anonymous);
  EXPECT_TRUE(anonymous->SScreen);
  EXPECT_FALSE(anonymous->TScreen);
}

TEST_F(Sessions, StoppingTheFolderEndsEverySession) {
  // Connection logs are stored while the tree goes away.
  Admin()->SetChildLong(kUserPropLogRecord, 1);
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "b0b");
  bob->SetChildLong(kUserPropLogRecord, 1);
  folder->CreateSession(Admin());
  folder->CreateSession(bob);
  root->ApplyAction(kActStop);
  EXPECT_EQ(folder->SessionCount(), 0u);
  EXPECT_EQ(bob->SessionCount(), 0);
  // Leaves a live session for the destruction below, so that teardown is tested with a session
  // still open and not just after a clean stop.
  folder->CreateSession(bob);
  // Frees the nodes, so folder and bob must not be used afterwards; the global lookups must give
  // null instead of a stale pointer.
  root.reset();
  EXPECT_EQ(SessionFolder(), nullptr);
  EXPECT_EQ(WebSessionStore(), nullptr);
}

}  // namespace
