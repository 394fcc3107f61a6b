#include <gtest/gtest.h>

#include "kernel/lib/number_text.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

using session_test::SessionFixture;

namespace {

class SessionPages : public SessionFixture {
 protected:
  // The folder page with the argument, for a request bound to the session,
  // with a posted body (the session's token added when asked).
  std::string Page(int32_t arg, uint32_t session, std::string body = {},
                   std::string_view query = {}, bool token = true) {
    auto page = Request("/System/Session-" + std::to_string(arg), query,
                        body.empty() ? kHttpGet : kHttpPost);
    page->Arg = arg;
    EXPECT_TRUE(page->AttachSession(session));
    if (!body.empty() && token) body += "&VTOK=" + page->SessionToken();
    page->AppendStr(body);
    page->ScanRequest();
    page->GuardPostedValues();
    SetCurrentPageBuffer(page.get());
    folder->HtmlPage(*page);
    page->EndPage();
    SetCurrentPageBuffer(nullptr);
    return std::string(page->View());
  }
};

TEST_F(SessionPages, TheListNamesSessionsByKeyNeverById) {
  TSessionItem* mine = folder->CreateSession(Admin());
  TSessionItem* other = folder->CreateSession(Admin());
  const std::string html = Page(2, mine->Id());
  EXPECT_EQ(html.find(IntToTextPadded(int32_t(other->Id()), 10)), std::string::npos);
  EXPECT_EQ(html.find(IntToText(int32_t(other->Id()))), std::string::npos);
  EXPECT_NE(html.find("value=\"" + IntToText(int32_t(other->ListKey())) + "\""), std::string::npos);
  // No kill button for the viewer's own session.
  EXPECT_EQ(html.find("value=\"" + IntToText(int32_t(mine->ListKey())) + "\""), std::string::npos);
}

TEST_F(SessionPages, EndingSessionsIsPostedWithTheTokenByAManager) {
  TNodUser* guest = NewUser("Guest", kUserLevelUser, "pw");
  TSessionItem* admin = folder->CreateSession(Admin());
  TSessionItem* victim = folder->CreateSession(Admin());
  TSessionItem* low = folder->CreateSession(guest);
  const uint32_t victim_id = victim->Id();
  const std::string kill = "SessKill=" + IntToText(int32_t(victim->ListKey()));
  // A user below installer level cannot, nor a post without the token.
  Page(2, low->Id(), kill);
  Page(2, admin->Id(), kill, {}, false);
  EXPECT_EQ(folder->SessionCount(), 3u);
  Page(2, admin->Id(), kill);
  EXPECT_EQ(folder->SessionCount(), 2u);
  EXPECT_EQ(FindSessionEntry(victim_id), nullptr);
  // Button 15 ends every other session.
  Page(2, admin->Id(), "BP_15=x");
  EXPECT_EQ(folder->SessionCount(), 1u);
  EXPECT_NE(FindSessionEntry(admin->Id()), nullptr);
}

TEST_F(SessionPages, VariablesPageShowsAndExports) {
  TSessionItem* mine = folder->CreateSession(Admin());
  mine->SetVar("GP_1", "<3>");
  const std::string query = "ID=" + IntToText(int32_t(mine->ListKey()));
  std::string html = Page(5, mine->Id(), {}, query);
  EXPECT_NE(html.find("GP_1=&lt;3&gt;"), std::string::npos) << html;
  auto page = Request("/System/Session-5", query, kHttpPost);
  page->Arg = 5;
  ASSERT_TRUE(page->AttachSession(mine->Id()));
  page->AppendStr("BP_25=x&VTOK=" + page->SessionToken());
  page->ScanRequest();
  SetCurrentPageBuffer(page.get());
  folder->HtmlPage(*page);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(page->View(), "GP_1=<3>\r");
  EXPECT_NE(page->DownloadName.find("Session_Admin.Txt"), std::string::npos);
  // Another user's variables are not shown below installer level.
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw");
  TSessionItem* his = folder->CreateSession(bob);
  html = Page(5, his->Id(), {}, query);
  EXPECT_EQ(html.find("GP_1"), std::string::npos);
}

}  // namespace
