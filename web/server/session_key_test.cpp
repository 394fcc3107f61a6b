/*
 * Checks the cookie parsing on plain strings first, then the giving, expiring and checking of keys
 * against sessions created in a test folder. The second test follows one log-in through
 * GiveSessionKey and inspects the queued cookies in order, the new key first and the expired ones
 * after it.
 */
#include "web/server/session_key.h"

#include <gtest/gtest.h>

#include "web/server/session_test_tree.h"
#include "web/server/web_session.h"

namespace {

using session_test::SessionFixture;

TEST(SessionKeyCookies, NamesAndValuesFromACookieHeader) {
  EXPECT_EQ(SessionCookieName(123456789), "VSID0123456789");
  EXPECT_EQ(SessionCookieName(0), "");
  struct TName {
    std::string_view name;
    uint32_t id;
  };
  // Covers the largest accepted id and the one above it, zero, nine and eleven digits, lower case,
  // and a letter among the digits.
  for (const TName& c : {TName{"VSID0123456789", 123456789}, TName{"VSID2147483647", 0x7FFFFFFF},
                         TName{"VSID2147483648", 0}, TName{"VSID0000000000", 0},
                         TName{"VSID012345678", 0}, TName{"VSID01234567890", 0},
                         TName{"vsid0123456789", 0}, TName{"VSID01234S6789", 0}, TName{"", 0}}) {
    EXPECT_EQ(SessionCookieId(c.name), c.id) << c.name;
  }
  struct TValue {
    std::string_view header, name, value;
  };
  // Blanks are trimmed around names and values. A piece without "=" counts as absent, and ";;;=;"
  // holds one pair with an empty name, which must not match "a".
  const TValue values[] = {
      {"a=1; b=2", "b", "2"},
      {"a=1;b=2", "b", "2"},
      {" a = 1 ;\tb=2\t", "a", "1"},
      {"a=1; a=2", "a", "1"},  // the first of a name
      {"ab=1; a=2", "a", "2"},
      {"a=x=y", "a", "x=y"},
      {"a; b=2", "a", ""},
      {"a=", "a", ""},
      {";;;=;", "a", ""},
      {"", "a", ""},
      {"A=1", "a", ""},  // names are exact
  };
  for (const TValue& c : values) {
    EXPECT_EQ(CookieValue(c.header, c.name), c.value) << c.header << " / " << c.name;
  }
}

class SessionKeyTest : public SessionFixture {};

TEST_F(SessionKeyTest, ALogInSetsItsKeyAndExpiresTheCookiesOfEndedSessions) {
  TSessionItem* ended = folder->CreateSession(Admin());
  // The id is copied while the session exists, as the pointer is not used after KillSession.
  const uint32_t ended_id = ended->Id();
  TSessionItem* live = folder->CreateSession(Admin());
  ASSERT_TRUE(folder->KillSession(ended_id));
  TSessionItem* fresh = folder->CreateSession(Admin());
  EXPECT_EQ(fresh->Key().size(), 32u);
  EXPECT_NE(fresh->Key(), live->Key());
  auto page = Request("/Session-1");
  page->SessionId = fresh->Id();
  // Three cases in one header: a cookie that is no session's, one of an ended session, and one of
  // a live session with its right key.
  page->CookieHeader = "x=1; " + SessionCookieName(ended_id) + "=old; " +
                       SessionCookieName(live->Id()) + "=" + live->Key();
  GiveSessionKey(*page);
  // Its own key; the gone session's cookie expires; the live one stays.
  ASSERT_EQ(page->SetCookies.size(), 2u);
  EXPECT_EQ(page->SetCookies[0], SessionCookieName(fresh->Id()) + "=" + fresh->Key() +
                                     "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_EQ(page->SetCookies[1],
            SessionCookieName(ended_id) + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_TRUE(RequestHoldsSessionKey(*page, live->Id()));
  // The fresh key is only in the answer's cookies, not in the request's header, so the request
  // does not hold it yet.
  EXPECT_FALSE(RequestHoldsSessionKey(*page, fresh->Id()));
  EXPECT_FALSE(RequestHoldsSessionKey(*page, ended_id));
  // Many stale cookies: a bounded number expire per answer.
  auto crowded = Request("/Session-1");
  crowded->SessionId = fresh->Id();
  // Forty cookies exceed the limit of 16, so the answer carries 17: the fresh key and 16 expiries.
  for (uint32_t id = 1; id <= 40; ++id)
    crowded->CookieHeader += SessionCookieName(id) + "=x; ";
  GiveSessionKey(*crowded);
  EXPECT_EQ(crowded->SetCookies.size(), 1 + kStaleSessionCookiesExpired);
}

}  // namespace
