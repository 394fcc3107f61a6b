// Requests bound to a session through the dispatcher: property values named
// in the query of a POST are set only when the post carries the session's
// token, like the values of its body; unknown session ids slow the address
// down; a Basic header reuses the session that verified it.
#include <gtest/gtest.h>

#include <string>

#include "tree/users/user_folder.h"
#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/session_key.h"
#include "web/server/web_session.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

class DispatchSessionTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    site = root->AddChild(TNodFolder::StaticClass(), "Site", false);
    value = site->AddChild(TNodVarLong::StaticClass(), "V", false);
    root->ApplyAction(kActStart);
    site->SetViewLevel(1);
    site->SetEditLevel(1);
    value->SetLong(1);
    session = folder->CreateSession(Admin())->Id();
  }
  void Post(std::string_view query, std::string_view body) {
    auto page = Request("/Site", query, kHttpPost);
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = session;
    HttpDispatch(*page, context);
  }

  // A GET as the driver runs it: the session the request names (the
  // Authorization header, else the path prefix), then the dispatcher. Gives
  // the session the request was served with.
  uint32_t Get(const std::string& path, uint32_t address, std::string_view scheme = {},
               std::string_view credentials = {}, std::string_view cookies = {}) {
    page = Request(path, query, kHttpGet, address);
    page->CookieHeader = std::string(cookies);
    page->ScreenKind = screen_kind;
    bool basic = false;
    uint32_t id = SessionOfAuthorization(*page, scheme, credentials, &basic);
    if (id != 0)
      DropRequestSessionNames(*page);
    else
      id = SessionOfRequest(*page);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    context.SessionByBasic = basic;
    HttpDispatch(*page, context);
    return page->SessionId;
  }
  // The cookie that carries the key of a live session.
  std::string KeyCookie(uint32_t id) const {
    const TSessionItem* s = folder->FindSession(id, nullptr);
    return s ? SessionCookieName(id) + "=" + s->Key() : std::string();
  }

  // The screen kind of the next Get (5: a "Windows CE" User-Agent).
  uint8_t screen_kind = 3;
  // The query of the next Get.
  std::string query;
  TNod* site = nullptr;
  TNod* value = nullptr;
  uint32_t session = 0;
  std::unique_ptr<THTMLBuffer> page;
};

TEST_F(DispatchSessionTest, QueryValuesOfAPostNeedTheSessionToken) {
  const std::string query = value->FullPath() + "=5";
  Post(query, "");
  EXPECT_EQ(value->AsLong(), 1) << "no token";
  Post(query, "VTOK=00000000000000000000000000000000&");
  EXPECT_EQ(value->AsLong(), 1) << "wrong token";
  Post(query, "VTOK=" + folder->SessionToken(session) + "&");
  EXPECT_EQ(value->AsLong(), 5) << "the session's token";
}

// A delete icon opens "...?KillConf" (any case): the answer is the
// question, never the node's own page; its form posts the deletion argument
// with the session's token, and only that post deletes.
TEST_F(DispatchSessionTest, KillConfAsksAndOnlyThePostWithTheTokenDeletes) {
  const auto send = [&](std::string_view path, std::string_view query, uint8_t method,
                        std::string_view body) {
    page = Request(path, query, method);
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = session;
    HttpDispatch(*page, context);
    return std::string(page->View());
  };
  const std::string token = folder->SessionToken(session);
  for (std::string_view query : {"KillConf&Refr", "killconf"}) {
    const std::string html = send("/Site/V", query, kHttpGet, "");
    SCOPED_TRACE(query);
    EXPECT_NE(html.find("/Site/V-32767"), std::string::npos) << html;
    EXPECT_NE(html.find("name=\"VTOK\" value=\"" + token + "\""), std::string::npos);
    EXPECT_NE(html.find("WGUICloseSubWindow"), std::string::npos) << "the No button";
    EXPECT_EQ(html.find("Deleted"), std::string::npos);
    EXPECT_FALSE(value->DeletePending());
  }
  send("/Site/V-32767", {}, kHttpPost, "");
  EXPECT_FALSE(value->DeletePending()) << "no token";
  send("/Site/V-32767", {}, kHttpGet, "VTOK=" + token + "&");
  EXPECT_FALSE(value->DeletePending()) << "a GET";
  EXPECT_NE(send("/Site/V-32767", {}, kHttpPost, "VTOK=" + token + "&").find("Deleted"),
            std::string::npos);
  EXPECT_TRUE(value->DeletePending());
}

TEST_F(DispatchSessionTest, ASessionIdOpensNothingWithoutTheSessionsKey) {
  using session_test::kAddrA;
  const std::string live = SessionPrefixOf(session) + "/Site";
  const std::string key = KeyCookie(session);
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(Get(live, kAddrA, {}, {}, key), session);
  EXPECT_EQ(Get(live, kAddrA, {}, {}, "a=1; " + key + "; b=2"), session) << "among others";
  EXPECT_EQ(Get(live, kAddrA), 0u) << "the id alone";
  EXPECT_EQ(page->PageNode, folder) << "the way to the log-in page";
  const std::string other = KeyCookie(folder->CreateSession(Admin())->Id());
  const std::string name = SessionCookieName(session);
  for (const std::string& cookies :
       {name + "=", name + "=" + other.substr(other.find('=') + 1), other,
        name + "=" + std::string(32, '0'), name.substr(1) + key.substr(key.find('='))}) {
    EXPECT_EQ(Get(live, kAddrA, {}, {}, cookies), 0u) << cookies;
  }
  // "#" + id in the Authorization header needs the key too.
  const std::string hash = "#" + std::to_string(session);
  EXPECT_EQ(Get("/Site", kAddrA, "x", hash), 0u);
  EXPECT_EQ(Get("/Site", kAddrA, "x", hash, key), session);
}

TEST_F(DispatchSessionTest, UnknownSessionIdsSlowTheAddressDown) {
  using session_test::kAddrA;
  using session_test::kAddrB;
  const std::string live = SessionPrefixOf(session) + "/Site";
  const std::string key = KeyCookie(session);
  const std::string guess = "/VSID0123456789/Site";
  EXPECT_EQ(Get(live, kAddrA, {}, {}, key), session);
  // A page that outlived its session (log-off, time-out) is no guess: the
  // address goes on with its other sessions.
  const uint32_t ended = folder->CreateSession(Admin())->Id();
  const std::string ended_key = KeyCookie(ended);
  ASSERT_TRUE(folder->KillSession(ended));
  EXPECT_EQ(Get(SessionPrefixOf(ended) + "/Site", kAddrA, {}, {}, ended_key), 0u);
  EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), 0);
  EXPECT_EQ(Get(live, kAddrA, {}, {}, key), session);
  // Pages left open across a restart keep asking with their old ids: a
  // few unknown ids a minute cost the address nothing, for ever.
  for (int minute = 0; minute < 30; ++minute) {
    for (int ping = 0; ping < 6; ++ping) {
      EXPECT_EQ(Get(guess, kAddrA), 0u);
      Advance(10000);
    }
    EXPECT_EQ(Get(live, kAddrA, {}, {}, key), session) << "minute " << minute;
  }
  // Beyond the allowance, a guess is served without session, and while the
  // back-off runs no id from that address is looked at unless its key comes
  // with it: a live id without its key counts as a guess like any other.
  int32_t guesses = 0;  // the last one starts the back-off
  while (SessionGuessThrottle().WaitFor(kAddrA) == 0 && guesses <= kSessionGuessAllowance + 1) {
    EXPECT_EQ(Get(guesses % 2 ? guess : live, kAddrA), 0u);
    ++guesses;
  }
  EXPECT_GT(guesses, kSessionGuessAllowance / 2);
  EXPECT_LE(guesses, kSessionGuessAllowance + 1);
  EXPECT_GT(SessionGuessThrottle().WaitFor(kAddrA), 0);
  EXPECT_EQ(page->PageNode, folder) << "the way to the log-in page";
  EXPECT_EQ(Get(live, kAddrA), 0u);
  EXPECT_EQ(Get("/Site", kAddrA, "x", "#" + std::to_string(session)), 0u);
  EXPECT_EQ(Get(live, kAddrA, {}, {}, key), session) << "the browser with the key goes on";
  EXPECT_EQ(Get(live, kAddrB, {}, {}, key), session) << "other addresses go on";
  Advance(1000);
  // Further guesses in a burst double the wait up to its limit; refused
  // requests during a wait do not lengthen it.
  for (int32_t wait : {2, 4, 8, 16, 32, 60, 60}) {
    while (SessionGuessThrottle().WaitFor(kAddrA) == 0) EXPECT_EQ(Get(guess, kAddrA), 0u);
    EXPECT_EQ(Get(guess, kAddrA), 0u);
    EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), wait);
    Advance(int64_t(wait) * 1000);
  }
  while (SessionGuessThrottle().WaitFor(kAddrA) == 0) EXPECT_EQ(Get(guess, kAddrA), 0u);
  // A log-in from the address (a guest interleaving log-ins with guesses)
  // leaves the back-off as it was.
  const int32_t wait = SessionGuessThrottle().WaitFor(kAddrA);
  EXPECT_NE(Get("/Site", kAddrA, "Basic", "Admin:."), 0u);
  EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), wait);
  EXPECT_EQ(Get(guess, kAddrA), 0u);
  EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), wait);
}

TEST_F(DispatchSessionTest, BasicReusesTheSessionThatVerifiedTheSameHeader) {
  using session_test::kAddrA;
  using session_test::kAddrB;
  // The full checks the log-ins below make, counted by the users folder.
  const uint64_t before = TNodFolderUser::Instance()->PasswordChecks();
  const auto checks = [before] { return TNodFolderUser::Instance()->PasswordChecks() - before; };
  const uint32_t first = Get("/Site", kAddrA, "Basic", "Admin:.");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(checks(), 1u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/Site", kAddrA, "BASIC", "Admin:."), first);
  EXPECT_EQ(checks(), 1u) << "the same header needs no second check";
  // The digest binds the address: another address is checked and gets its
  // own session.
  const uint32_t second = Get("/Site", kAddrB, "Basic", "Admin:.");
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(checks(), 2u);
  // A different header is checked in full and refused when wrong: the
  // verified session is not handed out.
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:bad"), 0u);
  EXPECT_EQ(checks(), 3u);
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:.:x"), 0u) << "other bytes, other digest";
  EXPECT_EQ(checks(), 3u) << "refused by the back-off before any check";
  // The password changed on the station: once the recheck time is over the
  // old header is checked again and refused; the new one is accepted.
  ASSERT_TRUE(Admin()->SetPassword("n3w"));
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), first) << "within the recheck time";
  Advance(int64_t(kBasicRecheckSecs) * 1000);
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), 0u);
  EXPECT_EQ(checks(), 4u);
  Advance(2000);  // the address's back-off after its second failure
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:n3w"), first) << "its live session again";
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:n3w"), first);
  EXPECT_EQ(checks(), 5u);
}

TEST_F(DispatchSessionTest, AHandHeldBasicRequestLeavesTheOthersOfTheSameCredentialsAlone) {
  using session_test::kAddrA;
  // Basic requests of the same credentials share one session, whatever
  // browser sends them: the small-screen choice stays with each request.
  screen_kind = 5;
  const uint32_t shared = Get("/Site", kAddrA, "Basic", "Admin:.");
  ASSERT_NE(shared, 0u);
  EXPECT_TRUE(page->SmallScreen);
  screen_kind = 3;
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), shared);
  EXPECT_FALSE(page->SmallScreen);
  query = "TScreen=1";
  EXPECT_EQ(Get(SessionPrefixOf(shared) + "/Site", kAddrA, "Basic", "Admin:."), shared);
  EXPECT_TRUE(page->TScreen);
  query.clear();
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), shared);
  EXPECT_FALSE(page->TScreen);
  // A session of its own (the form's, with its key) keeps its choice.
  screen_kind = 5;
  EXPECT_EQ(Get(SessionPrefixOf(session) + "/Site", kAddrA, {}, {}, KeyCookie(session)), session);
  screen_kind = 3;
  EXPECT_EQ(Get(SessionPrefixOf(session) + "/Site", kAddrA, {}, {}, KeyCookie(session)), session);
  EXPECT_TRUE(page->SmallScreen);
  // Nor does Basic take over the form's session of the same user and address.
  EXPECT_NE(Get("/Site", kAddrA, "Basic", "Admin:."), session);
}

}  // namespace
