// Requests bound to a session through the dispatcher: property values named
// in the query of a POST are set only when the post carries the session's
// token, like the values of its body; unknown session ids slow the address
// down; a Basic header reuses the session that verified it.
#include <gtest/gtest.h>

#include <string>

#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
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

  // A GET as the driver runs it: the session the request names (path
  // prefix, then the Authorization header), then the dispatcher. Gives the
  // session the request was served with.
  uint32_t Get(const std::string& path, uint32_t address, std::string_view scheme = {},
               std::string_view credentials = {}) {
    page = Request(path, {}, kHttpGet, address);
    uint32_t id = SessionOfRequest(*page);
    if (const uint32_t a = SessionOfAuthorization(*page, scheme, credentials)) id = a;
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    HttpDispatch(*page, context);
    return page->SessionId;
  }

  TNod* site = nullptr;
  TNod* value = nullptr;
  uint32_t session = 0;
  std::unique_ptr<THTMLBuffer> page;
};

int g_password_checks = 0;
void CountPasswordCheck(std::string_view) { ++g_password_checks; }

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

TEST_F(DispatchSessionTest, UnknownSessionIdsSlowTheAddressDown) {
  using session_test::kAddrA;
  using session_test::kAddrB;
  const std::string live = SessionPrefixOf(session) + "/Site";
  const std::string guess = "/VSID0123456789/Site";
  EXPECT_EQ(Get(live, kAddrA), session);
  // A page that outlived its session (log-off, time-out) is no guess: the
  // address goes on with its other sessions.
  const uint32_t ended = folder->CreateSession(Admin())->Id();
  ASSERT_TRUE(folder->KillSession(ended));
  EXPECT_EQ(Get(SessionPrefixOf(ended) + "/Site", kAddrA), 0u);
  EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), 0);
  EXPECT_EQ(Get(live, kAddrA), session);
  // Pages left open across a restart keep asking with their old ids: a
  // few unknown ids a minute cost the address nothing, for ever.
  for (int minute = 0; minute < 30; ++minute) {
    for (int ping = 0; ping < 6; ++ping) {
      EXPECT_EQ(Get(guess, kAddrA), 0u);
      Advance(10000);
    }
    EXPECT_EQ(Get(live, kAddrA), session) << "minute " << minute;
  }
  // Beyond the allowance, a guess is served without session, and while the
  // back-off runs no id from that address is looked up, not even a live one
  // (path prefix or "#" + id), so a guess cannot hit.
  int32_t guesses = 0;  // the last one starts the back-off
  while (SessionGuessThrottle().WaitFor(kAddrA) == 0 && guesses <= kSessionGuessAllowance + 1) {
    EXPECT_EQ(Get(guess, kAddrA), 0u);
    ++guesses;
  }
  EXPECT_GT(guesses, kSessionGuessAllowance / 2);
  EXPECT_LE(guesses, kSessionGuessAllowance + 1);
  EXPECT_GT(SessionGuessThrottle().WaitFor(kAddrA), 0);
  EXPECT_EQ(page->PageNode, folder) << "the way to the log-in page";
  EXPECT_EQ(Get(live, kAddrA), 0u);
  EXPECT_EQ(Get("/Site", kAddrA, "x", "#" + std::to_string(session)), 0u);
  EXPECT_EQ(Get(live, kAddrB), session) << "other addresses go on";
  Advance(1000);
  EXPECT_EQ(Get(live, kAddrA), session);
  // Further guesses in a burst double the wait up to its limit; refused
  // requests during a wait do not lengthen it.
  for (int32_t wait : {2, 4, 8, 16, 32, 60, 60}) {
    while (SessionGuessThrottle().WaitFor(kAddrA) == 0) EXPECT_EQ(Get(guess, kAddrA), 0u);
    EXPECT_EQ(Get(guess, kAddrA), 0u);
    EXPECT_EQ(SessionGuessThrottle().WaitFor(kAddrA), wait);
    Advance(int64_t(wait) * 1000);
  }
  while (SessionGuessThrottle().WaitFor(kAddrA) == 0) EXPECT_EQ(Get(guess, kAddrA), 0u);
  EXPECT_EQ(Get(live, kAddrA), 0u);
  // A log-in with a password from the address ends the back-off: the
  // browser goes on with its sessions at once.
  EXPECT_NE(Get("/Site", kAddrA, "Basic", "Admin:."), 0u);
  EXPECT_EQ(Get(live, kAddrA), session);
}

TEST_F(DispatchSessionTest, BasicReusesTheSessionThatVerifiedTheSameHeader) {
  using session_test::kAddrA;
  using session_test::kAddrB;
  g_password_checks = 0;
  SetLoginCheckHook(&CountPasswordCheck);
  const uint32_t first = Get("/Site", kAddrA, "Basic", "Admin:.");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(g_password_checks, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/Site", kAddrA, "BASIC", "Admin:."), first);
  EXPECT_EQ(g_password_checks, 1) << "the same header needs no second check";
  // The digest binds the address: another address is checked and gets its
  // own session.
  const uint32_t second = Get("/Site", kAddrB, "Basic", "Admin:.");
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(g_password_checks, 2);
  // A different header is checked in full and refused when wrong: the
  // verified session is not handed out.
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:bad"), 0u);
  EXPECT_EQ(g_password_checks, 3);
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:.:x"), 0u) << "other bytes, other digest";
  EXPECT_EQ(g_password_checks, 3) << "refused by the back-off before any check";
  // The password changed on the station: once the recheck time is over the
  // old header is checked again and refused; the new one is accepted.
  ASSERT_TRUE(Admin()->SetPassword("n3w"));
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), first) << "within the recheck time";
  Advance(int64_t(kBasicRecheckSecs) * 1000);
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:."), 0u);
  EXPECT_EQ(g_password_checks, 4);
  Advance(2000);  // the address's back-off after its second failure
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:n3w"), first) << "its live session again";
  EXPECT_EQ(Get("/Site", kAddrA, "Basic", "Admin:n3w"), first);
  EXPECT_EQ(g_password_checks, 5);
}

}  // namespace
